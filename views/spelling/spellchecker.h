#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class Hunspell;
class QTextCodec;

// The program-wide spelling engine: a Hunspell dictionary plus the user's own
// word list. Until a dictionary is loaded every word counts as correct.
// The constructors load at once; startWorking loads on a worker thread, so the
// window shows without waiting, and checking goes on when the engine arrives.
class SpellChecker : public QObject
{
    Q_OBJECT

public:
    explicit SpellChecker(bool init = false, QObject* parent = nullptr);
    SpellChecker(const QString& dictionaryPath, const QString& userDictionary, QObject* parent = nullptr);
    ~SpellChecker() override;

    void initialize();
    bool isLoaded() const { return hunspell != nullptr; }
    bool isWorking() const { return working; }
    bool isLoading() const { return m_loader != nullptr; }
    QString dictionaryEncoding() const { return encoding; }

    void put_word(const QString& word);
    bool spell(const QString& word) const;
    QStringList suggest(const QString& word) const;
    void ignoreWord(const QString& word);
    void addToUserWordlist(const QString& word);

    static void setDefaultDictionaryPath(const QString& path);
    static void setDefaultUserDictionary(const QString& path);
    // The base path to load for the given one: itself when both of its files
    // exist, else the same name in the system's Hunspell folder, else empty.
    static QString locateDictionary(const QString& basePath);

public slots:
    void startWorking();
    void stopWorking();

signals:
    // An engine arrived from startWorking's load; what was highlighted before
    // it was checked against nothing.
    void dictionaryLoaded();

private:
    struct Loaded;
    static std::shared_ptr<Loaded> load(const QString& dictionaryPath, const QString& userDictionary);
    void adopt(Loaded& loaded);
    void loadFinished();

    std::unique_ptr<Hunspell> hunspell;
    QString dictionaryPath;
    QString userDictionary;
    QString encoding;
    QTextCodec* codec = nullptr;
    bool working = false;
    QFutureWatcher<std::shared_ptr<Loaded>>* m_loader = nullptr;
    bool m_startWhenLoaded = false;
};

extern QString g_defaultDictionaryPath;
extern QString g_defaultUserDictionary;
extern SpellChecker g_spellChecker;
