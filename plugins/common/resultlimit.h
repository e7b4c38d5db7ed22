#pragma once

#include <QtGlobal>

class QString;

// The most characters an import plug-in's result may hold: far below the largest string Qt can
// hold, with room for the copies the host makes.
constexpr int importResultLimit = 256 * 1024 * 1024;

// Characters of `text` once written as XML text or attribute: at most six for a character the
// writer escapes, so a result counted with it never comes out longer than counted.
qint64 escapedLength(const QString& text);
