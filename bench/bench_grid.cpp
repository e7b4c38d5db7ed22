// The grid at work on small and large tables, ratios measured in one run:
// painting a 1000x800 table view at 100,000 rows against 1,000 (only the
// visible cells may be asked), deleting a selection of every other row at
// 10,000 rows against 1,000, and pasting 10,000 clipboard lines as new rows
// against 1,000 (both should grow linearly: a ratio near 10). The deletion also
// shows the table's own part.

#include "benchutil.h"
#include "formtablecontrol.h"
#include "globalsettings.h"
#include "mytableeditor.h"
#include "mytablemodel.h"
#include "nesttable.h"
#include "packcontrol.h"
#include "settingsdefaults.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QPixmap>
#include <QTableView>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

FormTableControl* makeDefinition()
{
    auto* pack = new PackControl(nullptr); // lives as long as the process, as in the program
    pack->name = QStringLiteral("Bench");
    auto* table = new FormTableControl(pack);
    table->name = QStringLiteral("Plain");
    addInput(table, "Name", InputControl::InputType::Text);
    addInput(table, "Count", InputControl::InputType::Integer);
    addInput(table, "Sum", InputControl::InputType::Float);
    addInput(table, "Note", InputControl::InputType::Text);
    initTree(pack);
    return table;
}

// Loaded with every tenth count invalid.
void fillTable(NestTable* table, int rows)
{
    table->startLoading();
    table->appendRows(rows);
    for (int r = 0; r < rows; ++r) {
        table->setData(r, 0, QStringLiteral("row %1").arg(r));
        table->setData(r, 1, r % 10 ? QVariant(r) : QVariant(QStringLiteral("bad")));
        table->setData(r, 2, r * 0.5);
        table->setData(r, 3, QStringLiteral("note"));
    }
    table->finishLoading();
}

// A filled table seen through its model, a selection model, a shown table view
// and an editor.
struct Grid
{
    QObject holder;
    NestTable* table;
    MyTableModel model;
    QItemSelectionModel selection;
    QTableView view;
    MyTableEditor editor;

    Grid(FormTableControl* definition, int rows)
        : table(new NestTable(definition, &holder))
        , model(table, nullptr)
        , selection(&model)
        , editor(nullptr)
    {
        fillTable(table, rows);
        view.setModel(&model);
        view.setSelectionModel(&selection);
        view.viewport()->setFixedSize(1000, 800);
        view.show();
        QApplication::processEvents();
        editor.setSelectionModel(&selection);
    }
};

// Milliseconds, the best of several rounds, each on a fresh grid made by setup.
double bestOf(int rounds, const std::function<std::unique_ptr<Grid>()>& setup, const std::function<void(Grid&)>& work)
{
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        std::unique_ptr<Grid> grid = setup();
        QElapsedTimer timer;
        timer.start();
        work(*grid);
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

double paintCost(FormTableControl* definition, int rows)
{
    Grid grid(definition, rows);
    grid.view.scrollTo(grid.model.index(rows / 2, 0));
    QPixmap target(grid.view.viewport()->size());
    return perCall(50, [&](int) { grid.view.viewport()->render(&target); }) / 1e6;
}

double deleteCost(FormTableControl* definition, int rows)
{
    return bestOf(
        5,
        [&] {
            auto grid = std::make_unique<Grid>(definition, rows);
            QItemSelection everyOther;
            for (int r = 0; r < rows; r += 2)
                everyOther.select(grid->model.index(r, 0), grid->model.index(r, 3));
            grid->selection.select(everyOther, QItemSelectionModel::ClearAndSelect);
            return grid;
        },
        [](Grid& grid) { grid.editor.deleteSelectedRows(); });
}

// The same rows removed from the table directly, with no model or view: what
// the table's own removal costs.
double tableDeleteCost(FormTableControl* definition, int rows)
{
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        QObject holder;
        auto* table = new NestTable(definition, &holder);
        fillTable(table, rows);
        QVector<int> everyOther;
        for (int r = 0; r < rows; r += 2)
            everyOther.append(r);
        QElapsedTimer timer;
        timer.start();
        table->removeRowSet(everyOther);
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

double pasteCost(FormTableControl* definition, int lines)
{
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("name %1\t%1\t%2\tnote\n").arg(i).arg(i * 0.25);
    QApplication::clipboard()->setText(text);
    return bestOf(
        7, [&] { return std::make_unique<Grid>(definition, 0); }, [](Grid& grid) { grid.editor.pasteInsert(); });
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("bench_grid: ms to paint the table view, delete every other row and paste rows, large against small "
                "tables (paint 100,000 : 1,000 rows, the others 10,000 : 1,000)\n");
    std::fflush(stdout);
    addDefaultSettingsGroups(mutableGst);
    FormTableControl* definition = makeDefinition();
    QTextStream out(stdout);
    auto line = [&out](const QString& what, const QString& sizes, double small, double large) {
        out << QStringLiteral("%1 %2 %3 %4 %5\n")
                   .arg(what, -30)
                   .arg(sizes, -16)
                   .arg(QStringLiteral("%1 ms").arg(small, 0, 'f', 3), 12)
                   .arg(QStringLiteral("%1 ms").arg(large, 0, 'f', 3), 12)
                   .arg(large / small, 7, 'f', 2);
        out.flush();
    };
    out << QStringLiteral("%1 %2 %3 %4 %5\n")
               .arg(QStringLiteral("operation"), -30)
               .arg(QStringLiteral("sizes"), -16)
               .arg(QStringLiteral("small"), 12)
               .arg(QStringLiteral("large"), 12)
               .arg(QStringLiteral("ratio"), 7);
    line(QStringLiteral("paint 1000x800 viewport"), QStringLiteral("1k / 100k rows"), paintCost(definition, 1000),
        paintCost(definition, 100000));
    line(QStringLiteral("delete every other row"), QStringLiteral("1k / 10k rows"), deleteCost(definition, 1000),
        deleteCost(definition, 10000));
    line(QStringLiteral("  of which the table alone"), QStringLiteral("1k / 10k rows"),
        tableDeleteCost(definition, 1000), tableDeleteCost(definition, 10000));
    line(QStringLiteral("paste as new rows"), QStringLiteral("1k / 10k lines"), pasteCost(definition, 1000),
        pasteCost(definition, 10000));
    return 0;
}
