#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QDialog;
class QWidget;

// Return in a dialog's input field (line edit, spin box, combo box) would press the default
// button and close the dialog before the field was used. Installed on the dialog, the filter
// takes the key instead: a field tied to a button clicks that button (a disabled one does
// nothing), any other field does nothing. Return elsewhere keeps its usual meaning.
class FieldReturnFilter : public QObject
{
public:
    // Owned by the dialog and installed on it.
    explicit FieldReturnFilter(QDialog* dialog);

    void clickOnReturn(QWidget* field, QAbstractButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QDialog* m_dialog;
    QHash<const QWidget*, QPointer<QAbstractButton>> m_buttons;
};
