#pragma once

#include <QString>

// One external XQuery processor of the "ExtProcs" list of the settings store.
struct ExtProcPropsItem
{
    QString label;
    QString xmlCommand;
    QString textCommand; // kept with the entry; no step runs a text query through it
    QString varOption;
};
