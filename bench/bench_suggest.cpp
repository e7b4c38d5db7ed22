// Type-ahead over a large dictionary as the user meets it: a select cell of the
// grid is current, the user types a street name at once, and the first key both
// opens the cell's editor and asks for suggestions. Each key is timed from its
// press to the filtered pop-up painted; the first key includes opening the
// editor (its combo box, both lists and the key lookup of the cell's value).
// Several rounds, each opening the editor afresh; 200,000 dictionary rows
// against 10,000 (the work is linear at best: a ratio near 20). Every key, the
// first included, must be answered within two frames (32 ms).
// Run by hand on a release build: bench_suggest

#include "benchutil.h"
#include "globalsettings.h"
#include "mycombobox.h"
#include "mytablemodel.h"
#include "mytableview.h"
#include "names.h"
#include "settingsdefaults.h"
#include "suggestcompletion.h"
#include "suggestproxymodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextStream>
#include <QTreeView>
#include <QVector>

#include <algorithm>
#include <random>

namespace {

struct SelectTables
{
    FormTableControl* addresses;
    FormTableControl* work;
};

// An address register as a dictionary, and a table with an extended select over it.
SelectTables makeSelectTables()
{
    auto* pack = new PackControl(nullptr); // lives as long as the process, as in the program
    pack->name = QStringLiteral("Bench");
    auto* addresses = new FormTableControl(pack);
    addresses->name = QStringLiteral("Addresses");
    addresses->ref = true;
    addInput(addresses, "Key", InputControl::InputType::Text);
    addInput(addresses, "Text", InputControl::InputType::Text);
    auto* work = new FormTableControl(pack);
    work->name = QStringLiteral("Work");
    InputControl* address = addInput(work, "Address", InputControl::InputType::Select);
    address->foreignFormTable = addresses->name;
    address->foreignKeyColumn = 0;
    address->foreignDisplayColumn = 1;
    address->extended = true;
    initTree(pack);
    return { addresses, work };
}

void fillAddresses(NestTable* table, int rows)
{
    const QStringList streets = { QStringLiteral("Ленина"), QStringLiteral("Садовая"), QStringLiteral("Мира"),
        QStringLiteral("Гагарина"), QStringLiteral("Московская"), QStringLiteral("Речная"),
        QStringLiteral("Полевая"), QStringLiteral("Заводская"), QStringLiteral("Лесная"),
        QStringLiteral("Молодёжная"), QStringLiteral("Школьная"), QStringLiteral("Солнечная") };
    const QStringList towns = { QStringLiteral("Самара"), QStringLiteral("Тольятти"), QStringLiteral("Сызрань"),
        QStringLiteral("Новокуйбышевск"), QStringLiteral("Чапаевск"), QStringLiteral("Отрадный") };
    std::mt19937 random(15);
    table->startLoading();
    table->appendRows(rows);
    for (int r = 0; r < rows; ++r) {
        table->setData(r, 0, QString::number(1000000 + r));
        table->setData(r, 1,
            QStringLiteral("г. %1, ул. %2, д. %3")
                .arg(towns.at(int(random() % towns.size())), streets.at(int(random() % streets.size())))
                .arg(1 + random() % 150));
    }
    table->finishLoading();
}

// Notes the paints of the pop-up's list.
class PaintProbe : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

struct Timing
{
    QVector<double> first;
    QVector<double> later;
    QVector<double> whole;
    int shown = 0;
};

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double slowest(const QVector<double>& values)
{
    return *std::max_element(values.begin(), values.end());
}

// One key to whatever has the focus, timed until the pop-up's list is painted.
double typeKey(const QString& letter, QTreeView** popup, PaintProbe& probe, const std::function<QTreeView*()>& find)
{
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, letter);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, letter);
    QElapsedTimer timer;
    timer.start();
    probe.painted = false;
    QApplication::sendEvent(QApplication::focusWidget(), &press);
    QApplication::sendEvent(QApplication::focusWidget(), &release);
    if (!*popup) {
        *popup = find();
        if (!*popup)
            qFatal("the key opened no suggestion pop-up");
        (*popup)->viewport()->installEventFilter(&probe);
    }
    while (!probe.painted && timer.elapsed() < 60000)
        QApplication::processEvents();
    if (!probe.painted)
        qFatal("the pop-up was never painted");
    return timer.nsecsElapsed() / 1e6;
}

Timing typeOver(const SelectTables& definitions, int rows)
{
    QObject owner;
    auto* addresses = new NestTable(definitions.addresses, &owner);
    fillAddresses(addresses, rows);
    auto* work = new NestTable(definitions.work, &owner);
    work->appendRows(1);
    // As a loaded package does: the grid shows the address's text, not its key.
    work->bindForeignExternalTables();
    // The cell holds an address from the middle of the register, as when a user corrects one.
    work->setData(0, 0, addresses->data(rows / 2, 0));
    MyTableModel dictionary(addresses, nullptr);
    MyTableModel model(work, nullptr);
    MyTableView view(definitions.work);
    view.bindComboDelegates({ { 0, &dictionary } }, {});
    view.setModel(&model);
    view.resize(700, 400);
    PaintProbe gridPaint;
    view.viewport()->installEventFilter(&gridPaint);
    view.show();
    QApplication::setActiveWindow(&view);
    const QModelIndex cell = model.index(0, 0);
    view.setCurrentIndex(cell);
    view.setFocus();
    // The user sees the grid before typing over its cell.
    QElapsedTimer settle;
    settle.start();
    while ((!gridPaint.painted || QApplication::focusWidget() != &view || !view.isActiveWindow())
        && settle.elapsed() < 10000)
        QApplication::processEvents();

    auto findPopup = [&]() -> QTreeView* {
        auto* combo = qobject_cast<MyComboBox*>(view.indexWidget(cell));
        auto* completion = combo ? combo->findChild<SuggestCompletion*>() : nullptr;
        return completion ? completion->popupView() : nullptr;
    };
    // "московская": the list narrows with each letter, as when a user types.
    const QString word = QStringLiteral("московская");
    Timing timing;
    for (int round = 0; round < 5; ++round) {
        PaintProbe probe;
        QTreeView* popup = nullptr;
        QElapsedTimer sinceFirstKey;
        sinceFirstKey.start();
        for (int i = 0; i < word.size(); ++i) {
            const double ms = typeKey(word.mid(i, 1), &popup, probe, findPopup);
            (i == 0 ? timing.first : timing.later) << ms;
        }
        // The texts the first keys left for later are read while idle.
        auto* rowsShown = static_cast<SuggestProxyModel*>(popup->model());
        while ((!rowsShown->textsReady() || rowsShown->filteringAhead()) && sinceFirstKey.elapsed() < 60000)
            QApplication::processEvents();
        timing.whole << sinceFirstKey.nsecsElapsed() / 1e6;
        timing.shown = rowsShown->rowCount();
        // Escape twice: the pop-up closes, then the editor, leaving the cell as it was.
        for (int k = 0; k < 2 && view.indexWidget(cell); ++k) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(QApplication::focusWidget(), &escape);
            QApplication::processEvents();
        }
        if (view.indexWidget(cell))
            qFatal("the editor did not close");
        view.setFocus();
        QApplication::processEvents();
    }
    return timing;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    addDefaultSettingsGroups(mutableGst);
    mutableGst[Key::behavDisplayUserData] = true;
    QTextStream out(stdout);
    const SelectTables definitions = makeSelectTables();

    const Timing small = typeOver(definitions, 10000);
    const Timing large = typeOver(definitions, 200000);
    for (const auto& [rows, t] : { std::make_pair(10000, small), std::make_pair(200000, large) }) {
        out << QStringLiteral("%1 rows, key over a select cell to pop-up painted, the first key opening the editor: "
                              "first key %2 ms at the first opening over the new dictionary, %3 ms at later "
                              "openings (slowest %4); later keys %5 ms (slowest %6); all %7 matches of the word "
                              "listed %8 ms after the first key\n")
                   .arg(rows)
                   .arg(t.first.first(), 0, 'f', 2)
                   .arg(median(t.first.mid(1)), 0, 'f', 2)
                   .arg(slowest(t.first.mid(1)), 0, 'f', 2)
                   .arg(median(t.later), 0, 'f', 2)
                   .arg(slowest(t.later), 0, 'f', 2)
                   .arg(t.shown)
                   .arg(median(t.whole), 0, 'f', 0);
    }
    out << QStringLiteral("ratio 200000/10000: first key %1, later keys %2 (linear: about 20)\n")
               .arg(median(large.first) / median(small.first), 0, 'f', 1)
               .arg(median(large.later) / median(small.later), 0, 'f', 1);
    const double worst = std::max(slowest(large.first), slowest(large.later));
    out << QStringLiteral("slowest key over 200000 rows / 32 ms: %1 (goal: at most 1)\n").arg(worst / 32.0, 0, 'f', 2);
    return 0;
}
