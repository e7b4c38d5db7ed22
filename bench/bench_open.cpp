// Opening a big package, against xmllint --noout on the same file, in the same run.
// The package is the sample land survey grown to users' size (plots with their uses and
// contours). The program's road is File > Open's: the file's root name, the package
// document of its structure, the load, the status tree; each run is a fresh process,
// timed from the user's action to the tree, as xmllint is timed from its start to its end.
// Then File > Open in a shown window: how long the window stops answering, for the first
// package and for the next, which closes the first, and how long the next open keeps the
// window from its first turn of events, in which the first package is let go.
// Run by hand on a release build: bench_open [runs] [megabytes]

#include "benchutil.h"
#include "mainwindow.h"
#include "myapplication.h"
#include "stallprobe.h"
#include "helpers.h"
#include "nesttable.h"
#include "packcontrol.h"
#include "packholder.h"
#include "packlistcontrol.h"
#include "resourcepaths.h"
#include "scaledsample.h"
#include "treeitem.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace {

double childrenCpuMs()
{
    rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Rows of a table and of the tables nested in its rows, as the file counts them.
int allRows(const NestTable* table)
{
    int rows = table->rowCount;
    for (int row = 0; row < table->rowCount; ++row) {
        for (int k = 0; k < table->nestedCount; ++k) {
            if (const NestTable* nested = table->nestedChild(row, k))
                rows += allRows(nested);
        }
    }
    return rows;
}

// The road in a fresh process: prints its milliseconds, its processor time, the time
// of each step and the rows read.
int openChild(const QString& file)
{
    initGlobalResourcePaths();
    auto* list = new PackListControl(nullptr); // read at the program's start, before any open
    list->readFromXmlFile(QStringLiteral("Verdano"));
    const double cpuBefore = processCpuMs();
    QElapsedTimer timer;
    timer.start();
    QString packName;
    if (readXmlRootName(file, &packName) != QLatin1String("Pack"))
        qFatal("not a package file");
    PackControl* pack = list->setCurrentPack(packName);
    if (!pack)
        qFatal("no structure %s", qPrintable(packName));
    const double rootMs = timer.nsecsElapsed() / 1e6;
    auto* holder = new PackHolder(pack, nullptr);
    const double documentMs = timer.nsecsElapsed() / 1e6;
    if (!holder->load(file))
        qFatal("the load failed");
    const double loadMs = timer.nsecsElapsed() / 1e6;
    TreeItem* root = TreeItem::createPackNodeItem(holder);
    const double ms = timer.nsecsElapsed() / 1e6;
    const double cpu = processCpuMs() - cpuBefore;
    int rows = 0;
    for (NestTable* table : qAsConst(holder->tables)) {
        if (table && !PackHolder::isDictionary(table))
            rows += allRows(table);
    }
    std::printf("%f %f %f %f %f %f %d %d\n", ms, cpu, rootMs, documentMs - rootMs, loadMs - documentMs, ms - loadMs,
        rows, root->childItems.size());
    std::fflush(stdout);
    // What follows the open is not the open.
    _exit(0);
}

// File > Open in a shown window, twice: prints each open's milliseconds and the longest
// the window's thread did not answer during it and until its leftovers were gone.
int windowChild(int argc, char** argv, const QString& first, const QString& second)
{
    MyApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("TALVIK"));
    QCoreApplication::setApplicationName(QStringLiteral("Verdano20"));
    MainWindow window;
    app.mainWindow = &window;
    window.resize(1280, 800);
    window.show();
    StallProbe probe;
    QVector<double> results;
    // Milliseconds from the start of an open to the first turn of events in it.
    double firstTurnMs = -1;
    QElapsedTimer sinceOpen;
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] {
        if (window.isLoading() && firstTurnMs < 0)
            firstTurnMs = sinceOpen.nsecsElapsed() / 1e6;
    });
    turn.start(0);
    const auto openOne = [&](const QString& file) {
        probe.start();
        QElapsedTimer timer;
        timer.start();
        firstTurnMs = -1;
        sinceOpen.start();
        window.openFileName(file);
        results << timer.nsecsElapsed() / 1e6;
        // What the open left for the event loop (a document deleted later) is part of it.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        probe.stop();
        results << double(probe.worstOwn()) << firstTurnMs;
    };
    QTimer::singleShot(500, &window, [&] {
        openOne(first);
        openOne(second);
        std::printf("%f %f %f %f %f\n", results.at(0), results.at(1), results.at(3), results.at(4), results.at(5));
        std::fflush(stdout);
        _exit(0);
    });
    return app.exec();
}

struct Timed
{
    double wallMs = 0;
    double cpuMs = 0;
    QByteArray output;
};

Timed runTimed(const QString& program, const QStringList& arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double cpuBefore = childrenCpuMs();
    QElapsedTimer timer;
    timer.start();
    child.start(program, arguments);
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        qFatal("%s failed", qPrintable(program));
    Timed timed;
    timed.wallMs = timer.nsecsElapsed() / 1e6;
    timed.cpuMs = childrenCpuMs() - cpuBefore;
    timed.output = child.readAllStandardOutput();
    return timed;
}

template <typename Values>
double worst(const Values& values)
{
    return *std::max_element(values.begin(), values.end());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--window")
        return windowChild(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QCoreApplication app(argc, argv);
    // The program's own names: the window finds the dictionary the first open's query made.
    QCoreApplication::setOrganizationName(QStringLiteral("TALVIK"));
    QCoreApplication::setApplicationName(QStringLiteral("Verdano20"));
    if (argc == 3 && QByteArray(argv[1]) == "--open")
        return openChild(QString::fromLocal8Bit(argv[2]));

    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int megabytes = argc > 2 ? std::max(1, atoi(argv[2])) : 50;
    // The children keep their settings and the dictionaries a query makes apart from the user's.
    QTemporaryDir home;
    for (const char* var : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(var, QFile::encodeName(home.path() + QLatin1Char('/') + QLatin1String(var)));
    const QString file = home.path() + QStringLiteral("/scaled.vdp");
    const int rows = writeScaledSample(file, qint64(megabytes) * 1024 * 1024);
    std::printf("bench_open: the sample package grown to %.1f MB, %d rows; File > Open's road (root name, package "
                "document, load, status tree) in a fresh process against xmllint --noout on the same file\n",
        QFileInfo(file).size() / 1048576.0, rows);
    std::fflush(stdout);

    const QString self = QCoreApplication::applicationFilePath();
    // Once for the dictionary a query makes on the first run and the file in the page cache.
    runTimed(self, { QStringLiteral("--open"), file });
    runTimed(QStringLiteral("xmllint"), { QStringLiteral("--noout"), file });

    QVector<double> roadMs, roadCpu, processMs, lintMs, lintCpu, ratios, loads;
    QVector<double> steps[4];
    for (int run = 0; run < runs; ++run) {
        loads << loadAverage();
        // Whichever runs second may find the other's pages in the cache or the disk
        // busy: each goes first in half the runs.
        const bool lintFirst = run % 2 == 0;
        Timed lint;
        if (lintFirst)
            lint = runTimed(QStringLiteral("xmllint"), { QStringLiteral("--noout"), file });
        const Timed road = runTimed(self, { QStringLiteral("--open"), file });
        if (!lintFirst)
            lint = runTimed(QStringLiteral("xmllint"), { QStringLiteral("--noout"), file });
        const QList<QByteArray> values = road.output.trimmed().split(' ');
        if (values.size() != 8)
            qFatal("the open told nothing");
        if (values.at(6).toInt() != rows)
            std::printf("warning: %d rows read of %d\n", values.at(6).toInt(), rows);
        roadMs << values.at(0).toDouble();
        roadCpu << values.at(1).toDouble();
        for (int i = 0; i < 4; ++i)
            steps[i] << values.at(2 + i).toDouble();
        processMs << road.wallMs;
        lintMs << lint.wallMs;
        lintCpu << lint.cpuMs;
        ratios << roadMs.last() / lintMs.last();
        loads << loadAverage();
        std::printf("  run %d: open %.0f ms, xmllint %.0f ms, ratio %.2f, load %.1f\n", run + 1, roadMs.last(),
            lintMs.last(), ratios.last(), loads.last());
        std::fflush(stdout);
    }
    std::printf("%d runs, load %.1f to %.1f (%d cores)\n", runs, *std::min_element(loads.begin(), loads.end()),
        worst(loads), int(sysconf(_SC_NPROCESSORS_ONLN)));
    std::printf("  open:    %.0f ms median, %.0f worst; processor time %.0f ms median\n", median(roadMs), worst(roadMs),
        median(roadCpu));
    std::printf("           root name %.0f, document %.0f, load %.0f, status tree %.0f ms (medians); whole process "
                "%.0f ms median\n",
        median(steps[0]), median(steps[1]), median(steps[2]), median(steps[3]), median(processMs));
    std::printf("  xmllint: %.0f ms median, %.0f worst; processor time %.0f ms median\n", median(lintMs), worst(lintMs),
        median(lintCpu));
    std::printf("  ratio open / xmllint, run by run: %.2f median, %.2f worst (goal <= 1)\n", median(ratios),
        worst(ratios));
    std::fflush(stdout);

    // The shown window, offscreen unless a display is given.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString second = home.path() + QStringLiteral("/scaled-again.vdp");
    QFile::copy(file, second);
    QVector<double> openMs, stallMs, nextOpenMs, nextStallMs, nextFirstTurnMs;
    for (int run = 0; run < runs; ++run) {
        loads << loadAverage();
        const Timed window = runTimed(self, { QStringLiteral("--window"), file, second });
        const QList<QByteArray> values = window.output.trimmed().split('\n').last().split(' ');
        if (values.size() != 5)
            qFatal("the window told nothing");
        openMs << values.at(0).toDouble();
        stallMs << values.at(1).toDouble();
        nextOpenMs << values.at(2).toDouble();
        nextStallMs << values.at(3).toDouble();
        nextFirstTurnMs << values.at(4).toDouble();
    }
    std::printf("File > Open in a shown window, %d runs, load %.1f to %.1f:\n", runs,
        *std::min_element(loads.begin(), loads.end()), worst(loads));
    std::printf("  first package: open %.0f ms median, %.0f worst; the window did not answer for %.0f ms median, "
                "%.0f worst\n",
        median(openMs), worst(openMs), median(stallMs), worst(stallMs));
    std::printf("  next package, closing the first: open %.0f ms median, %.0f worst; the window did not answer for "
                "%.0f ms median, %.0f worst\n",
        median(nextOpenMs), worst(nextOpenMs), median(nextStallMs), worst(nextStallMs));
    std::printf("  next package, letting the first go: the window's first turn of events came %.0f ms median, %.0f "
                "worst after the open began\n",
        median(nextFirstTurnMs), worst(nextFirstTurnMs));
    return 0;
}
