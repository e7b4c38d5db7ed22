#pragma once

#include <QRect>

class QLineEdit;
class QWidget;

// Where the small button at the right end of the date, GUID, file and query
// editors sits: three letters W wide, the editor's height, slightly past its
// top and right edges.
QRect subButtonRect(QWidget* editor);

// Puts the button on that place and keeps the text clear of it; for the
// editors' resize events.
void placeSubButton(QLineEdit* editor, QWidget* button);
