/*
 * Detects typed characters that an editor dropped and reports them on the status line. Refusals
 * that follow one another in one field are merged into one updated line. A single static run
 * record holds the last field, the text it showed, the line written and the characters gathered so
 * far. A run goes on only while the status line count is unchanged, so any other message in
 * between starts a new run.
 */
#include "refusedkey.h"

#include "helpers.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QString>

namespace {

// The run of refusals the last line told.
struct RefusalRun
{
    QPointer<QObject> field;
    QString shown;
    QString line;
    QString typed;
    quint64 lines = 0;
};

RefusalRun& lastRun()
{
    static RefusalRun run;
    return run;
}

bool runGoesOn(const QObject* field, const QString& shown)
{
    const RefusalRun& run = lastRun();
    // A deleted field reads null through its QPointer and ends the run.
    return run.field && run.field == field && run.shown == shown && run.lines == statusLineCount();
}

} // namespace

bool keyRefused(const QKeyEvent* e, const QString& before, const QString& after)
{
    const QString typed = e->text();
    // A key that types nothing, or a text that changed, means the key was taken.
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

void tellRefusal(QObject* field, const QString& shown, const QString& line)
{
    RefusalRun& run = lastRun();
    // An empty previous line starts a new run, dropping the characters gathered for the old one.
    const QString previous = runGoesOn(field, shown) ? run.line : QString();
    if (previous.isEmpty())
        run.typed.clear();
    run.line = showStatusReplacing(previous, line);
    run.field = field;
    run.shown = shown;
    run.lines = statusLineCount();
}

void tellRefusedKey(QObject* field, const QString& shown, const QString& typed, const QString& why)
{
    const QString all = (runGoesOn(field, shown) ? lastRun().typed : QString()) + typed;
    QString key;
    if (all == QLatin1String(" "))
        key = QCoreApplication::translate("RefusedKey", "Пробел не принят");
    else if (all.size() == 1)
        key = QCoreApplication::translate("RefusedKey", "Символ «%1» не принят").arg(all);
    else
        key = QCoreApplication::translate("RefusedKey", "Символы «%1» не приняты").arg(all);
    tellRefusal(field, shown, key + QStringLiteral(". ") + why);
    // Stored after tellRefusal, which clears typed on a new run, so the characters just named
    // survive into the next refusal. For example, two characters refused one after the other in
    // the same field give one line naming both.
    lastRun().typed = all;
}
