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

// Return (or Enter) lets the editor finish its text, then commits and closes
// it before the next key is read: keys typed ahead reach the view, not this
// editor. A line edit whose text stays unacceptable keeps the key and stays
// open. True when the key was taken.
bool commitOnReturn(QAbstractItemDelegate* delegate, QObject* object, QEvent* event);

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

// Text a line edit's validator leaves unfinished (no date, say) goes to the cell
// as typed on every road out but Return, which keeps the editor open over it:
// Tab and Shift+Tab commit and move on, and a focus that leaves the editor
// commits before it closes. Qt's own delegates would drop the text. True when
// the event was taken.
bool commitUnfinished(QAbstractItemDelegate* delegate, QObject* object, QEvent* event);
