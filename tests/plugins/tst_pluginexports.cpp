/*
 * Checks that each import plug-in library exports no defined dynamic symbols beyond Qt's two
 * plug-in entry points, the linker's section bounds and sanitizer symbols. One data row is made
 * per lib*.so in the imports directory beside the test binary, plus two required libraries. Each
 * row runs nm -D --defined-only on the library, takes the last field of each output line as the
 * symbol name, and collects names that fail the allowed pattern.
 */
#include "testenvironment.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

// The import plug-ins are loaded into the program beside each other: a symbol one of them
// exported could bind to the program's or another plug-in's code of the same name.
class TestPluginExports : public QObject
{
    Q_OBJECT
private slots:
    void onlyEntryPoints_data()
    {
        QTest::addColumn<QString>("library");
        const QDir imports(QCoreApplication::applicationDirPath() + QStringLiteral("/imports"));
        QStringList libraries = imports.entryList({ QStringLiteral("lib*.so") }, QDir::Files);
        // Required libraries get a row even when absent, so a missing one fails the existence
        // check rather than going untested.
        for (const char* required : { "libcontourfeed.so", "libpointfeed.so" }) {
            if (!libraries.contains(QLatin1String(required)))
                libraries.append(QLatin1String(required));
        }
        for (const QString& library : libraries)
            QTest::newRow(qPrintable(library)) << imports.filePath(library);
    }

    void onlyEntryPoints()
    {
        QFETCH(QString, library);
        QVERIFY2(QFile::exists(library), qPrintable(library));
        const QString nm = QStandardPaths::findExecutable(QStringLiteral("nm"));
        QVERIFY2(!nm.isEmpty(), "nm (binutils) is needed");
        QProcess process;
        process.start(nm, { QStringLiteral("-D"), QStringLiteral("--defined-only"), library });
        // A run exceeding hangCeilingMs fails here instead of blocking the test.
        QVERIFY(process.waitForFinished(hangCeilingMs));
        QCOMPARE(process.exitCode(), 0);

        // Qt's two entry points, the linker's section bounds, and what the sanitizers of the
        // test build generate.
        const QRegularExpression allowed(
            QStringLiteral("^(qt_plugin_instance|qt_plugin_query_metadata|_init|_fini|_edata|_end|__bss_start"
                           "|__asan_.*|__ubsan_.*|__sanitizer_.*|___asan_.*|__odr_asan.*)$"));
        QStringList stray;
        QStringList entryPoints;
        const QStringList lines = QString::fromLocal8Bit(process.readAllStandardOutput()).split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // Lines with fewer than two fields, such as the empty line after the final newline,
            // are skipped.
            if (parts.size() < 2)
                continue;
            const QString name = parts.last();
            if (name.startsWith(QLatin1String("qt_plugin_")))
                entryPoints.append(name);
            if (!allowed.match(name).hasMatch())
                stray.append(name);
        }
        // Comparing with an empty list prints the stray names on failure.
        QCOMPARE(stray, QStringList());
        entryPoints.sort();
        // After sorting, both entry points must appear exactly once; a missing or repeated one
        // fails.
        QCOMPARE(entryPoints, QStringList({ "qt_plugin_instance", "qt_plugin_query_metadata" }));
    }
};

VERDANO_TEST_MAIN(TestPluginExports)
#include "tst_pluginexports.moc"
