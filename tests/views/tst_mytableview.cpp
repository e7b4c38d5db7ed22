#include "../core/tabletrees.h"
#include "samplepack.h"
#include "testenvironment.h"
#include "keystream.h"
#include "typing.h"
#include "statuscollector.h"
#include "viewsettings.h"

#include "globalsettings.h"
#include "helpers.h"
#include "inputcontrol.h"
#include "inputcontrolwidget.h"
#include "mycombobox.h"
#include "myfilerefeditdelegate.h"
#include "myformview.h"
#include "mytablemodel.h"
#include "mytableview.h"
#include "names.h"
#include "packholder.h"
#include "suggestcompletion.h"
#include "tablecolumns.h"

#include <QAbstractItemModelTester>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

using namespace TableTrees;
using Type = InputControl::InputType;

namespace {

PackControl* definitions()
{
    static PackControl* root = [] {
        PackControl* root = pack(QStringLiteral("P"));
        FormTableControl* t = formTable(root, QStringLiteral("T"));
        input(t, QStringLiteral("a"));
        input(t, QStringLiteral("f1"), Type::FileRef);
        input(t, QStringLiteral("f2"), Type::FileRef);
        FormTableControl* d = formTable(root, QStringLiteral("Dict"));
        d->ref = true;
        input(d, QStringLiteral("K"));
        initTree(root);
        return root;
    }();
    return root;
}

FormTableControl* kind(int i)
{
    return static_cast<FormTableControl*>(definitions()->realChildren.at(i));
}

// One column of every input kind, and the dictionary of the select.
enum KindColumn {
    LineCol,
    SpelledCol,
    MultiCol,
    IntegerCol,
    FloatCol,
    DateCol,
    GuidCol,
    SelectCol,
    FileCol,
    QueryCol,
    PlainSelectCol,
    PatternCol,
    TailCol
};

PackControl* everyKind()
{
    static PackControl* root = [] {
        PackControl* root = pack(QStringLiteral("K"));
        FormTableControl* t = formTable(root, QStringLiteral("All"));
        input(t, QStringLiteral("line"));
        input(t, QStringLiteral("spelled"))->spellCheck = true;
        input(t, QStringLiteral("multi"), Type::MultiText);
        input(t, QStringLiteral("integer"), Type::Integer);
        input(t, QStringLiteral("float"), Type::Float)->decimals = 2;
        input(t, QStringLiteral("date"), Type::Date);
        input(t, QStringLiteral("guid"), Type::Guid);
        select(t, QStringLiteral("town"), QStringLiteral("Towns"))->extended = true;
        input(t, QStringLiteral("file"), Type::FileRef);
        input(t, QStringLiteral("query"), Type::XQuery);
        select(t, QStringLiteral("region"), QStringLiteral("Towns"));
        input(t, QStringLiteral("pattern"))->regExp = QStringLiteral(":ЗУ\\d+");
        input(t, QStringLiteral("tail"));
        FormTableControl* d = formTable(root, QStringLiteral("Towns"));
        d->ref = true;
        input(d, QStringLiteral("Key"));
        input(d, QStringLiteral("Name"));
        initTree(root);
        return root;
    }();
    return root;
}

// A value typed over a cell of each kind, and what the cell then holds.
struct TypedKind
{
    const char* name;
    int column;
    QVariant stored;
    QString typed;
    QVariant expected;
    // What the editor shows then, when not the text typed.
    QString shown;
};

QList<TypedKind> typedKinds()
{
    return {
        { "line", LineCol, QVariant("Москва"), "Ка", QVariant("Ка") },
        { "spelled", SpelledCol, QVariant("Московская обл."), "Новый адрес", QVariant("Новый адрес") },
        { "multi-line", MultiCol, QVariant("было\nи есть"), "Ка", QVariant("Ка") },
        { "integer", IntegerCol, QVariant(1200LL), "57", QVariant(57LL) },
        { "float", FloatCol, QVariant(1200.0), "77", QVariant(77.0) },
        { "date", DateCol, QVariant(QDate(2026, 12, 14)), "15.03.2025", QVariant(QDate(2025, 3, 15)) },
        { "guid", GuidCol, QVariant("00000000-0000-0000-0000-000000000001"), "12345678-aaaa-bbbb-cccc-123456789abc",
            QVariant("12345678-aaaa-bbbb-cccc-123456789abc") },
        { "select", SelectCol, QVariant("1"), "Самара", QVariant("2") },
        { "file", FileCol, QVariant("a.pdf"), "b.pdf", QVariant("b.pdf") },
        { "query", QueryCol, QVariant("было"), "Ка", QVariant("Ка") },
        // A plain select picks the entry its letter begins.
        { "plain select", PlainSelectCol, QVariant("1"), "С", QVariant("2"), "Самара" },
        { "pattern", PatternCol, QVariant(":ЗУ1"), ":ЗУ7", QVariant(":ЗУ7") },
    };
}

// A dictionary that counts the reads of its keys: a key looked up by walking
// the rows reads each one.
class KeyCountingModel : public MyTableModel
{
public:
    using MyTableModel::MyTableModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::EditRole && index.column() == 0)
            ++keyReads;
        return MyTableModel::data(index, role);
    }
    mutable int keyReads = 0;
};

// A grid of every kind with one filled row, shown in an active window, so
// keys reach whatever has the focus as a user's keys do.
struct KindGrid
{
    // Beyond Москва and Самара, further towns keyed 3, 4, ... and named after their key.
    KindGrid(int column, const QVariant& stored, int rows = 1, int moreTowns = 0)
        : holder(everyKind(), nullptr)
    {
        towns = holder.realChild(1);
        towns->appendRows(2 + moreTowns);
        towns->setData(0, 0, QStringLiteral("1"));
        towns->setData(0, 1, QStringLiteral("Москва"));
        towns->setData(1, 0, QStringLiteral("2"));
        towns->setData(1, 1, QStringLiteral("Самара"));
        for (int row = 2; row < 2 + moreTowns; ++row) {
            towns->setData(row, 0, QString::number(row + 1));
            towns->setData(row, 1, QStringLiteral("Пункт %1").arg(row + 1));
        }
        table = holder.realChild(0);
        table->appendRows(rows);
        table->setData(0, column, stored);
        model = std::make_unique<MyTableModel>(table, nullptr);
        tester = std::make_unique<QAbstractItemModelTester>(model.get());
        dictionary = std::make_unique<KeyCountingModel>(towns, nullptr);
        // In a window of its own, as the program shows it: a window that gets
        // the activation back moves the focus along its own chain, not the grid's cells.
        view = std::make_unique<MyTableView>(table->control, &window);
        (new QVBoxLayout(&window))->addWidget(view.get());
        view->bindComboDelegates({ { SelectCol, dictionary.get() }, { PlainSelectCol, dictionary.get() } }, {});
        view->setModel(model.get());
        window.resize(900, 200);
        index = model->index(0, column);
        view->setCurrentIndex(index);
    }

    bool activate()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        view->setFocus();
        return QTest::qWaitForWindowActive(&window, hangCeilingMs);
    }

    // Each key to whatever holds the focus: the first one to the grid.
    static void type(const QString& keys)
    {
        for (const QChar key : keys)
            typeText(keyTarget(), QString(key));
    }

    // Where the window system delivers a key: to an open pop-up first.
    static QWidget* keyTarget()
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            return popup->focusWidget() ? popup->focusWidget() : popup;
        return QApplication::focusWidget();
    }

    bool press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const bool fromPopup = QApplication::activePopupWidget();
        QWidget* active = QApplication::activeWindow();
        QTest::keyClick(keyTarget(), key, modifiers);
        if (!fromPopup || QApplication::activePopupWidget())
            return true;
        // A window system gives the activation back to the window under a
        // pop-up that closes; the offscreen platform leaves none active.
        QWidget* under = active && active != QApplication::activePopupWidget() ? active : &window;
        under->activateWindow();
        return QTest::qWaitForWindowActive(under, hangCeilingMs);
    }

    PackHolder holder;
    NestTable* towns = nullptr;
    NestTable* table = nullptr;
    std::unique_ptr<MyTableModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::unique_ptr<KeyCountingModel> dictionary;
    QWidget window;
    std::unique_ptr<MyTableView> view;
    QModelIndex index;
};

// The same table as the form shows it, one editor per column.
struct KindForm
{
    explicit KindForm(KindGrid& grid)
        : selection(grid.model.get())
        , view(grid.table->control)
    {
        view.bindComboWidgets({ { SelectCol, grid.dictionary.get() }, { PlainSelectCol, grid.dictionary.get() } }, {});
        view.setModel(grid.model.get());
        view.setSelectionModel(&selection);
        view.resize(700, 900);
    }

    bool activate(int column)
    {
        view.show();
        QApplication::setActiveWindow(&view);
        if (!QTest::qWaitForWindowActive(&view, hangCeilingMs))
            return false;
        view.widgets().at(column)->setFocus();
        return view.widgets().at(column)->hasFocus();
    }

    QItemSelectionModel selection;
    MyFormView view;
};

// Leaves the open editor of the row's cell by `road`: Tab, Shift+Tab or Return, a click on the
// cell `other` of the row (its field in the form), or "save", the commit a save makes. Whether
// the key reached the window.
bool leaveEditor(KindGrid& grid, KindForm* form, const QString& road, int other)
{
    if (road == QLatin1String("Tab"))
        return grid.press(Qt::Key_Tab);
    if (road == QLatin1String("Return"))
        return grid.press(Qt::Key_Return);
    if (road == QLatin1String("Shift+Tab")) {
        QTest::keyClick(KindGrid::keyTarget(), Qt::Key_Backtab, Qt::ShiftModifier);
    } else if (road == QLatin1String("click")) {
        QWidget* target = form ? form->view.widgets().at(other) : grid.view->viewport();
        const QPoint where
            = form ? target->rect().center() : grid.view->visualRect(grid.model->index(0, other)).center();
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, where);
    } else {
        // What the save does to commit an open editor.
        QApplication::focusWidget()->clearFocus();
    }
    return true;
}

// The default locale as it was, back when the test ends.
struct LocaleBack
{
    QLocale locale;
    ~LocaleBack() { QLocale::setDefault(locale); }
};

// The values of one column as a saved package file gives them back.
QVariantList savedColumn(PackHolder& holder, int column)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kinds.vdp"));
    if (!holder.save(file))
        return { QStringLiteral("not saved") };
    PackHolder again(everyKind(), nullptr);
    if (!again.load(file))
        return { QStringLiteral("not loaded") };
    QVariantList values;
    const NestTable* table = again.realChild(0);
    for (int row = 0; row < table->rowCount; ++row)
        values.append(table->data(row, column));
    return values;
}

// Two values typed one after the other into a column of one editor kind, and what
// the column holds then: a row key leaves the first for the second.
struct RowKeyExample
{
    const char* name;
    int column;
    const char* first;
    const char* second;
    QVariant firstValue;
    QVariant secondValue;
    // An open suggestion list keeps the arrows: Escape closes it first.
    bool closeList = false;
};

// The examples of each kind the editor factory makes; the tests walk the factory's
// list, so a kind without an example fails instead of being left out.
QList<RowKeyExample> rowKeyExamples(InputControlWidget::EditorKind kind)
{
    using Kind = InputControlWidget::EditorKind;
    switch (kind) {
    case Kind::Text:
        return { { "text", LineCol, "ab", "cd", QVariant("ab"), QVariant("cd") },
            { "pattern", PatternCol, ":ЗУ7", ":ЗУ8", QVariant(":ЗУ7"), QVariant(":ЗУ8") } };
    case Kind::SpelledText:
        return { { "spelled text", SpelledCol, "Новый адрес", "Второй адрес", QVariant("Новый адрес"),
            QVariant("Второй адрес") } };
    case Kind::MultiLineText:
        return { { "multi-line text", MultiCol, "ab", "cd", QVariant("ab"), QVariant("cd") } };
    case Kind::Number:
        return { { "integer", IntegerCol, "7", "8", QVariant(7LL), QVariant(8LL) },
            { "float", FloatCol, "77", "88", QVariant(77.0), QVariant(88.0) } };
    case Kind::Date:
        return { { "date", DateCol, "15.03.2025", "16.03.2025", QVariant(QDate(2025, 3, 15)),
            QVariant(QDate(2025, 3, 16)) } };
    case Kind::Guid:
        return { { "guid", GuidCol, "12345678-aaaa-bbbb-cccc-123456789abc", "87654321-aaaa-bbbb-cccc-123456789abc",
            QVariant("12345678-aaaa-bbbb-cccc-123456789abc"), QVariant("87654321-aaaa-bbbb-cccc-123456789abc") } };
    case Kind::Select:
        return { { "plain select", PlainSelectCol, "С", "М", QVariant("2"), QVariant("1") } };
    case Kind::SuggestingSelect:
        return { { "suggesting select", SelectCol, "Самара", "Москва", QVariant("2"), QVariant("1"), true } };
    case Kind::File:
        return { { "file", FileCol, "b.pdf", "c.pdf", QVariant("b.pdf"), QVariant("c.pdf") } };
    case Kind::Query:
        return { { "query", QueryCol, "ab", "cd", QVariant("ab"), QVariant("cd") } };
    case Kind::Count:
        break;
    }
    return {};
}

// The examples of every kind, each checked to be of the kind its column's editor is.
QList<RowKeyExample> everyKindsRowKeyExamples()
{
    QList<RowKeyExample> all;
    const FormTableControl* table = static_cast<FormTableControl*>(everyKind()->realChildren.at(0));
    for (const InputControlWidget::EditorKind kind : InputControlWidget::editorKinds()) {
        const QList<RowKeyExample> examples = rowKeyExamples(kind);
        if (examples.isEmpty())
            all.append({ "a kind with no example", -1, "", "", QVariant(), QVariant() });
        for (const RowKeyExample& e : examples) {
            const auto* input = static_cast<InputControl*>(table->realChildren.at(e.column));
            all.append(InputControlWidget::editorKind(input) == kind
                    ? e
                    : RowKeyExample { "an example of another kind", -1, "", "", QVariant(), QVariant() });
        }
    }
    return all;
}

// A key that moves between rows, by its name.
struct RowKey
{
    const char* name;
    Qt::Key key;
    bool down() const { return key == Qt::Key_Down || key == Qt::Key_PageDown; }
};

QList<RowKey> rowKeys()
{
    return { { "Down", Qt::Key_Down }, { "Up", Qt::Key_Up }, { "Page Down", Qt::Key_PageDown },
        { "Page Up", Qt::Key_PageUp } };
}

} // namespace

class TestMyTableView : public QObject
{
    Q_OBJECT

private slots:
    void init() { ViewSettings::reset(); }

    void dictionaryGridOpensNoEditor()
    {
        PackHolder holder(definitions(), nullptr);
        NestTable* dict = holder.realChild(1);
        dict->appendRows(1);
        MyTableModel model(dict, nullptr);
        MyTableView view(kind(1));
        view.setModel(&model);
        view.show();
        QCOMPARE(view.editTriggers(), QAbstractItemView::NoEditTriggers);
        view.setCurrentIndex(model.index(0, 0));
        QTest::keyClick(view.viewport(), Qt::Key_F2);
        QTest::keyClicks(view.viewport(), QStringLiteral("x"));
        QVERIFY(!view.indexWidget(model.index(0, 0)));

        MyTableView editable(kind(0));
        QVERIFY(editable.editTriggers() != QAbstractItemView::NoEditTriggers);
        QCOMPARE(editable.objectName(), QStringLiteral("T"));
        QCOMPARE(editable.selectionMode(), QAbstractItemView::ContiguousSelection);
    }

    // Typing over a cell or a form field replaces its value, as in any
    // spreadsheet, whatever editor the column's input kind has, and every road
    // out of the editor takes what was typed: Tab, Return (but in a multi-line
    // text, where it is a line break), a click elsewhere and the save's commit.
    void typingOverACellReplacesItsValue_data()
    {
        QTest::addColumn<bool>("form");
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("showing");
        QTest::addColumn<QVariant>("expected");
        for (const bool form : { false, true }) {
            for (const char* road : { "Tab", "Return", "click", "save" }) {
                for (const TypedKind& k : typedKinds()) {
                    if (k.column == MultiCol && QLatin1String(road) == QLatin1String("Return"))
                        continue;
                    QTest::addRow("%s, %s, %s", form ? "form" : "grid", road, k.name)
                        << form << QString(road) << k.column << k.stored << k.typed
                        << (k.shown.isEmpty() ? k.typed : k.shown) << k.expected;
                }
            }
        }
    }

    void typingOverACellReplacesItsValue()
    {
        QFETCH(bool, form);
        QFETCH(QString, road);
        QFETCH(int, column);
        QFETCH(QVariant, stored);
        QFETCH(QString, typed);
        QFETCH(QString, showing);
        QFETCH(QVariant, expected);
        KindGrid grid(column, stored);
        QCOMPARE(grid.model->data(grid.index, Qt::EditRole), stored);
        // A click goes to the line cell, or beside it when that is the one edited.
        const int other = column == LineCol ? TailCol : LineCol;
        std::unique_ptr<KindForm> shown;
        QWidget* editor = nullptr;
        if (form) {
            // Into the field as a user goes, by Tab from the one before.
            shown = std::make_unique<KindForm>(grid);
            editor = shown->view.widgets().at(column);
            QWidget::setTabOrder(shown->view.widgets().at(TailCol), editor);
            QVERIFY(shown->activate(TailCol));
            QVERIFY(grid.press(Qt::Key_Tab));
            QVERIFY(editor->hasFocus() || editor->isAncestorOf(QApplication::focusWidget()));
        } else {
            QVERIFY(grid.activate());
        }

        KindGrid::type(typed);
        if (!form)
            editor = grid.view->indexWidget(grid.index);
        QVERIFY(editor);
        QCOMPARE(editorText(editor), showing);
        QVERIFY(leaveEditor(grid, shown.get(), road, other));
        if (!form)
            VERDANO_TRY_VERIFY(!grid.view->indexWidget(grid.index));
        QCOMPARE(grid.model->data(grid.index, Qt::EditRole), expected);
        QCOMPARE(savedColumn(grid.holder, column), QVariantList({ expected }));
    }

    // Tab or Shift+Tab from the cell beside into a cell, then typing, replaces
    // its value as moving there and typing does, whatever the column's input
    // kind, in the grid and in the form, key by key and with the whole key
    // stream queued before the first key is handled.
    void tabIntoACellTypesOver_data()
    {
        QTest::addColumn<bool>("form");
        QTest::addColumn<bool>("back");
        QTest::addColumn<bool>("burst");
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<bool>("english");
        for (const bool form : { false, true }) {
            for (const bool back : { false, true }) {
                for (const bool burst : { false, true }) {
                    for (const TypedKind& k : typedKinds())
                        QTest::addRow("%s, %s, %s, %s", form ? "form" : "grid", back ? "Shift+Tab" : "Tab",
                            burst ? "burst" : "typed", k.name)
                            << form << back << burst << k.column << k.stored << k.typed << k.expected << false;
                }
            }
            // The other locale, with its own decimal point.
            const char* view = form ? "form" : "grid";
            QTest::addRow("%s, English, float", view)
                << form << false << true << int(FloatCol) << QVariant(1200.0) << "77.5" << QVariant(77.5) << true;
            QTest::addRow("%s, English, integer", view)
                << form << false << false << int(IntegerCol) << QVariant(1200LL) << "57" << QVariant(57LL) << true;
            QTest::addRow("%s, English, spelled", view)
                << form << true << true << int(SpelledCol) << QVariant("Moscow region") << "New address"
                << QVariant("New address") << true;
            QTest::addRow("%s, English, plain select", view)
                << form << false << true << int(PlainSelectCol) << QVariant("1") << "С" << QVariant("2") << true;
        }
    }

    void tabIntoACellTypesOver()
    {
        QFETCH(bool, form);
        QFETCH(bool, back);
        QFETCH(bool, burst);
        QFETCH(int, column);
        QFETCH(QVariant, stored);
        QFETCH(QString, typed);
        QFETCH(QVariant, expected);
        QFETCH(bool, english);
        // The locale of the other tests comes back after this one.
        const LocaleBack localeBack { QLocale() };
        if (english)
            QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        KindGrid grid(column, stored);
        grid.table->setData(0, TailCol, QStringLiteral("было"));
        // The cell left is the one beside, before it for Tab, after it for Shift+Tab.
        std::unique_ptr<KindForm> shown;
        if (form) {
            shown = std::make_unique<KindForm>(grid);
            QWidget* beside = shown->view.widgets().at(TailCol);
            QWidget* cell = shown->view.widgets().at(column);
            if (back)
                QWidget::setTabOrder(cell, beside);
            else
                QWidget::setTabOrder(beside, cell);
            QVERIFY(shown->activate(TailCol));
            qobject_cast<QLineEdit*>(beside)->selectAll();
        } else {
            QHeaderView* header = grid.view->horizontalHeader();
            header->moveSection(header->visualIndex(TailCol), header->visualIndex(column) + (back ? 1 : 0));
            grid.view->setCurrentIndex(grid.model->index(0, TailCol));
            QVERIFY(grid.activate());
        }
        const Qt::Key key = back ? Qt::Key_Backtab : Qt::Key_Tab;
        const Qt::KeyboardModifiers modifiers = back ? Qt::ShiftModifier : Qt::NoModifier;
        const QString keyText = back ? QString() : QStringLiteral("\t");
        if (burst) {
            KeyStream().text("X").key(key, keyText, modifiers).text(typed).key(key, keyText, modifiers).send();
        } else {
            KindGrid::type(QStringLiteral("X"));
            QVERIFY(grid.press(key, modifiers));
            KindGrid::type(typed);
            QVERIFY(grid.press(key, modifiers));
        }
        QCOMPARE(grid.table->data(0, TailCol), QVariant("X"));
        QCOMPARE(grid.table->data(0, column), expected);
        // A file that is not there is marked, however its name came.
        QCOMPARE(grid.table->invalidCells.contains(column), column == FileCol);
        QCOMPARE(savedColumn(grid.holder, column), QVariantList({ expected }));
    }

    // Return commits the cell and leaves the focus on the grid, so Down and
    // the next key edit the row below, whatever the column's input kind.
    void keysAfterReturnReachTheNextRow_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QVariant>("firstValue");
        QTest::addColumn<QVariant>("secondValue");
        QTest::newRow("line") << int(LineCol) << "X" << "Y" << QVariant("X") << QVariant("Y");
        QTest::newRow("spelled") << int(SpelledCol) << "X" << "Y" << QVariant("X") << QVariant("Y");
        QTest::newRow("integer") << int(IntegerCol) << "5" << "7" << QVariant(5LL) << QVariant(7LL);
        QTest::newRow("float") << int(FloatCol) << "5" << "7" << QVariant(5.0) << QVariant(7.0);
        QTest::newRow("date") << int(DateCol) << "15.03.2025" << "16.03.2025" << QVariant(QDate(2025, 3, 15))
                              << QVariant(QDate(2025, 3, 16));
        QTest::newRow("guid") << int(GuidCol) << "12345678-aaaa-bbbb-cccc-123456789abc"
                              << "12345678-aaaa-bbbb-cccc-123456789abd"
                              << QVariant("12345678-aaaa-bbbb-cccc-123456789abc")
                              << QVariant("12345678-aaaa-bbbb-cccc-123456789abd");
        QTest::newRow("select") << int(SelectCol) << "Самара" << "Москва" << QVariant("2") << QVariant("1");
        QTest::newRow("file") << int(FileCol) << "b.pdf" << "c.pdf" << QVariant("b.pdf") << QVariant("c.pdf");
        QTest::newRow("query") << int(QueryCol) << "X" << "Y" << QVariant("X") << QVariant("Y");
    }

    void keysAfterReturnReachTheNextRow()
    {
        QFETCH(int, column);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QVariant, firstValue);
        QFETCH(QVariant, secondValue);
        KindGrid grid(column, QVariant(), 2);
        QVERIFY(grid.activate());
        const QModelIndex below = grid.model->index(1, column);

        KindGrid::type(first);
        QVERIFY(grid.view->indexWidget(grid.index));
        QVERIFY(grid.press(Qt::Key_Return));
        VERDANO_TRY_VERIFY(!grid.view->indexWidget(grid.index));
        QCOMPARE(grid.model->data(grid.index, Qt::EditRole), firstValue);
        VERDANO_TRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid.view.get()));

        QVERIFY(grid.press(Qt::Key_Down));
        QCOMPARE(grid.view->currentIndex(), below);
        KindGrid::type(second);
        QWidget* editor = grid.view->indexWidget(below);
        QVERIFY(editor);
        QCOMPARE(editorText(editor), second);
        QVERIFY(grid.press(Qt::Key_Return));
        VERDANO_TRY_VERIFY(!grid.view->indexWidget(below));
        QCOMPARE(grid.model->data(below, Qt::EditRole), secondValue);
        QCOMPARE(grid.model->data(grid.index, Qt::EditRole), firstValue);
        VERDANO_TRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid.view.get()));
    }

    // Keys typed while the program is busy arrive together, queued before the
    // first is handled: Return has committed and closed the cell before Down
    // and the next value are read, whatever the column's input kind.
    void keysQueuedAfterReturnReachTheNextRow_data()
    {
        keysAfterReturnReachTheNextRow_data();
        // A plain select finds its entry by the first letter of its name.
        QTest::newRow("plain select") << int(PlainSelectCol) << "С" << "М" << QVariant("2") << QVariant("1");
    }

    void keysQueuedAfterReturnReachTheNextRow()
    {
        QFETCH(int, column);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QVariant, firstValue);
        QFETCH(QVariant, secondValue);
        // A further entry below each, for Down to move a select to.
        KindGrid grid(column, QVariant(), 2, 2);
        QVERIFY(grid.activate());

        KeyStream().text(first).key(Qt::Key_Return).key(Qt::Key_Down).text(second).key(Qt::Key_Return).send();
        QVERIFY(!grid.view->indexWidget(grid.index));
        QVERIFY(!grid.view->indexWidget(grid.model->index(1, column)));
        QCOMPARE(grid.view->currentIndex(), grid.model->index(1, column));
        QCOMPARE(grid.table->data(0, column), firstValue);
        QCOMPARE(grid.table->data(1, column), secondValue);
        QCOMPARE(savedColumn(grid.holder, column), QVariantList({ firstValue, secondValue }));
    }

    // In the form Return commits what was typed before it; the keys queued
    // behind it are the next edit, not part of this value.
    void formCommitsBeforeTheKeysQueuedAfterReturn_data() { keysQueuedAfterReturnReachTheNextRow_data(); }

    void formCommitsBeforeTheKeysQueuedAfterReturn()
    {
        QFETCH(int, column);
        QFETCH(QString, first);
        QFETCH(QVariant, firstValue);
        KindGrid grid(column, QVariant(), 1, 2);
        KindForm form(grid);
        QVERIFY(form.activate(column));
        QWidget* editor = form.view.widgets().at(column);

        KeyStream().text(first).key(Qt::Key_Return).key(Qt::Key_Down).send();
        QCOMPARE(grid.table->data(0, column), firstValue);
        QCOMPARE(savedColumn(grid.holder, column), QVariantList({ firstValue }));
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused == editor || editor->isAncestorOf(focused));
    }

    // Typing over a select offers the matching entries whichever entry the
    // cell holds, the first of the list included.
    void typingOverASelectOffersTheMatches_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("offered");
        QTest::newRow("over the first entry") << QVariant("1") << "са" << "Самара";
        QTest::newRow("over the first entry, its own text") << QVariant("1") << "мо" << "Москва";
        QTest::newRow("over the second entry") << QVariant("2") << "мо" << "Москва";
        QTest::newRow("over an empty cell") << QVariant() << "са" << "Самара";
    }

    void typingOverASelectOffersTheMatches()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, typed);
        QFETCH(QString, offered);
        KindGrid grid(SelectCol, stored);
        QVERIFY(grid.activate());
        KindGrid::type(typed);
        auto* combo = qobject_cast<QComboBox*>(grid.view->indexWidget(grid.index));
        QVERIFY(combo);
        QCOMPARE(combo->currentText(), typed);
        auto* completion = combo->findChild<SuggestCompletion*>();
        QVERIFY(completion);
        QTreeView* popup = completion->popupView();
        QVERIFY(popup->isVisible());
        QCOMPARE(popup->model()->rowCount(), 1);
        QCOMPARE(popup->model()->index(0, 1).data().toString(), offered);
    }

    // The grid read the dictionary's keys to show the cell's name: the
    // editor's first opening finds the cell's row through them, not by
    // walking the rows, and a change of the dictionary is followed.
    void firstOpeningFindsTheKeyWithoutWalking_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("unwalked");
        QTest::newRow("deep in the dictionary") << "2500"
                                                << "" << "Пункт 2500" << true;
        QTest::newRow("the first row") << "1"
                                       << "" << "Москва" << true;
        // Shown as the cell holds it, with no entry of the list current.
        QTest::newRow("no such key") << "нет такого"
                                     << "" << "нет такого" << true;
        QTest::newRow("a row inserted before it") << "2500"
                                                  << "insert" << "Пункт 2500" << false;
        QTest::newRow("its key changed") << "2500"
                                         << "rekey" << "Пункт 2499" << false;
    }

    void firstOpeningFindsTheKeyWithoutWalking()
    {
        QFETCH(QString, stored);
        QFETCH(QString, change);
        QFETCH(QString, shown);
        QFETCH(bool, unwalked);
        mutableGst[Key::behavDisplayUserData] = true;
        const int moreTowns = 3000;
        KindGrid grid(SelectCol, stored, 1, moreTowns);
        QAbstractItemModelTester dictionaryTester(grid.dictionary.get());
        // What painting the cell asks.
        grid.model->index(0, SelectCol).data(Qt::DisplayRole);
        if (change == QLatin1String("insert")) {
            grid.dictionary->insertRows(0, 1);
        } else if (change == QLatin1String("rekey")) {
            grid.dictionary->setData(grid.dictionary->index(2498, 0), stored, Qt::EditRole);
            grid.dictionary->setData(grid.dictionary->index(2499, 0), QStringLiteral("старый"), Qt::EditRole);
        }
        QVERIFY(grid.activate());
        grid.dictionary->keyReads = 0;
        QVERIFY(grid.press(Qt::Key_F2));
        auto* combo = qobject_cast<QComboBox*>(grid.view->indexWidget(grid.index));
        QVERIFY(combo);
        QCOMPARE(combo->currentText(), shown);
        QCOMPARE(combo->currentIndex() < 0, shown == stored);
        if (unwalked)
            QVERIFY2(grid.dictionary->keyReads < 10, qPrintable(QString::number(grid.dictionary->keyReads)));
    }

    // A plain select holding a key its dictionary lacks shows the key as the
    // grid shows the cell, marked, in the form as in the grid's editor; an
    // entry chosen shows without the mark. Passing through keeps the key.
    void keyTheDictionaryLacksShownAsItself_data()
    {
        QTest::addColumn<bool>("form");
        QTest::newRow("grid") << false;
        QTest::newRow("form") << true;
    }

    void keyTheDictionaryLacksShownAsItself()
    {
        QFETCH(bool, form);
        KindGrid grid(PlainSelectCol, QVariant("99"));
        QCOMPARE(grid.model->data(grid.index, Qt::DisplayRole).toString(), QStringLiteral("99"));
        std::unique_ptr<KindForm> shown;
        MyComboBox* combo = nullptr;
        if (form) {
            shown = std::make_unique<KindForm>(grid);
            QVERIFY(shown->activate(PlainSelectCol));
            combo = qobject_cast<MyComboBox*>(shown->view.widgets().at(PlainSelectCol));
            // Passing through leaves the key in the cell.
            shown->view.widgets().at(LineCol)->setFocus();
            VERDANO_TRY_VERIFY(!combo->hasFocus());
        } else {
            QVERIFY(grid.activate());
            QVERIFY(grid.press(Qt::Key_F2));
            combo = qobject_cast<MyComboBox*>(grid.view->indexWidget(grid.index));
        }
        QVERIFY(combo);
        QCOMPARE(combo->missingKey(), QStringLiteral("99"));
        auto redPixels = [combo] {
            const QImage image = combo->grab().toImage();
            int count = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    count += c.red() > 160 && c.green() < 90 && c.blue() < 90;
                }
            }
            return count;
        };
        QVERIFY(redPixels() > 10);
        // With VERDANO_GRAB_DIR set, what the user sees is kept.
        const QString folder = qEnvironmentVariable("VERDANO_GRAB_DIR");
        if (!folder.isEmpty()) {
            const QImage picture = form ? shown->view.grab().toImage() : grid.window.grab().toImage();
            QVERIFY(picture.save(QStringLiteral("%1/missing-key-%2.png").arg(folder, form ? "form" : "grid")));
        }
        QCOMPARE(grid.table->data(0, PlainSelectCol), QVariant("99"));
        QCOMPARE(savedColumn(grid.holder, PlainSelectCol), QVariantList({ QVariant("99") }));

        combo->setCurrentIndex(1);
        QVERIFY(combo->missingKey().isEmpty());
        QCOMPARE(redPixels(), 0);
    }

    // Return over half-typed text that a date, a GUID or a pattern does not
    // take yet keeps the editor open with that text, the cell keeping its
    // value; the keys after it finish the text and the next Return takes it,
    // key by key and with the whole key stream queued at once.
    void returnKeepsHalfTypedText_data()
    {
        QTest::addColumn<bool>("form");
        QTest::addColumn<bool>("burst");
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("half");
        QTest::addColumn<QString>("rest");
        QTest::addColumn<QVariant>("expected");
        for (const bool form : { false, true }) {
            for (const bool burst : { false, true }) {
                const char* view = form ? "form" : "grid";
                const char* speed = burst ? "burst" : "typed";
                QTest::addRow("%s, %s, date", view, speed)
                    << form << burst << int(DateCol) << QVariant(QDate(2026, 12, 14)) << "15.03"
                    << ".2025" << QVariant(QDate(2025, 3, 15));
                QTest::addRow("%s, %s, guid", view, speed)
                    << form << burst << int(GuidCol) << QVariant("00000000-0000-0000-0000-000000000001")
                    << "12345678-aaaa"
                    << "-bbbb-cccc-123456789abc" << QVariant("12345678-aaaa-bbbb-cccc-123456789abc");
                QTest::addRow("%s, %s, pattern", view, speed)
                    << form << burst << int(PatternCol) << QVariant(":ЗУ1") << ":ЗУ"
                    << "7" << QVariant(":ЗУ7");
            }
        }
    }

    void returnKeepsHalfTypedText()
    {
        QFETCH(bool, form);
        QFETCH(bool, burst);
        QFETCH(int, column);
        QFETCH(QVariant, stored);
        QFETCH(QString, half);
        QFETCH(QString, rest);
        QFETCH(QVariant, expected);
        KindGrid grid(column, stored);
        std::unique_ptr<KindForm> shown;
        QWidget* editor = nullptr;
        if (form) {
            shown = std::make_unique<KindForm>(grid);
            QVERIFY(shown->activate(column));
            editor = shown->view.widgets().at(column);
            qobject_cast<QLineEdit*>(editor)->selectAll();
        } else {
            QVERIFY(grid.activate());
        }
        // The cell changes once, to the whole text.
        QSignalSpy changes(grid.table, &SingleTable::cellValueChanged);
        if (burst) {
            KeyStream().text(half).key(Qt::Key_Return, "\r").text(rest).key(Qt::Key_Return, "\r").send();
        } else {
            KindGrid::type(half);
            if (!form)
                editor = grid.view->indexWidget(grid.index);
            QVERIFY(editor);
            QVERIFY(grid.press(Qt::Key_Return));
            // A commit the key asked for would be waiting in the queue.
            QCoreApplication::sendPostedEvents();
            if (!form)
                QCOMPARE(grid.view->indexWidget(grid.index), editor);
            QCOMPARE(QApplication::focusWidget(), editor);
            QCOMPARE(editorText(editor), half);
            QCOMPARE(grid.table->data(0, column), stored);
            KindGrid::type(rest);
            QVERIFY(grid.press(Qt::Key_Return));
        }
        if (!form)
            VERDANO_TRY_VERIFY(!grid.view->indexWidget(grid.index));
        QCOMPARE(grid.table->data(0, column), expected);
        QCOMPARE(changes.count(), 1);
        QVERIFY(!grid.table->invalidCells.contains(column));
        QCOMPARE(savedColumn(grid.holder, column), QVariantList({ expected }));
    }

    // Return takes typed text that names an entry; text that names none stays
    // in the open editor and the status line says so, the cell keeping its value.
    void returnOverTypedSelectText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pickRow");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("no entry") << "маг" << false << int(Qt::Key_Return) << false << QVariant("1");
        QTest::newRow("no entry, Enter") << "маг" << false << int(Qt::Key_Enter) << false << QVariant("1");
        QTest::newRow("part of an entry, no row chosen") << "Сам" << false << int(Qt::Key_Return) << false
                                                         << QVariant("1");
        QTest::newRow("part of an entry, its row chosen") << "Сам" << true << int(Qt::Key_Return) << true
                                                          << QVariant("2");
        QTest::newRow("a whole entry") << "Самара" << false << int(Qt::Key_Return) << true << QVariant("2");
        QTest::newRow("the entry held") << "Москва" << false << int(Qt::Key_Return) << true << QVariant("1");
    }

    void returnOverTypedSelectText()
    {
        QFETCH(QString, typed);
        QFETCH(bool, pickRow);
        QFETCH(int, key);
        QFETCH(bool, taken);
        QFETCH(QVariant, expected);
        // The cell holds the first entry of its list.
        KindGrid grid(SelectCol, QVariant("1"));
        QVERIFY(grid.activate());
        StatusCollector::instance().clear();
        KindGrid::type(typed);
        auto* combo = qobject_cast<QComboBox*>(grid.view->indexWidget(grid.index));
        QVERIFY(combo);
        if (pickRow)
            QVERIFY(grid.press(Qt::Key_Down));
        QVERIFY(grid.press(Qt::Key(key)));
        if (taken) {
            VERDANO_TRY_VERIFY(!grid.view->indexWidget(grid.index));
            QCOMPARE(grid.model->data(grid.index, Qt::EditRole), expected);
            QVERIFY(StatusCollector::instance().lines().isEmpty());
            return;
        }
        // A commit the key asked for would be waiting in the queue.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(grid.view->indexWidget(grid.index), static_cast<QWidget*>(combo));
        QCOMPARE(combo->currentText(), typed);
        QCOMPARE(grid.model->data(grid.index, Qt::EditRole), expected);
        QCOMPARE(StatusCollector::instance().lines(),
            QStringList("В справочнике нет значения «" + typed + "»: выберите его из списка"));
        // The editor still takes keys: the text is mended and then taken.
        QWidget* target = KindGrid::keyTarget();
        QVERIFY(target == combo || combo->isAncestorOf(target));
        combo->lineEdit()->selectAll();
        KindGrid::type(QStringLiteral("Самара"));
        QVERIFY(grid.press(Qt::Key_Return));
        VERDANO_TRY_VERIFY(!grid.view->indexWidget(grid.index));
        QCOMPARE(grid.model->data(grid.index, Qt::EditRole), QVariant("2"));
    }

    // Text a cell cannot read is never lost on the way out of its editor: a
    // select's text that names no entry and a number's unreadable text stay
    // in the cell as typed, marked invalid, and the saved file holds them.
    // Return over such a select text keeps the editor open instead.
    void unreadableTextKeptOnEveryRoad_data()
    {
        QTest::addColumn<bool>("form");
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("told");
        const QString unknown = QStringLiteral("Хабаровск");
        const QString told
            = "В справочнике нет значения «" + unknown + "»: оно сохранено в ячейке и помечено как ошибочное";
        const QString refused = "В справочнике нет значения «" + unknown + "»: выберите его из списка";
        const QString noNumber = QStringLiteral("«1e-» не число: оно сохранено в ячейке и помечено как ошибочное");
        // Half-typed text a date, a GUID or a pattern does not take yet: Return keeps
        // the editor open over it and says why, every other road keeps it in the cell.
        struct Half
        {
            const char* name;
            int column;
            QVariant stored;
            QString typed;
            QString what;
            QString mend;
        };
        const Half halves[] = {
            { "date", DateCol, QVariant(QDate(2026, 12, 14)), "15.03", "не дата вида ДД.ММ.ГГГГ или ГГГГ-ММ-ДД",
                "исправьте её" },
            { "guid", GuidCol, QVariant("00000000-0000-0000-0000-000000000001"), "3f2b8c1e-7d4a",
                "не GUID вида xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", "допишите или исправьте" },
            { "pattern", PatternCol, QVariant(":ЗУ1"), ":ЗУ", "не соответствует шаблону :ЗУ\\d+",
                "допишите или исправьте" },
        };
        for (const bool form : { false, true }) {
            const char* view = form ? "form" : "grid";
            for (const char* road : { "Return", "Tab", "Shift+Tab", "click", "save" }) {
                const bool held = QLatin1String(road) == QLatin1String("Return");
                QTest::addRow("%s, select, %s", view, road)
                    << form << int(SelectCol) << QVariant("1") << unknown << road << !held << (held ? refused : told);
                QTest::addRow("%s, integer, %s", view, road)
                    << form << int(IntegerCol) << QVariant(5LL) << "1e-" << road << true << noNumber;
                QTest::addRow("%s, float, %s", view, road)
                    << form << int(FloatCol) << QVariant(5.0) << "1e-" << road << true << noNumber;
                for (const Half& h : halves) {
                    const QString said = "«" + h.typed + "» " + h.what + ": "
                        + (held ? h.mend : QStringLiteral("оно сохранено в ячейке и помечено как ошибочное"));
                    QTest::addRow("%s, half-typed %s, %s", view, h.name, road)
                        << form << h.column << h.stored << h.typed << road << !held << said;
                }
            }
        }
    }

    void unreadableTextKeptOnEveryRoad()
    {
        QFETCH(bool, form);
        QFETCH(int, column);
        QFETCH(QVariant, stored);
        QFETCH(QString, typed);
        QFETCH(QString, road);
        QFETCH(bool, kept);
        QFETCH(QString, told);
        // The line cell beside is where a click goes.
        KindGrid grid(column, stored);
        std::unique_ptr<KindForm> shown;
        QWidget* editor = nullptr;
        if (form) {
            shown = std::make_unique<KindForm>(grid);
            QVERIFY(shown->activate(column));
            editor = shown->view.widgets().at(column);
            if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor))
                spin->selectAll();
            else if (auto* combo = qobject_cast<QComboBox*>(editor))
                combo->lineEdit()->selectAll();
            else if (auto* line = qobject_cast<QLineEdit*>(editor))
                line->selectAll();
        } else {
            QVERIFY(grid.activate());
        }
        StatusCollector::instance().clear();
        KindGrid::type(typed);
        if (!form)
            editor = grid.view->indexWidget(grid.index);
        QVERIFY(editor);
        QCOMPARE(editorText(editor), typed);

        QVERIFY(leaveEditor(grid, shown.get(), road, LineCol));

        const int cell = column;
        if (!kept) {
            QCOMPARE(grid.table->data(0, column), stored);
            QVERIFY(!grid.table->invalidCells.contains(cell));
            QCOMPARE(editorText(editor), typed);
            QCOMPARE(StatusCollector::instance().lines(), QStringList(told));
            return;
        }
        QCOMPARE(grid.table->data(0, column), QVariant(typed));
        QVERIFY(grid.table->invalidCells.contains(cell));
        QCOMPARE(grid.model->data(grid.index, Qt::DisplayRole).toString(), typed);
        if (form)
            QCOMPARE(editorText(editor), typed);
        else
            QVERIFY(!grid.view->indexWidget(grid.index));
        QCOMPARE(StatusCollector::instance().lines(), told.isEmpty() ? QStringList() : QStringList(told));
        QCOMPARE(savedColumn(grid.holder, column), QVariantList({ QVariant(typed) }));
        // With VERDANO_GRAB_DIR set, what the user sees is kept.
        const QString folder = qEnvironmentVariable("VERDANO_GRAB_DIR");
        if (!folder.isEmpty() && road == QLatin1String("click")) {
            const QImage picture = form ? shown->view.grab().toImage() : grid.window.grab().toImage();
            QVERIFY(picture.save(QStringLiteral("%1/kept-%2-%3.png").arg(folder, form ? "form" : "grid").arg(column)));
        }
    }

    // In the grid Up, Down, Page Up and Page Down leave an open editor of every
    // kind the factory makes as they leave a closed cell: what was typed is
    // committed and the next keys edit the row moved to. In the form the spin box
    // and the date field step with the arrows instead.
    void rowKeysLeaveAnOpenEditor_data()
    {
        QTest::addColumn<bool>("form");
        QTest::addColumn<bool>("burst");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // The column's three rows afterwards; the keys start on the middle one.
        QTest::addColumn<QVariantList>("rows");
        QTest::addColumn<bool>("closeList");
        const QVariant none;
        // Every editor kind in the grid.
        for (const RowKeyExample& k : everyKindsRowKeyExamples()) {
            for (const bool burst : { false, true }) {
                for (const RowKey& key : rowKeys()) {
                    const bool down = key.down();
                    const QVariantList rows = down ? QVariantList { none, k.firstValue, k.secondValue }
                                                   : QVariantList { k.secondValue, k.firstValue, none };
                    QTest::addRow("grid, %s, %s, %s", k.name, key.name, burst ? "burst" : "typed")
                        << false << burst << k.column << int(key.key) << QString::fromUtf8(k.first)
                        << QString::fromUtf8(k.second) << rows << k.closeList;
                }
            }
        }
        struct Kind
        {
            const char* name;
            int column;
            const char* first;
            const char* second;
            QVariant firstValue;
            QVariant secondValue;
            QVariant steppedDown;
            QVariant steppedUp;
        };
        // The form's number and date fields step with the arrows.
        const Kind kinds[] = {
            { "integer", IntegerCol, "7", "8", QVariant(7LL), QVariant(8LL), QVariant(6LL), QVariant(8LL) },
            { "float", FloatCol, "77", "88", QVariant(77.0), QVariant(88.0), QVariant(76.99), QVariant(77.01) },
            { "date", DateCol, "15.03.2025", "16.03.2025", QVariant(QDate(2025, 3, 15)), QVariant(QDate(2025, 3, 16)),
                QVariant(QDate(2024, 3, 15)), QVariant(QDate(2026, 3, 15)) },
        };
        for (const Kind& k : kinds) {
            for (const bool burst : { false, true }) {
                const char* speed = burst ? "burst" : "typed";
                // The form holds the first row; its field steps, then Tab takes it.
                QTest::addRow("form, %s, Down, %s", k.name, speed)
                    << true << burst << k.column << int(Qt::Key_Down) << k.first << QString()
                    << QVariantList { k.steppedDown, none, none } << false;
                QTest::addRow("form, %s, Up, %s", k.name, speed) << true << burst << k.column << int(Qt::Key_Up)
                                                                << k.first << QString()
                                                                << QVariantList { k.steppedUp, none, none } << false;
            }
        }
    }

    void rowKeysLeaveAnOpenEditor()
    {
        QFETCH(bool, form);
        QFETCH(bool, burst);
        QFETCH(int, column);
        QFETCH(int, key);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QVariantList, rows);
        QFETCH(bool, closeList);
        QVERIFY2(column >= 0, "every editor kind needs an example of its own kind");
        KindGrid grid(column, QVariant(), 3);
        std::unique_ptr<KindForm> shown;
        if (form) {
            shown = std::make_unique<KindForm>(grid);
            QVERIFY(shown->activate(column));
        } else {
            grid.view->setCurrentIndex(grid.model->index(1, column));
            QVERIFY(grid.activate());
        }
        // Return is a line break in a multi-line text.
        const Qt::Key leave = form || column == MultiCol ? Qt::Key_Tab : Qt::Key_Return;
        if (burst) {
            KeyStream keys;
            keys.text(first);
            if (closeList)
                keys.key(Qt::Key_Escape);
            keys.key(key);
            if (!form)
                keys.text(second);
            if (closeList)
                keys.key(Qt::Key_Escape);
            keys.key(leave).send();
        } else {
            KindGrid::type(first);
            if (closeList)
                QVERIFY(grid.press(Qt::Key_Escape));
            QVERIFY(grid.press(Qt::Key(key)));
            if (!form) {
                // The cell is committed and closed, the grid on the row moved to.
                QVERIFY(!grid.view->indexWidget(grid.model->index(1, column)));
                QCOMPARE(grid.table->data(1, column), rows.at(1));
                VERDANO_TRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid.view.get()));
                KindGrid::type(second);
                if (closeList)
                    QVERIFY(grid.press(Qt::Key_Escape));
            }
            QVERIFY(grid.press(leave));
        }
        if (!form) {
            for (int row = 0; row < 3; ++row)
                VERDANO_TRY_VERIFY(!grid.view->indexWidget(grid.model->index(row, column)));
        }
        QCOMPARE(savedColumn(grid.holder, column), rows);
    }

    // Down or Page Down on the last row, Up or Page Up on the first, find no row
    // to go to: the open editor is still committed and left, as a closed cell
    // stays, and the next keys type over the cell instead of adding to its text.
    void rowKeysAtTheGridsEnds_data()
    {
        QTest::addColumn<bool>("burst");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // The column's two rows afterwards.
        QTest::addColumn<QVariantList>("rows");
        QTest::addColumn<bool>("closeList");
        const QVariant none;
        for (const RowKeyExample& k : everyKindsRowKeyExamples()) {
            for (const bool burst : { false, true }) {
                for (const RowKey& key : rowKeys()) {
                    const bool down = key.down();
                    QTest::addRow("%s, %s, %s", k.name, key.name, burst ? "burst" : "typed")
                        << burst << k.column << int(key.key) << QString::fromUtf8(k.first)
                        << QString::fromUtf8(k.second)
                        << (down ? QVariantList { none, k.secondValue } : QVariantList { k.secondValue, none })
                        << k.closeList;
                }
            }
        }
    }

    void rowKeysAtTheGridsEnds()
    {
        QFETCH(bool, burst);
        QFETCH(int, column);
        QFETCH(int, key);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QVariantList, rows);
        QFETCH(bool, closeList);
        QVERIFY2(column >= 0, "every editor kind needs an example of its own kind");
        KindGrid grid(column, QVariant(), 2);
        const bool down = key == Qt::Key_Down || key == Qt::Key_PageDown;
        const int row = down ? 1 : 0;
        grid.view->setCurrentIndex(grid.model->index(row, column));
        QVERIFY(grid.activate());
        // Return is a line break in a multi-line text.
        const Qt::Key leave = column == MultiCol ? Qt::Key_Tab : Qt::Key_Return;
        if (burst) {
            KeyStream keys;
            keys.text(first);
            if (closeList)
                keys.key(Qt::Key_Escape);
            keys.key(key).text(second);
            if (closeList)
                keys.key(Qt::Key_Escape);
            keys.key(leave).send();
        } else {
            KindGrid::type(first);
            if (closeList)
                QVERIFY(grid.press(Qt::Key_Escape));
            QVERIFY(grid.press(Qt::Key(key)));
            // Committed and closed, the grid still on the cell.
            QVERIFY(!grid.view->indexWidget(grid.model->index(row, column)));
            VERDANO_TRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid.view.get()));
            QCOMPARE(grid.view->currentIndex(), grid.model->index(row, column));
            KindGrid::type(second);
            if (closeList)
                QVERIFY(grid.press(Qt::Key_Escape));
            QVERIFY(grid.press(leave));
        }
        VERDANO_TRY_VERIFY(!grid.view->indexWidget(grid.model->index(row, column)));
        QCOMPARE(savedColumn(grid.holder, column), rows);
    }

    // The row keys an editor uses itself stay with it in the grid: a multi-line
    // text moves between its lines and leaves from its first or last one; an open
    // list keeps its arrows; Alt+Down opens a select's list, as in Qt.
    void ownRowKeysStayInTheEditor_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // Whether a list is open afterwards; when none, the next Up leaves.
        QTest::addColumn<bool>("listOpen");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("multi-line text, Up from its second line")
            << int(MultiCol) << "ab\ncd" << int(Qt::Key_Up) << int(Qt::NoModifier) << false << QVariant("ab\ncd");
        QTest::newRow("multi-line text, Page Up from its second line")
            << int(MultiCol) << "ab\ncd" << int(Qt::Key_PageUp) << int(Qt::NoModifier) << false << QVariant("ab\ncd");
        QTest::newRow("plain select, Alt+Down")
            << int(PlainSelectCol) << "С" << int(Qt::Key_Down) << int(Qt::AltModifier) << true << QVariant();
        QTest::newRow("suggesting select, its list open")
            << int(SelectCol) << "ам" << int(Qt::Key_Down) << int(Qt::NoModifier) << true << QVariant();
    }

    void ownRowKeysStayInTheEditor()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, listOpen);
        QFETCH(QVariant, value);
        KindGrid grid(column, QVariant(), 2);
        const QModelIndex cell = grid.model->index(1, column);
        grid.view->setCurrentIndex(cell);
        QVERIFY(grid.activate());
        for (const QString& line : typed.split('\n')) {
            if (line != typed.section('\n', 0, 0))
                QVERIFY(grid.press(Qt::Key_Return));
            KindGrid::type(line);
        }
        QVERIFY(grid.view->indexWidget(cell));
        if (listOpen)
            VERDANO_TRY_COMPARE(bool(QApplication::activePopupWidget()), column == SelectCol);
        QVERIFY(grid.press(Qt::Key(key), Qt::KeyboardModifiers(modifiers)));
        // Still open, on the same cell.
        QVERIFY(grid.view->indexWidget(cell));
        QCOMPARE(grid.view->currentIndex(), cell);
        if (listOpen) {
            VERDANO_TRY_VERIFY(QApplication::activePopupWidget());
            return;
        }
        QVERIFY(grid.table->data(1, column).isNull());
        QVERIFY(grid.press(Qt::Key_Up));
        VERDANO_TRY_VERIFY(!grid.view->indexWidget(cell));
        QCOMPARE(grid.view->currentIndex(), grid.model->index(0, column));
        QCOMPARE(savedColumn(grid.holder, column), (QVariantList { QVariant(), value }));
    }

    // Tab on the last cell of the last row, and Shift+Tab on the first cell of
    // the first row, commit and stay: nothing goes round onto another row, and
    // the next key types over the cell the keyboard is on. Tab at the end of
    // another row still goes on to the next one.
    void tabStaysAtTheEndsOfTheGrid_data()
    {
        QTest::addColumn<bool>("back");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("burst");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        // The first and the last cell of the two rows afterwards.
        QTest::addColumn<QVariantList>("cells");
        const QVariant none;
        const QVariant a0("a0");
        const QVariant a1("a1");
        const QVariant x("X");
        const QVariant y("Y");
        for (const bool burst : { false, true }) {
            for (const bool open : { true, false }) {
                const char* speed = burst ? "burst" : "typed";
                const char* how = open ? "typed into" : "closed";
                QTest::addRow("last cell, Tab, %s, %s", how, speed)
                    << false << open << burst << 1 << int(TailCol) << QVariantList { a0, none, a1, y };
                QTest::addRow("first cell, Shift+Tab, %s, %s", how, speed)
                    << true << open << burst << 0 << int(LineCol) << QVariantList { y, none, a1, none };
                QTest::addRow("end of a row, Tab, %s, %s", how, speed)
                    << false << open << burst << 0 << int(TailCol)
                    << QVariantList { a0, open ? x : none, y, none };
                QTest::addRow("start of a row, Shift+Tab, %s, %s", how, speed)
                    << true << open << burst << 1 << int(LineCol)
                    << QVariantList { a0, y, open ? x : a1, none };
            }
        }
    }

    void tabStaysAtTheEndsOfTheGrid()
    {
        QFETCH(bool, back);
        QFETCH(bool, open);
        QFETCH(bool, burst);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QVariantList, cells);
        KindGrid grid(LineCol, QVariant("a0"), 2);
        grid.table->setData(1, LineCol, QStringLiteral("a1"));
        grid.view->setCurrentIndex(grid.model->index(row, column));
        QVERIFY(grid.activate());
        const Qt::Key key = back ? Qt::Key_Backtab : Qt::Key_Tab;
        const Qt::KeyboardModifiers modifiers = back ? Qt::ShiftModifier : Qt::NoModifier;
        const QString keyText = back ? QString() : QStringLiteral("\t");
        if (burst) {
            KeyStream keys;
            if (open)
                keys.text("X");
            keys.key(key, keyText, modifiers).text("Y").key(Qt::Key_Return).send();
        } else {
            if (open)
                KindGrid::type(QStringLiteral("X"));
            QVERIFY(grid.press(key, modifiers));
            KindGrid::type(QStringLiteral("Y"));
            QVERIFY(grid.press(Qt::Key_Return));
        }
        const QVariantList held { grid.table->data(0, LineCol), grid.table->data(0, TailCol),
            grid.table->data(1, LineCol), grid.table->data(1, TailCol) };
        QCOMPARE(held, cells);
        // The keyboard is still in the grid.
        VERDANO_TRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid.view.get()));
    }

    // A number cell refuses a decimal beyond its column's, however its editor
    // was opened; the text it shows is grouped as the grid shows the cell.
    void decimalsBeyondTheColumnRefused_data()
    {
        QTest::addColumn<bool>("editKey");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QVariant>("expected");
        const QString grouped = QStringList({ "1", "200,00" }).join(QLocale().groupSeparator());
        QTest::newRow("F2, third decimal") << true << "7" << grouped << QVariant(1200.0);
        QTest::newRow("F2, second decimal mended") << true << "\b5" << "1200,05" << QVariant(1200.05);
        QTest::newRow("typed over, third decimal") << false << "1200,007" << "1200,00" << QVariant(1200.0);
        QTest::newRow("typed over, two decimals") << false << "1200,01" << "1200,01" << QVariant(1200.01);
        QTest::newRow("typed over, point") << false << "3.5" << "3,5" << QVariant(3.5);
    }

    void decimalsBeyondTheColumnRefused()
    {
        QFETCH(bool, editKey);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QVariant, expected);
        KindGrid grid(FloatCol, QVariant(1200.0));
        QVERIFY(grid.activate());
        if (editKey) {
            QVERIFY(grid.press(Qt::Key_F2));
            QVERIFY(grid.view->indexWidget(grid.index));
            QVERIFY(grid.press(Qt::Key_End));
        }
        for (const QChar c : typed) {
            if (c == QLatin1Char('\b'))
                QVERIFY(grid.press(Qt::Key_Backspace));
            else
                KindGrid::type(QString(c));
        }
        QWidget* editor = grid.view->indexWidget(grid.index);
        QVERIFY(editor);
        QCOMPARE(editorText(editor), shown);
        QVERIFY(grid.press(Qt::Key_Return));
        VERDANO_TRY_VERIFY(!grid.view->indexWidget(grid.index));
        QCOMPARE(grid.model->data(grid.index, Qt::EditRole), expected);
    }

    // A date or a number is stored as the value it reads as in the forms the
    // program shows and the file holds, in either locale, typed key by key or
    // arriving at once, in the grid and in the form, as a paste would store
    // it; any other text stays as typed, marked, with the reason told.
    void typedDatesAndNumbersKeepTheirValue_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        // The value, or the text the cell keeps marked invalid.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("form");
        QTest::addColumn<bool>("burst");
        struct Case
        {
            const char* name;
            bool english;
            int column;
            const char* typed;
            QVariant stored;
            bool valid;
        };
        const QVariant march15(QDate(2025, 3, 15));
        const Case cases[] = {
            { "ru, date shown", false, DateCol, "15.03.2025", march15, true },
            { "ru, ISO date", false, DateCol, "2025-03-15", march15, true },
            { "ru, month first", false, DateCol, "03/15/2025", QVariant("03.15.2025"), false },
            { "ru, no such day", false, DateCol, "31.02.2025", QVariant("31.02.2025"), false },
            { "ru, decimal comma", false, FloatCol, "1200,5", QVariant(1200.5), true },
            { "en, grouped decimal", true, FloatCol, "1,200.00", QVariant(1200.0), true },
            { "en, grouped", true, FloatCol, "2,500", QVariant(2500.0), true },
            { "en, grouped whole number", true, IntegerCol, "1,234", QVariant(1234LL), true },
            { "en, decimal comma", true, FloatCol, "1,5", QVariant(1.5), true },
            { "en, date shown", true, DateCol, "3/15/2025", march15, true },
            { "en, ISO date", true, DateCol, "2025-03-15", march15, true },
            { "en, no such day", true, DateCol, "2/31/2025", QVariant("2/31/2025"), false },
        };
        for (const Case& c : cases) {
            for (const bool form : { false, true }) {
                for (const bool burst : { false, true }) {
                    QTest::addRow("%s, %s, %s", c.name, form ? "form" : "grid", burst ? "at once" : "key by key")
                        << c.english << c.column << QString::fromUtf8(c.typed) << c.stored << c.valid << form << burst;
                }
            }
        }
    }

    void typedDatesAndNumbersKeepTheirValue()
    {
        QFETCH(bool, english);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        QFETCH(bool, valid);
        QFETCH(bool, form);
        QFETCH(bool, burst);
        const LocaleBack localeBack { QLocale() };
        QLocale::setDefault(
            english ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale(QLocale::Russian, QLocale::Russia));
        KindGrid grid(column, QVariant(), 2);
        std::unique_ptr<KindForm> shown;
        if (form) {
            shown = std::make_unique<KindForm>(grid);
            QVERIFY(shown->activate(column));
        } else {
            QVERIFY(grid.activate());
        }
        StatusCollector::instance().clear();
        // Return keeps a date editor open over what is no date, and says why; Tab takes it.
        const QString forms = english ? "М/Д/ГГГГ или ГГГГ-ММ-ДД" : "ДД.ММ.ГГГГ или ГГГГ-ММ-ДД";
        QStringList told;
        if (!valid)
            told << "«" + stored.toString() + "» не дата вида " + forms + ": исправьте её";
        if (burst) {
            KeyStream keys;
            keys.text(typed);
            if (!valid)
                keys.key(Qt::Key_Return);
            keys.key(Qt::Key_Tab).send();
        } else {
            KindGrid::type(typed);
        }
        QWidget* editor = form ? shown->view.widgets().at(column) : grid.view->indexWidget(grid.index);
        if (!burst) {
            QVERIFY(editor);
            if (!valid) {
                QVERIFY(grid.press(Qt::Key_Return));
                QCoreApplication::sendPostedEvents();
                QCOMPARE(grid.table->data(0, column), QVariant());
                QCOMPARE(StatusCollector::instance().lines().filter("«"), told);
                QCOMPARE(form ? shown->view.widgets().at(column) : grid.view->indexWidget(grid.index), editor);
            }
            QVERIFY(grid.press(Qt::Key_Tab));
        }
        if (!form)
            VERDANO_TRY_VERIFY(!grid.view->indexWidget(grid.index));
        QCOMPARE(grid.table->data(0, column), stored);
        QCOMPARE(grid.table->invalidCells.contains(column), !valid);
        QCOMPARE(savedColumn(grid.holder, column).value(0), stored);
        if (!valid)
            told << "«" + stored.toString() + "» не дата вида " + forms
                    + ": оно сохранено в ячейке и помечено как ошибочное";
        QCOMPARE(StatusCollector::instance().lines().filter("«"), told);

        // A paste of the same text gives the same value, or keeps the text alike.
        grid.model->setData(grid.model->index(1, column), typed, Qt::EditRole);
        QCOMPARE(grid.table->invalidCells.contains(grid.table->colCount + column), !valid);
        if (valid)
            QCOMPARE(grid.table->data(1, column), stored);
    }

    // F2 and a double click open the editor on the value as it is.
    void editKeyAndDoubleClickKeepTheValue_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("doubleClick");
        for (const bool click : { false, true }) {
            const char* how = click ? "double click" : "F2";
            QTest::addRow("spelled, %s", how) << int(SpelledCol) << QVariant("Московская обл.") << "Московская обл."
                                               << click;
            QTest::addRow("multi-line, %s", how) << int(MultiCol) << QVariant("было") << "было" << click;
            QTest::addRow("integer, %s", how) << int(IntegerCol) << QVariant(1200LL) << "1200" << click;
            QTest::addRow("select, %s", how) << int(SelectCol) << QVariant("1") << "Москва" << click;
        }
    }

    void editKeyAndDoubleClickKeepTheValue()
    {
        QFETCH(int, column);
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        QFETCH(bool, doubleClick);
        KindGrid grid(column, stored);
        QVERIFY(grid.activate());
        if (doubleClick) {
            // What the window system sends: a click, then the double click.
            const QPoint centre = grid.view->visualRect(grid.index).center();
            QTest::mouseClick(grid.view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
            QTest::mouseDClick(grid.view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        } else {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        }
        QWidget* editor = grid.view->indexWidget(grid.index);
        QVERIFY(editor);
        QCOMPARE(editorText(editor), shown);
        // A narrow cell wraps a multi-line text: its end is the document's.
        const bool multiLine = qobject_cast<QPlainTextEdit*>(editor);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, multiLine ? Qt::ControlModifier : Qt::NoModifier);
        KindGrid::type(QStringLiteral("7"));
        QCOMPARE(editorText(editor), shown + QLatin1Char('7'));
    }

    void widthsFitContentsUpToTheLimit()
    {
        mutableGst[Key::sizeMaxColWidth] = 120;
        PackHolder holder(definitions(), nullptr);
        NestTable* t = holder.realChild(0);
        t->appendRows(1);
        t->setData(0, 0, QString(200, QLatin1Char('w')));
        t->setData(0, 1, QStringLiteral("a"));
        MyTableModel model(t, nullptr);
        MyTableView view(kind(0));
        view.setModel(&model);
        QCOMPARE(view.columnWidth(0), 120);
        QVERIFY(view.columnWidth(1) < 120);

        // A burst of resizes is stored once, a second after the last.
        view.setColumnWidth(0, 50);
        view.setColumnWidth(1, 60);
        view.setColumnWidth(2, 70);
        QVERIFY(readStoredColumnWidths(QStringLiteral("T"), g_curPackName).isEmpty());
        VERDANO_TRY_COMPARE(
            readStoredColumnWidths(QStringLiteral("T"), g_curPackName), QList<int>({ 50, 60, 70 }));
        MyTableView again(kind(0));
        again.setModel(&model);
        QCOMPARE(again.columnWidth(0), 50);
    }

    void extraFilesGoToTheChoosersColumn()
    {
        PackHolder holder(definitions(), nullptr);
        NestTable* t = holder.realChild(0);
        t->appendRows(1);
        MyTableModel model(t, nullptr);
        MyTableView view(kind(0));
        view.setModel(&model);
        view.setModel(&model);
        auto* second = qobject_cast<MyFileRefEditDelegate*>(view.itemDelegateForColumn(2));
        QVERIFY(second);
        QCOMPARE(second->parent(), &view);
        emit second->hasExtraFiles({ QStringLiteral("b.pdf") });
        QCOMPARE(t->rowCount, 2);
        QCOMPARE(t->data(1, 2).toString(), QStringLiteral("b.pdf"));
        QVERIFY(t->data(1, 1).isNull());
    }

    // The sample package as its user sees it, with an invalid value, an empty
    // row and a modified value; with VERDANO_GRAB_DIR set the pictures are kept.
    void samplePackageLooks()
    {
        PackHolder holder(samplePack(), nullptr);
        QVERIFY(holder.load(TestEnvironment::sourcePath("resources/samples/MezhevoiPlan_obrazec.vdp")));
        NestTable* general = holder.realChild(QStringLiteral("GeneralInfo"));
        NestTable* plots = holder.realChild(QStringLiteral("Plots"));
        general->setData(0, general->control->indexByNameReal(QStringLiteral("SNILS")), QStringLiteral("123"));
        general->setData(0, general->control->indexByNameReal(QStringLiteral("FamilyName")), QStringLiteral("Петров"));
        plots->insertRows(1, 1);
        plots->setData(0, plots->control->indexByNameReal(QStringLiteral("Definition")), QStringLiteral("ЗУ7"));
        plots->setData(2, plots->control->indexByNameReal(QStringLiteral("Address")), QStringLiteral("село Новое"));

        MyTableModel generalModel(general, nullptr);
        QItemSelectionModel generalSelection(&generalModel);
        MyFormView form(general->control);
        form.setModel(&generalModel);
        form.setSelectionModel(&generalSelection);
        form.resize(640, 900);
        form.show();

        MyTableModel plotsModel(plots, nullptr);
        MyTableModel dictModel(holder.realChild(QStringLiteral("dLandCategories")), nullptr);
        QItemSelectionModel plotsSelection(&plotsModel);
        MyTableView grid(plots->control);
        grid.bindComboDelegates({ { 0, &dictModel } }, {});
        grid.setModel(&plotsModel);
        grid.setSelectionModel(&plotsSelection);
        grid.resize(900, 260);
        grid.show();

        MyFormView plotForm(plots->control);
        plotForm.bindComboWidgets({ { 0, &dictModel } }, {});
        plotForm.setModel(&plotsModel);
        plotForm.setSelectionModel(&plotsSelection);
        plotForm.resize(640, 400);
        plotForm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid, hangCeilingMs));

        const QString folder = qEnvironmentVariable("VERDANO_GRAB_DIR");
        const QImage formPicture = form.grab().toImage();
        const QImage gridPicture = grid.grab().toImage();
        const QImage plotPicture = plotForm.grab().toImage();
        QVERIFY(!formPicture.isNull() && !gridPicture.isNull());
        if (!folder.isEmpty()) {
            QVERIFY(formPicture.save(folder + QStringLiteral("/form-general.png")));
            QVERIFY(gridPicture.save(folder + QStringLiteral("/table-plots.png")));
            QVERIFY(plotPicture.save(folder + QStringLiteral("/form-plots.png")));
        }
    }
};

VERDANO_TEST_MAIN(TestMyTableView)
#include "tst_mytableview.moc"
