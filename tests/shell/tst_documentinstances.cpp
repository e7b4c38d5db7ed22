#include "appipcmanager.h"
#include "documentfixture.h"
#include "recentfilesmanager.h"
#include "testenvironment.h"
#include "xvfbserver.h"

#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

namespace {

QString verdano()
{
    return QCoreApplication::applicationDirPath() + "/Verdano";
}

} // namespace

// One process per package file: the program itself, started as the desktop
// starts it, on a private X server.
class TestDocumentInstances : public QObject
{
    Q_OBJECT

    XvfbServer m_x;

private slots:
    void initTestCase()
    {
        QVERIFY(QFile::exists(verdano()));
        QVERIFY2(m_x.start(), "Xvfb did not start");
    }

    void init()
    {
        QSettings().clear();
        QFile::remove(recentStorePath());
    }

    void secondProcessHandsOver_data()
    {
        QTest::addColumn<QString>("spelling");
        QTest::newRow("same path") << "SAMPLE";
        QTest::newRow("symbolic link") << "LINK";
        QTest::newRow("relative parts") << "DIR/./../DIRNAME//MezhevoiPlan_obrazec.vdp";
    }

    // The owner opens the file from its command line and listens; a second
    // process on the same file hands it over and ends with 0.
    void secondProcessHandsOver()
    {
        QFETCH(QString, spelling);
        QTemporaryDir dir;
        const QString sample = copySample(dir.path());
        const QString link = dir.path() + "/link.vdp";
        QVERIFY(QFile::link(sample, link));
        spelling.replace("SAMPLE", sample).replace("LINK", link);
        spelling.replace("DIRNAME", QFileInfo(dir.path()).fileName()).replace("DIR", dir.path());

        QProcess owner;
        owner.setProcessEnvironment(m_x.environment());
        owner.setProcessChannelMode(QProcess::ForwardedChannels);
        owner.start(verdano(), { sample });
        QVERIFY(owner.waitForStarted(hangCeilingMs));
        const QByteArray window = m_x.waitForWindow("^MezhevoiPlan_obrazec — MezhevoiPlan — Verdano$");
        QVERIFY2(!window.isEmpty(), "the package did not open");
        const QString socket = AppIpcManager::socketPath(documentServerName(sample));
        VERDANO_TRY_VERIFY(QFile::exists(socket));

        QProcess second;
        second.setProcessEnvironment(m_x.environment());
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(verdano(), { spelling });
        QVERIFY(second.waitForFinished(hangCeilingMs));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // The owner stays, still reachable under the file's name.
        QCOMPARE(owner.state(), QProcess::Running);
        QVERIFY(QFile::exists(socket));

        bool ok = false;
        m_x.xdotool({ "windowfocus", "--sync", window }, &ok);
        QVERIFY(ok);
        m_x.xdotool({ "key", "--clearmodifiers", "alt+F4" }, &ok);
        QVERIFY(ok);
        QVERIFY(owner.waitForFinished(hangCeilingMs));
        QCOMPARE(owner.exitCode(), 0);
        QVERIFY(!QFile::exists(socket));
        // The place the user left is kept with the file for the next open.
        RecentFilesManager store;
        store.loadRecentFiles(recentStorePath());
        const RecentFileEntry entry = store.getFileEntry(sample);
        QCOMPARE(entry.structure, QString("MezhevoiPlan"));
        QVERIFY2(entry.currentXPath.startsWith("Pack/FormTable[1]"), qPrintable(entry.currentXPath));
    }
};

VERDANO_TEST_MAIN(TestDocumentInstances)
#include "tst_documentinstances.moc"
