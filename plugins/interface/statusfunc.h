#pragma once

class QString;

// The host's status function: one line to the status dock. Declared once for the program and
// every plug-in, so both sides agree on it.
using StatusFunc = void (*)(const QString&);
