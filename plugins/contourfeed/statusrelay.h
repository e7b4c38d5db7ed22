#pragma once

#include "statusfunc.h"

class QString;

// The plug-in's own relay to the host's status dock. A namespace of its own keeps it apart from
// the program's function of the same name when both are linked into one test.
namespace contourfeed {

void setStatusFunc(StatusFunc f);
// Sends one line to the host; does nothing until a function is set.
void showStatus(const QString& text);

} // namespace contourfeed
