#pragma once

#include "hangceiling.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QPluginLoader>
#include <QPushButton>
#include <QSettings>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QXmlStreamReader>
#include <QtDebug>

#include <functional>

// Loads a built import plug-in the way the program does: from "imports" beside the executable.
inline QObject* loadImportPlugin(const QString& baseName)
{
    QPluginLoader loader(
        QCoreApplication::applicationDirPath() + QStringLiteral("/imports/") + baseName + QStringLiteral(".so"));
    QObject* plugin = loader.instance();
    if (!plugin)
        qWarning() << loader.errorString();
    return plugin;
}

// A widget of a plug-in's dialog by its object name; a missing one is said in the log.
template <typename T> T* child(QDialog* dialog, const char* name)
{
    auto* widget = dialog->findChild<T*>(QLatin1String(name));
    if (!widget)
        qWarning() << "no widget" << name;
    return widget;
}

// Presses one of the standard buttons of a plug-in dialog's "buttonBox".
inline void clickButton(QDialog* dialog, QDialogButtonBox::StandardButton which)
{
    child<QDialogButtonBox>(dialog, "buttonBox")->button(which)->click();
}

// Runs `act` on the next modal dialog as soon as it runs (from inside the plug-in's exec()).
// A dialog that never comes is given up after `timeoutMs`; one left open by `act` is rejected
// then, so a failing test ends instead of hanging.
inline void whenModalShown(std::function<void(QDialog*)> act, int timeoutMs = hangCeilingMs)
{
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act, timeoutMs] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            timer->stop();
            act(dialog);
            if (dialog->isVisible())
                QTimer::singleShot(timeoutMs, dialog, [dialog] {
                    qWarning() << "modal dialog left open; rejecting it";
                    dialog->reject();
                });
        } else if (clock->elapsed() < timeoutMs) {
            return;
        } else {
            timer->stop();
            qWarning() << "no modal dialog came";
        }
        timer->deleteLater();
        delete clock;
    });
    timer->start();
}

// The status lines a plug-in sends through the host's status function.
inline QStringList& pluginStatusLines()
{
    static QStringList lines;
    return lines;
}

inline void collectPluginStatus(const QString& line)
{
    pluginStatusLines().append(line);
}

// Name and text of each cell of a plain plug-in's result.
using Cells = QList<QPair<QString, QString>>;

// The cells of a result as the host reads them: wrapped in its own element.
inline Cells parseCells(const QString& result)
{
    Cells cells;
    QXmlStreamReader reader(QStringLiteral("<ImportData>\n") + result + QStringLiteral("\n</ImportData>"));
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("ImportData"))
            continue;
        const QString name = reader.attributes().value(QStringLiteral("Name")).toString();
        cells.append({name, reader.readElementText()});
    }
    if (reader.hasError())
        cells.append({QStringLiteral("XML error"), reader.errorString()});
    return cells;
}

// The columns addStoredSwitchRows fills.
inline void addStoredSwitchColumns()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("box");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("checked");
}

// Rows of stored switch texts for the check box `box` bound to `key`, whose default is
// `fallback`: columns key (QString), box (QByteArray), stored (QString) and checked (bool).
// The program reads true and false in any letter case and 1 and 0; anything else keeps the
// default.
inline void addStoredSwitchRows(const QString& key, const QByteArray& box, bool fallback)
{
    const QList<QPair<const char*, int>> texts = { { "true", 1 }, { "TRUE", 1 }, { "False", 0 }, { "1", 1 },
        { "0", 0 }, { " false ", 0 }, { "garbage", -1 }, { "yes", -1 }, { "2", -1 }, { "", -1 } };
    for (const auto& text : texts) {
        const bool checked = text.second < 0 ? fallback : text.second == 1;
        QTest::addRow("%s=\"%s\"", qPrintable(key), text.first)
            << key << box << QString::fromLatin1(text.first) << checked;
    }
}

// What a dialog made of the current row of addStoredSwitchRows: whether its box showed
// checked, and what it wrote back.
struct StoredSwitchSeen
{
    bool shown;
    QVariant written;
};

// Stores the row's text under `group`, opens the dialog through `open` and cancels it there.
inline StoredSwitchSeen openWithStoredSwitch(
    const QString& group, const std::function<void(std::function<void(QDialog*)>)>& open)
{
    QFETCH(QString, key);
    QFETCH(QByteArray, box);
    QFETCH(QString, stored);
    QFETCH(bool, checked);
    const QString name = group + QLatin1Char('/') + key;
    QSettings().setValue(name, stored);
    bool shown = !checked;
    open([&](QDialog* d) {
        shown = child<QCheckBox>(d, box.constData())->isChecked();
        clickButton(d, QDialogButtonBox::Cancel);
    });
    return { shown, QSettings().value(name) };
}
