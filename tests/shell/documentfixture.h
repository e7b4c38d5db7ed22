#pragma once

#include "formtablecontrol.h"
#include "globalsettingsreset.h"
#include "hangceiling.h"
#include "mainwindow.h"
#include "nesttable.h"
#include "packholder.h"
#include "resourcepaths.h"
#include "testenvironment.h"
#include "testfiles.h"
#include "userquestions.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QQueue>
#include <QScopedPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUrl>

// The program's sample structures, and tests/fixtures/shell ahead of them: its
// pack list adds a structure whose table is both mapped and has attachments.
inline void initShellResourcePaths()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    initGlobalResourcePaths();
    QStringList& paths = globalResourcePaths();
    paths.insert(qMin(1, paths.size()), TestEnvironment::sourcePath(QStringLiteral("tests/fixtures/shell")));
}

// Copies the sample package file with its attachments into a folder; the path of the copy.
inline QString copySample(const QString& folder, const QString& name = QStringLiteral("MezhevoiPlan_obrazec.vdp"))
{
    const QDir samples(TestEnvironment::sourcePath(QStringLiteral("resources/samples")));
    const QStringList files = samples.entryList(QDir::Files);
    for (const QString& file : files) {
        const QString target = folder + QLatin1Char('/') + file;
        if (!QFile::exists(target))
            QFile::copy(samples.filePath(file), target);
    }
    const QString path = folder + QLatin1Char('/') + name;
    if (name != QLatin1String("MezhevoiPlan_obrazec.vdp"))
        QFile::copy(samples.filePath(QStringLiteral("MezhevoiPlan_obrazec.vdp")), path);
    return path;
}

// The sample package with `rows` more rows of its documents table, at `target`: a package
// that loads in many steps.
inline QString writeLargeSample(const QString& sample, const QString& target, int rows)
{
    QByteArray content = readFile(sample);
    const QByteArray documents = "<FormTable Name=\"Documents\">";
    content.insert(content.indexOf(documents) + documents.size(),
        QByteArray("<Row><Cell Name=\"DocName\">Акт</Cell><Cell Name=\"DocNumber\">1</Cell></Row>").repeated(rows));
    writeFile(target, content);
    return target;
}

// Drops files on the window as the desktop does.
inline void drop(MainWindow& window, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent dropEvent(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &dropEvent);
    QVERIFY(dropEvent.isAccepted());
}

inline QString recentStorePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/recentfiles.dat");
}

// A window test starts from no settings and no recent files, in a new folder `dir`.
inline void startAfresh(QScopedPointer<QTemporaryDir>& dir)
{
    clearGlobalSettings();
    QSettings().clear();
    QFile::remove(recentStorePath());
    dir.reset(new QTemporaryDir);
}

// Changes one cell of the open package, as typing would.
inline void modify(MainWindow& window)
{
    NestTable* info = window.curHolder->realChild("GeneralInfo");
    QVERIFY(info);
    if (info->rowCount == 0)
        info->appendRows(1);
    info->setData(0, info->control->indexByNameReal("FamilyName"), QStringLiteral("Петров"));
    QVERIFY(window.curHolder->modified);
}

// Shows the window and makes it the active one: the window's shortcuts, Ctrl+S among them,
// reach it only then. Whether it came up active.
inline bool showActive(MainWindow& window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, hangCeilingMs))
        return false;
    QApplication::setActiveWindow(&window);
    return HangCeiling::waitFor([&window] { return window.isActiveWindow(); }, hangCeilingMs);
}

// Makes the tree node of a table current, as a click would.
inline void selectTable(MainWindow& window, NestTable* table)
{
    QVERIFY(table);
    const QModelIndex index = window.findTreeXPath(table->xmlPath(false));
    QVERIFY(index.isValid());
    window.treeView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    QCOMPARE(window.currentTable(), table);
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Answers the questions of the document roads and remembers what was asked.
class ScriptedUser
{
public:
    struct Message
    {
        QMessageBox::Icon icon;
        QString text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
    };

    ScriptedUser()
    {
        UserQuestions::setMessage([this](QMessageBox::Icon icon, QWidget*, const QString&, const QString& text,
                                      QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
            messages.append({ icon, text, buttons, defaultButton });
            return buttonAnswers.isEmpty() ? QMessageBox::Cancel : buttonAnswers.dequeue();
        });
        UserQuestions::setOpenFileName([this](QWidget*, const QString& caption, const QString& dir, const QString&) {
            fileDialogs.append(caption + QLatin1Char('|') + dir);
            return openName;
        });
        UserQuestions::setSaveFileName([this](QWidget*, const QString& caption, const QString& dir, const QString&) {
            fileDialogs.append(caption + QLatin1Char('|') + dir);
            return saveName;
        });
        UserQuestions::setPackStructure([this](QWidget*, PackListControl*, int index) {
            packDialogs.append(index);
            return packChoice;
        });
        UserQuestions::setChangedFile([this](QWidget*, const QString& fileName) {
            changedFiles.append(fileName);
            return changedAnswer;
        });
    }
    ~ScriptedUser()
    {
        UserQuestions::setMessage({});
        UserQuestions::setOpenFileName({});
        UserQuestions::setSaveFileName({});
        UserQuestions::setPackStructure({});
        UserQuestions::setChangedFile({});
    }

    QStringList texts() const
    {
        QStringList list;
        for (const Message& m : messages)
            list << m.text;
        return list;
    }

    QQueue<QMessageBox::StandardButton> buttonAnswers;
    QString openName;
    QString saveName;
    int packChoice = -1;
    UserQuestions::ChangedFileAnswer changedAnswer = UserQuestions::ChangedFileAnswer::Cancel;

    QList<Message> messages;
    QStringList fileDialogs;
    QList<int> packDialogs;
    QStringList changedFiles;
};
