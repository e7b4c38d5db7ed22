#pragma once

#include "defpolygon.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// What the drawing reader targets share: writing the input and checking what was read.
void writeFuzzInput(const QString& path, const QByteArray& bytes);
void checkReaderResult(const QVector<DefPolygon>& objects, const QVector<DefPoint>& points);
