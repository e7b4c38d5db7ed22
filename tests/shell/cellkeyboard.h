#pragma once

#include "hangceiling.h"
#include "mainwindow.h"
#include "myformview.h"
#include "mytableeditor.h"
#include "mytableview.h"
#include "xvfbserver.h"

#include <QHash>
#include <QProcess>
#include <QSignalSpy>
#include <QSplitter>
#include <QStringList>
#include <QTest>

// Shows the current table as the grid or as the form.
inline void showGridOrForm(MainWindow& window, bool grid)
{
    if (grid != bool(qobject_cast<MyTableView*>(window.splitter->widget(0))))
        window.toggleView();
}

// Gives the keyboard to a cell of the current table: to the grid, current on the cell, or to the
// form's field of the cell's column, on its row. The widget that has it; none when neither shows.
inline QWidget* keyboardToCell(MainWindow& window, int row, int column)
{
    QWidget* shown = window.splitter->widget(0);
    if (auto* view = qobject_cast<MyTableView*>(shown)) {
        view->setCurrentIndex(view->model()->index(row, column));
        view->setFocus();
        return view;
    }
    auto* form = qobject_cast<MyFormView*>(shown);
    if (!form)
        return nullptr;
    window.tableEditor->setCurrentRowColumn(row, column, false);
    QWidget* field = form->widgets().at(column);
    field->setFocus();
    return field;
}

// Runs xdotool on the test's X server; whether it ended well.
inline bool xdotool(const QStringList& arguments)
{
    bool ok = false;
    testXServer()->xdotool(arguments, &ok);
    return ok;
}

// Real keys from the X server to the window, made active first, `delayMs` apart: "0" sends
// them in one burst, as a busy program gets them.
inline bool sendKeys(MainWindow& window, const QStringList& keys, const QString& delayMs = QStringLiteral("0"))
{
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window, hangCeilingMs)
        && xdotool(QStringList { "key", "--clearmodifiers", "--delay", delayMs } + keys);
}

// Real keys as sendKeys sends them, but the program goes on handling what comes while they are
// on their way, as it does under a paste tool or a scanner: what it does in mid-burst (a pop-up
// opening, a cell's editor closing) then changes where the later keys are sent.
inline bool sendKeysWhileRunning(MainWindow& window, const QStringList& keys, const QString& delayMs = QStringLiteral("0"))
{
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window, hangCeilingMs))
        return false;
    qRegisterMetaType<QProcess::ExitStatus>();
    QProcess tool;
    tool.setProcessEnvironment(testXServer()->environment());
    QSignalSpy finished(&tool, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    tool.start(QStringLiteral("xdotool"), QStringList { "key", "--clearmodifiers", "--delay", delayMs } + keys);
    if (!finished.wait(hangCeilingMs)) {
        qWarning("xdotool did not end");
        tool.kill();
        tool.waitForFinished(hangCeilingMs);
        return false;
    }
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// The names xdotool presses to type a text.
inline QStringList keysTyping(const QString& text)
{
    static const QHash<QChar, QString> named = {
        { ' ', "space" }, { '-', "minus" }, { '.', "period" }, { ',', "comma" }, { ':', "colon" },
        { '_', "underscore" }, { '@', "at" }, { '\n', "Return" },
    };
    QStringList keys;
    for (const QChar c : text)
        keys << named.value(c, QString(c));
    return keys;
}

// The delays between keys a test sends them at: a typing pace, and a burst that a busy
// program gets at once.
inline QStringList keySpeeds()
{
    return { QStringLiteral("60"), QStringLiteral("0") };
}

inline const char* speedName(const QString& delayMs)
{
    return delayMs == QLatin1String("0") ? "burst" : "typing pace";
}

// What the status line says after the save command wrote the file.
inline QString savedStatus()
{
    return QStringLiteral("Файл пакета сохранен успешно");
}
