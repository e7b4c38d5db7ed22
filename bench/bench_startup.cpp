// Start-up time of the program: process start to the shown sample package, against
// the sum of two floors measured the same way (a bare Qt program showing an empty
// main window, and the package document's load of the same file alone); also the
// time to the first shown window without a package. Goal: under 1.5 times the sum.
// Run by hand on a release build: bench_startup [runs]

#include "appipcmanager.h"
#include "helpers.h"
#include "mainwindow.h"
#include "myapplication.h"
#include "packcontrol.h"
#include "packholder.h"
#include "packlistcontrol.h"
#include "programstart.h"
#include "resourcepaths.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

// Ends the process at the window's first paint: what comes after is not start-up.
class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, [] { _exit(0); });
        return false;
    }
};

int bareWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    FirstPaint paint;
    window.installEventFilter(&paint);
    window.resize(1024, 768);
    window.show();
    return app.exec();
}

int loadAlone(int argc, char** argv, const QString& file)
{
    QCoreApplication app(argc, argv);
    initGlobalResourcePaths();
    auto* list = new PackListControl(nullptr);
    list->readFromXmlFile(QStringLiteral("Verdano"));
    QString name;
    readXmlRootName(file, &name);
    PackControl* pack = list->setCurrentPack(name);
    if (!pack)
        return 2;
    PackHolder holder(pack, nullptr);
    if (!holder.load(file))
        return 3;
    _exit(0);
}

// The steps of the program's own start.
int verdano(int argc, char** argv, const QString& file)
{
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    MyApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("TALVIK"));
    QCoreApplication::setApplicationName(QStringLiteral("Verdano20"));
    if (AppIpcManager::isDocumentAlreadyOpen(file))
        return 4;
    QTranslator translator;
    if (loadQtTranslation(translator))
        QCoreApplication::installTranslator(&translator);
    MainWindow window;
    app.mainWindow = &window;
    FirstPaint paint;
    window.installEventFilter(&paint);
    if (!file.isEmpty()) {
        QTimer::singleShot(1, &window, [&window, file] {
            window.openFileName(file);
            window.show();
        });
    } else {
        window.show();
    }
    return app.exec();
}

// Milliseconds from process start to its end, the best of the runs.
double timeRuns(const QStringList& arguments, int runs)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        QElapsedTimer timer;
        timer.start();
        child.start(QCoreApplication::applicationFilePath(), arguments);
        if (!child.waitForFinished(120000) || child.exitCode() != 0)
            qFatal("run %s failed with code %d", qPrintable(arguments.join(QLatin1Char(' '))), child.exitCode());
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString file = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (mode == QLatin1String("--bare"))
        return bareWindow(argc, argv);
    if (mode == QLatin1String("--load"))
        return loadAlone(argc, argv, file);
    if (mode == QLatin1String("--verdano"))
        return verdano(argc, argv, file);

    QCoreApplication app(argc, argv);
    std::printf("bench_startup: ms from process start to the shown sample package, against a bare Qt window plus the "
                "package's load alone, and to the first window without a package\n");
    std::fflush(stdout);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    // The children keep their settings, recent files and sample copy apart from the user's.
    QTemporaryDir home;
    for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(var, QFile::encodeName(home.path() + QLatin1Char('/') + QLatin1String(var)));
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString sample = home.path() + QStringLiteral("/MezhevoiPlan_obrazec.vdp");
    if (!QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/samples/MezhevoiPlan_obrazec.vdp"),
                     sample))
        qFatal("no sample package beside the program");

    const double bare = timeRuns({QStringLiteral("--bare")}, runs);
    const double load = timeRuns({QStringLiteral("--load"), sample}, runs);
    const double withPackage = timeRuns({QStringLiteral("--verdano"), sample}, runs);
    const double withoutPackage = timeRuns({QStringLiteral("--verdano")}, runs);
    // How much of it is the spelling dictionary, loaded at start while automatic checking is on.
    QCoreApplication::setOrganizationName(QStringLiteral("TALVIK"));
    QCoreApplication::setApplicationName(QStringLiteral("Verdano20"));
    QSettings().setValue(QStringLiteral("BehaviourSettings/behavAutoSpellCheck"), false);
    QSettings().sync();
    const double withoutSpelling = timeRuns({QStringLiteral("--verdano"), sample}, runs);
    std::printf("best of %d runs, process start to first paint (ms)\n", runs);
    std::printf("  bare Qt main window          %8.1f\n", bare);
    std::printf("  package load alone           %8.1f\n", load);
    std::printf("  floor (sum of the two)       %8.1f\n", bare + load);
    std::printf("  Verdano with the sample      %8.1f   %.2f x floor (goal < 1.5)\n", withPackage,
                withPackage / (bare + load));
    std::printf("  Verdano, window only         %8.1f\n", withoutPackage);
    std::printf("  Verdano with the sample, no automatic spell checking %8.1f\n", withoutSpelling);
    return 0;
}
