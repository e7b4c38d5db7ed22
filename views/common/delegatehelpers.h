#pragma once

#include <QFont>

class QModelIndex;

// The font an input delegate gives its editor: the cell's own (the grid marks
// invalid and modified cells with it), a default font when the cell has none.
QFont cellFont(const QModelIndex& index);
