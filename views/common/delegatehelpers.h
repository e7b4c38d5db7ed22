#pragma once

#include <QFont>

class QAbstractItemDelegate;
class QEvent;
class QModelIndex;
class QObject;

// The font an input delegate gives its editor: the cell's own (the grid marks
// invalid and modified cells with it), a default font when the cell has none.
QFont cellFont(const QModelIndex& index);

// Return (or Enter) lets the editor finish its text, then commits and closes
// it before the next key is read: keys typed ahead reach the view, not this
// editor. A line edit whose text stays unacceptable keeps the key and stays
// open. True when the key was taken.
bool commitOnReturn(QAbstractItemDelegate* delegate, QObject* object, QEvent* event);
