/*
 * Both toFiniteDouble overloads convert with Qt's own parsing and leave the verdict to
 * finiteOrZero, which keeps a value only when it both converted and is finite.
 */
#include "finitenumber.h"

#include <QLocale>
#include <QString>
#include <QVariant>
#include <QtNumeric>

namespace {

double finiteOrZero(double value, bool converted, bool* ok)
{
    const bool finite = converted && qIsFinite(value);
    if (ok)
        *ok = finite;
    // So "inf" gives 0 with *ok false; ok may be null.
    return finite ? value : 0.0;
}

} // namespace

double toFiniteDouble(const QString& text, bool* ok)
{
    bool converted = false;
    const double value = text.toDouble(&converted);
    return finiteOrZero(value, converted, ok);
}

double toFiniteDouble(const QVariant& value, bool* ok)
{
    bool converted = false;
    const double number = value.toDouble(&converted);
    return finiteOrZero(number, converted, ok);
}

QString decimalText(double value)
{
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}
