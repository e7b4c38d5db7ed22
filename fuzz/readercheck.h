#pragma once

#include "defpolygon.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// What the drawing reader targets share: writing the input and checking what was read.
void writeFuzzInput(const QString& path, const QByteArray& bytes);
class MapImport;

// The point list is sorted after a run that succeeded; a failed point pass leaves it as read.
void checkReaderResult(const QVector<DefPolygon>& objects, const QVector<DefPoint>& points, bool read);
// A run stopped for size or for a cut drawing never counts as read.
void checkReaderStop(const MapImport& reader, bool read);
