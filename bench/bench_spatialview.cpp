// The map's work at survey sizes. Coordinate mode: 100,000 points in contours
// of 100 points, the geometry rebuild and one full paint into 1000 × 800
// pixels. Object mode: 1,000 objects of 50 points, a rebuild of every object
// against the rebuild after one nested cell edit, and the hit test of a click.

#include "benchutil.h"
#include "formtablecontrol.h"
#include "globalsettings.h"
#include "mytablemodel.h"
#include "names.h"
#include "packcontrol.h"
#include "settingsdefaults.h"
#include "spatialview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QTextStream>
#include <QtMath>

#include <algorithm>
#include <cstdio>

namespace {

// Builds a coordinate table under parent with text column N and float columns X and Y, added in
// that order, so nCol, xCol and yCol of 0, 1 and 2 name exactly those columns.
FormTableControl* coordinateTable(AbstractControl* parent, const char* name)
{
    auto* table = new FormTableControl(parent);
    table->name = QString::fromLatin1(name);
    table->spatial = true;
    table->nCol = 0;
    table->xCol = 1;
    table->yCol = 2;
    table->rCol = -1;
    addInput(table, "N", InputControl::InputType::Text);
    addInput(table, "X", InputControl::InputType::Float);
    addInput(table, "Y", InputControl::InputType::Float);
    return table;
}

// A closed ring of count rows (the last repeats the first) around (cx, cy), in
// survey coordinates, from row first on.
void fillRing(SingleTable* table, int first, int count, double cx, double cy, double radius)
{
    // Needs count of at least 2, since count - 1 divides here; with count 100, rows 0 to 98 step
    // the angle by a 99th of a turn and row 99 gets 99 % 99 = 0, the angle of row 0.
    for (int i = 0; i < count; ++i) {
        const double angle = 2 * M_PI * (i % (count - 1)) / (count - 1);
        table->setData(first + i, 0, QStringLiteral("н%1").arg(first + i));
        // Each row gets its centre plus the fixed offsets in X and Y, so all rings sit far from
        // the origin, and the radius is added around that centre.
        table->setData(first + i, 1, 472000 + cx + radius * std::cos(angle));
        table->setData(first + i, 2, 2198000 + cy + radius * std::sin(angle));
    }
}

void sizeViewport(SpatialView& view, QSize size)
{
    // Room for both scroll bars and the frame on each side is added, so the viewport itself is at
    // least size even when both bars show.
    const QSize bars(view.verticalScrollBar()->sizeHint().width(), view.horizontalScrollBar()->sizeHint().height());
    view.resize(size + bars + QSize(2 * view.frameWidth(), 2 * view.frameWidth()));
    view.show();
    // Lets the show and resize take effect before the caller renders or measures the viewport.
    QApplication::processEvents();
}

// Milliseconds, the best of several rounds.
double bestMs(int rounds, const std::function<void()>& work)
{
    // Starts above any real time, so the first round always sets best; each round keeps the
    // faster, in milliseconds from nanoseconds.
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    // Runs without a display unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("bench_spatialview: ms for the map's geometry rebuild and full paint at 100,000 points, an object "
                "rebuild after one edit among 1,000 objects, and a click's hit test\n");
    std::fflush(stdout);
    addDefaultSettingsGroups(mutableGst);
    auto* pack = new PackControl(nullptr);
    pack->name = QStringLiteral("Bench");
    FormTableControl* points = coordinateTable(pack, "Points");
    auto* objects = new FormTableControl(pack);
    objects->name = QStringLiteral("Objects");
    objects->nCol = 0;
    addInput(objects, "Name", InputControl::InputType::Text);
    coordinateTable(objects, "Contour");
    initTree(pack);
    QTextStream out(stdout);

    // Coordinate mode: 1,000 contours of 100 points, an empty row after each.
    {
        QObject holder;
        auto* table = new NestTable(points, &holder);
        const int contours = 1000;
        const int perContour = 100;
        // 1,000 × 101 = 101,000 rows: ring c fills rows c × 101 to c × 101 + 99 and row c × 101 +
        // 100 stays empty between contours.
        table->appendRows(contours * (perContour + 1));
        for (int c = 0; c < contours; ++c)
            fillRing(table, c * (perContour + 1), perContour, (c % 40) * 100.0, (c / 40) * 100.0, 40);
        MyTableModel model(table, nullptr);
        SpatialView view;
        view.setModel(&model);
        sizeViewport(view, QSize(1000, 800));
        // Paints once before any timing, so the first paint's one-time work falls outside the
        // rounds.
        view.viewport()->grab();
        const double rebuild = bestMs(5, [&] {
            // Set again before each call, as every round is to be the full rebuild.
            view.dirty = true;
            view.updateGraphicsFromData();
        });
        // One image the size of the viewport, filled white before each render so every paint
        // starts from the same pixels.
        QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        const double paint = bestMs(5, [&] {
            image.fill(Qt::white);
            view.viewport()->render(&image);
        });
        // Zoomed in four times: a sixteenth of the data on screen.
        view.setScale(view.scale * 4);
        view.adjustCenter();
        const double zoomedPaint = bestMs(5, [&] {
            image.fill(Qt::white);
            view.viewport()->render(&image);
        });
        out << QStringLiteral("coordinate mode, %1 named points in %2 contours\n")
                   .arg(view.points.size())
                   .arg(contours);
        out << QStringLiteral("  geometry rebuild:               %1 ms\n").arg(rebuild, 0, 'f', 1);
        out << QStringLiteral("  full paint into 1000 x 800:     %1 ms\n").arg(paint, 0, 'f', 1);
        out << QStringLiteral("  paint zoomed in 4 times:        %1 ms\n").arg(zoomedPaint, 0, 'f', 1);
    }

    // Object mode: 1,000 objects of 50 points.
    {
        QObject holder;
        auto* table = new NestTable(objects, &holder);
        const int count = 1000;
        const int perObject = 50;
        // One row per object; each row's nested table at column 0 gets its own ring of 50 rows.
        table->appendRows(count);
        for (int r = 0; r < count; ++r) {
            table->setData(r, 0, QStringLiteral(":ЗУ%1").arg(r + 1));
            NestTable* ring = table->nestedChild(r, 0);
            ring->appendRows(perObject);
            fillRing(ring, 0, perObject, (r % 40) * 100.0, (r / 40) * 100.0, 40);
        }
        MyTableModel model(table, nullptr);
        SpatialView view;
        view.setModel(&model);
        sizeViewport(view, QSize(1000, 800));
        view.viewport()->grab();
        const double full = bestMs(5, [&] {
            // Every object's nested table is marked, so this round rebuilds all 1,000 objects.
            for (int r = 0; r < count; ++r)
                view.dirtyNestedTables.insert(table->nestedChild(r, 0));
            view.dirty = true;
            view.updateGraphicsFromData();
        });
        // One cell of one object edited before each rebuild; only the rebuild is timed.
        double incremental = 1e300;
        const int edits = 200;
        for (int round = 0; round < 5; ++round) {
            qint64 total = 0;
            for (int i = 0; i < edits; ++i) {
                // 37 and 1,000 share no factor, so the 200 edits of a round fall on 200 different
                // objects.
                NestTable* ring = table->nestedChild((i * 37) % count, 0);
                // Only rows 1 to 10 are moved, never row 0 or the last row that repeats it; odd
                // edits add 0.5 to X and even ones take 0.5 away.
                ring->setData(1 + i % 10, 1, ring->data(1 + i % 10, 1).toDouble() + (i % 2 ? 0.5 : -0.5));
                QElapsedTimer timer;
                timer.start();
                view.updateGraphicsFromData();
                total += timer.nsecsElapsed();
            }
            // The round's average per edit in milliseconds; the best of the five rounds is kept.
            incremental = std::min(incremental, total / 1e6 / edits);
        }
        const QRect area = view.viewport()->rect();
        int found = 0;
        const double click = perCall(2000, [&](int i) {
            // Click positions are spread over the whole viewport by the two multipliers, each
            // wrapped by the viewport's width or height.
            const QPoint pos(area.left() + (i * 7919) % area.width(), area.top() + (i * 104729) % area.height());
            found += view.indexAt(pos).isValid();
        });
        out << QStringLiteral("object mode, %1 objects of %2 points\n").arg(count).arg(perObject);
        out << QStringLiteral("  rebuild of every object:        %1 ms\n").arg(full, 0, 'f', 2);
        out << QStringLiteral("  rebuild after one cell edit:    %1 ms\n").arg(incremental, 0, 'f', 4);
        // How many single-edit rebuilds cost as much as one rebuild of every object.
        out << QStringLiteral("  ratio:                          %1\n").arg(full / incremental, 0, 'f', 0);
        out << QStringLiteral("  indexAt per click:              %1 us (%2 of 2000 clicks hit an object)\n")
                   .arg(click / 1000, 0, 'f', 1)
                   .arg(found / 7);
    }
    return 0;
}
