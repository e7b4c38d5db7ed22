#include "recentfilesmanager.h"
#include "testenvironment.h"
#include "xvfbserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

// The road of a new user: ./run.sh with no argument on a build folder made by its own build
// script (test.sh makes it from scratch and names it in VERDANO_RUN_BUILD_DIR), shown on a
// private X server, opens the copy of the sample with its first table.
class TestUserRoad : public QObject
{
    Q_OBJECT

    XvfbServer m_x;
    QString m_build;

private slots:
    void initTestCase()
    {
        m_build = qEnvironmentVariable("VERDANO_RUN_BUILD_DIR");
        if (m_build.isEmpty())
            QSKIP("run by test.sh, which builds the program as run.sh does first");
        QVERIFY2(QFile::exists(m_build + "/Verdano"), qPrintable(m_build));
        QVERIFY2(m_x.start(), "Xvfb did not start");
    }

    void runShowsTheSample()
    {
        const QString sample = m_build + "/sample/MezhevoiPlan_obrazec.vdp";
        QProcessEnvironment env = m_x.environment();
        env.insert("VERDANO_BUILD_DIR", m_build);
        QProcess run;
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        run.start("bash", { TestEnvironment::sourcePath("run.sh") });
        QVERIFY(run.waitForStarted(hangCeilingMs));
        const QByteArray window = m_x.waitForWindow("^MezhevoiPlan_obrazec — MezhevoiPlan — Verdano$", hangCeilingMs);
        QVERIFY2(!window.isEmpty(), "the sample did not open");
        QVERIFY(QFile::exists(sample));

        bool ok = false;
        m_x.xdotool({ "windowfocus", "--sync", window }, &ok);
        QVERIFY(ok);
        m_x.xdotool({ "key", "--clearmodifiers", "alt+F4" }, &ok);
        QVERIFY(ok);
        QVERIFY(run.waitForFinished(hangCeilingMs));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 0);
        // The window showed the first table: the place kept with the file says so.
        RecentFilesManager store;
        store.loadRecentFiles(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/recentfiles.dat");
        const RecentFileEntry entry = store.getFileEntry(sample);
        QCOMPARE(entry.structure, QString("MezhevoiPlan"));
        QVERIFY2(entry.currentXPath.startsWith("Pack/FormTable[1]"), qPrintable(entry.currentXPath));
    }
};

VERDANO_TEST_MAIN(TestUserRoad)
#include "tst_userroad.moc"
