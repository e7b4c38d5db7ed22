/*
 * The filter sees only events sent to the dialog, where a Return a field leaves unhandled arrives;
 * it takes the key there when the dialog's focus widget is a line edit, spin box or combo box.
 */
#include "fieldreturnfilter.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>

FieldReturnFilter::FieldReturnFilter(QDialog* dialog)
    : QObject(dialog)
    , m_dialog(dialog)
{
    dialog->installEventFilter(this);
}

void FieldReturnFilter::clickOnReturn(QWidget* field, QAbstractButton* button)
{
    // A later call for the same field replaces its button.
    m_buttons.insert(field, button);
}

bool FieldReturnFilter::eventFilter(QObject* watched, QEvent* event)
{
    // A field passes Return on to its dialog, which would press the default button.
    if (watched != m_dialog || event->type() != QEvent::KeyPress)
        return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    if (keyEvent->key() != Qt::Key_Return && keyEvent->key() != Qt::Key_Enter)
        return false;
    QWidget* focused = m_dialog->focusWidget();
    const bool inField = qobject_cast<QLineEdit*>(focused) || qobject_cast<QAbstractSpinBox*>(focused)
        || qobject_cast<QComboBox*>(focused);
    if (!inField)
        return false;
    keyEvent->accept();
    // The QPointer is null once the button is deleted, and an untied field gives null, so nothing
    // is clicked.
    if (QAbstractButton* button = m_buttons.value(focused))
        button->click();
    return true;
}
