#include "userquestions.h"

#include "packstructdialog.h"

#include <QFileDialog>

namespace {

struct Hooks
{
    UserQuestions::Message message;
    UserQuestions::FileName openFileName;
    UserQuestions::FileName saveFileName;
    UserQuestions::PackStructure packStructure;
    UserQuestions::Dialog dialog;
};

Hooks& hooks()
{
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
    return dialog.exec();
}

int UserQuestions::dialog(QDialog& dialog)
{
    return hooks().dialog ? hooks().dialog(dialog) : dialog.exec();
}
