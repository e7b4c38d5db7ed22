#include "../core/tabletrees.h"
#include "samplepack.h"
#include "testenvironment.h"
#include "viewsettings.h"

#include "helpers.h"
#include "myfilerefeditdelegate.h"
#include "myformview.h"
#include "mytablemodel.h"
#include "mytableview.h"
#include "packholder.h"
#include "tablecolumns.h"

#include <QDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTemporaryDir>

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
