#pragma once

#include <QVariant>

class SingleTable;

// A handle of one cell, passed around by value; {null, -1, -1} is no cell.
struct MyIndex
{
    SingleTable* table = nullptr;
    int row = -1;
    int col = -1;

    QVariant data() const;
};
