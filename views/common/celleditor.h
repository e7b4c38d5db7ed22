#pragma once

#include <QString>
#include <QVariant>

class QAbstractItemModel;
class QKeyEvent;
class QModelIndex;
class QWidget;

// What an editor kind says for itself to the one path every editor goes
// through, in the grid and in the form: the keys it uses itself at the moment,
// the value it writes, and why typed text is no value of its kind. The path
// decides the rest once for every kind.
class CellEditor
{
public:
    // A key the editor uses itself just now (an open list, a line inside a
    // multi-line text), which a view must not take for its own moves.
    virtual bool wantsKey(const QKeyEvent* e) const;

protected:
    ~CellEditor() = default;

    // False when passing through the editor wrote nothing: the cell keeps what it holds.
    virtual bool hasChange() const { return true; }
    virtual QVariant valueToCommit() = 0;
    // After the value reached the cell.
    virtual void committed() { }
    // Why the text the cell kept as typed is no value of this kind, as a
    // sentence's beginning ("«…» не число"); empty when it is one.
    virtual QString keptReason(const QString& held) const = 0;
    // The text shown, and why the last key typed was refused (empty when
    // none was), taking it: typing is told by these.
    virtual QString shownText() const = 0;
    virtual QString takeRefusal() { return QString(); }

    friend void commitTo(QWidget* editor, QAbstractItemModel* cells, const QModelIndex& index);
    friend void typeKey(QWidget* editor, QKeyEvent* e, void (*handle)(QWidget*, QKeyEvent*));
};

// Writes what an editor shows to the cell, of every kind the same way: text that
// is no value of the kind is kept there as typed, marked, and told on the
// status line. An editor of no kind of ours writes its user property.
void commitTo(QWidget* editor, QAbstractItemModel* cells, const QModelIndex& index);

// Hands a key to the editor's own handling, and tells on the status line a
// character it refused, and why.
void typeKey(QWidget* editor, QKeyEvent* e, void (*handle)(QWidget*, QKeyEvent*));

// The typed editor's answer; false for an editor of no kind of ours.
bool editorWantsKey(const QObject* editor, const QKeyEvent* e);
