/*
 * Loads a Hunspell dictionary and a UTF-8 user word list, and converts each word through the codec
 * named by the affix file's SET line before Hunspell sees it. initialize finds the .dic/.aff pair,
 * reads the encoding, builds the engine and then adds the user's words. Any failure leaves the
 * engine null, so spell accepts every word and suggest returns nothing. working follows whether an
 * engine exists.
 */
#include "spellchecker.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextCodec>
#include <QTextStream>

#include <hunspell.hxx>

QString g_defaultDictionaryPath;
QString g_defaultUserDictionary;
SpellChecker g_spellChecker;

namespace {

const QString systemDictionaryFolder = QStringLiteral("/usr/share/hunspell");

bool dictionaryFilesExist(const QString& basePath)
{
    return QFileInfo(basePath + QStringLiteral(".dic")).isFile()
        && QFileInfo(basePath + QStringLiteral(".aff")).isFile();
}

// The affix file's SET line may follow comments and blank lines.
QString readAffixEncoding(const QString& affixPath, bool* opened)
{
    QFile file(affixPath);
    *opened = file.open(QIODevice::ReadOnly | QIODevice::Text);
    if (!*opened)
        return QString();
    // Captures the name after SET, so "SET UTF-8" gives "UTF-8"; leading spaces and any letter
    // case are accepted.
    static const QRegularExpression setLine(QStringLiteral("^\\s*SET\\s+([A-Z0-9\\-]+)\\s*"),
                                            QRegularExpression::CaseInsensitiveOption);
    while (!file.atEnd()) {
        // The line is ASCII in every encoding Hunspell knows.
        const QString line = QString::fromLatin1(file.readLine());
        const QRegularExpressionMatch match = setLine.match(line);
        if (match.hasMatch())
            return match.captured(1);
    }
    // A file that opened but has no SET line gives an empty name, and initialize then loads no
    // dictionary.
    return QString();
}

QTextStream& utf8(QTextStream& stream)
{
    stream.setCodec("UTF-8");
    return stream;
}

} // namespace

// The global instance is built with init left false, so it loads nothing until startWorking.
SpellChecker::SpellChecker(bool init, QObject* parent)
    : QObject(parent)
{
    if (init) {
        initialize();
        working = isLoaded();
    }
}

SpellChecker::SpellChecker(const QString& dictionaryPath, const QString& userDictionary, QObject* parent)
    : QObject(parent)
    , dictionaryPath(dictionaryPath)
    , userDictionary(userDictionary)
{
    initialize();
    working = isLoaded();
}

SpellChecker::~SpellChecker() = default;

QString SpellChecker::locateDictionary(const QString& basePath)
{
    if (basePath.isEmpty())
        return QString();
    if (dictionaryFilesExist(basePath))
        return basePath;
    // Only the file name of the given path is kept: "/opt/dict/ru_RU" without its files is retried
    // as "/usr/share/hunspell/ru_RU".
    const QString system = systemDictionaryFolder + QLatin1Char('/') + QFileInfo(basePath).fileName();
    return dictionaryFilesExist(system) ? system : QString();
}

void SpellChecker::initialize()
{
    if (dictionaryPath.isEmpty())
        return;
    const QString base = locateDictionary(dictionaryPath);
    if (base.isEmpty()) {
        qWarning().noquote() << "Spelling dictionary" << dictionaryPath << "not found";
        return;
    }
    const QString affixPath = base + QStringLiteral(".aff");
    bool opened = false;
    const QString found = readAffixEncoding(affixPath, &opened);
    // An affix file that could not be opened leaves encoding as an earlier load set it.
    if (opened)
        encoding = found;
    if (encoding.isEmpty())
        return;
    // Without a codec words could not be converted: such a dictionary stays unloaded.
    codec = QTextCodec::codecForName(encoding.toLatin1());
    if (!codec) {
        qWarning().noquote() << "Spelling dictionary" << base << "has the unknown encoding" << encoding;
        return;
    }
    // The engine is only built after a codec was found, so wherever hunspell is non-null, codec is
    // too.
    hunspell = std::make_unique<Hunspell>(QFile::encodeName(affixPath).constData(),
                                          QFile::encodeName(base + QStringLiteral(".dic")).constData());

    if (userDictionary.isEmpty())
        return;
    QFile file(userDictionary);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning().noquote() << "User dictionary in" << userDictionary << "could not be opened";
        return;
    }
    // The user list is read and written as UTF-8 whatever the dictionary's own encoding; put_word
    // converts each word.
    QTextStream in(&file);
    utf8(in);
    QString line;
    while (in.readLineInto(&line)) {
        // A blank line left by hand must not hide the words below it.
        const QString word = line.trimmed();
        if (!word.isEmpty())
            put_word(word);
    }
}

void SpellChecker::put_word(const QString& word)
{
    if (hunspell)
        hunspell->add(codec->fromUnicode(word).toStdString());
}

bool SpellChecker::spell(const QString& word) const
{
    // With no engine every word passes, so nothing gets underlined.
    if (!hunspell)
        return true;
    return hunspell->spell(codec->fromUnicode(word).toStdString());
}

QStringList SpellChecker::suggest(const QString& word) const
{
    QStringList result;
    if (!hunspell)
        return result;
    const std::vector<std::string> suggestions = hunspell->suggest(codec->fromUnicode(word).toStdString());
    for (const std::string& s : suggestions)
        result << codec->toUnicode(s.data(), int(s.size()));
    return result;
}

// The word is added to the engine for this session only; nothing is written to the user list.
void SpellChecker::ignoreWord(const QString& word)
{
    put_word(word);
}

void SpellChecker::addToUserWordlist(const QString& word)
{
    if (!hunspell)
        return;
    put_word(word);
    if (userDictionary.isEmpty())
        return;
    QFile file(userDictionary);
    // Append keeps the words already there, one word per line, the form initialize reads back.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        qWarning().noquote() << "User dictionary in" << userDictionary
                             << "could not be opened for appending a new word";
        return;
    }
    QTextStream out(&file);
    utf8(out) << word << '\n';
}

void SpellChecker::setDefaultDictionaryPath(const QString& path)
{
    g_defaultDictionaryPath = path;
}

void SpellChecker::setDefaultUserDictionary(const QString& path)
{
    g_defaultUserDictionary = path;
}

void SpellChecker::startWorking()
{
    // A checker that already holds an engine just resumes; otherwise the current defaults load on
    // the calling thread before this returns.
    if (!hunspell) {
        dictionaryPath = g_defaultDictionaryPath;
        userDictionary = g_defaultUserDictionary;
        initialize();
    }
    working = isLoaded();
}

void SpellChecker::stopWorking()
{
    // The engine stays loaded, so a later startWorking resumes without loading again.
    working = false;
}
