#include "myspindelegate.h"

#include "delegatehelpers.h"
#include "myspinbox.h"

namespace {
const char* const loadedTextProperty = "verdanoLoadedText";
}

MySpinDelegate::MySpinDelegate(int decimals, QObject* parent)
    : QStyledItemDelegate(parent)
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
    spin->setProperty(loadedTextProperty, spin->text());
}

void MySpinDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* spin = static_cast<MySpinBox*>(editor);
    // A cell can hold text that is no number (from a file or an import); the spin box can't show
    // it, so an editor left untouched since it was loaded or last written must not write its empty
    // value over that text.
    if (spin->text() == spin->property(loadedTextProperty).toString())
        return;
    spin->interpretText();
    model->setData(index, spin->value(), Qt::EditRole);
    spin->setProperty(loadedTextProperty, spin->text());
}

void MySpinDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                          const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}
