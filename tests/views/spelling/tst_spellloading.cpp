// The dictionary that startWorking loads on a worker thread. A process of its
// own: the first test needs the program-wide checker still unloaded.

#include "spellchecker.h"
#include "spellhighlighter.h"
#include "testenvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QThreadPool>

namespace {

QList<QPair<int, int>> underlined(QPlainTextEdit& edit)
{
    QList<QPair<int, int>> result;
    for (const QTextLayout::FormatRange& r : edit.document()->firstBlock().layout()->formats()) {
        if (r.format.underlineStyle() == QTextCharFormat::WaveUnderline)
            result << qMakePair(r.start, r.length);
    }
    return result;
}

// Lets every load the pool still runs end and hand its result over.
void settleLoads()
{
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

} // namespace

class TestSpellLoading : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString userDict = m_dir.filePath("userdict.dic");
        QFile file(userDict);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QString("Верданоид\n").toUtf8());
        file.close();
        SpellChecker::setDefaultDictionaryPath(QCoreApplication::applicationDirPath() + "/ru_RU");
        SpellChecker::setDefaultUserDictionary(userDict);
    }

    // Must stay the first test: it is the one load of the program-wide checker.
    void underlinesAppearWhenTheDictionaryArrives()
    {
        QVERIFY(!g_spellChecker.isLoaded());
        QPlainTextEdit edit;
        new SpellHighlighter(&edit);
        const QString text = "Верданоид мыла карова";
        edit.setPlainText(text);
        QSignalSpy loaded(&g_spellChecker, &SpellChecker::dictionaryLoaded);

        g_spellChecker.startWorking();
        // Returned before the engine: nothing is reported misspelt meanwhile.
        QVERIFY(g_spellChecker.isLoading());
        QVERIFY(!g_spellChecker.isWorking());
        QVERIFY(g_spellChecker.spell("карова"));
        QVERIFY(g_spellChecker.suggest("карова").isEmpty());
        edit.setPlainText(text);
        QVERIFY(underlined(edit).isEmpty());

        VERDANO_TRY_COMPARE(underlined(edit), (QList<QPair<int, int>>{ { text.indexOf("карова"), 6 } }));
        QVERIFY(g_spellChecker.isWorking());
        QVERIFY(!g_spellChecker.isLoading());
        QVERIFY(!g_spellChecker.spell("карова"));
        QVERIFY(g_spellChecker.spell("Верданоид")); // the user's word list came with it
        QCOMPARE(loaded.count(), 1);
        // Re-checking is no edit.
        QVERIFY(!edit.document()->isModified());
        QVERIFY(!edit.document()->isUndoAvailable());
    }

    // Switched on and off while the load runs: one load, and the last switch holds.
    void togglingDuringTheLoad_data()
    {
        QTest::addColumn<QString>("switches");
        QTest::addColumn<bool>("working");
        QTest::newRow("on") << "+" << true;
        QTest::newRow("on, off") << "+-" << false;
        QTest::newRow("on, off, on") << "+-+" << true;
        QTest::newRow("on three times") << "+++" << true;
        QTest::newRow("on, on, off") << "++-" << false;
    }

    void togglingDuringTheLoad()
    {
        QFETCH(QString, switches);
        QFETCH(bool, working);
        SpellChecker checker;
        QSignalSpy loaded(&checker, &SpellChecker::dictionaryLoaded);
        for (const QChar c : switches) {
            if (c == '+')
                checker.startWorking();
            else
                checker.stopWorking();
            QVERIFY(checker.isLoading());
            QVERIFY(!checker.isWorking());
        }
        VERDANO_TRY_VERIFY(checker.isLoaded());
        settleLoads();
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(checker.isWorking(), working);
        QVERIFY(!checker.spell("карова"));
        // With the engine in place a switch takes effect at once.
        checker.startWorking();
        QVERIFY(checker.isWorking());
        QVERIFY(!checker.isLoading());
        checker.stopWorking();
        QVERIFY(!checker.isWorking());
        QVERIFY(checker.isLoaded());
        QCOMPARE(loaded.count(), 1);
    }

    // The worker keeps its result to itself until the checker takes it.
    void destroyedDuringTheLoad()
    {
        auto* checker = new SpellChecker;
        checker->startWorking();
        QVERIFY(checker->isLoading());
        delete checker;
        settleLoads();
    }

    void destroyedWithTheResultOnItsWay()
    {
        auto* checker = new SpellChecker;
        checker->startWorking();
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(checker->isLoading());
        delete checker;
        QCoreApplication::processEvents();
    }
};

VERDANO_TEST_MAIN(TestSpellLoading)
#include "tst_spellloading.moc"
