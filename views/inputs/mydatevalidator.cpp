/*
 * Checks and completes dates typed in a short format with year, month and day sections.
 * setDateFormat reads the format once into a separator, each section's index and letter count, and
 * the regular expressions the other steps use. check sends text that starts like an ISO date to
 * checkIso, which turns a whole valid one into the format; other text is normalized and judged by
 * checkSections. validate keeps text that only breaks the date rules as Intermediate and records a
 * refusal only for a letter, which takeRefused reports once. fixup pads short sections by calling
 * checkSections with fix set.
 */
#include "mydatevalidator.h"

#include <QDate>
#include <QStringList>

namespace {

// Every separator a user may type; normalize and checkIso map each of them to one separator.
const QString separatorSet = QStringLiteral(".,/-");

// Where a section starts in the text: after the section's count of separators.
int sectionStart(const QString& input, QChar separator, int section)
{
    // Example: in "12.3.2024" with ".", section 2 skips the separators at 2 and 4 and starts at 5;
    // a section past the last separator starts at the end of the text.
    int start = 0;
    for (int n = 0; n < section; ++n) {
        const int at = input.indexOf(separator, start);
        if (at < 0)
            return input.size();
        start = at + 1;
    }
    return start;
}

} // namespace

MyDateValidator::MyDateValidator(const QString& format, QObject* parent)
    : QValidator(parent)
{
    // The regular expressions are empty until setDateFormat builds them, so it runs here first.
    setDateFormat(format);
}

int MyDateValidator::sectionLength(int section) const
{
    if (section == m_yearSection)
        return m_yearLength;
    if (section == m_monthSection)
        return m_monthLength;
    if (section == m_daySection)
        return m_dayLength;
    // A section index that is none of the three gives 0.
    return 0;
}

void MyDateValidator::setDateFormat(const QString& format)
{
    // The first character of the format found in separatorSet becomes the separator; "dd.MM.yyyy"
    // gives ".".
    for (const QChar c : format) {
        if (separatorSet.contains(c)) {
            m_separator = c;
            break;
        }
    }

    int year = -1, month = -1, day = -1;
    int yearLength = 0, monthLength = 0, dayLength = 0;
    // Each part is classed by its first letter, and its size is its letter count: "dd.MM.yyyy"
    // gives day 0 and month 1 of length 2, year 2 of length 4.
    const QStringList parts = m_separator.isNull() ? QStringList(format) : format.split(m_separator);
    for (int j = 0; j < parts.size(); ++j) {
        const QString& part = parts.at(j);
        if (part.startsWith(QLatin1Char('y'))) {
            year = j;
            yearLength = part.size();
        } else if (part.startsWith(QLatin1Char('M'))) {
            month = j;
            monthLength = part.size();
        } else if (part.startsWith(QLatin1Char('d'))) {
            day = j;
            dayLength = part.size();
        }
    }
    // A format lacking any of the three sections falls back to yyyy-MM-dd, so no section is left
    // at -1.
    if (year < 0 || month < 0 || day < 0) {
        year = 0, month = 1, day = 2;
        yearLength = 4, monthLength = 2, dayLength = 2;
        m_separator = QLatin1Char('-');
    }
    m_yearSection = year;
    m_monthSection = month;
    m_daySection = day;
    m_yearLength = yearLength;
    m_monthLength = monthLength;
    m_dayLength = dayLength;

    // A character class of all separators, with the dot escaped, to split an ISO date whatever
    // separators were typed.
    const QString klass = QStringLiteral("[.,/-]").replace(QLatin1Char('.'), QStringLiteral("\\."));
    m_separatorClass = QRegExp(klass);
    // A whole ISO-ordered date whose month and day may still have one digit each, as fixup pads
    // them.
    m_isoPattern = QRegExp(QStringLiteral("\\d{4}") + klass + QStringLiteral("\\d{1,2}") + klass + QStringLiteral("\\d{1,2}"));
    m_whiteSpace = QRegExp(QStringLiteral("\\s"));
    const QString sep = m_separator == QLatin1Char('.') ? QStringLiteral("\\.") : QString(m_separator);
    // Anything but a digit or the format's own separator, so white space and other separators
    // match too unless normalized first.
    m_foreignCharacter = QRegExp(QStringLiteral("[^\\d") + sep + QLatin1Char(']'));
}

void MyDateValidator::normalize(QString& input, int& pos) const
{
    // White space before the cursor is counted so the cursor moves back by as many characters as
    // are removed ahead of it.
    int spaces = 0;
    for (int i = 0; i < pos && i < input.size(); ++i) {
        if (m_whiteSpace.exactMatch(input.at(i)))
            ++spaces;
    }
    input.remove(m_whiteSpace);
    for (QChar& c : input) {
        if (separatorSet.contains(c))
            c = m_separator;
    }
    // Example: "12 .3" with the cursor at 5 becomes "12.3" with the cursor at 4.
    pos = qMin(qMax(pos - spaces, 0), input.size());
}

QValidator::State MyDateValidator::validate(QString& input, int& pos) const
{
    const State state = check(input, pos);
    if (state != Invalid)
        return state;
    // A key that would make no date is kept all the same: refusing it would leave
    // another date, or other text, than the one typed. A letter is still refused.
    static const QRegExp letter(QStringLiteral("[^\\d\\s.,/-]"));
    // Example in dd.MM.yyyy: "31.02" fails check for February but holds no letter, so it stays as
    // Intermediate.
    if (!input.contains(letter))
        return Intermediate;
    // Only this branch sets the flag that takeRefused reads.
    m_refused = true;
    return Invalid;
}

bool MyDateValidator::takeRefused() const
{
    // Read and reset together, so each refusal is reported once.
    const bool refused = m_refused;
    m_refused = false;
    return refused;
}

QValidator::State MyDateValidator::check(QString& input, int& pos) const
{
    if (input.isEmpty())
        return Acceptable;
    if (isIsoStart(input))
        return checkIso(input, pos);
    normalize(input, pos);
    if (input.contains(m_foreignCharacter))
        return Invalid;
    return checkSections(input, pos, false);
}

bool MyDateValidator::isIsoStart(const QString& input) const
{
    // Three digits start no day or month: only a year, and no year starts with 0.
    static const QRegExp start(QStringLiteral("\\s*[1-9]\\d{2,3}(\\s*[.,/-].*)?"));
    // Example in dd.MM.yyyy: "2024" and "202.5" match, "12.05" does not; a year-first format never
    // takes this path.
    return m_yearSection != 0 && start.exactMatch(input);
}

QValidator::State MyDateValidator::checkIso(QString& input, int& pos) const
{
    // As in normalize, the cursor moves back by the white space before it; then every separator
    // becomes "-", whatever the format's separator is.
    int spaces = 0;
    for (int i = 0; i < pos && i < input.size(); ++i) {
        if (m_whiteSpace.exactMatch(input.at(i)))
            ++spaces;
    }
    input.remove(m_whiteSpace);
    pos = qMin(qMax(pos - spaces, 0), input.size());
    for (QChar& c : input) {
        if (separatorSet.contains(c))
            c = QLatin1Char('-');
    }
    static const QRegExp letters(QStringLiteral("[^\\d-]"));
    if (input.contains(letters))
        return Invalid;
    static const QRegExp whole(QStringLiteral("\\d{4}-\\d{2}-\\d{2}"));
    // Text short of a whole date stays Intermediate while it can still grow into one: "2024-5" and
    // "202" can, "2024-123" cannot. A one-digit month or day reaches the whole pattern only after
    // fixup pads it.
    static const QRegExp begun(QStringLiteral("\\d{3,4}(-(\\d{1,2}(-\\d{0,2})?)?)?"));
    if (!whole.exactMatch(input))
        return begun.exactMatch(input) ? Intermediate : Invalid;
    const QStringList parts = input.split(QLatin1Char('-'));
    const int y = parts.at(0).toInt();
    const int m = parts.at(1).toInt();
    const int d = parts.at(2).toInt();
    // Example: "2024-02-30" is Invalid here; validate still keeps it as typed, since it has no
    // letter.
    if (!QDate::isValid(y, m, d))
        return Invalid;
    maybeIso(input);
    // The rewritten text may differ in length from the typed one, so the cursor goes to its end.
    pos = input.size();
    return Acceptable;
}

void MyDateValidator::maybeIso(QString& input) const
{
    const QStringList parts = input.split(QLatin1Char('-'));
    // Year-first formats keep the ISO text, as does anything other than exactly three parts.
    if (m_yearSection == 0 || parts.size() != 3)
        return;
    // Example in dd.MM.yyyy: "2024-05-07" puts the year in slot 2, month in 1, day in 0, giving
    // "07.05.2024"; month and day are renumbered and padded to the format's lengths, so d.M.yyyy
    // gives "7.5.2024".
    QStringList sections({ QString(), QString(), QString() });
    sections[m_yearSection] = parts.at(0);
    sections[m_monthSection] = QString::number(parts.at(1).toInt()).rightJustified(m_monthLength, QLatin1Char('0'));
    sections[m_daySection] = QString::number(parts.at(2).toInt()).rightJustified(m_dayLength, QLatin1Char('0'));
    input = sections.join(m_separator);
}

QValidator::State MyDateValidator::checkSections(QString& input, int& pos, bool fix) const
{
    const QStringList parts = input.split(m_separator);
    if (parts.size() > 3)
        return Invalid;
    for (const QString& part : parts) {
        if (part.startsWith(QStringLiteral("00")))
            return Invalid;
    }
    // The parts hold digits only; one that does not read as an int is past its range,
    // which toInt() would give as 0.
    bool overflow = false;
    // Gives -1 for a section not typed yet and 0 for an empty one; both pass the range checks
    // below, so a partial date is judged only by the sections it has.
    auto valueAt = [&parts, &overflow](int section) {
        if (section >= parts.size())
            return -1;
        if (parts.at(section).isEmpty())
            return 0;
        bool ok = false;
        const int value = parts.at(section).toInt(&ok);
        overflow = overflow || !ok;
        return value;
    };
    const int y = valueAt(m_yearSection);
    const int m = valueAt(m_monthSection);
    const int d = valueAt(m_daySection);
    if (overflow)
        return Invalid;

    // Example: a four-letter year allows values below 10000.
    int yearLimit = 1;
    for (int i = 0; i < m_yearLength; ++i)
        yearLimit *= 10;
    if (!(y < yearLimit && m <= 12 && d <= 31))
        return Invalid;
    // Day limits per month apply only once both are typed; 29 February passes whatever the year,
    // as no leap-year test is made here.
    if (m >= 1 && d >= 1) {
        if (m == 2 && d > 29)
            return Invalid;
        if ((m == 4 || m == 6 || m == 9 || m == 11) && d > 30)
            return Invalid;
    }
    // A non-zero day or month written with three or more digits, such as "012", is refused
    // although its value fits.
    if (d >= 1 && parts.at(m_daySection).size() > 2)
        return Invalid;
    if (m >= 1 && parts.at(m_monthSection).size() > 2)
        return Invalid;

    bool shortInput = false;
    // Inserts into the text and moves the cursor along when the insertion is before it, so it
    // stays on the same character.
    auto insertAt = [&input, &pos](int at, const QString& text) {
        input.insert(at, text);
        if (pos > at)
            pos += text.size();
    };
    // Each section's start is searched in the current text, since padding an earlier section
    // shifts the later ones.
    for (int section = 0; section < 3 && section < parts.size(); ++section) {
        const QString& part = parts.at(section);
        const int start = sectionStart(input, m_separator, section);
        if (section == m_yearSection) {
            if (y < 1 || part.size() >= m_yearLength)
                continue;
            if (!fix) {
                shortInput = true;
                continue;
            }
            // With fix, a one-digit year is first made two digits, then years up to 49 take "20"
            // and 50 to 99 take "19": "5" becomes "2005", "87" becomes "1987"; a three-digit year
            // gets no prefix.
            if (part.size() <= 1)
                insertAt(start, QStringLiteral("0"));
            if (y <= 49)
                insertAt(start, QStringLiteral("20"));
            else if (y <= 99)
                insertAt(start, QStringLiteral("19"));
        } else if (section == m_monthSection) {
            if (m < 1 || part.size() >= m_monthLength)
                continue;
            if (!fix)
                shortInput = true;
            else
                insertAt(start, QStringLiteral("0"));
        } else if (section == m_daySection) {
            if (d < 1 || part.size() >= m_dayLength)
                continue;
            if (!fix)
                return Intermediate;
            insertAt(start, QStringLiteral("0"));
        }
    }
    if (shortInput)
        return Intermediate;
    // Example in dd.MM.yyyy: without fix "7.5.2024" stops as Intermediate at the short day, with
    // fix it becomes "07.05.2024"; "07.05" stays Intermediate for its missing year.
    return parts.size() == 3 ? Acceptable : Intermediate;
}

void MyDateValidator::fixup(QString& input) const
{
    // A whole ISO date with a one-digit month or day: completed, it turns into the format.
    QString bare = input;
    bare.remove(m_whiteSpace);
    // Example: " 2024.5.7" becomes "2024-05-07", which checkIso turns into the format when the
    // text is next validated.
    if (isIsoStart(bare) && m_isoPattern.exactMatch(bare)) {
        const QStringList parts = bare.split(m_separatorClass);
        input = parts.at(0) + QLatin1Char('-') + parts.at(1).rightJustified(2, QLatin1Char('0')) + QLatin1Char('-')
            + parts.at(2).rightJustified(2, QLatin1Char('0'));
        return;
    }
    // Text holding white space or a separator other than the format's is left as typed.
    if (input.contains(m_foreignCharacter))
        return;
    // checkSections needs a cursor; fixup has none to keep, so a scratch one is passed and the
    // returned state is dropped.
    int scratch = 0;
    checkSections(input, scratch, true);
}
