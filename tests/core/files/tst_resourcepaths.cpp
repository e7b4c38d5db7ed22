/*
 * Tests the global list of resource folders and the lookups over it. reinit writes or removes the
 * "resourcepath" setting, clears the list and builds it again. The tests check the list's order,
 * that the setting adds no duplicate or empty entry, that a lookup returns the file from the
 * earliest folder holding it, and that names climbing out of the folders give an empty path.
 */
#include "resourcepaths.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

class TestResourcePaths : public QObject
{
    Q_OBJECT
private:
    QString m_userFolder;
    // File written beside the executable by firstHitWins; cleanup removes it, since QTest runs
    // cleanup even after a failed comparison.
    QString m_exeFile;

    // An invalid QVariant removes the setting; any valid one, even an empty string, is written.
    void reinit(const QVariant& resourcePath)
    {
        QSettings settings;
        if (resourcePath.isValid())
            settings.setValue("resourcepath", resourcePath);
        else
            settings.remove("resourcepath");
        settings.sync();
        // The clear is needed: initGlobalResourcePaths leaves an already filled list as it is, as
        // listOrder checks.
        globalResourcePaths().clear();
        initGlobalResourcePaths();
    }

private slots:
    void initTestCase()
    {
        m_userFolder = TestEnvironment::root() + "/user resources";
        QDir().mkpath(m_userFolder);
    }

    void cleanup()
    {
        if (!m_exeFile.isEmpty())
            QFile::remove(m_exeFile);
        m_exeFile.clear();
    }

    void nothingIsFoundBeforeInit()
    {
        // With the list empty, the file in the writable data folder is not found even though it
        // exists.
        globalResourcePaths().clear();
        writeFile(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/Settings/early.xml", "x");
        QCOMPARE(locateInResource("Settings", "early.xml"), QString());
    }

    void listOrder()
    {
        const QStringList appData = QStandardPaths::standardLocations(QStandardPaths::AppDataLocation);
        QVERIFY(appData.size() >= 2);
        reinit(m_userFolder + "/");
        QStringList expected = appData;
        // With standard locations [A, B], the expected list is [A, user folder, B, executable's
        // folder]; the trailing slash passed to reinit is not kept.
        expected.insert(1, m_userFolder);
        expected.append(QCoreApplication::applicationDirPath());
        QCOMPARE(globalResourcePaths(), expected);

        // A second call changes nothing, even after the setting changed.
        QSettings().setValue("resourcepath", "/elsewhere");
        initGlobalResourcePaths();
        QCOMPARE(globalResourcePaths(), expected);
    }

    void resourcePathNotDuplicatedOrEmpty()
    {
        const QStringList appData = QStandardPaths::standardLocations(QStandardPaths::AppDataLocation);
        // The last standard location is already in the list, so it appears once and the size stays
        // the standard locations plus the executable's folder.
        reinit(appData.last());
        QCOMPARE(globalResourcePaths().count(appData.last()), 1);
        QCOMPARE(globalResourcePaths().size(), appData.size() + 1);
        reinit(QString(""));
        QCOMPARE(globalResourcePaths().size(), appData.size() + 1);
    }

    void firstHitWins()
    {
        // Each write puts the file in a folder earlier in the list, and each lookup must return
        // the earliest copy.
        reinit(m_userFolder);
        const QString name = QString("only-in-test-%1.xml").arg(QCoreApplication::applicationPid());
        m_exeFile = QCoreApplication::applicationDirPath() + "/" + name;
        writeFile(m_exeFile, "x");
        QCOMPARE(locateInResource("", name), m_exeFile);

        writeFile(m_userFolder + "/" + name, "x");
        QCOMPARE(locateInResource("", name), m_userFolder + "/" + name);

        const QString first = globalResourcePaths().first() + "/" + name;
        writeFile(first, "x");
        QCOMPARE(locateInResource("", name), first);
        // Only m_exeFile is removed by cleanup, so this copy is removed here.
        QFile::remove(first);
    }

    void subFolderLookup()
    {
        reinit(m_userFolder);
        writeFile(m_userFolder + "/PackStructs/Межевой план.xml", "x");
        QCOMPARE(locateInResource("PackStructs", "Межевой план.xml"), m_userFolder + "/PackStructs/Межевой план.xml");
        QCOMPARE(locateInResource("PackStructs", ""), QString());
        QCOMPARE(locateInResource("PackStructs", "missing.xml"), QString());
    }

    void refusesPathsThatClimbOut_data()
    {
        QTest::addColumn<QString>("subFolder");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("dotdot file") << "PackStructs" << "../secret.xml";
        QTest::newRow("dotdot folder") << "PackStructs/../.." << "secret.xml";
        QTest::newRow("absolute folder") << "/etc" << "passwd";
        QTest::newRow("absolute file") << "" << "/etc/passwd";
    }
    void refusesPathsThatClimbOut()
    {
        QFETCH(QString, subFolder);
        QFETCH(QString, fileName);
        reinit(m_userFolder);
        // The file exists both in the user folder and one level above, so an empty result shows a
        // refusal rather than a missing file.
        writeFile(m_userFolder + "/secret.xml", "x");
        writeFile(TestEnvironment::root() + "/secret.xml", "x");
        QCOMPARE(locateInResource(subFolder, fileName), QString());
    }

    void writablePlace()
    {
        const QString root = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // Only the last part of the file name is kept, so "a/b/c.txt" gives c.txt, and the
        // subfolder is created.
        const QString path = writableInResource("Queries/Sub", "a/b/c.txt");
        QCOMPARE(path, root + "/Queries/Sub/c.txt");
        QVERIFY(QFileInfo(root + "/Queries/Sub").isDir());
        QCOMPARE(writableInResource("", "d.txt"), root + "/d.txt");
        // Never a place outside the writable data folder.
        QCOMPARE(writableInResource("../..", "x.txt"), QString());
        QCOMPARE(writableInResource("/tmp", "x.txt"), QString());
        QCOMPARE(writableInResource("Queries", "a/.."), QString());
    }
};

VERDANO_TEST_MAIN(TestResourcePaths)
#include "tst_resourcepaths.moc"
