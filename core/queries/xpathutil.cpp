/*
 * Turns element positions in an XML document into slash-separated paths and back, matches such
 * paths against patterns, and counts the pattern matches a QXmlStreamReader passes. Paths take the
 * form root/child[n]/..., the root's step without a position; patterns may use * for one step and
 * an empty step, from //, to skip any number, and a pattern matches a leading part of a path. The
 * finders and counters read the document once, keep the open elements' names and sibling positions
 * on stacks, and stop at a line and column or at a given end path.
 */
#include "xpathutil.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

// Reading order: a later line counts as reached whatever its column.
bool positionReached(const QXmlStreamReader& reader, int line, int column)
{
    const qint64 l = reader.lineNumber();
    return l > line || (l == line && reader.columnNumber() >= column);
}

// A doubled slash gives an empty step and a leading slash an empty first step; compareXPath reads
// either as skipping steps.
QVector<QString> splitPattern(const QString& pattern)
{
    return pattern.split(QLatin1Char('/')).toVector();
}

// Counting looks at elements only: a trailing attribute step is dropped.
QList<QVector<QString>> elementPatterns(const QStringList& patterns)
{
    QList<QVector<QString>> result;
    for (const QString& pattern : patterns) {
        QVector<QString> steps = splitPattern(pattern);
        if (!steps.isEmpty() && steps.last().startsWith(QLatin1Char('@')))
            steps.removeLast();
        result.append(steps);
    }
    return result;
}

// Cuts at the last slash before the first '@': "a/b[2]/@id" gives "a/b[2]", and a path that starts
// with '@' gives an empty string.
QString withoutAttributeStep(const QString& path)
{
    const int at = path.indexOf(QLatin1Char('@'));
    if (at < 0)
        return path;
    const int slash = path.lastIndexOf(QLatin1Char('/'), at);
    return slash < 0 ? QString() : path.left(slash);
}

// names are the open elements from the root down, so an element nested in a match matches too; the
// counters use inMatch to count only the outermost one.
bool matchesAny(const QVector<QString>& names, const QList<QVector<QString>>& patterns)
{
    for (const QVector<QString>& pattern : patterns) {
        if (XPathUtil::compareXPath(names, pattern, nullptr))
            return true;
    }
    return false;
}

} // namespace

// The root keeps no position: names a, b, c with positions 1, 2, 1 give "a/b[2]/c[1]"; mismatched
// sizes or no names give an empty string.
QString XPathUtil::fullXPath(const QVector<QString>& names, const QVector<int>& positions)
{
    if (names.isEmpty() || names.size() != positions.size())
        return QString();
    QString result = names.first();
    for (int i = 1; i < names.size(); ++i) {
        if (!result.isEmpty())
            result += QLatin1Char('/');
        result += names.at(i) + QStringLiteral("[%1]").arg(positions.at(i));
    }
    return result;
}

// Keeps the first n+1 steps: "a/b[2]/c[1]" with n 1 gives "a/b[2]"; a path with no more steps than
// that comes back whole.
QString XPathUtil::subXPath(const QString& path, int n)
{
    if (n < 0)
        return QString();
    const QStringList steps = path.split(QLatin1Char('/'));
    if (steps.size() <= n + 1)
        return path;
    return steps.mid(0, n + 1).join(QLatin1Char('/'));
}

void XPathUtil::splitXPath(const QString& path, QVector<QString>& names, QVector<int>& positions)
{
    const QStringList steps = path.split(QLatin1Char('/'));
    names.resize(steps.size());
    positions.resize(steps.size());
    for (int i = 0; i < steps.size(); ++i) {
        const QString& step = steps.at(i);
        const auto isBracket = [](QChar c) { return c == QLatin1Char('[') || c == QLatin1Char(']'); };
        int open = 0;
        while (open < step.size() && !isBracket(step.at(open)))
            ++open;
        names[i] = step.left(open);
        int position = 1;
        if (open < step.size()) {
            int close = open + 1;
            while (close < step.size() && !isBracket(step.at(close)))
                ++close;
            // The text between the first bracket and the next is the position; a missing, zero,
            // negative or unreadable one becomes 1, so "b[3]" gives b and 3, and "a" gives a and
            // 1.
            position = step.mid(open + 1, close - open - 1).toInt(nullptr, 10);
        }
        positions[i] = position < 2 ? 1 : position;
    }
}

// A named step must equal its path step and "*" takes any one; after an empty step, path steps are
// passed over up to the first equal to the next pattern step, with no later one tried. The pattern
// may end before the path, so "a/b" matches a, b, c; running out of path first, or a pattern
// ending in an empty step, fails.
bool XPathUtil::compareXPath(const QVector<QString>& path, const QVector<QString>& pattern, int* depth)
{
    int i = 0;
    int j = 0;
    bool skipping = false;
    while (i < path.size() && j < pattern.size()) {
        const QString& p = pattern.at(j);
        if (p.isEmpty()) {
            ++j;
            skipping = true;
        } else if (p == QLatin1String("*")) {
            ++i;
            if (!skipping)
                ++j;
        } else {
            const bool equal = path.at(i) == p;
            ++i;
            if (!skipping) {
                if (!equal)
                    return false;
                ++j;
            } else if (equal) {
                ++j;
                skipping = false;
            }
        }
    }
    if (skipping || j < pattern.size())
        return false;
    // depth is the index of the last path step used: path a, b, c against "a//c" skips b, ends on
    // c and gives 2.
    if (depth)
        *depth = i - 1;
    return true;
}

bool XPathUtil::compareXPath(const QString& path, const QString& pattern, int* depth, int* row)
{
    QVector<QString> names;
    QVector<int> positions;
    splitXPath(path, names, positions);
    int d = -1;
    if (!compareXPath(names, splitPattern(pattern), &d))
        return false;
    if (depth)
        *depth = d;
    // row adds up position minus one over the matched steps: "a/b[3]/c[2]" against "a/b/c" gives 0
    // + 2 + 1 = 3.
    if (row) {
        int sum = 0;
        for (int k = 0; k <= d; ++k)
            sum += positions.at(k) - 1;
        *row = sum;
    }
    return true;
}

bool XPathUtil::findXPath(
    QXmlStreamReader& reader, QStack<QString>& names, QStack<int>& positions, int line, int column)
{
    // One table of sibling counters per open element, kept on a stack rather than
    // in the frames of a recursion: a target may nest as deep as it likes.
    QStack<QHash<QString, int>> counters;
    counters.push({});
    // Once the element the caller was inside closes, the search returns false, so it keeps within
    // that element.
    const int entryDepth = names.size();
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QString name = reader.name().toString();
            names.push(name);
            // The index counts only earlier siblings of the same name under the current parent,
            // starting at 1.
            positions.push(++counters.top()[name]);
            // The reader stands at the end of the start tag, so the first element whose start tag
            // ends at or past the target is taken.
            if (positionReached(reader, line, column))
                return true;
            // Children of the new element count in a table of their own, dropped on its end tag.
            counters.push({});
            break;
        }
        case QXmlStreamReader::EndElement:
            if (names.isEmpty())
                return false;
            names.pop();
            positions.pop();
            counters.pop();
            if (names.size() < entryDepth)
                return false;
            break;
        default:
            break;
        }
    }
    return false;
}

QString XPathUtil::findXPath(const QString& fileName, int line, int column, const QString& message)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return findXPath(file, line, column, message);
}

QString XPathUtil::findXPath(QIODevice& device, int line, int column, const QString& message)
{
    QXmlStreamReader reader(&device);
    // Skips the prolog up to the root, whose step fullXPath writes without a position.
    while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::StartElement) { }
    if (!reader.isStartElement())
        return QString();

    QStack<QString> names;
    QStack<int> positions;
    names.push(reader.name().toString());
    positions.push(1);
    if (!findXPath(reader, names, positions, line, column))
        return QString();

    QString result = fullXPath(names, positions);
    if (!message.isEmpty()) {
        static const QRegularExpression attributeWord(QStringLiteral("атрибут\\S*"));
        // Attribute names may be Cyrillic too.
        static const QRegularExpression word(QStringLiteral("\\w+"), QRegularExpression::UseUnicodePropertiesOption);
        // When the message holds a word the attributeWord pattern matches, the next word is taken
        // as an attribute name and added as a last "@" step.
        const QRegularExpressionMatch found = attributeWord.match(message);
        if (found.hasMatch()) {
            const QRegularExpressionMatch name = word.match(message, found.capturedEnd());
            if (name.hasMatch())
                result += QStringLiteral("/@") + name.captured();
        }
    }
    return result;
}

bool XPathUtil::isSimpleCountXPath(const QString& path, const QStringList& patterns, int level)
{
    if (path.isEmpty() || patterns.size() != 1)
        return false;
    const QString& pattern = patterns.first();
    // Only a single pattern with no wildcard and no skipping step qualifies.
    if (pattern.contains(QLatin1Char('*')) || pattern.contains(QLatin1String("//")))
        return false;
    QVector<QString> names;
    QVector<int> positions;
    splitXPath(path, names, positions);
    // n counts the pattern's element steps: "r/row" gives 2, and "r/row/@id" gives 2 as well,
    // since the attribute step adds no element.
    const int n = pattern.count(QLatin1Char('/')) + (pattern.contains(QLatin1Char('@')) ? 0 : 1);
    // For path "doc/r[1]/row[5]", level 1 and pattern "r/row", there are enough steps and r stands
    // at position 1, so the check passes.
    if (names.size() < level + n)
        return false;
    // The pattern's last element step is the row itself and may carry any position.
    for (int k = level; k <= level + n - 2; ++k) {
        if (positions.at(k) != 1)
            return false;
    }
    return true;
}

int XPathUtil::countXPath(const QString& fileName, const QStringList& patterns, int line, int column)
{
    if (fileName.isEmpty() || patterns.isEmpty())
        return -1;
    const QList<QVector<QString>> prepared = elementPatterns(patterns);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    QXmlStreamReader reader(&file);
    QVector<QString> names;
    // Starting at -1 makes the first match 0: the result is the zero-based index of the last
    // outermost match opened at or before the position, or -1 when the position is never reached.
    int count = -1;
    bool inMatch = false;
    int matchDepth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            names.append(reader.name().toString());
            // A match inside one already counted is not counted again; inMatch clears when the
            // counted element closes.
            if (!inMatch && matchesAny(names, prepared)) {
                ++count;
                inMatch = true;
                matchDepth = names.size();
            }
            // The element at the position is counted before this check, so a position inside the
            // third matching row gives 2.
            if (positionReached(reader, line, column))
                return count;
            break;
        case QXmlStreamReader::EndElement:
            names.removeLast();
            if (names.size() < matchDepth)
                inMatch = false;
            break;
        default:
            break;
        }
    }
    return -1;
}

int XPathUtil::countXPath(
    QXmlStreamReader& reader, const QStringList& patterns, const QString& start, const QString& end)
{
    // A reader that has already read tokens stands inside the start element of a previous call.
    const bool fresh = reader.tokenType() == QXmlStreamReader::NoToken;
    // -2 keeps counting off until the start element has been passed; -1 lets the first match count
    // as 0.
    int count = fresh && !start.isEmpty() ? -2 : -1;
    const QList<QVector<QString>> prepared = elementPatterns(patterns);
    const QString startPath = withoutAttributeStep(start);
    const QString endPath = withoutAttributeStep(end);

    QStack<QString> names;
    QStack<int> positions;
    // A continuing reader stands inside start, so the stacks are rebuilt from its path to keep
    // depths and built paths in step.
    if (!fresh)
        splitXPath(startPath, names, positions);
    bool inMatch = false;
    int matchDepth = 0;
    // Its result is not needed: count holds the index whether or not end was reached.
    countXPath(reader, names, positions, startPath, endPath, prepared, count, inMatch, matchDepth);
    return count;
}

bool XPathUtil::countXPath(QXmlStreamReader& reader, QStack<QString>& names, QStack<int>& positions,
    const QString& start, const QString& end, const QList<QVector<QString>>& patterns, int& count, bool& inMatch,
    int& matchDepth)
{
    // As in findXPath: the counters of the open elements live on a stack, not in a recursion.
    QStack<QHash<QString, int>> counters;
    counters.push({});
    const int entryDepth = names.size();
    // A path has one step per open element: only at the depth of start or end can it be one
    // of them, and building it at every depth would make a deep target cost its square.
    const int startDepth = start.isEmpty() ? -1 : start.count(QLatin1Char('/')) + 1;
    const int endDepth = end.isEmpty() ? -1 : end.count(QLatin1Char('/')) + 1;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QString name = reader.name().toString();
            names.push(name);
            positions.push(++counters.top()[name]);
            // Below -1, start has not been seen; the start element is tested here before counting
            // is switched on, so a fresh call never counts it.
            if (count >= -1 && !inMatch && matchesAny(names, patterns)) {
                ++count;
                inMatch = true;
                matchDepth = names.size();
            }
            const int depth = names.size();
            // Paths are built in fullXPath form, so start and end must use it too: the root
            // without a position, every other step with one.
            const QString path = depth == startDepth || depth == endDepth ? fullXPath(names, positions) : QString();
            if (count < -1 && depth == startDepth && path == start)
                count = -1;
            // A matching end element has already been counted by this point.
            if (depth == endDepth && path == end)
                return true;
            counters.push({});
            break;
        }
        case QXmlStreamReader::EndElement:
            if (names.isEmpty())
                return false;
            names.pop();
            positions.pop();
            counters.pop();
            if (names.size() < matchDepth)
                inMatch = false;
            // On a continuing call this is the close of the start element, so counting stays
            // inside it.
            if (names.size() < entryDepth)
                return false;
            break;
        default:
            break;
        }
    }
    return false;
}

QString XPathUtil::relativeXPath(const QStringList& prefixes, const QString& path)
{
    // The first prefix the path starts with, compared as text, wins and one leading slash of the
    // rest is dropped: prefix "a/b[1]" and path "a/b[1]/c[2]" give "c[2]"; no match gives an empty
    // string.
    for (const QString& prefix : prefixes) {
        if (!path.startsWith(prefix))
            continue;
        QString rest = path.mid(prefix.size());
        if (rest.startsWith(QLatin1Char('/')))
            rest.remove(0, 1);
        return rest;
    }
    return QString();
}
