#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class PackListControl;
class QDialog;
class QWidget;

// Every question the document roads put to the user, each behind a function
// that a test can replace; a null function restores the real dialog.
class UserQuestions
{
public:
    using Message
        = std::function<QMessageBox::StandardButton(QMessageBox::Icon icon, QWidget* parent, const QString& title,
            const QString& text, QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)>;
    using FileName
        = std::function<QString(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)>;
    // The index of the chosen package structure, -1 when the user declined.
    using PackStructure = std::function<int(QWidget* parent, PackListControl* packList, int index)>;

    // What to do with a package file that another program wrote since this window read it.
    enum class ChangedFileAnswer { Overwrite, SaveAs, Cancel };
    using ChangedFile = std::function<ChangedFileAnswer(QWidget* parent, const QString& fileName)>;

    // Runs a built dialog and gives what its exec() gives; a test's function may
    // set the dialog's widgets and accept or reject it before it returns.
    using Dialog = std::function<int(QDialog& dialog)>;

    static void setMessage(Message message);
    static void setOpenFileName(FileName question);
    static void setSaveFileName(FileName question);
    static void setPackStructure(PackStructure question);
    static void setDialog(Dialog run);
    static void setChangedFile(ChangedFile question);

    static QMessageBox::StandardButton message(QMessageBox::Icon icon, QWidget* parent, const QString& title,
        const QString& text, QMessageBox::StandardButtons buttons,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QString openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
    static QString saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
    static int packStructure(QWidget* parent, PackListControl* packList, int index);
    static int dialog(QDialog& dialog);
    static ChangedFileAnswer changedFile(QWidget* parent, const QString& fileName);
};
