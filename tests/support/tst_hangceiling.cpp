#include "testenvironment.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTimer>

namespace {

const char* childVariable = "VERDANO_HANGCEILING_CHILD";

} // namespace

// Waits that are never met, each with a short ceiling of its own; run in a child process, where
// every one of them must fail with its own message.
class NeverMet : public QObject
{
    Q_OBJECT

    const int hangCeilingMs = 1000;
    bool m_flag = false;
    int m_count = 0;

private slots:
    void verify() { VERDANO_TRY_VERIFY(m_flag); }
    void verify2() { VERDANO_TRY_VERIFY2(m_flag, "the flag was never set"); }
    void compare() { VERDANO_TRY_COMPARE(m_count, 3); }
    // A wait met on the way passes, and the function goes on.
    void met()
    {
        QTimer::singleShot(100, this, [this] { m_count = 3; });
        VERDANO_TRY_COMPARE(m_count, 3);
        QVERIFY(!m_flag);
    }
};

class TestHangCeiling : public QObject
{
    Q_OBJECT

private slots:
    void failedWaitsFailWithTheirOwnMessage_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("failures");
        QTest::newRow("verify") << "verify"
                                << QStringList{"FAIL!  : NeverMet::verify() 'm_flag' returned FALSE. (waited 1000 ms for it)"}
                                << 1;
        QTest::newRow("verify2") << "verify2"
                                 << QStringList{"FAIL!  : NeverMet::verify2() 'm_flag' returned FALSE. (the flag was "
                                                "never set (waited 1000 ms for it))"}
                                 << 1;
        QTest::newRow("compare") << "compare"
                                 << QStringList{"FAIL!  : NeverMet::compare() Compared values are not the same",
                                        "Actual   (m_count): 0"}
                                 << 1;
        QTest::newRow("met") << "met" << QStringList{"PASS   : NeverMet::met()"} << 0;
    }

    // A failed wait ends its function with its own message before the function timeout, which is
    // set here just below three ceilings: a wait that went on past its ceiling (as Qt's QTRY does,
    // twice as long again) is ended by the timeout instead, with a stack dump. One function a
    // process: Qt's timeout can run on over quick functions.
    void failedWaitsFailWithTheirOwnMessage()
    {
        QFETCH(QString, function);
        QFETCH(QStringList, expected);
        QFETCH(int, failures);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
        environment.insert(QStringLiteral("QTEST_FUNCTION_TIMEOUT"), QStringLiteral("2900"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {function});
        QVERIFY(child.waitForFinished(hangCeilingMs));
        const QString output = QString::fromUtf8(child.readAll());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit, qPrintable(output));
        for (const QString& text : qAsConst(expected))
            QVERIFY2(output.contains(text), qPrintable(output));
        QCOMPARE(child.exitCode(), failures);
    }

    // A process that keeps using the processor is waited for past the ceiling by the clock; one
    // that uses none for the ceiling is taken for hung.
    void workingProcessWaitedFor_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("ended");
        QTest::newRow("ends") << "exit 0" << true;
        QTest::newRow("works past the ceiling") << "end=$(($(date +%s) + 4)); while [ $(date +%s) -le $end ]; do :; done"
                                                << true;
        QTest::newRow("idle") << "exec sleep 600" << false;
    }
    void workingProcessWaitedFor()
    {
        QFETCH(QString, script);
        QFETCH(bool, ended);
        QProcess child;
        child.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
        QVERIFY(child.waitForStarted(hangCeilingMs));
        const auto end = qScopeGuard([&] {
            child.kill();
            child.waitForFinished(hangCeilingMs);
        });
        QCOMPARE(HangCeiling::waitForWorkingProcess(child, 1500), ended);
    }
};

int main(int argc, char** argv)
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    environment.initApplication();
    if (qEnvironmentVariableIsSet(childVariable)) {
        NeverMet child;
        return QTest::qExec(&child, argc, argv);
    }
    TestHangCeiling tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_hangceiling.moc"
