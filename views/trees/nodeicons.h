#pragma once

#include <QIcon>

class AbstractControl;

// The icons of the package trees, from the program's resources; each is made
// once, on first use, and kept for the life of the process.

// The icon of a form table by its kind: dictionary over coordinate table over
// one-row table over an ordinary table. A node that is no form table gets none.
QIcon tableIcon(const AbstractControl* control);
QIcon groupIcon();
