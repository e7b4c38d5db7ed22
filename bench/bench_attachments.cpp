// Attachment loading and watching.
// wall: the users' wall, 15 rows of 15 attachment columns (photos, pages scanned to PNG
// and to PDF, a vector plan), paged to its last rows as a user holds the scroll bar's
// trough: from the last page until the pictures then on screen are painted, beside the
// same pictures loaded alone in a fresh cache; the longest stall of the GUI thread
// meanwhile, its time blocked apart from its time waiting for a core.
// column: the same after paging as quickly as the list follows to the end of a column of
// 225 photos, beside the same pictures shown at once.
// list (run only when asked: it takes minutes): showing a list of 200 photos and 20 PDF
// pages until every thumbnail is painted, the memory they need, the list's first paint and
// the longest stall meanwhile, beside the same timer's worst with nothing loading.
// watcher: what one watcher event costs in a large package.
// all (the default) runs wall, column and watcher.
// Run by hand on a release build:
//   bench_attachments [all|wall|column|watcher] [runs] [wall: seconds a run may wait]
//   bench_attachments list [runs] [photos] [pdfs] [pool threads]

#include "annexdelegate.h"
#include "annexlistview.h"
#include "annexpaths.h"
#include "annexwatcher.h"
#include "benchutil.h"
#include "formtablecontrol.h"
#include "globalsettings.h"
#include "imagecache.h"
#include "mytablemodel.h"
#include "names.h"
#include "packcontrol.h"
#include "packholder.h"
#include "settingsdefaults.h"
#include "stallprobe.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QItemSelectionModel>
#include <QMutex>
#include <QMutexLocker>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollBar>
#include <QSet>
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

void linkOrDie(const QString& from, const QString& to)
{
    if (!QFile::exists(to) && ::link(qPrintable(from), qPrintable(to)) != 0)
        qFatal("cannot link %s", qPrintable(to));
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
    std::function<void(const QRegion& region)> painted;
    // Where the viewport's top left lies in the list's content.
    QPoint offset() const { return { horizontalOffset(), verticalOffset() }; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        AnnexListView::paintEvent(event);
        if (painted)
            painted(event->region());
    }
};

FormTableControl* attachmentsDefinition(int columns)
{
    auto* pack = new PackControl(nullptr); // the definition tree lives for the process
    pack->name = QStringLiteral("Bench");
    auto* table = new FormTableControl(pack);
    table->name = QStringLiteral("Scans");
    for (int c = 0; c < columns; ++c)
        addInput(table, qPrintable(QStringLiteral("File%1").arg(c + 1)), InputControl::InputType::FileRef);
    initTree(pack);
    return table;
}

// A table of the attachments, the cells of each row as given.
NestTable* attachmentTable(const QVector<QStringList>& rows, QObject* owner)
{
    auto* table = new NestTable(attachmentsDefinition(rows.value(0).size()), owner);
    table->startLoading();
    table->appendRows(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c)
            table->setData(r, c, rows.at(r).at(c));
    }
    table->finishLoading();
    return table;
}

// One attachment a row.
NestTable* attachmentTable(const QStringList& names, QObject* owner)
{
    QVector<QStringList> rows;
    for (const QString& name : names)
        rows << QStringList{ name };
    return attachmentTable(rows, owner);
}

// Nothing loading and nothing stored: the next run starts from a cold cache.
void drainCache(ImageCache* cache)
{
    do {
        cache->clear();
        cache->loadPool()->waitForDone();
        // Results already handed over are stored, or dropped as stale, here.
        QCoreApplication::processEvents();
    } while (!cache->loadPool()->waitForDone(0));
    cache->clear();
}

QStringList writeAttachments(const QString& folder, int photos, int pdfs)
{
    QStringList names;
    if (!QFile::exists(folder + "/photo0.jpg"))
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
    cache->setScaledSize(120, 120);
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
    view.painted = [&](const QRegion&) {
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
    if (!QFile::exists(folder + "/photo0.jpg"))
        writePhoto(folder + "/photo0.jpg");
    QStringList names;
    for (int i = 0; i < pictures; ++i) {
        names << QString("page%1.jpg").arg(i);
        // Links to one photo: as hard to decode, with no disk to fill.
        linkOrDie(folder + "/photo0.jpg", folder + '/' + names.last());
    }
    QObject owner;
    NestTable* table = attachmentTable(names, &owner);
    MyTableModel model(table, nullptr);
    QItemSelectionModel selection(&model);
    ImageCache* cache = ImageCache::instance();
    cache->setScaledSize(120, 120);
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
        view.painted = [&](const QRegion&) {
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
    auto fresh = [&] { drainCache(cache); };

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

// The users' wall: rows of fifteen attachment columns, photos beside pages scanned to
// PNG and to PDF, and one vector plan among them.
constexpr int wallRows = 15;
// The kinds of a row's cells, column by column: J a photo, P a page scanned to PNG, D a
// page scanned to PDF.
constexpr char wallKinds[] = "JJDJJPJJPJJJPDJ";
constexpr int wallColumns = int(sizeof(wallKinds)) - 1;
// The plan takes a PDF cell on screen when the list opens: its render is under way while the
// user pages on.
constexpr int planRow = 0;
constexpr int planColumn = 2;
constexpr int planStrokes = 20000;
// Holding the mouse in the scroll bar's trough turns a page this often.
constexpr int pageMs = 50;
// The stalls are watched this long after the pictures on screen are painted.
constexpr int tailMs = 1000;

// An A4 page scanned at 300 dpi: paper grain and lines of dark letters.
QImage scannedPage()
{
    QImage page(2480, 3508, QImage::Format_RGB32);
    quint32 seed = 777;
    for (int y = 0; y < page.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(page.scanLine(y));
        const bool textLine = y > 300 && y < 3200 && y % 60 > 14;
        for (int x = 0; x < page.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 29);
            const quint32 letter = (quint32(x / 26) * 2654435761u) ^ (quint32(y / 60) * 40503u);
            const bool ink = textLine && x > 250 && x < 2230 && (letter >> 29) > 1
                && (x % 26 < 5 || (x + y) % 26 < 4 || y % 60 < 20);
            const int v = ink ? 40 + 4 * grain : 232 + grain;
            line[x] = qRgb(v, v, v - 6);
        }
    }
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    return page;
}

void writeScannedPdf(const QString& path, const QImage& page)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    QPainter painter(&writer);
    painter.drawImage(QRect(0, 0, page.width(), page.height()), page);
}

// A cadastral drawing exported to PDF: strokes of polylines over the whole sheet.
void writeVectorPlan(const QString& path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    QPainter painter(&writer);
    quint32 seed = 4242;
    auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % quint32(n));
    };
    for (int i = 0; i < planStrokes; ++i) {
        painter.setPen(QPen(i % 7 ? QColor(Qt::black) : QColor(Qt::darkRed), 1 + next(4)));
        QPolygon stroke;
        QPoint at(next(2480), next(3508));
        for (int p = 0; p < 8; ++p) {
            stroke << at;
            at += QPoint(next(121) - 60, next(121) - 60);
        }
        painter.drawPolyline(stroke);
    }
    painter.setFont(QFont(QStringLiteral("Sans"), 14));
    painter.drawText(QRect(100, 100, 2280, 200), QStringLiteral("Схема расположения земельного участка"));
}

// The wall's files in the folder, written once a process; the cells' names, row by row.
// Cells of one kind are links to one file: as hard to decode, with no disk to fill.
QVector<QStringList> writeWall(const QString& folder)
{
    const QString photo = folder + "/photo.jpg";
    const QString png = folder + "/page.png";
    const QString scan = folder + "/scan.pdf";
    if (!QFile::exists(photo))
        writePhoto(photo);
    if (!QFile::exists(png) || !QFile::exists(scan)) {
        const QImage page = scannedPage();
        if (!page.save(png, "PNG"))
            qFatal("cannot write %s", qPrintable(png));
        writeScannedPdf(scan, page);
    }
    QVector<QStringList> rows;
    for (int r = 0; r < wallRows; ++r) {
        QStringList cells;
        for (int c = 0; c < wallColumns; ++c) {
            const char kind = wallKinds[c];
            const QString base = QString("r%1c%2").arg(r + 1, 2, 10, QLatin1Char('0')).arg(c + 1, 2, 10, QLatin1Char('0'));
            if (r == planRow && c == planColumn) {
                cells << base + "-plan.pdf";
                if (!QFile::exists(folder + '/' + cells.last()))
                    writeVectorPlan(folder + '/' + cells.last());
                continue;
            }
            cells << base + (kind == 'J' ? ".jpg" : kind == 'P' ? ".png" : ".pdf");
            linkOrDie(kind == 'J' ? photo : kind == 'P' ? png : scan, folder + '/' + cells.last());
        }
        rows << cells;
    }
    return rows;
}

// The key and the thumbnail box of each attachment cell of the wall.
struct WallBox
{
    QString key;
    int row;
    int slot;
};

// The boxes of the cells whose box shows on screen, at least in part; in viewport coordinates.
QVector<QPair<WallBox, QRect>> boxesOnScreen(const PaintedList& view, const QVector<WallBox>& boxes,
                                              const QRect& within)
{
    QVector<QPair<WallBox, QRect>> shown;
    for (const WallBox& box : boxes) {
        const QRect item = view.visualRect(view.model()->index(box.row, view.modelColumn()));
        const QRect rect = view.delegate->boxRect(item, box.slot);
        if (rect.intersects(within))
            shown.append({ box, rect });
    }
    return shown;
}

struct WallRun
{
    qint64 paged = -1;  // last page to the pictures on screen painted; -1: not within the ceiling
    qint64 stored = -1; // last page to the last of them stored
    qint64 direct = -1; // the same pictures alone in a fresh cache
    int pages = 0;
    qint64 stall = 0;
    StallProbe::Split stallSplit;
    double mostBlocked = 0;
    double mostWaiting = 0;
    int offScreenReads = 0; // pictures not on screen read after the last page
    qint64 planRead = -1;   // the plan's first read from the first page on; -1: not read
    qint64 lastPage = -1;   // from the first page on
};

// Pages the wall from the top to its last rows, a page each pageMs, and times the pictures then
// on screen from the last page until a paint has drawn each of them whole; the stalls are watched
// from the first page until a while after. Fills onScreen with the keys of those pictures.
void pageWall(PaintedList& view, int ceilingMs, WallRun& run, QStringList& onScreen, const QVector<WallBox>& boxes)
{
    ImageCache* cache = ImageCache::instance();
    QScrollBar* bar = view.verticalScrollBar();
    drainCache(cache);
    view.show();
    bar->setValue(0);
    QCoreApplication::processEvents();

    // Where each picture was painted while it was in the cache, in content coordinates: a
    // scroll moves what was painted along, an arrival or an eviction makes it void.
    QHash<QString, QRegion> painted;
    QVector<QPair<WallBox, QRect>> last;
    QElapsedTimer clock;
    qint64 lastPage = -1;
    QTimer ceiling;
    ceiling.setSingleShot(true);
    QObject::connect(&ceiling, &QTimer::timeout, [] { QCoreApplication::quit(); });
    // Written on this thread under the mutex, read by the loads under it.
    QMutex readsMutex;
    QSet<QString> offScreenRead;
    QSet<QString> onScreenKeys;
    QObject context;
    QObject::connect(cache, &ImageCache::imageLoaded, &context, [&](const QString& key) {
        painted.remove(key);
        if (lastPage >= 0 && onScreenKeys.contains(key))
            run.stored = clock.elapsed() - lastPage;
    });
    const QString plan = boxes.at(planRow * wallColumns + planColumn).key;
    ImageCache::setReadHook([&](const QString& path) {
        QMutexLocker lock(&readsMutex);
        if (lastPage >= 0 && !onScreenKeys.contains(path))
            offScreenRead.insert(path);
        if (path == plan && run.planRead < 0 && clock.isValid())
            run.planRead = clock.elapsed();
    });

    view.painted = [&](const QRegion& region) {
        const QPoint offset = view.offset();
        for (const auto& box : boxesOnScreen(view, boxes, region.boundingRect())) {
            const QRegion part = region.intersected(box.second).translated(offset);
            if (part.isEmpty())
                continue;
            // Asked as the paint just did: nothing was stored between the two.
            if (cache->getScaled(box.first.key).isNull())
                painted[box.first.key] -= part;
            else
                painted[box.first.key] += part;
        }
        if (lastPage < 0 || run.paged >= 0)
            return;
        for (const auto& box : qAsConst(last)) {
            const QRect visible = box.second.intersected(view.viewport()->rect()).translated(offset);
            if (!QRegion(visible).subtracted(painted.value(box.first.key)).isEmpty())
                return;
        }
        run.paged = clock.elapsed() - lastPage;
        ceiling.start(tailMs);
    };

    StallProbe probe;
    QTimer pager;
    pager.setTimerType(Qt::PreciseTimer);
    pager.setInterval(pageMs);
    QObject::connect(&pager, &QTimer::timeout, [&] {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        ++run.pages;
        if (bar->value() < bar->maximum())
            return;
        pager.stop();
        last = boxesOnScreen(view, boxes, view.viewport()->rect());
        {
            QMutexLocker lock(&readsMutex);
            onScreenKeys.clear();
            for (const auto& box : qAsConst(last))
                onScreenKeys.insert(box.first.key);
            lastPage = clock.elapsed();
        }
        ceiling.start(ceilingMs);
    });
    QTimer::singleShot(0, [&] {
        probe.start();
        {
            QMutexLocker lock(&readsMutex);
            clock.start();
        }
        pager.start();
    });
    QApplication::exec();
    run.stall = probe.stop();
    run.stallSplit = probe.worstSplit();
    run.mostBlocked = probe.mostBlocked();
    run.mostWaiting = probe.mostWaiting();
    view.painted = nullptr;
    view.hide();
    // The hook and what it fills must outlive every load that may still call it.
    drainCache(cache);
    ImageCache::setReadHook({});
    run.offScreenReads = offScreenRead.size();
    run.lastPage = lastPage;
    onScreen.clear();
    for (const auto& box : qAsConst(last))
        onScreen << box.first.key;
}

// The same pictures asked for alone in a fresh cache: until the last of them is stored.
qint64 loadDirectly(const QStringList& keys, int ceilingMs)
{
    ImageCache* cache = ImageCache::instance();
    drainCache(cache);
    QSet<QString> waiting(keys.begin(), keys.end());
    QElapsedTimer clock;
    qint64 done = -1;
    QObject context;
    QObject::connect(cache, &ImageCache::imageLoaded, &context, [&](const QString& key) {
        if (waiting.remove(key) && waiting.isEmpty()) {
            done = clock.elapsed();
            QCoreApplication::quit();
        }
    });
    QTimer::singleShot(ceilingMs, &context, [] { QCoreApplication::quit(); });
    QTimer::singleShot(0, &context, [&] {
        clock.start();
        for (const QString& key : keys)
            cache->getScaled(key);
    });
    QApplication::exec();
    return done;
}

QString kindsOf(const QStringList& keys)
{
    QStringList kinds;
    for (const QString& key : keys)
        kinds << QFileInfo(key).fileName();
    return kinds.join(QStringLiteral(", "));
}

// The pictures on screen after paging the wall to its last rows, against the same pictures
// loaded alone; the longest stall of the GUI thread meanwhile.
void benchWall(const QString& folder, int runs, int ceilingMs)
{
    QDir::setCurrent(folder);
    const QVector<QStringList> cells = writeWall(folder);
    QVector<WallBox> boxes;
    for (int r = 0; r < cells.size(); ++r) {
        for (int c = 0; c < wallColumns; ++c)
            boxes.append({ annexKey(cells.at(r).at(c)), r, c });
    }
    QObject owner;
    NestTable* table = attachmentTable(cells, &owner);
    MyTableModel model(table, nullptr);
    QItemSelectionModel selection(&model);
    ImageCache* cache = ImageCache::instance();
    // The program's settings as it starts with them.
    cache->setScaledSize(gst[Key::thumbWidth].toInt(), gst[Key::thumbHeight].toInt());
    cache->setPdfDpi(gst[Key::pdfDpi].toInt());
    cache->setPdfRendering(true);
    PaintedList view(cache);
    view.setModel(&model);
    view.setSelectionModel(&selection);
    QObject::connect(cache, &ImageCache::imageLoaded, &view, &AnnexListView::imageArrived);
    // Three pictures high, as the list beside a table on a 1920x1080 screen.
    const QSize item = view.sizeHintForIndex(model.index(0, 0));
    const int margin = view.delegate->margin;
    const int listHeight = margin + 3 * (cache->scaledHeight + margin);
    view.resize(item.width() + 60, listHeight + 2 * view.frameWidth());
    view.show();
    QCoreApplication::processEvents();
    if (view.viewport()->height() != listHeight)
        qFatal("the list is %d pixels high, not %d", view.viewport()->height(), listHeight);
    view.hide();

    std::printf("the wall: %d rows of %d attachment columns (%d photos 4000x3000, %d PNG and %d PDF pages scanned "
                "at 300 dpi, one PDF plan of %d strokes), thumbnails %dx%d, PDF at %d dpi, %d pool threads; paged "
                "from the top, a page each %d ms, in a list %d pixels high\n",
        wallRows, wallColumns, int(std::count(wallKinds, wallKinds + wallColumns, 'J')) * wallRows,
        int(std::count(wallKinds, wallKinds + wallColumns, 'P')) * wallRows,
        int(std::count(wallKinds, wallKinds + wallColumns, 'D')) * wallRows - 1, planStrokes, cache->scaledWidth,
        cache->scaledHeight, cache->pdfDpi, cache->loadPool()->maxThreadCount(), pageMs, listHeight);
    // What one picture of each kind costs alone (the plan would take the run's time).
    QStringList alone;
    for (const char* name : { "r01c01.jpg", "r01c06.png", "r01c14.pdf" })
        alone << annexKey(QString::fromLatin1(name));
    std::printf("  one of each kind alone in a fresh cache:");
    for (const QString& key : qAsConst(alone))
        std::printf(" %s %lld ms;", qPrintable(QFileInfo(key).fileName()), loadDirectly({ key }, ceilingMs));
    std::printf("\n");
    std::fflush(stdout);

    QVector<qint64> paged, direct, overs, stalls;
    QVector<double> ratios, blocked, waiting;
    QStringList keys;
    for (int r = 0; r < runs; ++r) {
        WallRun run;
        // The order alternates once the pictures on screen at the end are known.
        const bool directFirst = r % 2 == 1;
        if (directFirst)
            run.direct = loadDirectly(keys, ceilingMs);
        pageWall(view, ceilingMs, run, keys, boxes);
        if (!directFirst)
            run.direct = loadDirectly(keys, ceilingMs);
        if (run.direct < 0)
            qFatal("the pictures on screen did not load alone within %d ms", ceilingMs);
        const qint64 shown = run.paged < 0 ? ceilingMs : run.paged;
        std::printf("run %d of %d: %d pages; on screen at the end: %s\n", r + 1, runs, run.pages,
            qPrintable(kindsOf(keys)));
        std::printf("  painted %s%lld ms after the last page (the last stored at %lld ms); alone in a fresh cache: "
                    "%lld ms; ratio %s%.2f\n",
            run.paged < 0 ? "over " : "", shown, run.stored, run.direct, run.paged < 0 ? "over " : "",
            double(shown) / std::max<qint64>(1, run.direct));
        std::printf("  pictures not on screen read after the last page: %d; the plan %s\n", run.offScreenReads,
            run.planRead < 0 ? "not read"
                             : qPrintable(QStringLiteral("read %1 ms %2 the last page")
                                              .arg(std::abs(run.lastPage - run.planRead))
                                              .arg(run.planRead <= run.lastPage ? "before" : "after")));
        std::printf("  longest GUI thread stall from the first page to %d ms after the pictures: %lld ms (%s); most "
                    "of one tick blocked %.1f ms, waiting for a core %.1f ms\n",
            tailMs, run.stall, qPrintable(StallProbe::describe(run.stallSplit)), run.mostBlocked, run.mostWaiting);
        std::fflush(stdout);
        paged << shown;
        direct << run.direct;
        overs << shown - run.direct;
        ratios << double(shown) / std::max<qint64>(1, run.direct);
        stalls << run.stall;
        blocked << run.mostBlocked;
        waiting << run.mostWaiting;
    }
    const bool capped = *std::max_element(paged.begin(), paged.end()) >= ceilingMs;
    std::printf("the wall over %d runs%s:\n", runs,
        capped ? qPrintable(QStringLiteral(" (a run not done within %1 s counts as %1 s)").arg(ceilingMs / 1000)) : "");
    std::printf("  pictures on screen after the last page: %.0f ms median, %lld ms worst; alone in a fresh cache: "
                "%.0f ms median, %lld ms worst\n",
        median(paged), *std::max_element(paged.begin(), paged.end()), median(direct),
        *std::max_element(direct.begin(), direct.end()));
    std::printf("  ratio %.2f median, %.2f worst; beyond their own decode time %.0f ms median, %lld ms worst "
                "(goal: <= 500 ms)\n",
        median(ratios), *std::max_element(ratios.begin(), ratios.end()), median(overs),
        *std::max_element(overs.begin(), overs.end()));
    std::printf("  longest GUI thread stall: %.0f ms median, %lld ms worst (goal: <= 50 ms); most of one tick "
                "blocked %.1f ms median, %.1f ms worst; waiting for a core %.1f ms median, %.1f ms worst\n",
        median(stalls), *std::max_element(stalls.begin(), stalls.end()), median(blocked),
        *std::max_element(blocked.begin(), blocked.end()), median(waiting),
        *std::max_element(waiting.begin(), waiting.end()));
    std::fflush(stdout);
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

// A load stopped when its picture left the screen makes the JPEG decoder complain of a cut
// file (libpng says the same on its own).
QtMessageHandler standardMessages = nullptr;
void quietStoppedLoads(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("Corrupt JPEG data")))
        return;
    standardMessages(type, context, message);
}

int main(int argc, char** argv)
{
    standardMessages = qInstallMessageHandler(quietStoppedLoads);
    QApplication app(argc, argv);
    addDefaultSettingsGroups(mutableGst);
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("all");
    const QStringList cases{ "all", "wall", "column", "list", "watcher" };
    if (!cases.contains(which)) {
        std::fprintf(stderr, "usage: bench_attachments [all|wall|column|list|watcher] [runs] [more]\n");
        return 2;
    }
    auto number = [&](int i, int fallback) { return argc > i ? std::max(1, atoi(argv[i])) : fallback; };
    const int runs = number(2, 5);
    const bool all = which == QLatin1String("all");
    // The cache sets the pool's size when it is made; a size asked for comes after.
    ImageCache::instance();
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("images");
    QDir(dir.path()).mkdir("wall");
    QDir(dir.path()).mkdir("package");
    const QString images = QDir(dir.path() + "/images").canonicalPath();

    if (all || which == QLatin1String("wall")) {
        benchWall(QDir(dir.path() + "/wall").canonicalPath(), runs, 1000 * number(3, 30));
    }
    if (all || which == QLatin1String("column")) {
        const int pictures = 225;
        std::printf("paging through %d photos to the end of a list that shows three, as quickly as it follows\n",
            pictures);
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
    }
    if (which == QLatin1String("list")) {
        const int photos = number(3, 200);
        const int pdfs = number(4, 20);
        if (argc > 5)
            ImageCache::instance()->loadPool()->setMaxThreadCount(number(5, 1));
        std::printf("showing the attachment list until every thumbnail of %d photos and %d PDF pages is painted, "
                    "the GUI thread's worst stall meanwhile\n",
            photos, pdfs);
        const QStringList names = writeAttachments(images, photos, pdfs);
        QVector<qint64> stalls, idleStalls, firstPaints;
        for (int run = 0; run < runs; ++run) {
            std::printf("run %d of %d\n", run + 1, runs);
            const CacheRun result = benchImageCache(images, names, photos, pdfs);
            stalls << result.stall;
            idleStalls << result.idleStall;
            firstPaints << result.firstPaint;
        }
        std::printf("first paint of the list over %d runs: %.0f ms median, %lld ms worst\n", runs,
            median(firstPaints), *std::max_element(firstPaints.begin(), firstPaints.end()));
        std::printf("longest GUI thread stall over %d runs: %.0f ms median, %lld ms worst (goal: <= 50 ms); the idle "
                    "timer beside it: %.0f ms median, %lld ms worst\n",
            runs, median(stalls), *std::max_element(stalls.begin(), stalls.end()), median(idleStalls),
            *std::max_element(idleStalls.begin(), idleStalls.end()));
        std::fflush(stdout);
    }
    if (all || which == QLatin1String("watcher"))
        benchWatcher(QDir(dir.path() + "/package").canonicalPath());
    return 0;
}
