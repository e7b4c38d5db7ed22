/*
 * Normalizes white space in typed text while keeping the cursor on the same character, then
 * applies the regular expression unless it is empty, invalid or ".*"; a refusal stays recorded
 * until takeRefused reads it.
 */
#include "mytextvalidator.h"

MyTextValidator::MyTextValidator(QObject* parent)
    : QRegExpValidator(parent)
{ }

MyTextValidator::MyTextValidator(const QRegExp& rx, QObject* parent)
    : QRegExpValidator(rx, parent)
{ }

QValidator::State MyTextValidator::validate(QString& input, int& pos) const
{
    if (input.isEmpty())
        return Acceptable;

    const bool trailingSpace = input.endsWith(QLatin1Char(' '));
    QString simple = input.simplified();
    // Only white space: nothing to keep, not even the trailing space.
    if (simple.isEmpty()) {
        input.clear();
        pos = 0;
        return Acceptable;
    }
    // Simplifying drops the trailing space, so one is put back to let the next word follow.
    if (trailingSpace)
        simple += QLatin1Char(' ');

    if (simple != input) {
        if (pos >= simple.size()) {
            pos = simple.size();
        } else if (pos > 0) {
            const QString left = input.left(pos);
            // The cursor goes to the end of the simplified text before it, plus one if it sat
            // after white space; e.g. "a  |b" (pos 3) gives "a" of size 1, then pos 2, so "a |b".
            pos = left.simplified().size();
            const QChar last = left.back();
            if (last == QLatin1Char(' ') || last == QLatin1Char('\t') || last == QLatin1Char('\n'))
                ++pos;
        }
        input = simple;
    }

    if (pattern().isEmpty())
        return trailingSpace ? Intermediate : Acceptable;

    int scratch = 0;
    const State state = QRegExpValidator::validate(input, scratch);
    if (state == Invalid)
        m_refused = true;
    if (state != Invalid || !trailingSpace)
        return state;
    // When the pattern refuses only because of the trailing space, that space is dropped, the
    // cursor moves back one and the text is checked again.
    input.chop(1);
    --pos;
    return QRegExpValidator::validate(input, scratch);
}

void MyTextValidator::fixup(QString& input) const
{
    input = input.simplified();
}

QString MyTextValidator::pattern() const
{
    const QRegExp& rx = regExp();
    if (rx.isEmpty() || !rx.isValid() || rx.pattern() == QLatin1String(".*"))
        return QString();
    return rx.pattern();
}

bool MyTextValidator::takeRefused() const
{
    const bool refused = m_refused;
    m_refused = false;
    return refused;
}
