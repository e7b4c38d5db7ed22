/*
 * A line edit with a ".." button that picks files through the replaceable s_chooseFiles and has
 * AnnexRenamer copy them. The first copy's path goes into the field, relative to the current
 * folder, and the rest go out through hasExtraFiles. The selecting flag stays set for the whole
 * choice. While it is set, the delegate ignores focus loss, and a second choice cannot start
 * inside the first.
 */
#include "myfilerefedit.h"

#include "annexrenamer.h"
#include "subbuttonrect.h"

#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPushButton>

namespace {

QStringList chooseWithDialog(
    QWidget* parent, const QString& title, const QString& folder, const QString& filter, bool single)
{
    if (single) {
        const QString file = QFileDialog::getOpenFileName(parent, title, folder, filter);
        return file.isEmpty() ? QStringList() : QStringList { file };
    }
    return QFileDialog::getOpenFileNames(parent, title, folder, filter);
}

} // namespace

MyFileRefEdit::ChooseFiles MyFileRefEdit::s_chooseFiles = chooseWithDialog;

MyFileRefEdit::MyFileRefEdit(QWidget* parent)
    : QLineEdit(parent)
    , m_button(new QPushButton(QStringLiteral(".."), this))
{
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::ArrowCursor);
    connect(m_button, &QPushButton::clicked, this, &MyFileRefEdit::selectFile);
}

void MyFileRefEdit::selectFile()
{
    // A read-only field (a dictionary's) takes no files by any road, the keys included.
    if (selecting || isReadOnly())
        return;
    selecting = true;
    // Clears selecting on every return below, the early ones included.
    struct Done
    {
        bool& flag;
        ~Done() { flag = false; }
    } done { selecting };

    const QStringList files = s_chooseFiles(this, QStringLiteral("Выбор прилагаемых файлов"), QDir::currentPath(),
        QStringLiteral("Все файлы (*)"), singleFile);
    if (files.isEmpty())
        return;
    AnnexRenamer renamer(files);
    if (!renamer.copyRenameFiles() || renamer.resultFiles.isEmpty())
        return;

    QStringList result = renamer.resultFiles;
    setText(QDir::current().relativeFilePath(result.takeFirst()));
    setFocus(Qt::OtherFocusReason);
    // A single file leaves the editor open with focus, to be committed the usual way.
    if (result.isEmpty())
        return;
    // Leaving the editor commits this cell before the others become new rows.
    selecting = false;
    clearFocus();
    emit hasExtraFiles(result);
}

void MyFileRefEdit::keyPressEvent(QKeyEvent* e)
{
    QLineEdit::keyPressEvent(e);
    // Up or Down in an empty field opens the chooser, after the base class has handled the key.
    if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) && text().isEmpty())
        selectFile();
}

void MyFileRefEdit::resizeEvent(QResizeEvent* e)
{
    QLineEdit::resizeEvent(e);
    placeSubButton(this, m_button);
}
