/*
 * Gives coordinate cells a frameless line editor. The editor is filled with the stored number
 * written with every digit by decimalText, and a commit parses the text back. Opening and closing
 * the editor without a change therefore keeps the stored value.
 */
#include "coordinatedelegate.h"

#include "finitenumber.h"

#include <QLineEdit>

QWidget* CoordinateDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    return editor;
}

void CoordinateDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QVariant value = index.data(Qt::EditRole);
    bool ok = false;
    const double number = toFiniteDouble(value, &ok);
    // A value that is not a finite number, such as a designation text, is shown as its plain text.
    const QString text = ok ? decimalText(number) : value.toString();
    static_cast<QLineEdit*>(editor)->setText(text);
}

void CoordinateDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    QString text = static_cast<QLineEdit*>(editor)->text().trimmed();
    if (text.isEmpty()) {
        model->setData(index, QVariant(), Qt::EditRole);
        return;
    }
    // Lets a comma typed as the decimal sign be read, so "12,5" is stored as 12.5.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double number = toFiniteDouble(text, &ok);
    if (ok)
        model->setData(index, number, Qt::EditRole);
}
