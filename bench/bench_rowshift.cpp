// One row inserted and removed again in the middle of a table, at 10,000 and at
// 100,000 rows: a plain table filled by loading, the same table with every cell
// edited, and an object table whose rows each own an edited coordinate table.
// Work in one region must not shift the rest of the table, so the larger table
// may cost at most twice the smaller one. For comparison, the first line is one
// contiguous vector of the same cells, which shifts everything above the row;
// the last two are what a user's wandering edits meet: the first change after
// the table was loaded, and each change far from the one before, where the cells
// between the two places move once per change.
// Run by hand on a release build: bench_rowshift

#include "benchutil.h"
#include "formtablecontrol.h"
#include "inputcontrol.h"
#include "nesttable.h"
#include "packcontrol.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

enum class Kind { Plain, Edited, Nested };

// One row inserted and removed a quarter down a table just loaded, the first
// change it sees; the median of seven fresh tables.
double firstChangeCost(const Definitions& definitions, int rows)
{
    std::vector<double> costs;
    for (int round = 0; round < 7; ++round) {
        QObject holder;
        auto* table = new NestTable(definitions.plain, &holder);
        fillPlain(*table, rows, FillBy::Loading);
        QElapsedTimer timer;
        timer.start();
        table->insertRows(rows / 4, 1);
        table->removeRows(rows / 4, 1);
        costs.push_back(double(timer.nsecsElapsed()));
    }
    std::nth_element(costs.begin(), costs.begin() + costs.size() / 2, costs.end());
    return costs[costs.size() / 2];
}

// Rows a quarter and three quarters down, in turn.
double farApartCost(const Definitions& definitions, int rows)
{
    QObject holder;
    auto* table = new NestTable(definitions.plain, &holder);
    fillPlain(*table, rows, FillBy::Loading);
    return perCall(300, [&](int i) {
        const int row = i % 2 ? rows / 4 : rows / 4 * 3;
        table->insertRows(row, 1);
        table->removeRows(row, 1);
    });
}

double insertRemoveCost(const Definitions& definitions, Kind kind, int rows)
{
    QObject holder;
    auto* table = new NestTable(kind == Kind::Nested ? definitions.object : definitions.plain, &holder);
    if (kind == Kind::Nested)
        fillObjects(*table, rows);
    else
        fillPlain(*table, rows, kind == Kind::Edited ? FillBy::Edits : FillBy::Loading);
    const int middle = rows / 2;
    return perCall(300, [&](int) {
        table->insertRows(middle, 1);
        table->removeRows(middle, 1);
    });
}

// A bare contiguous vector of a plain table's cells, one row of values
// inserted and removed in the middle.
double bareCellsCost(int rows)
{
    const int cols = 4;
    QVector<QVariant> cells(rows * cols, QVariant(1));
    const int middle = rows / 2 * cols;
    return perCall(300, [&](int) {
        cells.insert(middle, cols, QVariant());
        cells.remove(middle, cols);
    });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("bench_rowshift: ns to insert one row and remove it again, 10,000 against 100,000 rows: in the "
                "middle 300 times (best of 7), the first change after loading (median of 7), changes far apart\n");
    std::fflush(stdout);
    const Definitions definitions = makeDefinitions();
    RatioTable results(
        QStringLiteral("insert + remove in the middle"), QStringLiteral("10,000 rows"), QStringLiteral("100,000 rows"));
    results.line(QStringLiteral("contiguous cell vector"), bareCellsCost(10000), bareCellsCost(100000));
    const struct
    {
        Kind kind;
        const char* name;
    } cases[] = { { Kind::Plain, "plain, loaded" }, { Kind::Edited, "plain, every cell edited" },
        { Kind::Nested, "object table, nested tables" } };
    for (const auto& c : cases) {
        results.line(QString::fromLatin1(c.name), insertRemoveCost(definitions, c.kind, 10000),
            insertRemoveCost(definitions, c.kind, 100000));
    }
    results.line(QStringLiteral("plain, first change after loading"), firstChangeCost(definitions, 10000),
        firstChangeCost(definitions, 100000));
    results.line(QStringLiteral("plain, each change far from the last"), farApartCost(definitions, 10000),
        farApartCost(definitions, 100000));
    results.note(QStringLiteral("goal: ratio at most 2.00 for the three tables in the middle; the last two lines "
                                "show what wandering edits cost"));
    return 0;
}
