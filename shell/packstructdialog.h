#pragma once

#include <QDialog>

class PackListControl;
class QComboBox;
class QPlainTextEdit;
class QPushButton;

// Lets the user pick one package structure of the pack list, by the list or by
// typing part of its label, and shows the picked structure's description.
class PackStructDialog : public QDialog
{
    Q_OBJECT
public:
    PackStructDialog(QWidget* parent, PackListControl* packList, int index);

public slots:
    // The chosen structure's index in the pack list, or -1 when the user declined.
    int exec() override;
    void on_packStructCombo_currentIndexChanged(int index);

private:
    void restoreEditText();

    QComboBox* packStructCombo = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QPushButton* m_confirmButton = nullptr;
    PackListControl* packList = nullptr;
};
