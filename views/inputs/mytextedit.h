#pragma once

#include "celleditor.h"

#include <QPlainTextEdit>

// The multi-line text editor, always spell highlighted; it asks for the
// number of lines the display settings give multi-line inputs.
class MyTextEdit : public QPlainTextEdit, public CellEditor
{
    Q_OBJECT

public:
    explicit MyTextEdit(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // Return is a line break; the arrows and page keys move between its lines,
    // until the first line or the last.
    bool wantsKey(const QKeyEvent* e) const override;

protected:
    QVariant valueToCommit() override { return toPlainText(); }
    QString keptReason(const QString&) const override { return QString(); }
    QString shownText() const override { return toPlainText(); }
    // Reached by Tab, its text is selected, so that typing replaces it.
    void focusInEvent(QFocusEvent* e) override;
};
