#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class PackListControl;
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

    static void setMessage(Message message);
    static void setOpenFileName(FileName question);
    static void setSaveFileName(FileName question);
    static void setPackStructure(PackStructure question);

    static QMessageBox::StandardButton message(QMessageBox::Icon icon, QWidget* parent, const QString& title,
        const QString& text, QMessageBox::StandardButtons buttons,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QString openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
    static QString saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
    static int packStructure(QWidget* parent, PackListControl* packList, int index);
};
