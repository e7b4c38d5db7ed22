#pragma once

#include <QStringList>

class QTranslator;

// Where Qt's own Russian texts are looked for, first hit wins: beside the
// installed program, in the bundle layout, beside the executable, then in Qt's folder.
QStringList qtTranslationFolders();

// Loads "qt_ru" from the first folder that has it; false when none has.
bool loadQtTranslation(QTranslator& translator);
