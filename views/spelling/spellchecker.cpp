/*
 * Holds the program-wide Hunspell engine, whose words pass through the codec named by the affix
 * file's SET line, plus a UTF-8 user word list. Loading has two steps: the static load builds a
 * Loaded record without touching any checker, and adopt moves that record into the checker and
 * prints its warnings. initialize runs both at once. startWorking runs load through QtConcurrent,
 * and loadFinished adopts the result when the watcher finishes, then emits dictionaryLoaded.
 */
#include "spellchecker.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextCodec>
#include <QTextStream>
#include <QtConcurrent/QtConcurrentRun>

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
    // A file that opened but has no SET line gives an empty name, which load takes as no
    // dictionary.
    return QString();
}

QTextStream& utf8(QTextStream& stream)
{
    stream.setCodec("UTF-8");
    return stream;
}

} // namespace

// The global instance uses init = false, so it loads nothing until startWorking.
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
    const QString system = systemDictionaryFolder + QLatin1Char('/') + QFileInfo(basePath).fileName();
    return dictionaryFilesExist(system) ? system : QString();
}

// What a load brings; built off the GUI thread, so its warnings wait for adopt.
struct SpellChecker::Loaded
{
    std::unique_ptr<Hunspell> engine;
    bool affixOpened = false;
    QString encoding;
    QTextCodec* codec = nullptr;
    QStringList warnings;
};

// Touches nothing of a checker: it runs on a worker that may outlive the one that asked.
std::shared_ptr<SpellChecker::Loaded> SpellChecker::load(const QString& dictionaryPath, const QString& userDictionary)
{
    // Every exit returns a record; a null engine is what marks the load as failed.
    auto loaded = std::make_shared<Loaded>();
    if (dictionaryPath.isEmpty())
        return loaded;
    const QString base = locateDictionary(dictionaryPath);
    if (base.isEmpty()) {
        loaded->warnings << QStringLiteral("Spelling dictionary %1 not found").arg(dictionaryPath);
        return loaded;
    }
    const QString affixPath = base + QStringLiteral(".aff");
    // affixOpened tells adopt whether encoding, even when empty, came from a file that was read.
    loaded->encoding = readAffixEncoding(affixPath, &loaded->affixOpened);
    if (loaded->encoding.isEmpty())
        return loaded;
    // Without a codec words could not be converted: such a dictionary stays unloaded.
    loaded->codec = QTextCodec::codecForName(loaded->encoding.toLatin1());
    if (!loaded->codec) {
        loaded->warnings << QStringLiteral("Spelling dictionary %1 has the unknown encoding %2").arg(base, loaded->encoding);
        return loaded;
    }
    loaded->engine = std::make_unique<Hunspell>(QFile::encodeName(affixPath).constData(),
                                                QFile::encodeName(base + QStringLiteral(".dic")).constData());

    if (userDictionary.isEmpty())
        return loaded;
    QFile file(userDictionary);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        loaded->warnings << QStringLiteral("User dictionary in %1 could not be opened").arg(userDictionary);
        return loaded;
    }
    QTextStream in(&file);
    utf8(in);
    QString line;
    while (in.readLineInto(&line)) {
        // A blank line left by hand must not hide the words below it.
        const QString word = line.trimmed();
        if (!word.isEmpty())
            loaded->engine->add(loaded->codec->fromUnicode(word).toStdString());
    }
    return loaded;
}

void SpellChecker::adopt(Loaded& loaded)
{
    for (const QString& warning : qAsConst(loaded.warnings))
        qWarning().noquote() << warning;
    // An affix file that could not be read leaves the encoding as it was.
    if (loaded.affixOpened)
        encoding = loaded.encoding;
    // A failed load keeps any engine and codec adopted earlier.
    if (!loaded.engine)
        return;
    // Codec and engine are set together, so wherever hunspell is non-null, codec is too.
    codec = loaded.codec;
    hunspell = std::move(loaded.engine);
}

void SpellChecker::initialize()
{
    // Synchronous: the caller waits for the whole load, user list included.
    adopt(*load(dictionaryPath, userDictionary));
}

void SpellChecker::put_word(const QString& word)
{
    if (hunspell)
        hunspell->add(codec->fromUnicode(word).toStdString());
}

bool SpellChecker::spell(const QString& word) const
{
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
    // An engine already present needs no load, so checking resumes at once.
    if (hunspell) {
        working = true;
        return;
    }
    // Set before the early return, so a start during a running load still turns checking on when
    // that load ends.
    m_startWhenLoaded = true;
    if (m_loader)
        return; // the running load will do
    // The paths come from the defaults only when a new load begins; QtConcurrent::run copies its
    // arguments, so the worker holds its own.
    dictionaryPath = g_defaultDictionaryPath;
    userDictionary = g_defaultUserDictionary;
    m_loader = new QFutureWatcher<std::shared_ptr<Loaded>>(this);
    // The watcher belongs to this object's thread, so adopt and the signal run there, not on the
    // worker.
    connect(m_loader, &QFutureWatcherBase::finished, this, &SpellChecker::loadFinished);
    m_loader->setFuture(QtConcurrent::run(&SpellChecker::load, dictionaryPath, userDictionary));
}

void SpellChecker::loadFinished()
{
    const std::shared_ptr<Loaded> loaded = m_loader->result();
    // deleteLater rather than delete, because this slot runs from the watcher's own finished
    // signal.
    m_loader->deleteLater();
    m_loader = nullptr;
    adopt(*loaded);
    // A failed load leaves checking off; the next start tries again.
    working = m_startWhenLoaded && isLoaded();
    m_startWhenLoaded = false;
    // Emitted whenever an engine is present, even when checking stays off; listeners check
    // isWorking themselves.
    if (isLoaded())
        emit dictionaryLoaded();
}

void SpellChecker::stopWorking()
{
    // Also cancels a pending start, so a load still running adopts its engine without turning
    // checking on.
    working = false;
    m_startWhenLoaded = false;
}
