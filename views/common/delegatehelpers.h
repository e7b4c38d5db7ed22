#pragma once

#include <QFont>

class QAbstractItemDelegate;
class QEvent;
class QModelIndex;
class QObject;
class QWidget;

// The font an input delegate gives its editor: the cell's own (the grid marks
// invalid and modified cells with it), a default font when the cell has none.
QFont cellFont(const QModelIndex& index);

// Up, Down, Page Up or Page Down: the keys that go from row to row.
bool isRowKey(int key);

enum class EditorPlace { Grid, Form };

// The keys every editor kind answers alike, decided here once for all of them,
// before Qt's own delegate filter; each kind says only which keys it uses
// itself at the moment (CellEditor::wantsKey). In a grid, Up, Down, Page Up and
// Page Down leave an open editor as they leave a closed cell: past the editor,
// the view commits it and moves. Alt with them stays with the editor, as Qt's
// Alt+Down opens a select's list. In a form each field keeps its own arrows.
// Return commits at once, but over a select's text that names no entry.
// True when the event was taken.
bool takeEditorKey(QAbstractItemDelegate* delegate, QObject* object, QEvent* event, EditorPlace place);

// Selects all an editor shows, so that the next key typed replaces it.
void selectWholeText(QWidget* editor);
