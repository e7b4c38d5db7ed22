#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

// A stored switch in one of the forms the program writes (true/false in any letter case, 1/0);
// anything else gives the fallback. Qt reads any text but "", "0" and "false" as on: a stray
// word, or a number the program never writes, would switch on what the user never chose.
inline bool storedSwitch(const QVariant& stored, bool fallback)
{
    switch (stored.userType()) {
    case QMetaType::Bool:
        return stored.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        const qlonglong n = stored.toLongLong();
        return n == 0 || n == 1 ? n == 1 : fallback;
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString text = stored.toString().trimmed();
        if (text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text == QLatin1String("0") || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        return fallback;
    }
    default:
        return fallback;
    }
}
