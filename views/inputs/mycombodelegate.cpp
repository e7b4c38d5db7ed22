/*
 * Builds and feeds the grid's select editors. createEditor makes a combo over the dictionary and,
 * for extended inputs, adds suggestions whose filter value is read from the external model or the
 * edited row; a pick commits and closes the cell. setEditorData hands the cell's key to the combo,
 * and the event filter flags the combo as closing while the base class handles each event.
 */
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
    // With the setting off, the combo shows the key column itself instead of the display column.
    combo->setModelColumn(gst[Key::behavDisplayUserData].toBool() ? displayColumn : keyColumn);
    // A plain select, or one with no dictionary left, gets no suggestions.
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

void MyComboDelegate::updateEditorGeometry(
    QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

bool MyComboDelegate::eventFilter(QObject* object, QEvent* event)
{
    // The base class closes the editor on some keys and on focus loss; the
    // focus leaves it on the way.
    auto* closing = qobject_cast<MyComboBox*>(object);
    if (closing)
        closing->setClosing(true);
    const bool handled = InputDelegate::eventFilter(object, event);
    // The flag stays set only when the base class hid the editor; otherwise later focus loss still
    // checks the typed text.
    if (closing)
        closing->setClosing(closing->isHidden());
    return handled;
}
