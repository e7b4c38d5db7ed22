#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QWidget>

class QAbstractItemView;

// Takes the keyboard focus from the focused widget, so that an open editor
// commits what it holds, and gives it back when the command is done: to the
// grid whose cell editor closed, on the same cell, or to the widget itself.
class EditorCommit
{
public:
    // take false leaves the focus alone.
    explicit EditorCommit(bool take = true);
    ~EditorCommit();

    EditorCommit(const EditorCommit&) = delete;
    EditorCommit& operator=(const EditorCommit&) = delete;

    // How the focus comes back; other than Tab by default.
    void setFocusReason(Qt::FocusReason reason) { m_reason = reason; }

private:
    Qt::FocusReason m_reason = Qt::OtherFocusReason;
    QPointer<QWidget> m_focus;
    QPointer<QAbstractItemView> m_view;
    QPersistentModelIndex m_cell;
};
