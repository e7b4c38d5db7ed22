// Cost of the status tree's upkeep at 1,000 and at 100,000 rows: an object
// table inside two groups, each row owning a coordinate table, with the whole
// tree attached. A cell edit and an append-and-remove must cost the same at
// both sizes, and an import and a clear must cost the same per row, so that
// importing or loading many rows stays linear. The same runs without a tree
// show what the tree adds. What a clear has to free shows in the heap blocks
// that an imported row keeps.
// Run by hand on a release build: bench_statustree

#include "benchutil.h"
#include "formtablecontrol.h"
#include "groupcontrol.h"
#include "heapblocks.h"
#include "inputcontrol.h"
#include "nesttable.h"
#include "packcontrol.h"
#include "packholder.h"
#include "treeitem.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Pack: Land (Notes, Parcels (Objects with nested Points)). The definition
// tree lives as long as the process, as in the program.
PackControl* makeStructure()
{
    auto* pack = new PackControl(nullptr);
    pack->name = QStringLiteral("Bench");
    auto* land = new GroupControl(pack);
    land->name = QStringLiteral("Land");
    auto* notes = new FormTableControl(land);
    notes->name = QStringLiteral("Notes");
    addInput(notes, "Text", InputControl::InputType::Text);
    auto* parcels = new GroupControl(land);
    parcels->name = QStringLiteral("Parcels");
    auto* objects = new FormTableControl(parcels);
    objects->name = QStringLiteral("Objects");
    addInput(objects, "Name", InputControl::InputType::Text);
    addInput(objects, "Code", InputControl::InputType::Integer);
    auto* points = new FormTableControl(objects);
    points->name = QStringLiteral("Points");
    points->spatial = true;
    addInput(points, "N", InputControl::InputType::Text);
    addInput(points, "X", InputControl::InputType::Float);
    addInput(points, "Y", InputControl::InputType::Float);
    initTree(pack);
    return pack;
}

QString fragment(int rows)
{
    QString text;
    QTextStream out(&text);
    out << "<FormTable Name=\"Objects\">";
    for (int r = 0; r < rows; ++r) {
        out << "<Row><Cell Name=\"Name\">object " << r << "</Cell><Cell Name=\"Code\">" << r
            << "</Cell><FormTable Name=\"Points\">";
        for (int p = 0; p < 3; ++p)
            out << "<Row><Cell Name=\"N\">p" << p << "</Cell><Cell Name=\"X\">" << 100 + p << "</Cell><Cell Name=\"Y\">"
                << 200 + p << "</Cell></Row>";
        out << "</FormTable></Row>";
    }
    out << "</FormTable>";
    out.flush();
    return text;
}

struct Costs
{
    double edit = 0;
    double appendRemove = 0;
    double importRow = 0;
    double clearRow = 0;
    double blocksRow = 0;
};

Costs measure(PackControl* pack, int rows, bool withTree)
{
    PackHolder doc(pack, nullptr);
    std::unique_ptr<TreeItem> root(withTree ? TreeItem::createPackNodeItem(&doc) : nullptr);
    NestTable* table = doc.realChild(QStringLiteral("Objects"));
    const QString data = fragment(rows);
    Costs costs;

    // Import and clear, per row, the best of three.
    costs.importRow = 1e300;
    costs.clearRow = 1e300;
    for (int round = 0; round < 3; ++round) {
        doc.clear();
        const long blocks = heapBlocksInUse();
        QElapsedTimer timer;
        timer.start();
        doc.import(data, nullptr);
        costs.importRow = std::min(costs.importRow, double(timer.nsecsElapsed()) / rows);
        costs.blocksRow = double(heapBlocksInUse() - blocks) / rows;
        if (round < 2) {
            timer.restart();
            doc.clear();
            costs.clearRow = std::min(costs.clearRow, double(timer.nsecsElapsed()) / rows);
        }
    }
    if (table->rowCount != rows
        || (withTree
            && root->childItems.at(0)->childItems.at(1)->childItems.at(0)->childItems.at(0)->childItems.size() != rows))
        qFatal("the import did not reach every row");

    costs.edit = nestedEditCost(table, rows);
    costs.appendRemove = appendRemoveObjectCost(table);
    root.reset();
    return costs;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("bench_statustree: ns per cell edit, append + remove, imported row and cleared row, 1,000 against "
                "100,000 rows, with and without the status tree, and the heap blocks an imported row keeps\n");
    std::fflush(stdout);
    PackControl* pack = makeStructure();
    QTextStream out(stdout);
    auto line = [&out](const QString& what, double small, double large) {
        out << QStringLiteral("%1 %2 %3 %4\n")
                   .arg(what, -40)
                   .arg(QStringLiteral("%1 ns").arg(small, 0, 'f', 0), 12)
                   .arg(QStringLiteral("%1 ns").arg(large, 0, 'f', 0), 14)
                   .arg(large / small, 7, 'f', 2);
        out.flush();
    };
    out << QStringLiteral("%1 %2 %3 %4\n")
               .arg(QStringLiteral("operation"), -40)
               .arg(QStringLiteral("1,000 rows"), 12)
               .arg(QStringLiteral("100,000 rows"), 14)
               .arg(QStringLiteral("ratio"), 7);
    for (bool withTree : { false, true }) {
        const QString tag = withTree ? QStringLiteral("with tree: ") : QStringLiteral("no tree:   ");
        const Costs small = measure(pack, 1000, withTree);
        const Costs large = measure(pack, 100000, withTree);
        line(tag + QStringLiteral("nested cell edit"), small.edit, large.edit);
        line(tag + QStringLiteral("append + remove at end"), small.appendRemove, large.appendRemove);
        line(tag + QStringLiteral("import, per row"), small.importRow, large.importRow);
        line(tag + QStringLiteral("clear, per row"), small.clearRow, large.clearRow);
        out << QStringLiteral("%1 %2 %3\n")
                   .arg(tag + QStringLiteral("heap blocks kept, per row"), -40)
                   .arg(small.blocksRow, 12, 'f', 1)
                   .arg(large.blocksRow, 14, 'f', 1);
        out.flush();
    }
    return 0;
}
