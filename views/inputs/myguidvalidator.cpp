/*
 * Validates GUID text against a lower-case pattern after dropping white space and lowering
 * capitals, and records when a key is refused.
 */
#include "myguidvalidator.h"

MyGuidValidator::MyGuidValidator(QObject* parent)
    : QRegExpValidator(parent)
    , guidPattern(QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"), Qt::CaseSensitive)
    , whiteSpace(QStringLiteral("\\s"))
{
    setRegExp(guidPattern);
}

QValidator::State MyGuidValidator::validate(QString& input, int& pos) const
{
    if (input.isEmpty())
        return Acceptable;
    if (input.contains(whiteSpace)) {
        // The cursor moves back by the white space before it, which is about to be removed.
        pos -= input.left(pos).count(whiteSpace);
        input.remove(whiteSpace);
    }
    input = input.toLower();
    const State state = QRegExpValidator::validate(input, pos);
    if (state == Invalid)
        m_refused = true;
    return state;
}

bool MyGuidValidator::takeRefused() const
{
    const bool refused = m_refused;
    m_refused = false;
    return refused;
}
