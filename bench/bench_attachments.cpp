// Attachment loading and watching.
// wall: the users' wall, 15 rows of 15 attachment columns (photos, pages scanned to PNG
// and to PDF, a vector plan), paged to its last rows as a user holds the scroll bar's
// trough: from the last page until the pictures then on screen are painted, beside the
// same pictures loaded alone in a fresh cache; the longest stall of the GUI thread
// meanwhile, its time blocked apart from its time waiting for a core, and without the pauses
// in which the machine stopped every thread alike. Each run pages in a
// process of its own and its peer loads in another; a run waits 20 s at most unless told.
// column: the same after paging as quickly as the list follows to the end of a column of
// 225 photos, beside the same pictures shown at once.
// list (run only when asked: it takes minutes): showing a list of 200 photos and 20 PDF
// pages in a window already shown until every thumbnail is painted, the memory they need, the
// list's first paint beside the empty window's, and the longest stall meanwhile, beside the
// same timer's worst with nothing loading.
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
#include <QProcess>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
    std::printf("  the same timer with nothing loading, as long: %lld ms (%s); without the machine's pauses: %lld ms\n",
        worst, qPrintable(probe.account()), probe.worstOwn());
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

// A window of the program's own, which the list appears in; tells when its paint has ended.
class PaintedWindow : public QWidget
{
public:
    std::function<void()> painted;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QWidget::paintEvent(event);
        if (painted)
            painted();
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
    qint64 ownStall = 0; // without the machine's pauses
    qint64 idleStall = 0;
    qint64 firstPaint = 0;
    qint64 windowPaint = 0; // the empty window's first paint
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
    // The list appears in a window already on screen, as it does in the program's main window:
    // the window's first paint, which maps its whole surface, is the peer of the list's.
    PaintedWindow window;
    // Laid out as a wall, so that every thumbnail is on screen at once.
    PaintedList view(cache, &window);
    view.setViewMode(QListView::IconMode);
    view.setMovement(QListView::Static);
    view.setWrapping(true);
    view.setModel(&model);
    view.setSelectionModel(&selection);
    // Room for every item on one square grid.
    const QSize item = view.sizeHintForIndex(model.index(0, 0));
    view.setGridSize(item);
    const int perLine = int(std::ceil(std::sqrt(double(names.size()))));
    window.resize(perLine * item.width() + 60, perLine * item.height() + 60);
    view.setGeometry(window.rect());
    view.hide();
    qint64 windowPainted = -1;
    {
        QElapsedTimer shown;
        window.painted = [&] {
            windowPainted = shown.elapsed();
            QCoreApplication::quit();
        };
        QTimer::singleShot(0, [&] {
            shown.start();
            window.show();
        });
        QApplication::exec();
        window.painted = nullptr;
    }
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
    std::printf("  first paint of the list, every thumbnail still to come: %lld ms after the show was asked; the "
                "empty window's own first paint: %lld ms\n",
        firstPainted, windowPainted);
    std::printf("  longest GUI thread stall from the show on, first paint included: %lld ms (goal: under 50 ms; %s); "
                "without the machine's pauses: %lld ms\n",
        worstStall, qPrintable(probe.account()), probe.worstOwn());
    CacheRun run;
    run.firstPaint = firstPainted;
    run.windowPaint = windowPainted;
    run.stall = worstStall;
    run.ownStall = probe.worstOwn();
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

// The cells' names, row by row.
QVector<QStringList> wallCells()
{
    QVector<QStringList> rows;
    for (int r = 0; r < wallRows; ++r) {
        QStringList cells;
        for (int c = 0; c < wallColumns; ++c) {
            const char kind = wallKinds[c];
            const QString base = QString("r%1c%2").arg(r + 1, 2, 10, QLatin1Char('0')).arg(c + 1, 2, 10, QLatin1Char('0'));
            if (r == planRow && c == planColumn)
                cells << base + "-plan.pdf";
            else
                cells << base + (kind == 'J' ? ".jpg" : kind == 'P' ? ".png" : ".pdf");
        }
        rows << cells;
    }
    return rows;
}

// The wall's files in the folder, written once a process. Cells of one kind are links to one
// file: as hard to decode, with no disk to fill.
void writeWall(const QString& folder, const QVector<QStringList>& cells)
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
    for (int r = 0; r < cells.size(); ++r) {
        for (int c = 0; c < wallColumns; ++c) {
            const QString path = folder + '/' + cells.at(r).at(c);
            const char kind = wallKinds[c];
            if (r == planRow && c == planColumn) {
                if (!QFile::exists(path))
                    writeVectorPlan(path);
            } else {
                linkOrDie(kind == 'J' ? photo : kind == 'P' ? png : scan, path);
            }
        }
    }
}

// The wall as the program shows it: the table, its grid model and the attachment list, three
// pictures high as beside a table on a 1920x1080 screen, with the program's default settings.
struct WallList
{
    explicit WallList(const QVector<QStringList>& cells)
        : table(attachmentTable(cells, &owner))
        , model(table, nullptr)
        , selection(&model)
        , view(ImageCache::instance())
    {
        ImageCache* cache = ImageCache::instance();
        cache->setScaledSize(gst[Key::thumbWidth].toInt(), gst[Key::thumbHeight].toInt());
        cache->setPdfDpi(gst[Key::pdfDpi].toInt());
        cache->setPdfRendering(true);
        view.setModel(&model);
        view.setSelectionModel(&selection);
        QObject::connect(cache, &ImageCache::imageLoaded, &view, &AnnexListView::imageArrived);
        const int margin = view.delegate->margin;
        height = margin + 3 * (cache->scaledHeight + margin);
        view.resize(view.sizeHintForIndex(model.index(0, 0)).width() + 60, height + 2 * view.frameWidth());
    }

    QObject owner;
    NestTable* table;
    MyTableModel model;
    QItemSelectionModel selection;
    PaintedList view;
    int height = 0; // of the viewport
};

// The boxes of the cells whose box shows on screen, at least in part, with their keys; in
// viewport coordinates.
QVector<QPair<QString, QRect>> boxesOnScreen(const WallList& wall, const QRect& within)
{
    QVector<QPair<QString, QRect>> shown;
    const PaintedList& view = wall.view;
    const QList<int>& columns = view.delegate->annexColumns;
    for (int r = 0; r < wall.model.rowCount(); ++r) {
        const QRect item = view.visualRect(wall.model.index(r, view.modelColumn()));
        if (!item.intersects(within))
            continue;
        for (int k = 0; k < columns.size(); ++k) {
            const QRect box = view.delegate->boxRect(item, k);
            if (box.intersects(within))
                shown.append({ annexKey(wall.model.index(r, columns.at(k)).data().toString()), box });
        }
    }
    return shown;
}

// A run's figures, handed from the process that ran it as name=value fields.
using Fields = QHash<QString, qint64>;

void printResult(const Fields& fields, const QStringList& onScreen)
{
    for (const QString& key : onScreen)
        std::printf("on-screen %s\n", qPrintable(key));
    std::printf("result");
    for (auto it = fields.begin(); it != fields.end(); ++it)
        std::printf(" %s=%lld", qPrintable(it.key()), it.value());
    std::printf("\n");
    std::fflush(stdout);
    // The exit would wait for loads still under way, a render that cannot be stopped among them.
    std::_Exit(0);
}

// Pages the wall from the top to its last rows, a page each pageMs, and times the pictures then
// on screen from the last page until a paint has drawn each of them whole; the stalls are
// watched from the first page until tailMs after. Ends the process.
void pageWall(const QString& folder, int ceilingMs)
{
    QDir::setCurrent(folder);
    WallList wall(wallCells());
    PaintedList& view = wall.view;
    ImageCache* cache = ImageCache::instance();
    QScrollBar* bar = view.verticalScrollBar();

    Fields run{ { "paged", -1 }, { "stored", -1 }, { "pages", 0 }, { "planRead", -1 } };
    // Where each picture was painted while it was in the cache, in content coordinates: a
    // scroll moves what was painted along, an arrival or an eviction makes it void.
    QHash<QString, QRegion> painted;
    QVector<QPair<QString, QRect>> last;
    // From the list's show on; no load runs before it.
    QElapsedTimer clock;
    clock.start();
    qint64 lastPage = -1;
    QTimer ceiling;
    ceiling.setSingleShot(true);
    QObject::connect(&ceiling, &QTimer::timeout, [] { QCoreApplication::quit(); });
    // Written on this thread under the mutex, read by the loads under it.
    QMutex readsMutex;
    QSet<QString> offScreenRead;
    QSet<QString> onScreenKeys;
    qint64 planRead = -1;
    QObject::connect(cache, &ImageCache::imageLoaded, &view, [&](const QString& key) {
        painted.remove(key);
        if (lastPage >= 0 && onScreenKeys.contains(key))
            run["stored"] = clock.elapsed() - lastPage;
    });
    const QString plan = annexKey(wall.model.index(planRow, planColumn).data().toString());
    ImageCache::setReadHook([&](const QString& path) {
        QMutexLocker lock(&readsMutex);
        if (lastPage >= 0 && !onScreenKeys.contains(path))
            offScreenRead.insert(path);
        if (path == plan && planRead < 0)
            planRead = clock.elapsed();
    });
    view.show();
    QCoreApplication::processEvents();
    if (view.viewport()->height() != wall.height)
        qFatal("the list is %d pixels high, not %d", view.viewport()->height(), wall.height);

    view.painted = [&](const QRegion& region) {
        const QPoint offset = view.offset();
        for (const auto& box : boxesOnScreen(wall, region.boundingRect())) {
            const QRegion part = region.intersected(box.second).translated(offset);
            if (part.isEmpty())
                continue;
            // Asked as the paint just did: nothing was stored between the two.
            if (cache->getScaled(box.first).isNull())
                painted[box.first] -= part;
            else
                painted[box.first] += part;
        }
        if (lastPage < 0 || run["paged"] >= 0)
            return;
        for (const auto& box : qAsConst(last)) {
            const QRect visible = box.second.intersected(view.viewport()->rect()).translated(offset);
            if (!QRegion(visible).subtracted(painted.value(box.first)).isEmpty())
                return;
        }
        run["paged"] = clock.elapsed() - lastPage;
        ceiling.start(tailMs);
    };

    StallProbe probe;
    QTimer pager;
    pager.setTimerType(Qt::PreciseTimer);
    pager.setInterval(pageMs);
    QObject::connect(&pager, &QTimer::timeout, [&] {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        ++run["pages"];
        if (bar->value() < bar->maximum())
            return;
        pager.stop();
        last = boxesOnScreen(wall, view.viewport()->rect());
        QMutexLocker lock(&readsMutex);
        for (const auto& box : qAsConst(last))
            onScreenKeys.insert(box.first);
        lastPage = clock.elapsed();
        ceiling.start(ceilingMs);
    });
    QTimer::singleShot(0, [&] {
        probe.start();
        pager.start();
    });
    QApplication::exec();
    run["stall"] = probe.stop();
    const StallProbe::Split split = probe.worstSplit();
    run["running"] = qRound64(split.running * 1000);
    run["waiting"] = qRound64(split.waiting * 1000);
    run["blocked"] = qRound64(split.blocked * 1000);
    run["mostBlocked"] = qRound64(probe.mostBlocked() * 1000);
    run["mostWaiting"] = qRound64(probe.mostWaiting() * 1000);
    run["paused"] = qRound64(split.paused * 1000);
    run["ownStall"] = probe.worstOwn();
    {
        QMutexLocker lock(&readsMutex);
        run["offScreen"] = offScreenRead.size();
        run["planRead"] = planRead;
    }
    run["lastPage"] = lastPage;
    QStringList onScreen;
    run["missing"] = 0;
    for (const auto& box : qAsConst(last)) {
        onScreen << box.first;
        if (cache->getScaled(box.first).isNull())
            ++run["missing"];
    }
    printResult(run, onScreen);
}

// The same pictures asked for alone in a fresh cache: until the last of them is stored. Ends
// the process.
void loadAlone(const QString& folder, const QStringList& keys)
{
    QDir::setCurrent(folder);
    WallList wall(wallCells());
    ImageCache* cache = ImageCache::instance();
    QSet<QString> waiting(keys.begin(), keys.end());
    QElapsedTimer clock;
    qint64 done = -1;
    QObject::connect(cache, &ImageCache::imageLoaded, &wall.owner, [&](const QString& key) {
        if (waiting.remove(key) && waiting.isEmpty()) {
            done = clock.elapsed();
            QCoreApplication::quit();
        }
    });
    QTimer::singleShot(0, &wall.owner, [&] {
        clock.start();
        // On screen, as a view showing them at once reports them.
        cache->setShown(&wall.owner, waiting);
        for (const QString& key : keys)
            cache->getScaled(key);
    });
    QApplication::exec();
    printResult({ { "alone", done } }, {});
}

// Runs a part of the wall in a process of its own, so that what one run leaves loading dies
// with it instead of holding the next; its fields and the pictures it had on screen.
Fields runApart(const QStringList& args, int ceilingMs, QStringList* onScreen = nullptr)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    // The peer has no ceiling of its own: it loads as long as its pictures take on this machine.
    if (!child.waitForFinished(ceilingMs + 300000)) {
        child.kill();
        child.waitForFinished();
        qFatal("a run of the wall did not end");
    }
    Fields fields;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("on-screen ") && onScreen)
            *onScreen << QString::fromLocal8Bit(line.mid(10));
        if (!line.startsWith("result "))
            continue;
        for (const QByteArray& field : line.mid(7).split(' ')) {
            const int eq = field.indexOf('=');
            fields.insert(QString::fromLatin1(field.left(eq)), field.mid(eq + 1).toLongLong());
        }
    }
    if (fields.isEmpty())
        qFatal("a run of the wall failed");
    return fields;
}

QString namesOf(const QStringList& keys)
{
    QStringList names;
    for (const QString& key : keys)
        names << QFileInfo(key).fileName();
    return names.join(QStringLiteral(", "));
}

template <typename Values>
auto worst(const Values& values)
{
    return *std::max_element(values.begin(), values.end());
}

// The pictures on screen after paging the wall to its last rows, against the same pictures
// loaded alone; the longest stall of the GUI thread meanwhile. Each part of each run runs in
// a fresh process.
void benchWall(const QString& folder, int runs, int ceilingMs)
{
    const QVector<QStringList> cells = wallCells();
    writeWall(folder, cells);
    {
        QDir::setCurrent(folder);
        WallList wall(cells);
        ImageCache* cache = ImageCache::instance();
        const auto kinds = [](char kind) { return int(std::count(wallKinds, wallKinds + wallColumns, kind)) * wallRows; };
        std::printf("the wall: %d rows of %d attachment columns (%d photos 4000x3000, %d PNG and %d PDF pages "
                    "scanned at 300 dpi, one PDF plan of %d strokes on the first screen), thumbnails %dx%d, PDF at "
                    "%d dpi, %d pool threads; paged from the top, a page each %d ms, in a list %d pixels high; each "
                    "run's paging and loading alone in processes of their own\n",
            wallRows, wallColumns, kinds('J'), kinds('P'), kinds('D') - 1, planStrokes, cache->scaledWidth,
            cache->scaledHeight, cache->pdfDpi, cache->loadPool()->maxThreadCount(), pageMs, wall.height);
        std::fflush(stdout);
    }

    QVector<qint64> paged, alone, overs, stalls, ownStalls;
    QVector<double> ratios, blocked, waiting;
    QStringList keys;
    const QString ceiling = QString::number(ceilingMs);
    for (int r = 0; r < runs; ++r) {
        // The order alternates once the pictures on screen at the end are known.
        const bool aloneFirst = r % 2 == 1;
        Fields run;
        qint64 direct = -1;
        if (aloneFirst)
            direct = runApart(QStringList{ "wall-run", folder, "alone", ceiling } + keys, ceilingMs).value("alone");
        keys.clear();
        run = runApart({ "wall-run", folder, "paged", ceiling }, ceilingMs, &keys);
        if (!aloneFirst)
            direct = runApart(QStringList{ "wall-run", folder, "alone", ceiling } + keys, ceilingMs).value("alone");
        if (direct < 0)
            qFatal("the pictures on screen did not load alone");
        const bool capped = run.value("paged") < 0;
        const qint64 shown = capped ? ceilingMs : run.value("paged");
        const double ratio = double(shown) / std::max<qint64>(1, direct);
        const qint64 planRead = run.value("planRead");
        std::printf("run %d of %d: %lld pages; on screen at the end: %s\n", r + 1, runs, run.value("pages"),
            qPrintable(namesOf(keys)));
        const QString stored = run.value("missing") > 0
            ? QStringLiteral("%1 of them not even stored then").arg(run.value("missing"))
            : QStringLiteral("the last stored at %1 ms").arg(run.value("stored"));
        std::printf("  painted %s%lld ms after the last page (%s); alone in a fresh process: %lld ms; ratio %s%.2f\n",
            capped ? "over " : "", shown, qPrintable(stored), direct, capped ? "over " : "", ratio);
        std::printf("  pictures not on screen read after the last page: %lld; the plan %s\n", run.value("offScreen"),
            planRead < 0 ? "not read"
                         : qPrintable(QStringLiteral("first read %1 ms after the list was shown, the last page "
                                                     "at %2 ms")
                                          .arg(planRead)
                                          .arg(run.value("lastPage"))));
        std::printf("  longest GUI thread stall from the first page to %d ms after the pictures: %lld ms (running "
                    "%.1f ms, waiting for a core %.1f ms, blocked %.1f ms, of which the machine paused every thread "
                    "%.1f ms); without the machine's pauses %lld ms; most of one tick blocked %.1f ms, waiting for a "
                    "core %.1f ms\n",
            tailMs, run.value("stall"), run.value("running") / 1000.0, run.value("waiting") / 1000.0,
            run.value("blocked") / 1000.0, run.value("paused") / 1000.0, run.value("ownStall"),
            run.value("mostBlocked") / 1000.0, run.value("mostWaiting") / 1000.0);
        std::fflush(stdout);
        paged << shown;
        alone << direct;
        overs << shown - direct;
        ratios << ratio;
        stalls << run.value("stall");
        ownStalls << run.value("ownStall");
        blocked << run.value("mostBlocked") / 1000.0;
        waiting << run.value("mostWaiting") / 1000.0;
    }
    std::printf("the wall over %d runs%s:\n", runs,
        worst(paged) >= ceilingMs
            ? qPrintable(QStringLiteral(" (a run not done within %1 s counts as %1 s)").arg(ceilingMs / 1000))
            : "");
    std::printf("  pictures on screen after the last page: %.0f ms median, %lld ms worst; alone in a fresh "
                "process: %.0f ms median, %lld ms worst\n",
        median(paged), worst(paged), median(alone), worst(alone));
    std::printf("  ratio %.2f median, %.2f worst; beyond their own decode time %.0f ms median, %lld ms worst "
                "(goal: <= 500 ms)\n",
        median(ratios), worst(ratios), median(overs), worst(overs));
    std::printf("  longest GUI thread stall: %.0f ms median, %lld ms worst (goal: <= 50 ms); most of one tick "
                "blocked %.1f ms median, %.1f ms worst; waiting for a core %.1f ms median, %.1f ms worst\n",
        median(stalls), worst(stalls), median(blocked), worst(blocked), median(waiting), worst(waiting));
    std::printf("  without the machine's pauses of every thread: %.0f ms median, %lld ms worst\n", median(ownStalls),
        worst(ownStalls));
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
    // A part of a run of the wall, started by the run itself: wall-run folder paged|alone ms [keys].
    if (which == QLatin1String("wall-run") && argc > 4) {
        const QString folder = QString::fromLocal8Bit(argv[2]);
        const int ceilingMs = atoi(argv[4]);
        if (qstrcmp(argv[3], "paged") == 0)
            pageWall(folder, ceilingMs);
        QStringList keys;
        for (int i = 5; i < argc; ++i)
            keys << QString::fromLocal8Bit(argv[i]);
        loadAlone(folder, keys);
    }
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

    if (all || which == QLatin1String("wall"))
        benchWall(QDir(dir.path() + "/wall").canonicalPath(), runs, 1000 * number(3, 20));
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
        QVector<qint64> stalls, ownStalls, idleStalls, firstPaints, windowPaints;
        for (int run = 0; run < runs; ++run) {
            std::printf("run %d of %d\n", run + 1, runs);
            const CacheRun result = benchImageCache(images, names, photos, pdfs);
            stalls << result.stall;
            ownStalls << result.ownStall;
            idleStalls << result.idleStall;
            firstPaints << result.firstPaint;
            windowPaints << result.windowPaint;
            std::fflush(stdout);
        }
        std::printf("first paint of the list over %d runs: %.0f ms median, %lld ms worst; the empty window's first "
                    "paint: %.0f ms median, %lld ms worst\n",
            runs, median(firstPaints), worst(firstPaints), median(windowPaints), worst(windowPaints));
        std::printf("longest GUI thread stall over %d runs: %.0f ms median, %lld ms worst (goal: <= 50 ms); the idle "
                    "timer beside it: %.0f ms median, %lld ms worst\n",
            runs, median(stalls), worst(stalls), median(idleStalls), worst(idleStalls));
        std::printf("  without the machine's pauses of every thread: %.0f ms median, %lld ms worst\n", median(ownStalls),
            worst(ownStalls));
        std::fflush(stdout);
    }
    if (all || which == QLatin1String("watcher"))
        benchWatcher(QDir(dir.path() + "/package").canonicalPath());
    return 0;
}
