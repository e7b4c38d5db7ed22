/*
 * Checks the global settings store. Groups of keys with defaults are added to mutableGst, looked
 * up by key through gst, loaded from QSettings by readSettings and saved by writeSettings. Before
 * each test, init empties both the registered groups and QSettings, so every test registers its
 * own groups and seeds QSettings itself. The round-trip test writes and syncs, then starts this
 * same binary again with VERDANO_SETTINGS_CHILD set, and the child's run of childReadsBack reads
 * the values back in a fresh process.
 */
#include "globalsettings.h"
#include "globalsettingsreset.h"
#include "names.h"
#include "testenvironment.h"

#include <QColor>
#include <QProcess>
#include <QRect>
#include <QSettings>

// The store is one global; each test starts from a fresh set of groups.
class TestSettings : public QObject
{
    Q_OBJECT
private:
    // Qt Test runs this through init before every test. In the child process QSettings is left
    // untouched, because it holds what the parent wrote for childReadsBack to read.
    static void resetStore()
    {
        clearGlobalSettings();
        if (!qEnvironmentVariableIsSet("VERDANO_SETTINGS_CHILD"))
            QSettings().clear();
    }

    // Adds the display group first, so DisplaySettings is group 0 unless a test appended another
    // group beforehand. The pack group's defaultValue is set before the keys are added with <<,
    // and preChecks then reads true. zipFolder gets its own default, and the group ends with three
    // keys.
    static void registerGroups()
    {
        SettingsGroup display(Key::DisplaySettings);
        display.addKey(Key::modifiedBackColor, QColor(Qt::yellow));
        display.addKey(Key::sizeMultiLines, 3);
        SettingsGroup pack(Key::PackSettings);
        pack.defaultValue = true;
        pack << Key::preChecks << Key::transformXml;
        pack.addKey(Key::zipFolder, QString("/tmp/hand-in"));
        mutableGst << display << pack;
    }

private slots:
    void init() { resetStore(); }

    // With no group registered, both the const and the mutable lookup give an invalid QVariant
    // instead of failing.
    void noGroupsReadsInvalid()
    {
        QVERIFY(!gst[Key::zipFolder].isValid());
        QVERIFY(!mutableGst[Key::zipFolder].isValid());
    }

    // groupAt follows the order of registration: Display was added first and Pack second.
    void groupsByPosition()
    {
        QCOMPARE(gst.groupCount(), 0);
        registerGroups();
        QCOMPARE(gst.groupCount(), 2);
        QCOMPARE(gst.groupAt(0).name, Key::DisplaySettings);
        QCOMPARE(gst.groupAt(1).name, Key::PackSettings);
        // The group at a position is the one the key lookup changes.
        mutableGst.groupAt(1).values[Key::zipFolder] = QString("out");
        QCOMPARE(gst[Key::zipFolder].toString(), QString("out"));
        QCOMPARE(&mutableGst.groupAt(1), &mutableGst.group(Key::PackSettings));
    }

    // A key that no group declares reads as invalid and converts to 0, and reading it adds it to
    // no group. Writing it through mutableGst puts it in the values of the first group (Display)
    // without declaring it, and writeSettings still saves it under that group's name.
    void undeclaredKey()
    {
        registerGroups();
        QVERIFY(!gst["noSuchKey"].isValid());
        QCOMPARE(gst["noSuchKey"].toInt(), 0);
        QVERIFY(!gst.groups[0]->values.contains("noSuchKey"));

        mutableGst["noSuchKey"] = 5;
        QCOMPARE(gst.groups[0]->values.value("noSuchKey").toInt(), 5);
        QVERIFY(!gst.groups[0]->keys.contains("noSuchKey"));
        mutableGst.writeSettings();
        QCOMPARE(QSettings().value("DisplaySettings/noSuchKey").toInt(), 5);
    }

    // Defaults come back before any read: true from the group default for preChecks, and the
    // explicit defaults for zipFolder and the colour. An unknown group name resolves to the first
    // group through both accessors.
    void defaultsAndChaining()
    {
        registerGroups();
        QCOMPARE(gst[Key::preChecks], QVariant(true));
        QCOMPARE(gst[Key::zipFolder].toString(), QString("/tmp/hand-in"));
        QCOMPARE(gst[Key::modifiedBackColor].value<QColor>(), QColor(Qt::yellow));
        QCOMPARE(gst.group(Key::PackSettings).keys.size(), 3);
        QCOMPARE(&gst.group("NoSuchGroup"), gst.groups.first());
        QCOMPARE(&mutableGst.group("NoSuchGroup"), mutableGst.groups.first());
    }

    void readingConvertsTypes_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("number text") << "12" << 12;
        QTest::newRow("letters") << "abc" << 0;
    }
    // Stored text is converted to the type of the key's default. "12" gives 12, while "abc" gives
    // an Int 0, neither the text nor the default 3.
    void readingConvertsTypes()
    {
        QFETCH(QString, stored);
        QFETCH(int, expected);
        registerGroups();
        QSettings().setValue("DisplaySettings/sizeMultiLines", stored);
        mutableGst.readSettings();
        QCOMPARE(gst[Key::sizeMultiLines].userType(), int(QMetaType::Int));
        QCOMPARE(gst[Key::sizeMultiLines].toInt(), expected);
    }

    // Only the forms the program writes turn a switch on or off; anything
    // else stored for it leaves its default, whichever that is.
    void switchOfAnotherType_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<bool>("expected");
        for (const bool fallback : { true, false }) {
            const char* was = fallback ? "on by default" : "off by default";
            QTest::addRow("off, %s", was) << QVariant(false) << fallback << false;
            QTest::addRow("on, %s", was) << QVariant(true) << fallback << true;
            QTest::addRow("off as text, %s", was) << QVariant("false") << fallback << false;
            QTest::addRow("on as text, %s", was) << QVariant("true") << fallback << true;
            QTest::addRow("off as digit, %s", was) << QVariant("0") << fallback << false;
            QTest::addRow("on as digit, %s", was) << QVariant("1") << fallback << true;
            QTest::addRow("off as number, %s", was) << QVariant(0) << fallback << false;
            QTest::addRow("on as number, %s", was) << QVariant(1) << fallback << true;
            QTest::addRow("other number, %s", was) << QVariant(2) << fallback << fallback;
            QTest::addRow("word, %s", was) << QVariant("garbage") << fallback << fallback;
            QTest::addRow("yes, %s", was) << QVariant("yes") << fallback << fallback;
            QTest::addRow("empty text, %s", was) << QVariant("") << fallback << fallback;
            QTest::addRow("list, %s", was) << QVariant(QStringList { "a", "b" }) << fallback << fallback;
            QTest::addRow("rectangle, %s", was) << QVariant(QRect(1, 2, 3, 4)) << fallback << fallback;
            QTest::addRow("invalid, %s", was) << QVariant() << fallback << fallback;
        }
    }
    void switchOfAnotherType()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, fallback);
        QFETCH(bool, expected);
        // The behaviour group is appended before registerGroups, so it becomes group 0. Its only
        // key defaults to the row's fallback.
        SettingsGroup behaviour(Key::BehaviourSettings);
        behaviour.addKey(Key::behavStatusDateTime, fallback);
        mutableGst << behaviour;
        registerGroups();
        QSettings().setValue("BehaviourSettings/behavStatusDateTime", stored);
        mutableGst.readSettings();
        QCOMPARE(gst[Key::behavStatusDateTime], QVariant(expected));
        // The int beside it still takes the empty value of its type.
        QSettings().setValue("DisplaySettings/sizeMultiLines", stored);
        mutableGst.readSettings();
        QCOMPARE(gst[Key::sizeMultiLines].userType(), int(QMetaType::Int));
    }

    // A key absent from QSettings keeps its default after readSettings. An unreadable colour text
    // replaces the yellow default with an invalid QColor instead of falling back to it.
    void absentKeyKeepsDefaultAndBadColourIsInvalid()
    {
        registerGroups();
        QSettings().setValue("DisplaySettings/modifiedBackColor", "not a colour");
        mutableGst.readSettings();
        QCOMPARE(gst[Key::zipFolder].toString(), QString("/tmp/hand-in"));
        QVERIFY(!gst[Key::modifiedBackColor].value<QColor>().isValid());
    }

    // Only the keys in the set are saved. sizeMultiLines was changed but is not written, and the
    // unchanged transformXml is not written either. init emptied QSettings, so contains shows
    // exactly what was written.
    void writeOnlySelectedKeys()
    {
        registerGroups();
        mutableGst[Key::preChecks] = false;
        mutableGst[Key::sizeMultiLines] = 7;
        mutableGst.writeSettings(QSet<QString>{Key::preChecks});
        QSettings s;
        QCOMPARE(s.value("PackSettings/preChecks").toBool(), false);
        QVERIFY(!s.contains("DisplaySettings/sizeMultiLines"));
        QVERIFY(!s.contains("PackSettings/transformXml"));
    }

    // The values must survive a fresh store: another process reads them back.
    void roundTripThroughAnotherProcess()
    {
        // In the child this test is skipped, so the child never starts another child.
        if (qEnvironmentVariableIsSet("VERDANO_SETTINGS_CHILD")) {
            QSKIP("child side");
        }
        registerGroups();
        mutableGst[Key::sizeMultiLines] = 9;
        mutableGst[Key::zipFolder] = QString("/srv/сдача");
        mutableGst[Key::modifiedBackColor] = QColor(10, 20, 30);
        mutableGst[Key::transformXml] = false;
        mutableGst.writeSettings();
        // sync writes the pending changes to permanent storage before the separate child process
        // reads them.
        QSettings().sync();

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VERDANO_SETTINGS_CHILD", "1");
        child.setProcessEnvironment(env);
        // The child runs this binary with only childReadsBack selected. The environment variable
        // stops its init from clearing QSettings.
        child.start(QCoreApplication::applicationFilePath(), {"childReadsBack"});
        QVERIFY(child.waitForFinished(hangCeilingMs));
        // Exit code 0 means the child's checks passed. Otherwise the child's output becomes the
        // failure message.
        QVERIFY2(child.exitCode() == 0, child.readAllStandardOutput().constData());
    }

    void childReadsBack()
    {
        // Run on its own, this test would find an empty store, so it only runs inside the child.
        if (!qEnvironmentVariableIsSet("VERDANO_SETTINGS_CHILD"))
            QSKIP("run by roundTripThroughAnotherProcess");
        registerGroups();
        mutableGst.readSettings();
        // Each value must come back with its type: 9 as an int, the non-ASCII path, the colour and
        // the false switch. preChecks was never changed and reads true.
        QCOMPARE(gst[Key::sizeMultiLines], QVariant(9));
        QCOMPARE(gst[Key::zipFolder].toString(), QString("/srv/сдача"));
        QCOMPARE(gst[Key::modifiedBackColor].value<QColor>(), QColor(10, 20, 30));
        QCOMPARE(gst[Key::transformXml], QVariant(false));
        QCOMPARE(gst[Key::preChecks], QVariant(true));
    }
};

VERDANO_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
