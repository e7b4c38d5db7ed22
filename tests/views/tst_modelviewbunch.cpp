#include "../core/tabletrees.h"
#include "../shell/screenshot.h"
#include "annexfixture.h"
#include "attachments/damagedfiles.h"
#include "samplepack.h"
#include "statuscollector.h"
#include "testenvironment.h"
#include "viewsettings.h"

#include "annexdelegate.h"
#include "anneximageview.h"
#include "annexlistview.h"
#include "annexpaths.h"
#include "annexwatcher.h"
#include "imagecache.h"
#include "modelviewbunch.h"
#include "mycombobox.h"
#include "mycombodelegate.h"
#include "myformview.h"
#include "mytablemodel.h"
#include "mytableview.h"
#include "packholder.h"
#include "spatialview.h"
#include "suggestcompletion.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QScopeGuard>
#include <QtTest>

#include <memory>

using namespace TableTrees;
using Type = InputControl::InputType;

namespace {

// Dict: a shared dictionary. Obj: objects; each row owns a Pts list and a Use
// table whose selects look up that row's Pts, the dictionary, and (extended)
// Pts again.
enum UseColumn { PickCol, KindCol, SuggestCol };

struct Definitions
{
    PackControl* pack;
    FormTableControl* dict;
    FormTableControl* obj;
    FormTableControl* plain;
};

const Definitions& definitions()
{
    static const Definitions defs = [] {
        Definitions d;
        d.pack = pack();
        d.dict = formTable(d.pack, QStringLiteral("Dict"));
        d.dict->ref = true;
        input(d.dict, QStringLiteral("K"));
        input(d.dict, QStringLiteral("V"));
        d.obj = formTable(d.pack, QStringLiteral("Obj"));
        input(d.obj, QStringLiteral("Name"));
        select(d.obj, QStringLiteral("Kind"), QStringLiteral("Dict"));
        FormTableControl* pts = formTable(d.obj, QStringLiteral("Pts"));
        input(pts, QStringLiteral("Code"));
        input(pts, QStringLiteral("Title"));
        FormTableControl* use = formTable(d.obj, QStringLiteral("Use"));
        select(use, QStringLiteral("Pick"), QStringLiteral("Pts"));
        select(use, QStringLiteral("Kind"), QStringLiteral("Dict"));
        select(use, QStringLiteral("Suggest"), QStringLiteral("Pts"))->extended = true;
        d.plain = formTable(d.pack, QStringLiteral("Plain"));
        input(d.plain, QStringLiteral("Text"));
        initTree(d.pack);
        return d;
    }();
    return defs;
}

// A small document: the dictionary, objects whose Pts lists hold one code
// each ("c<row>"), and a plain table.
struct Document
{
    explicit Document(int objects = 8)
        : dict(definitions().dict, &holder)
        , obj(definitions().obj, &holder)
        , plain(definitions().plain, &holder)
    {
        dict.appendRows(1);
        dict.setData(0, 0, QStringLiteral("k"));
        dict.setData(0, 1, QStringLiteral("v"));
        obj.bindForeignExternalTables();
        obj.appendRows(objects);
        for (int r = 0; r < objects; ++r)
            nameRow(r, r);
        plain.appendRows(2);
    }
    void nameRow(int row, int code)
    {
        NestTable* list = pts(row);
        list->appendRows(1);
        list->setData(0, 0, QStringLiteral("c%1").arg(code));
        list->setData(0, 1, QStringLiteral("t%1").arg(code));
    }
    NestTable* pts(int row) const { return obj.nestedChild(row, QStringLiteral("Pts")); }
    NestTable* use(int row) const { return obj.nestedChild(row, QStringLiteral("Use")); }

    QObject holder;
    NestTable dict;
    NestTable obj;
    NestTable plain;
};

QString firstCode(const QAbstractItemModel* model)
{
    return model ? model->index(0, 0).data(Qt::EditRole).toString() : QString();
}

MyComboDelegate* comboDelegate(MyTableView* view, int column)
{
    return qobject_cast<MyComboDelegate*>(view->itemDelegateForColumn(column));
}

int ownSelectionModels(QAbstractItemView* view)
{
    return view->findChildren<QItemSelectionModel*>(QString(), Qt::FindDirectChildrenOnly).size();
}

} // namespace

class TestModelViewBunch : public QObject
{
    Q_OBJECT

private slots:
    void init() { ViewSettings::reset(); }
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void oneViewPerKindModelsPerInstance();
    void currentRowSurvivesRebinding();
    void lookupsBoundWhenTheViewIsMade();
    void siblingLookupsFollowTheInstance();
    void entriesDieWithTheirTable_data();
    void entriesDieWithTheirTable();
    void viewOfARemovedInstanceIsEmpty();
    void clearMakesEverythingNew();
    void clearForgetsTheImages();
    void retiredModelGoesWithItsTable();
    void viewFreedElsewhereIsMadeAgain();
    void mutualExternalFormsEnd();
    void rebindingGathersNoSelectionModels();
    void imageLoadedReachesTheAttachmentViews();
    void changedFileReachesTheAttachmentViews();
    void sampleAttachments();
    void damagedSampleAttachmentsSaySo();
};

// Instances of one kind share each view; each has its own model and selection
// model, and the view is bound to the one asked for last.
void TestModelViewBunch::oneViewPerKindModelsPerInstance()
{
    Document doc;
    ModelViewBunch bunch;
    NestTable* a = doc.use(0);
    NestTable* b = doc.use(1);
    QVERIFY(bunch.tableModel(a) != bunch.tableModel(b));
    QVERIFY(bunch.tableSelection(a) != bunch.tableSelection(b));
    QCOMPARE(bunch.tableModel(a), bunch.tableModel(a));
    QCOMPARE(bunch.tableSelection(a)->model(), bunch.tableModel(a));
    QCOMPARE(bunch.tableModel(a)->table(), a);
    QAbstractItemModelTester tester(bunch.tableModel(a), QAbstractItemModelTester::FailureReportingMode::QtTest);

    MyTableView* grid = bunch.tableView(a);
    QCOMPARE(grid->model(), bunch.tableModel(a));
    QCOMPARE(grid->selectionModel(), bunch.tableSelection(a));
    QCOMPARE(bunch.tableView(b), grid);
    QCOMPARE(grid->model(), bunch.tableModel(b));
    QCOMPARE(grid->selectionModel(), bunch.tableSelection(b));

    MyFormView* form = bunch.formView(a);
    QCOMPARE(bunch.formView(b), form);
    QCOMPARE(form->model(), bunch.tableModel(b));
    QCOMPARE(form->selectionModel(), bunch.tableSelection(b));
    QCOMPARE(bunch.formViews().value(QStringLiteral("Use")), form);

    SpatialView* map = bunch.spatialView(doc.pts(0));
    QCOMPARE(bunch.spatialView(doc.pts(1)), map);
    QCOMPARE(map->model(), bunch.tableModel(doc.pts(1)));
    QCOMPARE(map->selectionModel(), bunch.tableSelection(doc.pts(1)));

    // Another kind, other views.
    QVERIFY(bunch.tableView(doc.pts(0)) != grid);
    QVERIFY(bunch.formView(&doc.obj) != form);
    QCOMPARE(bunch.formViews().size(), 2);
    QVERIFY(!grid->parent());
    QVERIFY(!bunch.tableModel(nullptr));
    QVERIFY(!bunch.tableView(nullptr));
}

void TestModelViewBunch::currentRowSurvivesRebinding()
{
    Document doc;
    for (int r = 0; r < 2; ++r)
        doc.pts(r)->appendRows(4);
    ModelViewBunch bunch;
    NestTable* a = doc.pts(0);
    NestTable* b = doc.pts(1);
    MyTableView* grid = bunch.tableView(a);
    grid->setCurrentIndex(grid->model()->index(3, 1));
    bunch.tableView(b);
    QCOMPARE(grid->currentIndex().row(), -1);
    grid->setCurrentIndex(grid->model()->index(1, 0));
    bunch.tableView(a);
    QCOMPARE(grid->currentIndex(), bunch.tableModel(a)->index(3, 1));
    bunch.tableView(b);
    QCOMPARE(grid->currentIndex(), bunch.tableModel(b)->index(1, 0));

    // The form view shows the current row of the instance it is bound to.
    MyFormView* form = bunch.formView(a);
    QCOMPARE(form->selectionModel()->currentIndex().row(), 3);
    bunch.formView(b);
    QCOMPARE(form->selectionModel()->currentIndex().row(), 1);
    bunch.formView(a);
    QCOMPARE(form->selectionModel()->currentIndex().row(), 3);
}

// A kind without references has no dictionaries; the dictionary of a kind
// with references is bound when its first view is made, for all instances.
void TestModelViewBunch::lookupsBoundWhenTheViewIsMade()
{
    Document doc;
    ModelViewBunch bunch;
    MyTableView* plain = bunch.tableView(&doc.plain);
    QVERIFY(!qobject_cast<MyComboDelegate*>(plain->itemDelegateForColumn(0)));

    MyTableView* grid = bunch.tableView(doc.use(3));
    QCOMPARE(comboDelegate(grid, KindCol)->dictionaryModel.data(), bunch.tableModel(&doc.dict));
    bunch.tableView(doc.use(5));
    QCOMPARE(comboDelegate(grid, KindCol)->dictionaryModel.data(), bunch.tableModel(&doc.dict));

    MyFormView* form = bunch.formView(&doc.obj);
    auto* combo = qobject_cast<MyComboBox*>(form->widgets().at(1));
    QVERIFY(combo);
    QCOMPARE(combo->model(), bunch.tableModel(&doc.dict));
    QCOMPARE(form->dictionaryModel(1), bunch.tableModel(&doc.dict));
}

// The select of row 7's Use table offers row 7's Pts rows, in both views and
// in the suggesting select, and still after row 0 is gone.
void TestModelViewBunch::siblingLookupsFollowTheInstance()
{
    Document doc;
    ModelViewBunch bunch;
    MyTableView* grid = bunch.tableView(doc.use(0));
    MyFormView* form = bunch.formView(doc.use(0));
    auto check = [&](int row, const QString& code) {
        NestTable* use = doc.use(row);
        QCOMPARE(bunch.tableView(use), grid);
        QCOMPARE(comboDelegate(grid, PickCol)->dictionaryModel.data(), bunch.tableModel(doc.pts(row)));
        QCOMPARE(firstCode(comboDelegate(grid, PickCol)->dictionaryModel), code);
        QCOMPARE(firstCode(comboDelegate(grid, SuggestCol)->dictionaryModel), code);
        // The shared dictionary stays as it was.
        QCOMPARE(comboDelegate(grid, KindCol)->dictionaryModel.data(), bunch.tableModel(&doc.dict));

        QCOMPARE(bunch.formView(use), form);
        auto* pick = qobject_cast<MyComboBox*>(form->widgets().at(PickCol));
        QCOMPARE(pick->model(), bunch.tableModel(doc.pts(row)));
        QCOMPARE(firstCode(pick->model()), code);
        auto* suggest = qobject_cast<MyComboBox*>(form->widgets().at(SuggestCol));
        auto* completion = suggest->findChild<SuggestCompletion*>();
        QVERIFY(completion);
        QCOMPARE(completion->sourceModel(), bunch.tableModel(doc.pts(row)));
        QCOMPARE(suggest->count(), 1);
        QCOMPARE(firstCode(suggest->model()), code);
        QCOMPARE(form->dictionaryModel(KindCol), bunch.tableModel(&doc.dict));
    };
    check(7, QStringLiteral("c7"));
    check(0, QStringLiteral("c0"));
    check(7, QStringLiteral("c7"));

    // The key of the row's own list is found.
    auto* pick = qobject_cast<MyComboBox*>(form->widgets().at(PickCol));
    pick->setKeyText(QStringLiteral("c7"));
    QCOMPARE(pick->currentIndex(), 0);

    doc.obj.removeRows(0, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    check(6, QStringLiteral("c7"));
    check(0, QStringLiteral("c1"));
    // A new row's instance looks up its own list.
    doc.obj.insertRows(0, 1);
    doc.nameRow(0, 42);
    check(0, QStringLiteral("c42"));
    check(7, QStringLiteral("c7"));
}

void TestModelViewBunch::entriesDieWithTheirTable_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("removeRows") << QStringLiteral("removeRows");
    QTest::newRow("few runs") << QStringLiteral("fewRuns");
    QTest::newRow("many runs") << QStringLiteral("manyRuns");
    QTest::newRow("clear") << QStringLiteral("clear");
}

// When a row goes, the model and selection model of its instances go at once;
// the instance that takes its place gets new ones over itself.
void TestModelViewBunch::entriesDieWithTheirTable()
{
    QFETCH(QString, how);
    Document doc(24);
    ModelViewBunch bunch;
    NestTable* doomed = doc.use(2);
    QPointer<MyTableModel> model = bunch.tableModel(doomed);
    QPointer<QItemSelectionModel> selection = bunch.tableSelection(doomed);
    QPointer<MyTableModel> survivor = bunch.tableModel(doc.use(1));
    if (how == QLatin1String("removeRows")) {
        doc.obj.removeRows(2, 1);
    } else if (how == QLatin1String("fewRuns")) {
        doc.obj.removeRowSet({ 2, 5 });
    } else if (how == QLatin1String("manyRuns")) {
        QVector<int> rows;
        for (int r = 2; r < 24; r += 2)
            rows << r;
        doc.obj.removeRowSet(rows);
    } else {
        doc.obj.clear();
    }
    // No event loop in between: nothing may be left pointing at the dead table.
    QVERIFY(model.isNull());
    QVERIFY(selection.isNull());
    QCOMPARE(survivor.isNull(), how == QLatin1String("clear"));

    doc.obj.insertRows(0, 3);
    for (int r = 0; r < 3; ++r) {
        NestTable* fresh = doc.use(r);
        MyTableModel* m = bunch.tableModel(fresh);
        QCOMPARE(m->table(), fresh);
        QCOMPARE(bunch.tableSelection(fresh)->model(), m);
        QCOMPARE(m->rowCount(), fresh->rowCount);
    }
}

// A view still showing a removed instance is left empty, and paints.
void TestModelViewBunch::viewOfARemovedInstanceIsEmpty()
{
    Document doc;
    doc.use(2)->appendRows(3);
    ModelViewBunch bunch;
    MyTableView* grid = bunch.tableView(doc.use(2));
    MyFormView* form = bunch.formView(doc.use(2));
    SpatialView* map = bunch.spatialView(doc.use(2));
    grid->resize(300, 200);
    doc.obj.removeRows(2, 1);
    QVERIFY(!grid->model());
    QVERIFY(!form->model());
    QVERIFY(!map->model());
    QVERIFY(!grid->grab().isNull());
    QVERIFY(!form->grab().isNull());
    QVERIFY(!map->grab().isNull());
    // And it takes the next instance as usual.
    QCOMPARE(bunch.tableView(doc.use(2)), grid);
    QCOMPARE(grid->model(), bunch.tableModel(doc.use(2)));
}

void TestModelViewBunch::clearMakesEverythingNew()
{
    Document doc;
    ModelViewBunch bunch;
    QPointer<MyTableModel> model = bunch.tableModel(doc.use(0));
    QPointer<QItemSelectionModel> selection = bunch.tableSelection(doc.use(0));
    QPointer<MyTableView> grid = bunch.tableView(doc.use(0));
    QPointer<MyFormView> form = bunch.formView(doc.use(0));
    QPointer<SpatialView> map = bunch.spatialView(doc.pts(0));
    ImageCache::instance()->getInfo(QStringLiteral("/nowhere/x.png"));

    bunch.clear();
    QVERIFY(bunch.formViews().isEmpty());
    // Freed later, as a view may be on the stack when the file closes.
    QVERIFY(model && selection && grid && form && map);
    QVERIFY(bunch.tableModel(doc.use(0)) != model);
    QVERIFY(bunch.tableSelection(doc.use(0)) != selection);
    QVERIFY(bunch.tableView(doc.use(0)) != grid);
    QVERIFY(bunch.formView(doc.use(0)) != form);
    QVERIFY(bunch.spatialView(doc.pts(0)) != map);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!model && !selection && !grid && !form && !map);
}

// A closed file's pictures are not kept: the next file may hold others by the same names.
void TestModelViewBunch::clearForgetsTheImages()
{
    PackageFolder folder;
    const QString key = folder.file(QStringLiteral("pic.png"));
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(key, "PNG"));
    ModelViewBunch bunch;
    ImageCache* cache = bunch.imageCache();
    VERDANO_TRY_VERIFY(!cache->getScaled(key).isNull());
    QCOMPARE(cache->getInfo(key).widthPx, 40);
    bunch.clear();
    QVERIFY(cache->getScaled(key).isNull());
    // The load asked for again ends before the folder goes.
    VERDANO_TRY_VERIFY(!cache->isLoading(key));
}

// The shell clears the cache and then the document before the event loop
// runs: the models waiting for deletion go with their tables.
void TestModelViewBunch::retiredModelGoesWithItsTable()
{
    auto doc = std::make_unique<Document>();
    ModelViewBunch bunch;
    QPointer<MyTableModel> model = bunch.tableModel(doc->use(3));
    QPointer<QItemSelectionModel> selection = bunch.tableSelection(doc->use(3));
    QPointer<MyTableModel> top = bunch.tableModel(&doc->obj);
    bunch.clear();
    QVERIFY(model && top);
    doc->obj.removeRows(3, 1);
    QVERIFY(!model && !selection);
    QVERIFY(top);
    doc.reset();
    QVERIFY(!top);
}

void TestModelViewBunch::viewFreedElsewhereIsMadeAgain()
{
    Document doc;
    ModelViewBunch bunch;
    delete bunch.tableView(&doc.plain);
    MyTableView* grid = bunch.tableView(&doc.plain);
    QVERIFY(grid);
    QCOMPARE(grid->model(), bunch.tableModel(&doc.plain));
    delete bunch.formView(&doc.plain);
    QVERIFY(bunch.formViews().isEmpty());
    delete bunch.spatialView(&doc.plain);
    bunch.clear();
}

// Two kinds whose selects take their filter from each other's forms: making
// one form view makes the other, bound to its own table, and ends.
void TestModelViewBunch::mutualExternalFormsEnd()
{
    PackControl* p = pack(QStringLiteral("Mutual"));
    FormTableControl* dict = formTable(p, QStringLiteral("D"));
    dict->ref = true;
    input(dict, QStringLiteral("K"));
    input(dict, QStringLiteral("V"));
    input(dict, QStringLiteral("F"));
    FormTableControl* kinds[2] = { formTable(p, QStringLiteral("A")), formTable(p, QStringLiteral("B")) };
    for (int i = 0; i < 2; ++i) {
        InputControl* s = select(kinds[i], QStringLiteral("S"), QStringLiteral("D"));
        s->extended = true;
        s->externalFormTable = kinds[1 - i]->name;
        s->externalColumn = 0;
        s->filterColumn = 2;
    }
    initTree(p);
    QObject holder;
    NestTable d(dict, &holder);
    NestTable a(kinds[0], &holder);
    NestTable b(kinds[1], &holder);
    a.bindForeignExternalTables();
    b.bindForeignExternalTables();
    QCOMPARE(a.externalTables.value(0), &b);
    ModelViewBunch bunch;
    MyFormView* formA = bunch.formView(&a);
    QVERIFY(formA);
    // The external kind's form came with it, bound to the external table.
    QCOMPARE(bunch.formViews().keys().size(), 2);
    MyFormView* formB = bunch.formViews().value(QStringLiteral("B"));
    QVERIFY(formB);
    QCOMPARE(formB->model(), bunch.tableModel(&b));
    QCOMPARE(formA->model(), bunch.tableModel(&a));
    QCOMPARE(bunch.formView(&b), formB);
    QCOMPARE(formA->dictionaryModel(0), bunch.tableModel(&d));
}

void TestModelViewBunch::rebindingGathersNoSelectionModels()
{
    Document doc;
    ModelViewBunch bunch;
    MyTableView* grid = bunch.tableView(doc.use(0));
    SpatialView* map = bunch.spatialView(doc.pts(0));
    for (int i = 0; i < 20; ++i) {
        bunch.tableView(doc.use(i % 2));
        bunch.spatialView(doc.pts(i % 2));
    }
    QCOMPARE(ownSelectionModels(grid), 0);
    QCOMPARE(ownSelectionModels(grid->horizontalHeader()), 0);
    QCOMPARE(ownSelectionModels(grid->verticalHeader()), 0);
    QCOMPARE(ownSelectionModels(map), 0);
    QCOMPARE(grid->horizontalHeader()->selectionModel(), bunch.tableSelection(doc.use(1)));
}

namespace {

// The sample package file beside its two attached PDFs, in the current folder.
std::unique_ptr<PackHolder> loadSample(const PackageFolder& folder)
{
    for (const char* name : { "MezhevoiPlan_obrazec.vdp", "vypiska_egrn.pdf", "skhema_raspolozheniya.pdf" }) {
        const QString file = QString::fromLatin1(name);
        if (!QFile::copy(TestEnvironment::sourcePath(QStringLiteral("resources/samples/") + file), folder.file(file)))
            return nullptr;
    }
    auto doc = std::make_unique<PackHolder>(samplePack(), nullptr);
    if (!doc->load(folder.file(QStringLiteral("MezhevoiPlan_obrazec.vdp"))))
        return nullptr;
    return doc;
}

// The regions of the paint events a widget gets.
class PaintRecorder : public QObject
{
public:
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    QVector<QRegion> regions;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            regions << static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

} // namespace

// Through the bunch's own connections, an arriving picture repaints the list items that show it
// and nothing else, and refits the image view only when it is the picture shown there.
void TestModelViewBunch::imageLoadedReachesTheAttachmentViews()
{
    PackageFolder folder;
    PackControl* p = pack(QStringLiteral("Arrivals"));
    FormTableControl* files = formTable(p, QStringLiteral("Files"));
    input(files, QStringLiteral("f"), Type::FileRef);
    initTree(p);
    QObject holder;
    NestTable table(files, &holder);
    const int rows = 10;
    table.appendRows(rows);
    // Files that are not there: no picture arrives but those the test announces.
    for (int row = 0; row < rows; ++row)
        table.setData(row, 0, QStringLiteral("pic%1.png").arg(row));
    ImageCache* cache = ImageCache::instance();
    cache->setScaledSize(40, 30);

    ModelViewBunch bunch;
    AnnexListView* list = bunch.annexListView(&table);
    AnnexImageView* image = bunch.annexImageView(&table);
    QCOMPARE(bunch.annexListView(&table), list);
    QCOMPARE(bunch.annexImageView(&table), image);
    QCOMPARE(list->model(), bunch.tableModel(&table));
    QCOMPARE(image->selectionModel(), bunch.tableSelection(&table));
    QCOMPARE(list->selectionModel(), bunch.tableSelection(&table));
    QAbstractItemModel* model = bunch.tableModel(&table);
    bunch.tableSelection(&table)->setCurrentIndex(model->index(4, 0), QItemSelectionModel::NoUpdate);
    QCOMPARE(image->currentImagePath(), folder.file(QStringLiteral("pic4.png")));

    list->resize(200, 300);
    image->resize(300, 300);
    list->show();
    image->show();
    QVERIFY(QTest::qWaitForWindowExposed(list, hangCeilingMs));
    QVERIFY(QTest::qWaitForWindowExposed(image, hangCeilingMs));
    image->zoomIn();
    QVERIFY(!image->fitMode);
    const QRect screen = list->viewport()->rect();
    for (int row : {0, 1, 2})
        QVERIFY(screen.contains(list->visualRect(model->index(row, 0))));
    // The missing files shown fail, and their boxes say so; the announcements below come after.
    for (int row = 0; row < rows; ++row)
        VERDANO_TRY_VERIFY(!cache->isLoading(folder.file(QStringLiteral("pic%1.png").arg(row))));
    list->paintArrivals();
    QCoreApplication::processEvents();
    PaintRecorder listPaints(list->viewport());
    PaintRecorder imagePaints(image->viewport());
    // A paint of one pixel, asked for after the announcement: the first paint must be that one alone.
    const QRect mark(0, 0, 1, 1);
    auto paintsNothingElse = [&] {
        list->paintArrivals();
        list->viewport()->update(mark);
        image->viewport()->update(mark);
        VERDANO_TRY_VERIFY(!listPaints.regions.isEmpty() && !imagePaints.regions.isEmpty());
        QCOMPARE(listPaints.regions.first(), QRegion(mark));
        QCOMPARE(imagePaints.regions.first(), QRegion(mark));
        listPaints.regions.clear();
        imagePaints.regions.clear();
    };

    // A picture no item shows repaints nothing.
    emit cache->imageLoaded(folder.file(QStringLiteral("elsewhere.png")));
    paintsNothingElse();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!image->fitMode);

    // The picture of row 1 repaints its item, at the arrival frame's end, and nothing more.
    emit cache->imageLoaded(folder.file(QStringLiteral("pic1.png")));
    VERDANO_TRY_VERIFY(!listPaints.regions.isEmpty());
    const QRegion painted = listPaints.regions.first();
    QVERIFY(painted.contains(list->visualRect(model->index(1, 0))));
    QVERIFY(!painted.intersects(list->visualRect(model->index(0, 0))));
    QVERIFY(!painted.intersects(list->visualRect(model->index(2, 0))));
    listPaints.regions.clear();
    QVERIFY(!image->fitMode);
    paintsNothingElse();
    if (QTest::currentTestFailed())
        return;

    // The image view's own picture refits and repaints it.
    emit cache->imageLoaded(image->currentImagePath());
    QVERIFY(image->fitMode);
    VERDANO_TRY_VERIFY(!imagePaints.regions.isEmpty());
    QVERIFY(imagePaints.regions.first().contains(image->viewport()->rect()));
}

// The watcher reports a changed file: the cache forgets it (as the shell wires
// it) and both views show the new picture without any other event.
void TestModelViewBunch::changedFileReachesTheAttachmentViews()
{
    PackageFolder folder;
    const QString key = folder.file(QStringLiteral("pic.png"));
    auto writePicture = [&](const QSize& size, const QColor& color) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(color);
        return picture.save(key, "PNG");
    };
    QVERIFY(writePicture(QSize(200, 100), Qt::red));
    PackControl* p = pack(QStringLiteral("Watched"));
    FormTableControl* files = formTable(p, QStringLiteral("Files"));
    input(files, QStringLiteral("f"), Type::FileRef);
    initTree(p);
    QObject holder;
    NestTable table(files, &holder);
    table.appendRows(1);
    table.setData(0, 0, QStringLiteral("pic.png"));

    ImageCache* cache = ImageCache::instance();
    cache->setScaledSize(120, 120);
    const QMetaObject::Connection dropOnChange
        = connect(AnnexWatcher::instance(), &AnnexWatcher::fileChanged, cache, &ImageCache::remove);
    ModelViewBunch bunch;
    AnnexListView* list = bunch.annexListView(&table);
    AnnexImageView* image = bunch.annexImageView(&table);
    bunch.tableSelection(&table)->setCurrentIndex(bunch.tableModel(&table)->index(0, 0), QItemSelectionModel::NoUpdate);
    list->resize(300, 300);
    image->setFrameShape(QFrame::NoFrame);
    image->resize(400, 400);
    list->show();
    image->show();
    QVERIFY(QTest::qWaitForWindowExposed(list, hangCeilingMs));
    QVERIFY(QTest::qWaitForWindowExposed(image, hangCeilingMs));
    VERDANO_TRY_VERIFY(!cache->getScaled(key).isNull() && !cache->getOrigin(key).isNull());
    VERDANO_TRY_COMPARE(image->zoom, 2.0); // 200 wide in 400

    QVERIFY(writePicture(QSize(100, 100), Qt::blue));
    QSignalSpy loaded(cache, &ImageCache::imageLoaded);
    emit AnnexWatcher::instance()->fileChanged(key);
    VERDANO_TRY_VERIFY(loaded.contains(QVariantList { key }));
    VERDANO_TRY_COMPARE(image->zoom, 4.0);
    VERDANO_TRY_VERIFY(!cache->getScaled(key).isNull());
    const QRect box = list->delegate->boxRect(list->visualRect(bunch.tableModel(&table)->index(0, 0)), 0);
    QCOMPARE(QColor(list->viewport()->grab().toImage().pixel(box.center())), QColor(Qt::blue));
    disconnect(dropOnChange);
}

// Both attachment views over the sample file's attached PDFs, as the user sees
// them once the previews have come.
void TestModelViewBunch::sampleAttachments()
{
    PackageFolder folder;
    std::unique_ptr<PackHolder> doc = loadSample(folder);
    QVERIFY(doc);
    NestTable* documents = doc->realChild(QStringLiteral("Documents"));
    ModelViewBunch bunch;
    ImageCache* cache = bunch.imageCache();
    // The program's default thumbnails.
    cache->setScaledSize(gst[Key::thumbWidth].toInt(), gst[Key::thumbHeight].toInt());
    AnnexListView* list = bunch.annexListView(documents);
    list->resize(360, 680);
    list->show();
    QVERIFY(QTest::qWaitForWindowExposed(list, hangCeilingMs));
    for (const char* name : { "vypiska_egrn.pdf", "skhema_raspolozheniya.pdf" })
        VERDANO_TRY_VERIFY(!cache->getScaled(annexKey(QString::fromLatin1(name))).isNull());
    VERDANO_TRY_VERIFY(cache->getInfo(annexKey(QStringLiteral("vypiska_egrn.pdf"))).widthPx > 0);
    bunch.tableSelection(documents)->setCurrentIndex(
        bunch.tableModel(documents)->index(1, 3), QItemSelectionModel::SelectCurrent);
    list->viewport()->repaint();
    // The thumbnail box of row 1 holds the rendered first page, not the white of the list.
    const QRect box = list->delegate->boxRect(list->visualRect(bunch.tableModel(documents)->index(0, 3)), 0);
    const QImage shot = list->viewport()->grab().toImage();
    int inked = 0;
    for (int y = box.top() + 20; y < box.bottom() - 20; y += 3)
        for (int x = box.left() + 10; x < box.right() - 10; x += 3)
            inked += QColor(shot.pixel(x, y)).lightness() < 128;
    QVERIFY(inked > 0);
    saveScreenshot(list, QStringLiteral("sample-annexlistview"));

    AnnexImageView* image = bunch.annexImageView(documents);
    image->resize(500, 600);
    image->show();
    QVERIFY(QTest::qWaitForWindowExposed(image, hangCeilingMs));
    VERDANO_TRY_VERIFY(!cache->getOrigin(image->currentImagePath()).isNull());
    VERDANO_TRY_VERIFY(image->fitMode && image->imageRect.height() > 0 && image->imageRect.height() >= image->viewport()->height() - 1);
    saveScreenshot(image, QStringLiteral("sample-anneximageview"));
    cache->setScaledSize(120, 120);
}

// The sample's two PDFs damaged as users get them, one cut by a broken download, the other a
// scan saved as PNG under the PDF's name: through the bunch's own connections, with no other
// event, each box turns from loading to the mark of a file that cannot be shown, and so does the
// full-size view of one; the status line names each file once.
void TestModelViewBunch::damagedSampleAttachmentsSaySo()
{
    PackageFolder folder;
    std::unique_ptr<PackHolder> doc = loadSample(folder);
    QVERIFY(doc);
    const QString cut = folder.file(QStringLiteral("vypiska_egrn.pdf"));
    const QString renamed = folder.file(QStringLiteral("skhema_raspolozheniya.pdf"));
    const QByteArray pdf = readFile(cut);
    writeFile(cut, pdf.left(pdf.size() / 2));
    {
        QImage scan(300, 400, QImage::Format_RGB32);
        scan.fill(Qt::lightGray);
        QVERIFY(scan.save(renamed, "PNG"));
    }
    NestTable* documents = doc->realChild(QStringLiteral("Documents"));
    ModelViewBunch bunch;
    ImageCache* cache = bunch.imageCache();
    cache->setScaledSize(gst[Key::thumbWidth].toInt(), gst[Key::thumbHeight].toInt());
    const auto restore = qScopeGuard([&] { cache->setScaledSize(120, 120); });
    StatusCollector::instance().clear();
    AnnexListView* list = bunch.annexListView(documents);
    AnnexImageView* image = bunch.annexImageView(documents);
    QAbstractItemModel* model = bunch.tableModel(documents);
    const QList<int>& columns = list->delegate->annexColumns;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column : columns) {
            if (annexKey(model->index(row, column).data().toString()) == renamed)
                bunch.tableSelection(documents)->setCurrentIndex(model->index(row, column), QItemSelectionModel::NoUpdate);
        }
    }
    QCOMPARE(image->currentImagePath(), renamed);
    list->resize(360, 680);
    image->resize(500, 600);

    // Which paints came after each failure: those are the bunch's doing.
    PaintRecorder listPaints(list->viewport());
    PaintRecorder imagePaints(image->viewport());
    QHash<QString, QPair<int, int>> failedAt;
    connect(cache, &ImageCache::imageFailed, list, [&](const QString& key) {
        failedAt.insert(key, {listPaints.regions.size(), imagePaints.regions.size()});
    });
    list->show();
    image->show();
    QVERIFY(QTest::qWaitForWindowExposed(list, hangCeilingMs));
    QVERIFY(QTest::qWaitForWindowExposed(image, hangCeilingMs));
    VERDANO_TRY_VERIFY(failedAt.contains(cut) && failedAt.contains(renamed));

    QHash<QString, QRect> boxes;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int k = 0; k < columns.size(); ++k) {
            const QString key = annexKey(model->index(row, columns.at(k)).data().toString());
            if (key == cut || key == renamed)
                boxes.insert(key, list->delegate->boxRect(list->visualRect(model->index(row, list->modelColumn())), k));
        }
    }
    QCOMPARE(boxes.size(), 2);
    const auto paintedAfter = [](const PaintRecorder& paints, int from, const QRect& rect) {
        for (int i = from; i < paints.regions.size(); ++i) {
            if (paints.regions.at(i).contains(rect))
                return true;
        }
        return false;
    };
    for (const QString& key : {cut, renamed})
        VERDANO_TRY_VERIFY2(paintedAfter(listPaints, failedAt.value(key).first, boxes.value(key)), qPrintable(key));
    VERDANO_TRY_VERIFY(paintedAfter(imagePaints, failedAt.value(renamed).second, image->imageRect));

    const QImage listShot = list->viewport()->grab().toImage();
    for (const QString& key : {cut, renamed})
        QVERIFY2(DamagedFiles::showsMark(listShot, boxes.value(key)), qPrintable(key));
    QCOMPARE(DamagedFiles::toolTipAt(list->viewport(), boxes.value(cut).center()), QStringLiteral("PDF повреждён"));
    QCOMPARE(DamagedFiles::toolTipAt(list->viewport(), boxes.value(renamed).center()),
        QStringLiteral("Файл не является PDF"));
    QVERIFY(DamagedFiles::showsMark(image->viewport()->grab().toImage(), image->imageRect));
    QCOMPARE(DamagedFiles::toolTipAt(image->viewport(), image->imageRect.center()), QStringLiteral("Файл не является PDF"));
    saveScreenshot(list, QStringLiteral("sample-annexlistview-damaged"));
    for (const QString& key : {cut, renamed})
        QCOMPARE(DamagedFiles::statusLinesNaming(key).size(), 1);
}

VERDANO_TEST_MAIN(TestModelViewBunch)
#include "tst_modelviewbunch.moc"
