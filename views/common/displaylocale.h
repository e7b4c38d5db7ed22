#pragma once

#include <QLocale>

// The locale the number and date editors read and write in: the user's own
// while the views show user data, else the C locale.
QLocale displayLocale();
