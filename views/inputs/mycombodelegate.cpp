#include "mycombodelegate.h"

#include "globalsettings.h"
#include "mycombobox.h"
#include "names.h"
#include "suggestcompletion.h"

#include <QKeyEvent>

MyComboDelegate::MyComboDelegate(QObject* parent)
    : InputDelegate(parent)
{ }

MyComboDelegate::MyComboDelegate(QAbstractItemModel* model, int keyCol, int displayCol, QObject* parent)
    : InputDelegate(parent)
    , dictionaryModel(model)
    , keyColumn(keyCol)
    , displayColumn(displayCol)
{ }

QWidget* MyComboDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* combo = new MyComboBox(parent);
    combo->setModel(dictionaryModel);
    combo->setKeyColumn(keyColumn);
    combo->setModelColumn(gst[Key::behavDisplayUserData].toBool() ? displayColumn : keyColumn);
    if (!extended || !dictionaryModel)
        return combo;

    auto* completion = new SuggestCompletion(combo);
    if (externalColumn >= 0 && filterColumn >= 0) {
        completion->setExternalColumn(externalColumn);
        completion->setFilterColumn(filterColumn);
        const QModelIndex source
            = externalModel ? externalModel->index(0, externalColumn) : index.sibling(index.row(), externalColumn);
        completion->setExternalValue(source.data(Qt::EditRole));
    }
    // A pop-up pick commits and closes the cell as Return does.
    auto* self = const_cast<MyComboDelegate*>(this);
    connect(completion, &SuggestCompletion::picked, self, [self, combo] {
        emit self->commitData(combo);
        emit self->closeEditor(combo, QAbstractItemDelegate::SubmitModelCache);
    });
    return combo;
}

void MyComboDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    static_cast<MyComboBox*>(editor)->setKeyText(index.data(Qt::EditRole).toString());
}

void MyComboDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // Focus passing through the cell is no choice: a key the dictionary does
    // not show stays in the cell.
    static_cast<MyComboBox*>(editor)->commitTo(model, index);
}

void MyComboDelegate::updateEditorGeometry(
    QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

bool MyComboDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* combo = qobject_cast<MyComboBox*>(object);
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (combo && combo->refuseUnmatchedText())
                return true;
            break;
        default:
            break;
        }
    }
    // The base class closes the editor on some keys and on focus loss; the
    // focus leaves it on the way.
    auto* closing = qobject_cast<MyComboBox*>(object);
    if (closing)
        closing->setClosing(true);
    const bool handled = InputDelegate::eventFilter(object, event);
    if (closing)
        closing->setClosing(closing->isHidden());
    return handled;
}
