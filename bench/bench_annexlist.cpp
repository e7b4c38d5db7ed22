// The attachment list over a table with two file columns: binding and the
// first paint, and scrolling by a page, should cost at 10,000 rows what they
// cost at 100 (ratio under 1.5), as the list asks only for what is on screen.
// Also the longest stall of the GUI thread while the thumbnails of a screen
// arrive from the background loader.
// Run by hand on a release build: bench_annexlist

#include "annexlistview.h"
#include "benchutil.h"
#include "formtablecontrol.h"
#include "globalsettings.h"
#include "imagecache.h"
#include "mytablemodel.h"
#include "packcontrol.h"
#include "settingsdefaults.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int Files = 24;

FormTableControl* makeDefinition()
{
    auto* pack = new PackControl(nullptr); // lives as long as the process, as in the program
    pack->name = QStringLiteral("Bench");
    auto* table = new FormTableControl(pack);
    table->name = QStringLiteral("Docs");
    addInput(table, "Name", InputControl::InputType::Text);
    addInput(table, "Scan", InputControl::InputType::FileRef);
    addInput(table, "Plan", InputControl::InputType::FileRef);
    initTree(pack);
    return table;
}

void writeImages(const QString& folder)
{
    for (int i = 0; i < Files; ++i) {
        QImage image(1600, 1200, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 15, 160, 220));
        if (!image.save(QStringLiteral("%1/img%2.png").arg(folder).arg(i), "PNG"))
            qFatal("cannot write an image");
    }
}

struct Instance
{
    Instance(FormTableControl* definition, int rows)
        : table(new NestTable(definition, &owner))
        , model(table, nullptr)
        , selection(&model)
    {
        table->startLoading();
        table->appendRows(rows);
        for (int r = 0; r < rows; ++r) {
            table->setData(r, 0, QStringLiteral("row %1").arg(r));
            table->setData(r, 1, QStringLiteral("img%1.png").arg(r % Files));
            table->setData(r, 2, QStringLiteral("img%1.png").arg((r + 7) % Files));
        }
        table->finishLoading();
    }
    QObject owner;
    NestTable* table;
    MyTableModel model;
    QItemSelectionModel selection;
};

void bind(AnnexListView& view, Instance& i)
{
    view.setModel(&i.model);
    view.setSelectionModel(&i.selection);
}

// Waits for every on-screen thumbnail, ticking a 2 ms timer; the longest gap
// between ticks is how long the GUI thread was kept from its events.
double longestStall(AnnexListView& view, Instance& i, int firstRow, int lastRow)
{
    ImageCache* cache = ImageCache::instance();
    auto allThere = [&] {
        for (int r = firstRow; r <= lastRow; ++r) {
            for (int c : { 1, 2 }) {
                if (cache->getScaled(QDir::current().absoluteFilePath(i.table->data(r, c).toString())).isNull())
                    return false;
            }
        }
        return true;
    };
    // The paint only asks; the pictures are read and scaled in the background.
    view.viewport()->repaint();
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 worst = 0;
    QTimer tick;
    tick.setInterval(2);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = qMax(worst, now - last);
        last = now;
    });
    tick.start();
    while (!allThere() && clock.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return worst / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::printf("bench_annexlist: ms to bind and first paint the attachment list and to page down, 100 against 10,000 "
                "rows, and the GUI thread's worst stall while a screen of thumbnails arrives\n");
    std::fflush(stdout);
    addDefaultSettingsGroups(mutableGst);
    QTextStream out(stdout);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    writeImages(dir.path());
    FormTableControl* definition = makeDefinition();
    ImageCache* cache = ImageCache::instance();
    cache->setScaledSize(300, 300);

    AnnexListView view(cache);
    QObject::connect(cache, &ImageCache::imageLoaded, &view, [&view] { view.viewport()->update(); });
    view.resize(400, 1000);
    view.show();
    Instance other(definition, 3);
    Instance small(definition, 100);
    Instance large(definition, 10000);

    bind(view, small);
    const double stall = longestStall(view, small, 0, 1);
    out << QStringLiteral("longest GUI stall while a screen of thumbnails arrives: %1 ms\n").arg(stall, 0, 'f', 1);
    // Every file's thumbnail in memory, so that both sizes paint the same pictures.
    for (int r = 0; r < Files; ++r)
        cache->getScaled(QDir::current().absoluteFilePath(small.table->data(r, 1).toString()));
    longestStall(view, small, 0, Files - 1);

    // As the view is made, then with uniform item sizes for comparison (the
    // list then lays out without asking each row for its size).
    for (bool uniform : { false, true }) {
        view.setUniformItemSizes(uniform);
        const QString how = uniform ? QStringLiteral(" (uniform item sizes)") : QString();
        // Binding to the measured instance and painting, then back to a third one.
        auto firstPaint = [&](Instance& measured) {
            // The list lays out on its next event; the events run it, then the paint.
            return perCall(10, [&](int) {
                bind(view, measured);
                QApplication::processEvents();
                view.viewport()->repaint();
                bind(view, other);
                QApplication::processEvents();
                view.viewport()->repaint();
            }) / 1e6;
        };
        const double paintSmall = firstPaint(small);
        const double paintLarge = firstPaint(large);
        out << QStringLiteral("bind and first paint%1, 100 rows:    %2 ms\n").arg(how).arg(paintSmall, 0, 'f', 3);
        out << QStringLiteral("bind and first paint%1, 10000 rows:  %2 ms\n").arg(how).arg(paintLarge, 0, 'f', 3);
        out << QStringLiteral("ratio 10000 / 100: %1 (goal under 1.5)\n").arg(paintLarge / paintSmall, 0, 'f', 2);

        // A page down and its paint, over the first 20 pages at both sizes.
        auto pageDown = [&](Instance& measured) {
            bind(view, measured);
            QApplication::processEvents();
            view.viewport()->repaint();
            QScrollBar* bar = view.verticalScrollBar();
            return perCall(40, [&](int i) {
                bar->setValue((i % 20) * bar->pageStep());
                view.viewport()->repaint();
            }) / 1e6;
        };
        const double pageSmall = pageDown(small);
        const double pageLarge = pageDown(large);
        out << QStringLiteral("page down and paint%1, 100 rows:     %2 ms\n").arg(how).arg(pageSmall, 0, 'f', 3);
        out << QStringLiteral("page down and paint%1, 10000 rows:   %2 ms\n").arg(how).arg(pageLarge, 0, 'f', 3);
        out << QStringLiteral("ratio 10000 / 100: %1 (goal under 1.5)\n").arg(pageLarge / pageSmall, 0, 'f', 2);
    }
    return 0;
}
