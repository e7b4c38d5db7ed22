#pragma once

#include "hangceiling.h"
#include "xvfbserver.h"

#include <QGuiApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

// Gives the test's X server the English and the Russian keyboard layouts, as Russian users have
// them: every key keysOf names is then on the keyboard, none is mapped on the fly while keys
// are on their way, and Ctrl+S is Ctrl+S whichever layout types. Whether they were given.
inline bool useEnglishAndRussianLayouts()
{
    static bool done = false;
    if (done)
        return true;
    QProcess rules;
    QProcess compiler;
    rules.setProcessEnvironment(testXServer()->environment());
    compiler.setProcessEnvironment(testXServer()->environment());
    rules.setStandardOutputProcess(&compiler);
    rules.start(
        QStringLiteral("setxkbmap"), { QStringLiteral("-layout"), QStringLiteral("us,ru"), QStringLiteral("-print") });
    compiler.start(QStringLiteral("xkbcomp"),
        { QStringLiteral("-w"), QStringLiteral("0"), QStringLiteral("-"), testXServer()->display() });
    done = rules.waitForFinished(hangCeilingMs) && rules.exitCode() == 0 && compiler.waitForFinished(hangCeilingMs)
        && compiler.exitCode() == 0;
    // The program reads keys with the layouts once it has heard of them: else the first
    // Russian key may still read as the English one.
    if (done)
        QGuiApplication::sync();
    return done;
}

// The names of the keys that type the text: Cyrillic letters on the Russian layout, the rest
// as the English one names them.
inline QStringList keysOf(const QString& text)
{
    static const QString letters = QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщъыьэюя");
    static const QStringList names = { "a", "be", "ve", "ghe", "de", "ie", "io", "zhe", "ze", "i", "shorti", "ka", "el",
        "em", "en", "o", "pe", "er", "es", "te", "u", "ef", "ha", "tse", "che", "sha", "shcha", "hardsign", "yeru",
        "softsign", "e", "yu", "ya" };
    QStringList keys;
    for (const QChar c : text) {
        const int letter = letters.indexOf(c.toLower());
        if (letter >= 0)
            keys << QStringLiteral("Cyrillic_") + (c.isUpper() ? names.at(letter).toUpper() : names.at(letter));
        else if (c == QLatin1Char(' '))
            keys << QStringLiteral("space");
        else
            keys << QString(c);
    }
    return keys;
}
