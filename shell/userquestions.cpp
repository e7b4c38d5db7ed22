/*
 * Routes each user question either to a replacement function stored by its setter or, when none is
 * set, to the real Qt dialog. The replacements live in one function-local static, so every caller
 * in the process shares them. A replacement stays until its setter is called again, and an empty
 * function brings the real dialog back. Each question checks its hook anew on every call, so
 * answers can be swapped between calls.
 */
#include "userquestions.h"

#include "packstructdialog.h"

#include <QDir>
#include <QFileDialog>
#include <QPushButton>

namespace {

// One slot per question; an empty std::function means the real dialog is shown.
struct Hooks
{
    UserQuestions::Message message;
    UserQuestions::FileName openFileName;
    UserQuestions::FileName saveFileName;
    UserQuestions::PackStructure packStructure;
    UserQuestions::Dialog dialog;
    UserQuestions::ChangedFile changedFile;
};

Hooks& hooks()
{
    // Constructed on the first call and then shared by every setter and question.
    static Hooks h;
    return h;
}

} // namespace

void UserQuestions::setMessage(Message message)
{
    hooks().message = std::move(message);
}

void UserQuestions::setOpenFileName(FileName question)
{
    hooks().openFileName = std::move(question);
}

void UserQuestions::setSaveFileName(FileName question)
{
    hooks().saveFileName = std::move(question);
}

void UserQuestions::setPackStructure(PackStructure question)
{
    hooks().packStructure = std::move(question);
}

void UserQuestions::setDialog(Dialog run)
{
    hooks().dialog = std::move(run);
}

QMessageBox::StandardButton UserQuestions::message(QMessageBox::Icon icon, QWidget* parent, const QString& title,
    const QString& text, QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    if (hooks().message)
        return hooks().message(icon, parent, title, text, buttons, defaultButton);
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    // The box holds only standard buttons, so exec() returns the pressed button's value and the
    // cast names it.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString UserQuestions::openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    if (hooks().openFileName)
        return hooks().openFileName(parent, caption, dir, filter);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString UserQuestions::saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    if (hooks().saveFileName)
        return hooks().saveFileName(parent, caption, dir, filter);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

int UserQuestions::packStructure(QWidget* parent, PackListControl* packList, int index)
{
    if (hooks().packStructure)
        return hooks().packStructure(parent, packList, index);
    PackStructDialog dialog(parent, packList, index);
    // Whatever PackStructDialog::exec() returns is passed on unchanged as the answer.
    return dialog.exec();
}

int UserQuestions::dialog(QDialog& dialog)
{
    // A hook receives the fully built dialog and stands in for its exec(), so the caller reads the
    // dialog's widgets afterwards either way.
    return hooks().dialog ? hooks().dialog(dialog) : dialog.exec();
}

void UserQuestions::setChangedFile(ChangedFile question)
{
    hooks().changedFile = std::move(question);
}

UserQuestions::ChangedFileAnswer UserQuestions::changedFile(QWidget* parent, const QString& fileName)
{
    if (hooks().changedFile)
        return hooks().changedFile(parent, fileName);
    // NoButton starts the box empty, so the three buttons added below are its only ones.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Verdano"),
        QStringLiteral("Файл пакета %1 изменен другой программой после того, как был открыт или сохранен в этом "
                       "окне.\nЗаписать данные поверх его нового содержимого?")
            .arg(QDir::toNativeSeparators(fileName)),
        QMessageBox::NoButton, parent);
    QPushButton* overwrite = box.addButton(QStringLiteral("Перезаписать"), QMessageBox::DestructiveRole);
    QPushButton* saveAs = box.addButton(QStringLiteral("Сохранить как..."), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    // The safe answer is the one Return and Escape give.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // With custom buttons exec() gives no StandardButton, so the answer is matched by button
    // pointer; any other way of closing falls through to Cancel.
    if (box.clickedButton() == overwrite)
        return ChangedFileAnswer::Overwrite;
    if (box.clickedButton() == saveAs)
        return ChangedFileAnswer::SaveAs;
    return ChangedFileAnswer::Cancel;
}
