#include "refusedkey.h"

#include "helpers.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QString>

bool keyRefused(const QKeyEvent* e, const QString& before, const QString& after)
{
    const QString typed = e->text();
    if (typed.isEmpty() || after != before)
        return false;
    // Ctrl and Alt keys are commands, not characters.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    for (const QChar c : typed) {
        if (!c.isPrint())
            return false;
    }
    return true;
}

void tellRefusedKey(const QString& typed, const QString& why)
{
    const QString key = typed == QLatin1String(" ")
        ? QCoreApplication::translate("RefusedKey", "Пробел не принят")
        : QCoreApplication::translate("RefusedKey", "Символ «%1» не принят").arg(typed);
    showStatus(key + QStringLiteral(". ") + why);
}
