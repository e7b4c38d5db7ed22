/*
 * Makes the free-text cells' editor: a MyLineEdit built from the delegate's expression and hint,
 * in the cell's font, filled with the cell's edit-role text and laid over the cell.
 */
#include "mylineeditdelegate.h"

#include "delegatehelpers.h"
#include "mylineedit.h"

MyLineEditDelegate::MyLineEditDelegate(const QRegExp& rx, QObject* parent)
    : InputDelegate(parent)
    , m_regExp(rx)
{ }

QWidget* MyLineEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new MyLineEdit(m_regExp, parent);
    // Each new editor gets the hint the delegate holds at that moment.
    editor->setPatternHint(m_hint);
    editor->setFont(cellFont(index));
    return editor;
}

void MyLineEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    static_cast<MyLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
}

void MyLineEditDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}
