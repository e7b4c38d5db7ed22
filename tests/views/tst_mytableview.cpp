#include "../core/tabletrees.h"
#include "samplepack.h"
#include "testenvironment.h"
#include "typing.h"
#include "viewsettings.h"

#include "helpers.h"
#include "myfilerefeditdelegate.h"
#include "myformview.h"
#include "mytablemodel.h"
#include "mytableview.h"
#include "packholder.h"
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
enum KindColumn { LineCol, SpelledCol, MultiCol, IntegerCol, FloatCol, DateCol, GuidCol, SelectCol, FileCol, QueryCol };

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
        FormTableControl* d = formTable(root, QStringLiteral("Towns"));
        d->ref = true;
        input(d, QStringLiteral("Key"));
        input(d, QStringLiteral("Name"));
        initTree(root);
        return root;
    }();
    return root;
}

QString editorText(QWidget* editor)
{
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        return line->text();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor))
        return spin->text();
    if (auto* text = qobject_cast<QPlainTextEdit*>(editor))
        return text->toPlainText();
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        return combo->currentText();
    return QString();
}

// A grid of every kind with one filled row, shown in an active window, so
// keys reach whatever has the focus as a user's keys do.
struct KindGrid
{
    KindGrid(int column, const QVariant& stored)
        : holder(everyKind(), nullptr)
    {
        NestTable* towns = holder.realChild(1);
        towns->appendRows(2);
        towns->setData(0, 0, QStringLiteral("1"));
        towns->setData(0, 1, QStringLiteral("Москва"));
        towns->setData(1, 0, QStringLiteral("2"));
        towns->setData(1, 1, QStringLiteral("Самара"));
        table = holder.realChild(0);
        table->appendRows(1);
        table->setData(0, column, stored);
        model = std::make_unique<MyTableModel>(table, nullptr);
        tester = std::make_unique<QAbstractItemModelTester>(model.get());
        dictionary = std::make_unique<MyTableModel>(towns, nullptr);
        view = std::make_unique<MyTableView>(table->control);
        view->bindComboDelegates({ { SelectCol, dictionary.get() } }, {});
        view->setModel(model.get());
        view->resize(900, 200);
        index = model->index(0, column);
        view->setCurrentIndex(index);
    }

    bool activate()
    {
        view->show();
        QApplication::setActiveWindow(view.get());
        view->setFocus();
        return QTest::qWaitForWindowActive(view.get(), hangCeilingMs);
    }

    // Each key to whatever holds the focus: the first one to the grid.
    static void type(const QString& keys)
    {
        for (const QChar key : keys)
            typeText(QApplication::focusWidget(), QString(key));
    }

    PackHolder holder;
    NestTable* table = nullptr;
    std::unique_ptr<MyTableModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::unique_ptr<MyTableModel> dictionary;
    std::unique_ptr<MyTableView> view;
    QModelIndex index;
};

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

    // Clicking a cell and typing replaces its value, as in any spreadsheet,
    // whatever editor the column's input kind has.
    void typingOverACellReplacesItsValue_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("line") << int(LineCol) << QVariant("Москва") << "Ка" << QVariant("Ка");
        QTest::newRow("spelled") << int(SpelledCol) << QVariant("Московская обл.") << "Ка" << QVariant("Ка");
        QTest::newRow("multi-line") << int(MultiCol) << QVariant("было\nи есть") << "Ка" << QVariant("Ка");
        QTest::newRow("integer") << int(IntegerCol) << QVariant(1200LL) << "57" << QVariant(57LL);
        QTest::newRow("float") << int(FloatCol) << QVariant(1200.0) << "5" << QVariant(5.0);
        QTest::newRow("date") << int(DateCol) << QVariant(QDate(2026, 12, 14)) << "15.03.2025"
                              << QVariant(QDate(2025, 3, 15));
        QTest::newRow("guid") << int(GuidCol) << QVariant("00000000-0000-0000-0000-000000000001")
                              << "12345678-aaaa-bbbb-cccc-123456789abc"
                              << QVariant("12345678-aaaa-bbbb-cccc-123456789abc");
        QTest::newRow("select") << int(SelectCol) << QVariant("1") << "Самара" << QVariant("2");
        QTest::newRow("file") << int(FileCol) << QVariant("a.pdf") << "b.pdf" << QVariant("b.pdf");
        QTest::newRow("query") << int(QueryCol) << QVariant("было") << "Ка" << QVariant("Ка");
    }

    void typingOverACellReplacesItsValue()
    {
        QFETCH(int, column);
        QFETCH(QVariant, stored);
        QFETCH(QString, typed);
        QFETCH(QVariant, expected);
        KindGrid grid(column, stored);
        QVERIFY(grid.activate());
        QCOMPARE(grid.model->data(grid.index, Qt::EditRole), stored);

        KindGrid::type(typed);
        QWidget* editor = grid.view->indexWidget(grid.index);
        QVERIFY(editor);
        QCOMPARE(editorText(editor), typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(!grid.view->indexWidget(grid.index));
        QCOMPARE(grid.model->data(grid.index, Qt::EditRole), expected);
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
