#pragma once

#include <QString>
#include <QStringList>

class QTranslator;

// Where Qt's own Russian texts are looked for, first hit wins: beside the
// installed program, in the bundle layout, beside the executable, then in Qt's folder.
QStringList qtTranslationFolders();

// Loads "qt_ru" from the first folder that has it; false when none has.
bool loadQtTranslation(QTranslator& translator);

// The package file named by the first argument left after the toolkit took its
// own, made absolute against the current folder (the window moves it later);
// empty when there is none.
QString commandLineFileName(int argc, char** argv);
