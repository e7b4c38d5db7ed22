/*
 * Reads the setting on every call, so a change applies to the next editor.
 */
#include "displaylocale.h"

#include "globalsettings.h"
#include "names.h"

QLocale displayLocale()
{
    static const QLocale c(QLocale::C, QLocale::AnyCountry);
    return gst[Key::behavDisplayUserData].toBool() ? QLocale() : c;
}
