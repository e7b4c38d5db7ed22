#pragma once

#include <QString>

class QAbstractItemModel;

// The point table as the run of "Row" elements the host imports: an empty "Row" for a
// separator, else one "Cell" per column with the stored value (numbers with every digit).
// A table without rows gives an empty string.
QString pointRowsXml(const QAbstractItemModel& model);
