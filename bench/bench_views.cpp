// Binding the form and the table view of one kind of form table to an
// instance: at 100,000 rows it should cost what it costs at 100 (ratio near 1),
// since a form shows one record and a grid only what is on screen. Moving the
// form to the next record should cost the same at both sizes too.

#include "benchutil.h"
#include "formtablecontrol.h"
#include "globalsettings.h"
#include "myformview.h"
#include "mytablemodel.h"
#include "mytableview.h"
#include "packcontrol.h"
#include "settingsdefaults.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QTextStream>

#include <cstdio>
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
    addInput(table, "Day", InputControl::InputType::Date);
    addInput(table, "Note", InputControl::InputType::MultiText);
    initTree(pack);
    return table;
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
            table->setData(r, 1, r % 10 ? QVariant(r) : QVariant(QStringLiteral("bad")));
            table->setData(r, 2, r * 0.5);
        }
        table->finishLoading();
    }
    QObject owner;
    NestTable* table;
    MyTableModel model;
    QItemSelectionModel selection;
};

template <typename View> void bind(View& view, Instance& i)
{
    view.setModel(&i.model);
    view.setSelectionModel(&i.selection);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::printf("bench_views: ms to bind the form and the table view to an instance and to move the form to the next "
                "record, 100 against 100,000 rows\n");
    std::fflush(stdout);
    addDefaultSettingsGroups(mutableGst);
    QTextStream out(stdout);
    FormTableControl* definition = makeDefinition();

    MyFormView form(definition);
    MyTableView grid(definition);
    form.resize(600, 400);
    grid.resize(1000, 800);
    form.show();
    grid.show();
    Instance other(definition, 3);
    Instance small(definition, 100);
    Instance large(definition, 100000);

    // Each call binds both views to the measured instance and back to a third
    // one, so every call is a real rebinding; milliseconds per pair.
    auto bindCost = [&](Instance& measured) {
        return perCall(20, [&](int) {
            bind(form, measured);
            bind(grid, measured);
            QApplication::processEvents();
            bind(form, other);
            bind(grid, other);
            QApplication::processEvents();
        }) / 1e6;
    };
    const double bindSmall = bindCost(small);
    const double bindLarge = bindCost(large);
    out << QStringLiteral("bind form and table view, 100 rows:     %1 ms\n").arg(bindSmall, 0, 'f', 3);
    out << QStringLiteral("bind form and table view, 100000 rows:  %1 ms\n").arg(bindLarge, 0, 'f', 3);
    out << QStringLiteral("ratio 100000 / 100: %1 (goal under 1.5)\n").arg(bindLarge / bindSmall, 0, 'f', 2);

    auto nextCost = [&](Instance& measured) {
        bind(form, measured);
        const int rows = measured.table->rowCount;
        return perCall(2000, [&](int i) {
            measured.selection.setCurrentIndex(
                measured.model.index(spreadRow(i, rows), 0), QItemSelectionModel::SelectCurrent);
        }) / 1e3;
    };
    const double nextSmall = nextCost(small);
    const double nextLarge = nextCost(large);
    out << QStringLiteral("next record in the form, 100 rows:      %1 us\n").arg(nextSmall, 0, 'f', 1);
    out << QStringLiteral("next record in the form, 100000 rows:   %1 us\n").arg(nextLarge, 0, 'f', 1);
    out << QStringLiteral("ratio 100000 / 100: %1\n").arg(nextLarge / nextSmall, 0, 'f', 2);
    return 0;
}
