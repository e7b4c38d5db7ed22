#pragma once

#include "testenvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>
#include <QPixmap>
#include <QTest>
#include <QWidget>

// Saves what the user sees of a widget as a PNG, in VERDANO_SCREENSHOT_DIR when
// set (to look at after the run), else in the test's own folders.
inline void saveScreenshot(QWidget* widget, const QString& name)
{
    QString dir = qEnvironmentVariable("VERDANO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = TestEnvironment::root() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    const QPixmap pixmap = widget->grab();
    QVERIFY(!pixmap.isNull());
    QVERIFY(pixmap.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// The program installs Qt's Russian texts at start; screenshots show them too.
inline void installQtRussian()
{
    static QTranslator translator;
    if (translator.isEmpty()
        && translator.load(QStringLiteral("qt_ru"), QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&translator);
}
