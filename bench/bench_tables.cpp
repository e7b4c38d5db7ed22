// Per-edit cost of the table status upkeep at 1,000 and at 100,000 rows: one
// cell edit, and one row appended and removed at the end, in a plain table and
// in an object table whose rows each own a coordinate table, and a GUID edit in
// an object table whose GUIDs were all regenerated. Every table is
// filled by edits, not by loading, so its sets of modified cells are as large
// as they get; the status upkeep must not walk them.

#include "benchutil.h"
#include "formtablecontrol.h"
#include "inputcontrol.h"
#include "nesttable.h"
#include "packcontrol.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

struct Costs
{
    double edit;
    double appendRemove;
};

Costs measurePlain(FormTableControl* definition, int rows)
{
    QObject holder;
    auto* table = new NestTable(definition, &holder);
    fillPlain(*table, rows, FillBy::Edits);
    const QVariant values[] = { QStringLiteral("12"), QStringLiteral("abc"), QStringLiteral("13") };
    Costs costs;
    costs.edit = perCall(30000, [&](int i) { table->setData(spreadRow(i, rows), 1, values[i % 3]); });
    costs.appendRemove = perCall(20000, [&](int) {
        table->appendRows(1);
        table->setData(table->rowCount - 1, 0, QStringLiteral("new"));
        table->removeRows(table->rowCount - 1, 1);
    });
    return costs;
}

Costs measureObjects(FormTableControl* definition, int rows)
{
    QObject holder;
    auto* table = new NestTable(definition, &holder);
    fillObjects(*table, rows);
    Costs costs;
    costs.edit = nestedEditCost(table, rows);
    costs.appendRemove = appendRemoveObjectCost(table);
    return costs;
}

// Every GUID written once, then one rewritten per call, in the outer table and
// in a nested one by turns; the document asks the table after each signal.
double measureGuids(FormTableControl* definition, int rows)
{
    QObject holder;
    auto* table = new NestTable(definition, &holder);
    table->appendRows(rows);
    for (int r = 0; r < rows; ++r) {
        table->setData(r, 0, QUuid::createUuid());
        NestTable* inner = table->nestedChild(r, 0);
        inner->appendRows(1);
        inner->setData(0, 0, QUuid::createUuid());
    }
    bool pending = false;
    QObject::connect(table, &SingleTable::allGuidsRegenerated, [&] { pending = table->hasNotRegeneratedGuids(); });
    const double cost = perCall(20000, [&](int i) {
        const int row = spreadRow(i, rows);
        NestTable* target = i % 2 ? table->nestedChild(row, 0) : table;
        target->setData(i % 2 ? 0 : row, 0, QUuid::createUuid());
    });
    return pending ? -1 : cost;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("bench_tables: ns per cell edit, append + remove at the end and GUID edit in edited tables, 1,000 "
                "against 100,000 rows\n");
    std::fflush(stdout);
    const Definitions definitions = makeDefinitions();
    RatioTable results(
        QStringLiteral("table / operation"), QStringLiteral("1,000 rows"), QStringLiteral("100,000 rows"));
    const Costs plainSmall = measurePlain(definitions.plain, 1000);
    const Costs plainLarge = measurePlain(definitions.plain, 100000);
    results.line(QStringLiteral("plain: cell edit"), plainSmall.edit, plainLarge.edit);
    results.line(QStringLiteral("plain: append + remove at end"), plainSmall.appendRemove, plainLarge.appendRemove);
    const Costs objectSmall = measureObjects(definitions.object, 1000);
    const Costs objectLarge = measureObjects(definitions.object, 100000);
    results.line(QStringLiteral("object: nested cell edit"), objectSmall.edit, objectLarge.edit);
    results.line(QStringLiteral("object: append + remove at end"), objectSmall.appendRemove, objectLarge.appendRemove);
    results.line(QStringLiteral("object: GUID edit, all regenerated"), measureGuids(definitions.guidObject, 1000),
        measureGuids(definitions.guidObject, 100000));
    return 0;
}
