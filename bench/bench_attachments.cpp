// Attachment loading and watching: how long 200 photos and 20 PDF pages take
// from showing the attachment list until every thumbnail is painted in it, the
// memory they need, the list's first paint, the longest stall of the GUI thread
// from the show on while the pictures arrive (the first paint and painting included,
// beside the same timer's worst with nothing loading, which is what the machine alone
// does); how long the pictures on screen take after paging quickly to the end of a
// 225-picture list, beside their own decode time; and what one watcher event costs
// in a large package.
// Run by hand on a release build: bench_attachments [photos] [pdfs] [pool threads] [runs]

#include "annexlistview.h"
#include "annexwatcher.h"
#include "benchutil.h"
#include "formtablecontrol.h"
#include "globalsettings.h"
#include "imagecache.h"
#include "mytablemodel.h"
#include "packcontrol.h"
#include "packholder.h"
#include "settingsdefaults.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include <unistd.h>

namespace {

void copyOrDie(const QString& from, const QString& to)
{
    if (!QFile::copy(from, to))
        qFatal("cannot copy %s", qPrintable(to));
}

// A photo-like picture: gradients and noise, so the JPEG is as hard to decode as a real one.
void writePhoto(const QString& path)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28);
            line[x] = qRgb((x / 16 + noise) & 255, (y / 12 + noise) & 255, ((x + y) / 28) & 255);
        }
    }
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    if (!image.save(path, "JPEG", 90))
        qFatal("cannot write %s", qPrintable(path));
}

void writePlan(const QString& path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    QPainter painter(&writer);
    painter.setPen(QPen(Qt::black, 3));
    for (int i = 0; i < 400; ++i)
        painter.drawLine(i * 6, 0, 2480 - i * 6, 3500);
    painter.drawText(QRect(100, 100, 2000, 200), QStringLiteral("Схема расположения земельного участка"));
}

// The GUI thread's worst delay, seen by a 10 ms timer, and how the thread spent
// it by the kernel's own account: running (work of ours on the GUI thread),
// waiting for a core (the machine's load) or neither (blocked: a lock or the
// kernel).
class StallProbe
{
public:
    StallProbe()
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(10);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            const qint64 gap = m_sinceTick.elapsed() - 10;
            const Sched now = sched();
            if (gap > m_worst) {
                m_worst = gap;
                m_worstRunning = (now.running - m_last.running) / 1e6;
                m_worstWaiting = (now.waiting - m_last.waiting) / 1e6;
            }
            m_last = now;
            m_sinceTick.restart();
        });
    }
    void start()
    {
        m_worst = 0;
        m_last = sched();
        m_sinceTick.start();
        m_tick.start();
    }
    qint64 stop()
    {
        m_tick.stop();
        return m_worst;
    }
    QString account() const
    {
        return QStringLiteral("running %1 ms, waiting for a core %2 ms")
            .arg(m_worstRunning, 0, 'f', 1)
            .arg(m_worstWaiting, 0, 'f', 1);
    }

private:
    struct Sched
    {
        qint64 running = 0;
        qint64 waiting = 0;
    };
    static Sched sched()
    {
        QFile file(QStringLiteral("/proc/thread-self/schedstat"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QList<QByteArray> fields = file.readAll().trimmed().split(' ');
        return { fields.value(0).toLongLong(), fields.value(1).toLongLong() };
    }

    QTimer m_tick;
    QElapsedTimer m_sinceTick;
    qint64 m_worst = 0;
    Sched m_last;
    double m_worstRunning = 0;
    double m_worstWaiting = 0;
};

// What the machine alone does to the timer: the same probe while the GUI
// thread has nothing to do, for as long as the loading took.
qint64 printIdleStall(int ms)
{
    StallProbe probe;
    probe.start();
    QTimer::singleShot(ms, [] { QCoreApplication::quit(); });
    QApplication::exec();
    const qint64 worst = probe.stop();
    std::printf("  the same timer with nothing loading, as long: %lld ms (%s)\n", worst, qPrintable(probe.account()));
    return worst;
}

// The attachment list; tells when each paint has ended.
class PaintedList : public AnnexListView
{
public:
    using AnnexListView::AnnexListView;
    std::function<void()> painted;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        AnnexListView::paintEvent(event);
        if (painted)
            painted();
    }
};

FormTableControl* attachmentsDefinition()
{
    auto* pack = new PackControl(nullptr); // the definition tree lives for the process
    pack->name = QStringLiteral("Bench");
    auto* table = new FormTableControl(pack);
    table->name = QStringLiteral("Scans");
    addInput(table, "File", InputControl::InputType::FileRef);
    initTree(pack);
    return table;
}

// A table of the attachments, one a row.
NestTable* attachmentTable(const QStringList& names, QObject* owner)
{
    auto* table = new NestTable(attachmentsDefinition(), owner);
    table->startLoading();
    table->appendRows(names.size());
    for (int r = 0; r < names.size(); ++r)
        table->setData(r, 0, names.at(r));
    table->finishLoading();
    return table;
}

QStringList writeAttachments(const QString& folder, int photos, int pdfs)
{
    QStringList names;
    writePhoto(folder + "/photo0.jpg");
    writePlan(folder + "/plan0.pdf");
    for (int i = 0; i < photos; ++i) {
        names << QString("photo%1.jpg").arg(i);
        if (i > 0)
            copyOrDie(folder + "/photo0.jpg", folder + '/' + names.last());
    }
    for (int i = 0; i < pdfs; ++i) {
        names << QString("plan%1.pdf").arg(i);
        if (i > 0)
            copyOrDie(folder + "/plan0.pdf", folder + '/' + names.last());
    }
    return names;
}

struct CacheRun
{
    qint64 stall = 0;
    qint64 idleStall = 0;
    qint64 firstPaint = 0;
};

CacheRun benchImageCache(const QString& folder, const QStringList& names, int photos, int pdfs)
{
    QDir::setCurrent(folder);
    QObject owner;
    NestTable* table = attachmentTable(names, &owner);
    MyTableModel model(table, nullptr);
    QItemSelectionModel selection(&model);

    ImageCache* cache = ImageCache::instance();
    cache->setPdfDpi(300);
    // Laid out as a wall, so that every thumbnail is on screen at once.
    PaintedList view(cache);
    view.setViewMode(QListView::IconMode);
    view.setMovement(QListView::Static);
    view.setWrapping(true);
    view.setModel(&model);
    view.setSelectionModel(&selection);
    // Room for every item on one square grid.
    const QSize item = view.sizeHintForIndex(model.index(0, 0));
    view.setGridSize(item);
    const int perLine = int(std::ceil(std::sqrt(double(names.size()))));
    view.resize(perLine * item.width() + 60, perLine * item.height() + 60);
    // As the program's list does: each arrival repaints its items, once a frame.
    QObject::connect(cache, &ImageCache::imageLoaded, &view, &AnnexListView::imageArrived);
    int announced = 0;
    QElapsedTimer clock;
    qint64 lastAnnounced = 0;
    qint64 lastPainted = 0;
    qint64 firstPainted = 0;
    // The stalls counted run from the user's action on: the list's first paint is one of them.
    StallProbe probe;
    QObject::connect(cache, &ImageCache::imageLoaded, &view, [&] {
        if (++announced == names.size())
            lastAnnounced = clock.elapsed();
    });
    view.painted = [&] {
        if (firstPainted == 0)
            firstPainted = clock.elapsed();
        if (announced == names.size() && lastPainted == 0) {
            lastPainted = clock.elapsed();
            QCoreApplication::quit();
        }
    };

    // Peak memory from here on.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    const qint64 before = statusKb("VmRSS:");
    clock.start();
    // The list is shown; its paints ask the cache for what they draw.
    QTimer::singleShot(0, [&] {
        probe.start();
        view.show();
        view.doItemsLayout();
        if (!view.viewport()->rect().contains(view.visualRect(model.index(names.size() - 1, 0))))
            qFatal("the list does not show every thumbnail at once");
    });
    QApplication::exec();
    const qint64 worstStall = probe.stop();
    const qint64 peak = statusKb("VmHWM:");
    view.painted = nullptr;
    std::printf("image cache: %d photos 4000x3000 and %d A4 PDFs at 300 dpi as thumbnails in the attachment list\n",
        photos, pdfs);
    std::printf("  last thumbnail announced after %lld ms, painted after %lld ms (%d pool threads)\n", lastAnnounced,
        lastPainted, cache->loadPool()->maxThreadCount());
    std::printf("  peak memory %.0f MB above the %.0f MB before loading\n", (peak - before) / 1024.0, before / 1024.0);
    std::printf("  first paint of the list, every thumbnail still to come: %lld ms after the show was asked\n",
        firstPainted);
    std::printf("  longest GUI thread stall from the show on, first paint included: %lld ms (goal: under 50 ms; %s)\n", worstStall,
        qPrintable(probe.account()));
    CacheRun run;
    run.firstPaint = firstPainted;
    run.stall = worstStall;
    run.idleStall = printIdleStall(int(std::min<qint64>(lastPainted, 60000)));
    // The next run loads every picture again.
    cache->clear();
    return run;
}

struct PagingRun
{
    qint64 paged = 0;  // last page to the pictures on screen painted
    qint64 direct = 0; // the same pictures shown at once, nothing else loading
};

// The user pages through a long list to its end; timed from the last page until the pictures
// then on screen are painted, beside the time the same pictures take shown at once: their own
// decode time.
PagingRun benchPaging(const QString& folder, int pictures, bool directFirst)
{
    QDir::setCurrent(folder);
    QStringList names;
    for (int i = 0; i < pictures; ++i) {
        names << QString("page%1.jpg").arg(i);
        // Links to one photo: as hard to decode, with no disk to fill.
        if (!QFile::exists(names.last()) && ::link("photo0.jpg", qPrintable(names.last())) != 0)
            qFatal("cannot link %s", qPrintable(names.last()));
    }
    QObject owner;
    NestTable* table = attachmentTable(names, &owner);
    MyTableModel model(table, nullptr);
    QItemSelectionModel selection(&model);
    ImageCache* cache = ImageCache::instance();
    // A window of a few pictures.
    PaintedList view(cache);
    view.setModel(&model);
    view.setSelectionModel(&selection);
    QObject::connect(cache, &ImageCache::imageLoaded, &view, &AnnexListView::imageArrived);
    const QSize item = view.sizeHintForIndex(model.index(0, 0));
    view.resize(item.width() + 40, 3 * item.height() + 2 * view.frameWidth());
    QScrollBar* bar = view.verticalScrollBar();

    auto onScreen = [&] {
        QStringList keys;
        for (int r = 0; r < names.size(); ++r) {
            if (view.viewport()->rect().intersects(view.visualRect(model.index(r, 0))))
                keys << QDir::current().absoluteFilePath(names.at(r));
        }
        return keys;
    };
    // From start on, until a paint ends with every picture on screen in the cache.
    auto timeUntilShown = [&](const std::function<void()>& start) {
        QElapsedTimer clock;
        qint64 shown = -1;
        QStringList keys;
        view.painted = [&] {
            if (shown >= 0 || keys.isEmpty())
                return;
            for (const QString& key : qAsConst(keys)) {
                if (cache->getScaled(key).isNull())
                    return;
            }
            shown = clock.elapsed();
            QCoreApplication::quit();
        };
        QTimer::singleShot(0, [&] {
            clock.start();
            start();
            keys = onScreen();
            view.viewport()->update();
        });
        QApplication::exec();
        view.painted = nullptr;
        return shown;
    };
    auto fresh = [&] {
        cache->clear();
        cache->loadPool()->waitForDone();
        QCoreApplication::processEvents();
        cache->clear();
    };

    PagingRun run;
    view.show();
    QCoreApplication::processEvents();
    auto direct = [&] {
        bar->setValue(0);
        QCoreApplication::processEvents();
        fresh();
        run.direct = timeUntilShown([&] { bar->setValue(bar->maximum()); });
    };
    auto paged = [&] {
        bar->setValue(0);
        QCoreApplication::processEvents();
        fresh();
        // As quickly as the window follows: each page is painted, and asks for its pictures.
        int pages = 0;
        while (bar->value() < bar->maximum()) {
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            view.viewport()->repaint();
            QCoreApplication::processEvents();
            ++pages;
        }
        run.paged = timeUntilShown([] {});
        std::printf("  %d pages\n", pages);
    };
    if (directFirst) {
        direct();
        paged();
    } else {
        paged();
        direct();
    }
    fresh();
    std::printf("  paged to the end: the pictures on screen painted %lld ms after the last page; shown there at "
                "once: %lld ms\n",
        run.paged, run.direct);
    return run;
}

void benchWatcher(const QString& folder)
{
    auto* pack = new PackControl(nullptr); // the definition tree lives for the process
    pack->name = QStringLiteral("Bench");
    auto* docs = new FormTableControl(pack);
    docs->name = QStringLiteral("Docs");
    addInput(docs, "File", InputControl::InputType::FileRef);
    initTree(pack);

    const int total = 5000;
    const int folders = 10; // 500 attachments each
    QDir::setCurrent(folder);
    PackHolder doc(pack, nullptr);
    NestTable* table = doc.realChild(QStringLiteral("Docs"));
    table->appendRows(total);
    for (int f = 0; f < folders; ++f)
        QDir(folder).mkdir(QString("Scans%1").arg(f));
    for (int i = 0; i < total; ++i) {
        const QString name = QString("Scans%1/file%2.pdf").arg(i % folders).arg(i, 4, 10, QLatin1Char('0'));
        QFile file(folder + '/' + name);
        file.open(QIODevice::WriteOnly);
        file.write("scan");
        file.close();
        table->setData(i, 0, name);
    }
    AnnexWatcher* watcher = AnnexWatcher::instance();
    watcher->setCoalesceDelay(0);
    watcher->setPackHolder(&doc);
    QElapsedTimer start;
    start.start();
    watcher->startWatching();
    const qint64 startMs = start.elapsed();

    int changes = 0;
    QObject::connect(watcher, &AnnexWatcher::fileChanged, [&] { ++changes; });
    const QString scans = folder + "/Scans3";
    // A folder event with nothing changed: the comparison alone.
    const double quiet = perCall(20, [&](int) {
        QMetaObject::invokeMethod(watcher, "directoryChanged", Q_ARG(QString, scans));
        QCoreApplication::processEvents();
    });
    // A real change: the file touched, the system's event, the comparison and the revalidation.
    QElapsedTimer timer;
    qint64 worst = 0;
    qint64 sum = 0;
    const int rounds = 20;
    for (int r = 0; r < rounds; ++r) {
        QFile file(QString("%1/file%2.pdf").arg(scans).arg(3 + r * folders, 4, 10, QLatin1Char('0')));
        file.open(QIODevice::ReadWrite);
        const int before = changes;
        timer.start();
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600 - r), QFileDevice::FileModificationTime);
        file.close();
        while (changes == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const qint64 t = timer.elapsed();
        worst = std::max(worst, t);
        sum += t;
    }
    std::printf("attachment watcher: %d attachments, 500 in the changed folder\n", total);
    std::printf("  start with states of all: %lld ms\n", startMs);
    std::printf("  folder event without change: %.2f ms\n", quiet / 1e6);
    std::printf("  touched file to announcement: %.2f ms mean, %lld ms worst\n", double(sum) / rounds, worst);
    watcher->stopWatching();
    watcher->setPackHolder(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    addDefaultSettingsGroups(mutableGst);
    const int photos = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const int pdfs = argc > 2 ? std::max(1, atoi(argv[2])) : 20;
    const int runs = argc > 4 ? std::max(1, atoi(argv[4])) : 5;
    std::printf("bench_attachments: ms from showing the attachment list until every thumbnail of %d photos and %d PDF "
                "pages is painted, the GUI thread's worst stall meanwhile, and the cost of one attachment watcher "
                "event among 5,000 attachments\n",
        photos, pdfs);
    // The cache sets the pool's size when it is made; a size asked for here comes after.
    ImageCache::instance();
    if (argc > 3 && atoi(argv[3]) > 0)
        ImageCache::instance()->loadPool()->setMaxThreadCount(atoi(argv[3]));
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("images");
    QDir(dir.path()).mkdir("package");
    const QString images = dir.path() + "/images";
    const QStringList names = writeAttachments(images, photos, pdfs);
    QVector<qint64> stalls, idleStalls, firstPaints;
    for (int run = 0; run < runs; ++run) {
        std::printf("run %d of %d\n", run + 1, runs);
        const CacheRun result = benchImageCache(images, names, photos, pdfs);
        stalls << result.stall;
        idleStalls << result.idleStall;
        firstPaints << result.firstPaint;
    }
    std::printf("first paint of the list over %d runs: %.0f ms median, %lld ms worst\n", runs, median(firstPaints),
        *std::max_element(firstPaints.begin(), firstPaints.end()));
    std::printf("longest GUI thread stall over %d runs: %.0f ms median, %lld ms worst (goal: <= 50 ms); the idle "
                "timer beside it: %.0f ms median, %lld ms worst\n",
        runs, median(stalls), *std::max_element(stalls.begin(), stalls.end()), median(idleStalls),
        *std::max_element(idleStalls.begin(), idleStalls.end()));
    std::fflush(stdout);

    const int pictures = 225;
    std::printf("paging through %d photos to the end of a list that shows three\n", pictures);
    QVector<qint64> overs;
    QVector<qint64> paged;
    QVector<qint64> direct;
    for (int run = 0; run < runs; ++run) {
        std::printf("run %d of %d\n", run + 1, runs);
        const PagingRun result = benchPaging(images, pictures, run % 2 == 0);
        paged << result.paged;
        direct << result.direct;
        overs << result.paged - result.direct;
        std::fflush(stdout);
    }
    std::printf("pictures on screen after the last page, over %d runs: %.0f ms median, %lld ms worst; their own "
                "decode time, shown at once: %.0f ms median, %lld ms worst\n",
        runs, median(paged), *std::max_element(paged.begin(), paged.end()), median(direct),
        *std::max_element(direct.begin(), direct.end()));
    std::printf("time beyond their own decode time: %.0f ms median, %lld ms worst (goal: <= 500 ms)\n",
        median(overs), *std::max_element(overs.begin(), overs.end()));
    std::fflush(stdout);
    benchWatcher(QDir(dir.path() + "/package").canonicalPath());
    return 0;
}
