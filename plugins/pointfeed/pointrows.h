#pragma once

#include "resultlimit.h"

#include <QString>

class QAbstractItemModel;

// The point table as the run of "Row" elements the host imports: an empty "Row" for a
// separator, else one "Cell" per column with the stored value (numbers with every digit).
// A table without rows gives an empty string; so does a text that would pass `limit`
// characters, and then `fits` is set false.
QString pointRowsXml(const QAbstractItemModel& model, int limit = importResultLimit, bool* fits = nullptr);

// What pointRowsXml spends at most on a point row of three cells and on a separator row, so
// that a reader can count the text as it fills the table.
qint64 pointRowLength(const QString& designation, double x, double y);
constexpr qint64 separatorRowLength = 7;
