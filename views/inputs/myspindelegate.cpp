/*
 * Creates spin box editors that carry the delegate's decimals and bounds, fills them from the
 * cell's edit value and places them over the cell.
 */
#include "myspindelegate.h"

#include "delegatehelpers.h"
#include "myspinbox.h"

MySpinDelegate::MySpinDelegate(int decimals, QObject* parent)
    : InputDelegate(parent)
    , m_decimals(decimals)
{ }

QWidget* MySpinDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new MySpinBox(m_decimals, parent);
    editor->setFont(cellFont(index));
    editor->setMinimum(m_minimum);
    editor->setMaximum(m_maximum);
    return editor;
}

void MySpinDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* spin = static_cast<MySpinBox*>(editor);
    spin->setValue(index.data(Qt::EditRole));
    // Marks the loaded text as stored, so the box writes nothing back until its text changes and
    // cell text that is no number survives.
    spin->markTextStored();
}

void MySpinDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                          const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}
