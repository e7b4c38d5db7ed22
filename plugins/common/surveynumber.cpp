/*
 * Tells survey point numbers from other labels by one pattern, compiled once and kept in a static.
 */
#include "surveynumber.h"

#include <QRegularExpression>
#include <QString>

bool isSurveyNumber(const QString& label)
{
    static const QRegularExpression number(QString::fromUtf8("^[A-Za-zА-Яа-яЁё]?\\d+(?:[./]\\d+)?[A-Za-zА-Яа-яЁё]?$"));
    return number.match(label).hasMatch();
}
