/*
 * Builds a dialog for picking one of the pack list's real children. A combo box holds their
 * labels, a read-only box shows the selected child's tip, and a default button accepts. The combo
 * is editable and has a case-insensitive completer, so a structure can be found by typing;
 * restoreEditText puts back the current item's label when the typed text names none. exec returns
 * the chosen index on accept and -1 otherwise.
 */
#include "packstructdialog.h"

#include "packlistcontrol.h"

#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

PackStructDialog::PackStructDialog(QWidget* parent, PackListControl* packList, int index)
    : QDialog(parent)
    , packList(packList)
{
    // Without a title of its own the window would show the settings name of the application.
    setWindowTitle(QStringLiteral("Verdano"));
    auto* label = new QLabel(QStringLiteral("<b>Выберете структуру пакета:</b>"));
    label->setTextFormat(Qt::RichText);
    packStructCombo = new QComboBox;
    packStructCombo->setObjectName(QStringLiteral("packStructCombo"));
    m_description = new QPlainTextEdit;
    m_description->setObjectName(QStringLiteral("descriptionEdit"));
    m_description->setReadOnly(true);
    m_confirmButton = new QPushButton(QStringLiteral("Задать"));
    m_confirmButton->setObjectName(QStringLiteral("confirmButton"));
    m_confirmButton->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(packStructCombo);
    layout->addWidget(m_description);
    layout->addWidget(m_confirmButton);
    setMinimumSize(400, 200);

    QStringList completions;
    const int count = packList ? packList->realChildren.size() : 0;
    for (int i = 0; i < count; ++i) {
        const QString text = packList->realChildren.at(i)->labelText(true);
        packStructCombo->addItem(text);
        completions << text;
    }

    // The incoming index is clamped: with 3 structures, -2 becomes 0 and 7 becomes 2. With none,
    // count - 1 gives -1, which leaves the combo without a current item.
    if (index < 0)
        index = 0;
    if (index >= count)
        index = count - 1;
    packStructCombo->setCurrentIndex(index);
    // This is called by hand because the change signal is connected only at the end, so the
    // description is filled before the dialog shows. Connecting last also keeps the filling of the
    // combo from calling it.
    on_packStructCombo_currentIndexChanged(index);

    auto* completer = new QCompleter(completions, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    packStructCombo->setEditable(true);
    // Typing only finds a structure: the list never grows beyond the pack list.
    packStructCombo->setInsertPolicy(QComboBox::NoInsert);
    packStructCombo->setCompleter(completer);
    // The completer reports the picked text. findText with MatchFixedString ignores case, so typed
    // "abc" selects an item labelled "ABC".
    connect(completer, QOverload<const QString&>::of(&QCompleter::activated), this, [this](const QString& text) {
        const int found = packStructCombo->findText(text, Qt::MatchFixedString);
        if (found >= 0)
            packStructCombo->setCurrentIndex(found);
    });
    // editingFinished fires when the line edit loses focus or Return is pressed.
    connect(packStructCombo->lineEdit(), &QLineEdit::editingFinished, this, &PackStructDialog::restoreEditText);

    // With an empty pack list nothing can be confirmed, so the dialog can only be declined.
    m_confirmButton->setEnabled(count > 0);
    connect(m_confirmButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(packStructCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PackStructDialog::on_packStructCombo_currentIndexChanged);
}

int PackStructDialog::exec()
{
    // The index is read after the dialog closes, so a pick made by typing counts; rejecting or
    // closing gives -1.
    return QDialog::exec() == QDialog::Accepted ? packStructCombo->currentIndex() : -1;
}

void PackStructDialog::on_packStructCombo_currentIndexChanged(int index)
{
    // This guards against the -1 the combo reports with no current item, and against a missing
    // pack list; in both cases the description is cleared.
    const bool valid = packList && index >= 0 && index < packList->realChildren.size();
    m_description->setPlainText(valid ? packList->realChildren.at(index)->tip : QString());
}

// Text that names no structure is dropped, so the field always shows the chosen one.
void PackStructDialog::restoreEditText()
{
    const int index = packStructCombo->currentIndex();
    // The text is replaced only when an item is current, the text differs from that item's label,
    // and it matches no item at all. Text equal to another label, ignoring case, stays as typed.
    if (index >= 0 && packStructCombo->currentText() != packStructCombo->itemText(index)
        && packStructCombo->findText(packStructCombo->currentText(), Qt::MatchFixedString) < 0) {
        packStructCombo->setEditText(packStructCombo->itemText(index));
    }
}
