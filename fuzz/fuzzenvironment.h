#pragma once

#include <QString>

class AbstractControl;

// What every fuzz target needs before its first input: an application object, a
// temporary home with the test folders, the Russian locale, the program's resources
// on the search path, and a silent status channel (no line is kept or printed).
void startFuzzProcess();

// A folder of this process for files a target writes.
QString fuzzWorkFolder();

// Frees a definition tree read for one input; the program itself never frees one.
void deleteDefinitionTree(AbstractControl* root);
