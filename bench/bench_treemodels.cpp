// Cost of the package tree models at 1,000 and at 100,000 rows of an object
// table whose rows each own a coordinate table: building each model and
// visiting every node once, as a view's first look does (per row), nested cell
// edits and an append-and-remove at the end with the model attached. The
// per-operation costs must be the same at both sizes and building linear.
// Run by hand on a release build: bench_treemodels

#include "benchutil.h"
#include "formtablecontrol.h"
#include "groupcontrol.h"
#include "holdergrouptreemodel.h"
#include "holdertreemodel.h"
#include "packcontrol.h"
#include "packholder.h"
#include "treeitem.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Pack: Parcels (Objects with nested Points). The definition tree lives as
// long as the process, as in the program.
PackControl* makeStructure()
{
    auto* pack = new PackControl(nullptr);
    pack->name = QStringLiteral("Bench");
    auto* parcels = new GroupControl(pack);
    parcels->name = QStringLiteral("Parcels");
    auto* objects = new FormTableControl(parcels);
    objects->name = QStringLiteral("Objects");
    addInput(objects, "Name", InputControl::InputType::Text);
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
        out << "<Row><Cell Name=\"Name\">object " << r << "</Cell><FormTable Name=\"Points\">";
        for (int p = 0; p < 3; ++p)
            out << "<Row><Cell Name=\"N\">p" << p << "</Cell><Cell Name=\"X\">" << 100 + p << "</Cell><Cell Name=\"Y\">"
                << 200 + p << "</Cell></Row>";
        out << "</FormTable></Row>";
    }
    out << "</FormTable>";
    out.flush();
    return text;
}

// Every node's index, parent, row count and label, depth first.
int visit(const QAbstractItemModel& model, const QModelIndex& parent)
{
    int nodes = 0;
    const int rows = model.rowCount(parent);
    for (int r = 0; r < rows; ++r) {
        const QModelIndex node = model.index(r, 0, parent);
        if (model.parent(node) != parent || !model.data(node, Qt::DisplayRole).isValid())
            qFatal("a node does not find its way back");
        nodes += 1 + visit(model, node);
    }
    return nodes;
}

struct Costs
{
    double buildRow = 0;
    double edit = 0;
    double statusEdit = 0;
    double appendRemove = 0;
    double repaintsPerEdit = 0;
};

Costs best(const Costs& a, const Costs& b)
{
    Costs result = a;
    result.buildRow = std::min(a.buildRow, b.buildRow);
    result.edit = std::min(a.edit, b.edit);
    result.statusEdit = std::min(a.statusEdit, b.statusEdit);
    result.appendRemove = std::min(a.appendRemove, b.appendRemove);
    return result;
}

Costs measure(PackControl* pack, int rows, bool grouped)
{
    PackHolder doc(pack, nullptr);
    doc.import(fragment(rows), nullptr);
    NestTable* table = doc.realChild(QStringLiteral("Objects"));
    if (table->rowCount != rows)
        qFatal("the import did not reach every row");
    std::unique_ptr<TreeItem> root(grouped ? TreeItem::createPackNodeItem(&doc) : nullptr);
    std::unique_ptr<QAbstractItemModel> model;
    Costs costs;
    costs.buildRow = 1e300;
    for (int round = 0; round < 3; ++round) {
        model.reset();
        QElapsedTimer timer;
        timer.start();
        if (grouped)
            model.reset(new HolderGroupTreeModel(root.get(), nullptr));
        else
            model.reset(new HolderTreeModel(&doc, nullptr));
        const int nodes = visit(*model, QModelIndex());
        costs.buildRow = std::min(costs.buildRow, double(timer.nsecsElapsed()) / rows);
        if (nodes < rows)
            qFatal("the model misses nodes");
    }
    long repaints = 0;
    QObject::connect(model.get(), &QAbstractItemModel::dataChanged, [&repaints] { ++repaints; });
    // A point's X turned invalid and valid again: every edit changes the
    // status of its table and of the object table.
    repaints = 0;
    const QVariant values[] = { QStringLiteral("abc"), QStringLiteral("1.5") };
    costs.statusEdit = perCall(
        30000, [&](int i) { table->nestedChild(spreadRow(i, rows), 0)->setData(0, 1, values[(i / 64) % 2]); });
    costs.repaintsPerEdit = double(repaints) / (7 * 30000);
    costs.edit = nestedEditCost(table, rows);
    costs.appendRemove = appendRemoveObjectCost(table);
    model.reset();
    root.reset();
    return costs;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("bench_treemodels: ns per row to build each package tree model and visit every node, and per nested "
                "edit and append + remove with the model attached, 1,000 against 100,000 rows\n");
    std::fflush(stdout);
    PackControl* pack = makeStructure();
    QTextStream out(stdout);
    auto line = [&out](const QString& what, double small, double large) {
        out << QStringLiteral("%1 %2 %3 %4\n")
                   .arg(what, -44)
                   .arg(QStringLiteral("%1 ns").arg(small, 0, 'f', 0), 12)
                   .arg(QStringLiteral("%1 ns").arg(large, 0, 'f', 0), 14)
                   .arg(large / small, 7, 'f', 2);
        out.flush();
    };
    out << QStringLiteral("%1 %2 %3 %4\n")
               .arg(QStringLiteral("operation"), -44)
               .arg(QStringLiteral("1,000 rows"), 12)
               .arg(QStringLiteral("100,000 rows"), 14)
               .arg(QStringLiteral("ratio"), 7);
    for (bool grouped : { false, true }) {
        const QString tag = grouped ? QStringLiteral("grouped: ") : QStringLiteral("plain:   ");
        // The sizes take turns, three times, and each figure is the best seen:
        // a busy machine slows one run, rarely all three.
        Costs small = measure(pack, 1000, grouped);
        Costs large = measure(pack, 100000, grouped);
        for (int run = 0; run < 2; ++run) {
            small = best(small, measure(pack, 1000, grouped));
            large = best(large, measure(pack, 100000, grouped));
        }
        line(tag + QStringLiteral("build and visit every node, per row"), small.buildRow, large.buildRow);
        line(tag + QStringLiteral("nested cell edit"), small.edit, large.edit);
        line(tag + QStringLiteral("nested edit changing status"), small.statusEdit, large.statusEdit);
        line(tag + QStringLiteral("append + remove at end"), small.appendRemove, large.appendRemove);
        out << tag
            << QStringLiteral("node repaints per status-changing edit: %1 and %2\n")
                   .arg(small.repaintsPerEdit, 0, 'f', 2)
                   .arg(large.repaintsPerEdit, 0, 'f', 2);
    }
    return 0;
}
