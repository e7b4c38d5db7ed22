#pragma once

#include <QtGlobal>

class QFile;
class QString;

// Whether the open file's last byte ends a line (an empty file counts as ended). A copy or a
// full disk mostly stops inside a line, and a number cut there still reads as a number. The
// read position is kept.
bool endsWithLineEnd(QFile& file);

// Follows a DXF "0" pair's value: a SECTION opens a section, an ENDSEC closes it. A drawing
// that ends with a section open was cut there.
void followDxfSection(const QString& value, bool& inSection);

// A warning about `fileName` with a count: the text's %1 is the file, %2 the count.
QString countedFileLine(const char* utf8, const QString& fileName, qint64 count);

// The status line of a drawing that ends before its data does: nothing of the file is taken.
QString cutDrawingLine(const QString& fileName, qint64 line);

// The status line of a DXF drawing whose block references (INSERT) were passed over: what
// their blocks hold is not read.
QString skippedBlocksLine(const QString& fileName, qint64 count);

// The status line of a DXF drawing whose curves (ARC, CIRCLE, ELLIPSE, SPLINE) were passed
// over: they become no object.
QString skippedCurvesLine(const QString& fileName, qint64 count);

// The status line of a DXF drawing whose hatches (HATCH) were passed over: their boundary
// holds an ellipse or a spline, or does not read.
QString skippedHatchesLine(const QString& fileName, qint64 count);

// The status line of a drawing whose objects got new designations, `count` of them, since the
// drawing gave them none while its designations were searched for.
QString unnamedObjectsLine(const QString& fileName, qint64 count);

// Whether `line`, a file's unended last line where a line that starts with `keyword` belongs,
// may be that line cut short: its first word is the keyword or the start of it.
bool mayBeCutKeywordLine(const QString& line, const QString& keyword);

// Whether `line` is a MIF clause that may end an object's lines, written to its end: a style
// clause (Pen, Brush, Font or Symbol) with its whole list of arguments, which a cut anywhere
// leaves without its closing bracket; a Center line with both its numbers; Smooth.
bool isWholeMifStyleLine(const QString& line);
