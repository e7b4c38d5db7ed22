/*
 * Modal dialog that asks where new rows go and, optionally, how many. The constructor keeps no
 * pointers to its widgets. insertPosition and numLines find them again by object name, so these
 * names must stay unique among the dialog's children. ask runs the dialog and writes the answers
 * only when it is accepted.
 */
#include "insertdialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The answers are read back from the child widgets, found by these names.
const QString countSpinName = QStringLiteral("countSpin");
const QString aboveRadioName = QStringLiteral("aboveRadio");
const QString belowRadioName = QStringLiteral("belowRadio");
const QString endRadioName = QStringLiteral("endRadio");

QRadioButton* addRadio(QVBoxLayout* layout, const QString& text, const QString& name)
{
    auto* radio = new QRadioButton(text);
    radio->setObjectName(name);
    layout->addWidget(radio);
    return radio;
}

} // namespace

InsertDialog::InsertDialog(bool withCount, QWidget* parent)
    : QDialog(parent)
{
    // Removes the context help button from the title bar.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(QStringLiteral("Вставить"));
    auto* layout = new QVBoxLayout(this);
    // SetFixedSize holds the dialog at its size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    if (withCount) {
        layout->addWidget(new QLabel(QStringLiteral("<strong>Вставить</strong>")));
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(QStringLiteral("Ч&исло"));
        auto* spin = new QSpinBox;
        spin->setObjectName(countSpinName);
        // The range keeps the count between 1 and 10000, so a caller never receives zero rows.
        spin->setRange(1, 10000);
        spin->setValue(1);
        label->setBuddy(spin);
        row->addWidget(label);
        row->addWidget(spin);
        layout->addLayout(row);
    }

    layout->addWidget(new QLabel(QStringLiteral("<strong>Положение</strong>")));
    // One radio starts checked. Radios that share a parent are exclusive, so one of the three
    // stays checked from then on.
    addRadio(layout, QStringLiteral("&Над выделением"), aboveRadioName)->setChecked(true);
    addRadio(layout, QStringLiteral("&Под выделением"), belowRadioName);
    addRadio(layout, QStringLiteral("В &конец"), endRadioName);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

InsertDialog::InsertType InsertDialog::insertPosition() const
{
    auto checked = [this](const QString& name) {
        const auto* radio = findChild<QRadioButton*>(name);
        return radio && radio->isChecked();
    };
    if (checked(aboveRadioName))
        return InsertAbove;
    if (checked(belowRadioName))
        return InsertBelow;
    if (checked(endRadioName))
        return InsertAtEnd;
    // Fallback that matches the initial choice.
    return InsertAbove;
}

int InsertDialog::numLines() const
{
    const auto* spin = findChild<QSpinBox*>(countSpinName);
    // Without the spin box (withCount false), the count is one.
    return spin ? spin->value() : 1;
}

bool InsertDialog::ask(bool withCount, QWidget* parent, InsertType* position, int* count)
{
    InsertDialog dialog(withCount, parent);
    // On cancel, the out-parameters are left untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *position = dialog.insertPosition();
    *count = dialog.numLines();
    return true;
}
