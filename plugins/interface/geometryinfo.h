#pragma once

#include <QtGlobal>

// Column layout of the nested coordinate table, handed to a geometry import.
struct GeometryInfo
{
    qint32 nCol = 0; // point designation, 0-based
    qint32 xCol = 0;
    qint32 yCol = 0;
    // Empty cells written before an object's designation (1 when the table starts with a select).
    qint32 leadingEmptyCells = 0;
};
