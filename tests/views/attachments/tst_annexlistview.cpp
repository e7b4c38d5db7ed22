#include "../core/tabletrees.h"
#include "../shell/screenshot.h"
#include "annexfixture.h"
#include "damagedfiles.h"
#include "heldpicturethread.h"
#include "recordingdevice.h"
#include "testenvironment.h"
#include "viewsettings.h"

#include "annexdelegate.h"
#include "annexlistview.h"
#include "annexpaths.h"
#include "imagecache.h"
#include "myfilerefedit.h"
#include "mytablemodel.h"

#include <QAbstractItemModelTester>
#include <QImage>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QtTest>

using namespace TableTrees;
using Type = InputControl::InputType;

namespace {

// Six columns, attachments in columns 3 and 5 (shown as Яч. 4 and Яч. 6);
// and a kind without attachments.
PackControl* definitions()
{
    static PackControl* root = [] {
        PackControl* p = pack(QStringLiteral("ListPack"));
        FormTableControl* t = formTable(p, QStringLiteral("Docs"));
        input(t, QStringLiteral("a"));
        input(t, QStringLiteral("b"));
        input(t, QStringLiteral("c"));
        input(t, QStringLiteral("f1"), Type::FileRef);
        input(t, QStringLiteral("d"));
        input(t, QStringLiteral("f2"), Type::FileRef);
        FormTableControl* plain = formTable(p, QStringLiteral("Plain"));
        input(plain, QStringLiteral("x"));
        initTree(p);
        return p;
    }();
    return root;
}

FormTableControl* twoFileKind()
{
    return static_cast<FormTableControl*>(definitions()->realChildren.at(0));
}

FormTableControl* plainKind()
{
    return static_cast<FormTableControl*>(definitions()->realChildren.at(1));
}

void writeImage(const QString& path, const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QVERIFY(image.save(path, "PNG"));
}

// A table of the two-file kind with its model and selection, and a list over them.
struct Fixture
{
    explicit Fixture(int rows = 3)
        : table(twoFileKind(), &holder)
        , model(&table, nullptr)
        , selection(&model)
        , view(ImageCache::instance())
    {
        table.appendRows(rows);
        view.setModel(&model);
        view.setSelectionModel(&selection);
    }
    QModelIndex cell(int row, int col) const { return model.index(row, col); }
    QRect box(int row, int k) const { return view.delegate->boxRect(view.visualRect(model.index(row, 3)), k); }
    // What the delegate paints for one row.
    void paintRow(RecordingDevice& device, int row) const
    {
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.widget = &view;
        option.rect = QRect(QPoint(0, 0), view.delegate->sizeHint(option, QModelIndex()));
        QPainter painter(&device);
        view.delegate->paint(&painter, option, model.index(row, 3));
    }

    QObject holder;
    NestTable table;
    MyTableModel model;
    QItemSelectionModel selection;
    AnnexListView view;
};

void click(AnnexListView& view, const QPoint& pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, pos);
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

// The list's own delegate, keeping the rows it was asked to paint.
class CountingDelegate : public AnnexDelegate
{
public:
    explicit CountingDelegate(const AnnexDelegate* model)
        : AnnexDelegate(model->cache, model->margin, model->annexColumns)
    { }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        rows << index.row();
        AnnexDelegate::paint(painter, option, index);
    }
    mutable QList<int> rows;
};

QStringList s_chooserAnswer;
int s_chooserCalls = 0;
QStringList answerChooser(QWidget*, const QString&, const QString&, const QString&, bool)
{
    ++s_chooserCalls;
    return s_chooserAnswer;
}

} // namespace

class TestAnnexListView : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        ViewSettings::reset();
        ImageCache::instance()->setScaledSize(120, 120);
        ImageCache::instance()->clear();
        MyFileRefEdit::s_chooseFiles = answerChooser;
        s_chooserCalls = 0;
    }

    void sizeHint_data();
    void sizeHint();
    void columnsFollowTheModel();
    void boxLabels();
    void labelsOff();
    void frameColours();
    void thumbnailLandsInItsBox();
    void keyIsTheWatchersKey();
    void clicksSelectCells();
    void shiftClickSelectsTheRectangle_data();
    void shiftClickSelectsTheRectangle();
    void doubleClickChoosesAFile();
    void arrivalsPaintOnlyTheirItems_data();
    void arrivalsPaintOnlyTheirItems();
    void arrivalsOffScreenPaintNothing();
    void picturesOnScreenLoadFirst();
    void onlyBoxesOnScreenAreShown();
    void damagedPictureSaysSo_data();
    void damagedPictureSaysSo();
    void loadingLooksApartFromFailed();
    void picturesScrolledAwayStopAtTheScroll();
};

void TestAnnexListView::sizeHint_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<bool>("twoColumns");
    QTest::addColumn<QSize>("hint");
    QTest::newRow("two columns") << 120 << 120 << true << QSize(140, 270);
    QTest::newRow("plain model keeps one box") << 120 << 120 << false << QSize(140, 140);
    QTest::newRow("wide thumbnails") << 200 << 80 << true << QSize(220, 190);
}

void TestAnnexListView::sizeHint()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(bool, twoColumns);
    QFETCH(QSize, hint);
    ImageCache::instance()->setScaledSize(w, h);
    QObject holder;
    NestTable table(twoColumns ? twoFileKind() : plainKind(), &holder);
    table.appendRows(3);
    MyTableModel model(&table, nullptr);
    AnnexListView view(ImageCache::instance());
    view.setModel(&model);
    QCOMPARE(view.delegate->sizeHint(QStyleOptionViewItem(), QModelIndex()), hint);
    view.resize(400, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, hangCeilingMs));
    // Items take the list's width; the height is the hint's.
    const QRect third = view.visualRect(model.index(2, view.modelColumn()));
    QCOMPARE(third.height(), hint.height());
    QVERIFY(third.width() >= hint.width());
    QCOMPARE(third.top(), 2 * hint.height());
    // One box per attachment column, stacked, centred in the item.
    if (twoColumns) {
        const QRect item = view.visualRect(model.index(1, 3));
        QCOMPARE(view.delegate->boxRect(item, 0),
            QRect(item.left() + (item.width() - w) / 2, item.top() + 10, w, h));
        QCOMPARE(view.delegate->boxRect(item, 1),
            QRect(item.left() + (item.width() - w) / 2, item.top() + 10 + h + 10, w, h));
    }
}

void TestAnnexListView::columnsFollowTheModel()
{
    Fixture f;
    QAbstractItemModelTester tester(&f.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(f.view.delegate->annexColumns, QList<int>({ 3, 5 }));
    QCOMPARE(f.view.modelColumn(), 3);
    // A model of another kind leaves the columns as they were.
    QStandardItemModel other(2, 2);
    f.view.setModel(&other);
    QCOMPARE(f.view.delegate->annexColumns, QList<int>({ 3, 5 }));
}

// Box labels are the 1-based column, the file name after the last slash, the
// row number; an empty or unloaded cell has no size lines.
void TestAnnexListView::boxLabels()
{
    Fixture f;
    f.model.setData(f.cell(2, 3), QStringLiteral("AddFiles/file0001.pdf"), Qt::EditRole);
    f.model.setData(f.cell(2, 5), QStringLiteral("plain.png"), Qt::EditRole);
    RecordingDevice device;
    f.paintRow(device, 2);
    // The files are asked for as the row is painted: their boxes say they load.
    QCOMPARE(device.texts(),
        QStringList({ "Загрузка…", "Яч. 4", "file0001.pdf", "Загрузка…", "Яч. 6", "plain.png", "Ряд 3" }));

    RecordingDevice empty;
    f.paintRow(empty, 0);
    QCOMPARE(empty.texts(), QStringList({ "Яч. 4", "Яч. 6", "Ряд 1" }));
    // The row outline stops one pixel inside the item's bottom-right corner.
    QVERIFY(empty.colorOfFrame(QRect(0, 0, 139, 269)).isValid());
}

void TestAnnexListView::labelsOff()
{
    Fixture f;
    mutableGst[Key::showListInfo] = false;
    f.model.setData(f.cell(0, 3), QStringLiteral("AddFiles/file0001.pdf"), Qt::EditRole);
    RecordingDevice device;
    f.paintRow(device, 0);
    // The sign of the load stands where the thumbnail will.
    QCOMPARE(device.texts(), QStringList({ "Загрузка…", "Ряд 1" }));
    QCOMPARE(device.frames().size(), 3); // two boxes and the row
}

void TestAnnexListView::frameColours()
{
    Fixture f;
    mutableGst[Key::imgSelectedColor] = QStringLiteral("#00ff00"); // a colour given as text
    f.selection.select(f.cell(1, 5), QItemSelectionModel::Select);
    f.selection.setCurrentIndex(f.cell(1, 3), QItemSelectionModel::NoUpdate);
    RecordingDevice device;
    f.paintRow(device, 1);
    const QRect item(QPoint(0, 0), f.view.delegate->sizeHint(QStyleOptionViewItem(), QModelIndex()));
    QCOMPARE(device.colorOfText(QStringLiteral("Яч. 4")), gst[Key::imgCurrentColor].value<QColor>());
    QCOMPARE(device.colorOfFrame(f.view.delegate->boxRect(item, 0)), gst[Key::imgCurrentColor].value<QColor>());
    QCOMPARE(device.colorOfFrame(f.view.delegate->boxRect(item, 1)), QColor(0, 255, 0));
    QCOMPARE(device.colorOfText(QStringLiteral("Ряд 2")), QColor(Qt::darkGray));

    RecordingDevice other;
    f.paintRow(other, 0);
    QCOMPARE(other.colorOfFrame(f.view.delegate->boxRect(item, 0)).rgb(), QColor(Qt::black).rgb());
}

// A loaded thumbnail is drawn centred in its box, and its size lines appear.
void TestAnnexListView::thumbnailLandsInItsBox()
{
    PackageFolder folder;
    writeImage(folder.file(QStringLiteral("AddFiles/wide.png")), QSize(200, 100), Qt::red);
    writeImage(folder.file(QStringLiteral("tall.png")), QSize(50, 100), Qt::blue);
    Fixture f;
    f.model.setData(f.cell(0, 3), QStringLiteral("AddFiles/wide.png"), Qt::EditRole);
    f.model.setData(f.cell(0, 5), QStringLiteral("tall.png"), Qt::EditRole);
    f.view.resize(300, 400);
    f.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.view, hangCeilingMs));
    ImageCache* cache = ImageCache::instance();
    // The view paints; the cache loads in the background and says so.
    QSignalSpy loaded(cache, &ImageCache::imageLoaded);
    f.view.viewport()->repaint();
    VERDANO_TRY_VERIFY(!cache->getScaled(folder.file(QStringLiteral("AddFiles/wide.png"))).isNull());
    VERDANO_TRY_VERIFY(!cache->getScaled(folder.file(QStringLiteral("tall.png"))).isNull());
    QVERIFY(loaded.count() >= 2);

    RecordingDevice device;
    f.paintRow(device, 0);
    QCOMPARE(device.pixmaps().size(), 2);
    // Box 0 is 120 × 120 at (10, 10): the 2:1 picture is 120 × 60, centred.
    QCOMPARE(device.pixmaps().at(0).toRect(), QRect(10, 10 + 59 - 29, 120, 60));
    QCOMPARE(device.pixmaps().at(1).toRect(), QRect(10 + 59 - 29, 140, 60, 120));
    QVERIFY(device.texts().contains(QStringLiteral("200 × 100 px")));
    QVERIFY(device.texts().contains(QStringLiteral("50 × 100 px")));

    // What the user sees: red inside the first box, blue inside the second.
    const QImage shot = f.view.viewport()->grab().toImage();
    const QRect first = f.box(0, 0);
    const QRect second = f.box(0, 1);
    QCOMPARE(QColor(shot.pixel(first.center())), QColor(Qt::red));
    QVERIFY(QColor(shot.pixel(first.center().x(), first.top() + 15)) != QColor(Qt::red));
    QCOMPARE(QColor(shot.pixel(second.center())), QColor(Qt::blue));
    QVERIFY(QColor(shot.pixel(second.left() + 10, second.center().y())) != QColor(Qt::blue));
    saveScreenshot(&f.view, QStringLiteral("annexlistview-thumbnails"));
}

// The view asks the cache under the cleaned absolute path, the one the
// watcher reports, so that a reported change reaches the thumbnail.
void TestAnnexListView::keyIsTheWatchersKey()
{
    PackageFolder folder;
    writeImage(folder.file(QStringLiteral("pic.png")), QSize(30, 20), Qt::green);
    Fixture f;
    const QString text = QStringLiteral("AddFiles/../pic.png");
    f.model.setData(f.cell(0, 3), text, Qt::EditRole);
    QCOMPARE(annexKey(text), folder.file(QStringLiteral("pic.png")));
    RecordingDevice device;
    f.paintRow(device, 0);
    ImageCache* cache = ImageCache::instance();
    VERDANO_TRY_VERIFY(!cache->getScaled(folder.file(QStringLiteral("pic.png"))).isNull());
    RecordingDevice loaded;
    f.paintRow(loaded, 0);
    QCOMPARE(loaded.pixmaps().size(), 1);

    // The watcher's report drops exactly that entry.
    cache->remove(folder.file(QStringLiteral("pic.png")));
    RecordingDevice dropped;
    f.paintRow(dropped, 0);
    QCOMPARE(dropped.pixmaps().size(), 0);
}

void TestAnnexListView::clicksSelectCells()
{
    Fixture f;
    f.view.resize(300, 700);
    f.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.view, hangCeilingMs));
    click(f.view, f.box(1, 1).center());
    QCOMPARE(f.selection.currentIndex(), f.cell(1, 5));
    QCOMPARE(f.selection.selectedIndexes(), QModelIndexList({ f.cell(1, 5) }));
    // Control adds, and takes away again.
    click(f.view, f.box(0, 0).topLeft(), Qt::ControlModifier);
    QCOMPARE(f.selection.currentIndex(), f.cell(0, 3));
    QCOMPARE(f.selection.selectedIndexes().size(), 2);
    click(f.view, f.box(0, 0).bottomRight(), Qt::ControlModifier);
    QCOMPARE(f.selection.selectedIndexes(), QModelIndexList({ f.cell(1, 5) }));
    // Between the boxes of a row: nothing at all.
    const QRect upper = f.box(1, 0);
    click(f.view, QPoint(upper.center().x(), upper.bottom() + 5));
    QCOMPARE(f.selection.selectedIndexes(), QModelIndexList({ f.cell(1, 5) }));
    QCOMPARE(f.selection.currentIndex(), f.cell(0, 3));
    // A plain click starts afresh.
    click(f.view, f.box(2, 0).center());
    QCOMPARE(f.selection.selectedIndexes(), QModelIndexList({ f.cell(2, 3) }));
    QCOMPARE(f.selection.currentIndex(), f.cell(2, 3));
}

void TestAnnexListView::shiftClickSelectsTheRectangle_data()
{
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<int>("currentBox");
    QTest::addColumn<int>("clickedRow");
    QTest::addColumn<int>("clickedBox");
    QTest::newRow("down and right") << 0 << 0 << 2 << 1;
    QTest::newRow("up and left") << 2 << 1 << 0 << 0;
    QTest::newRow("up and right") << 2 << 0 << 0 << 1;
    QTest::newRow("no current cell") << -1 << 0 << 1 << 1;
}

// Every cell of the rectangle, the columns between the attachment columns too;
// the current cell stays.
void TestAnnexListView::shiftClickSelectsTheRectangle()
{
    QFETCH(int, currentRow);
    QFETCH(int, currentBox);
    QFETCH(int, clickedRow);
    QFETCH(int, clickedBox);
    Fixture f;
    f.view.resize(300, 900);
    f.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.view, hangCeilingMs));
    // Focus on showing made the first item current; the case sets its own.
    f.selection.clearCurrentIndex();
    f.selection.select(f.cell(1, 0), QItemSelectionModel::Select);
    const QModelIndex current = currentRow < 0 ? QModelIndex() : f.cell(currentRow, currentBox ? 5 : 3);
    if (current.isValid())
        f.selection.setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    click(f.view, f.box(clickedRow, clickedBox).center(), Qt::ShiftModifier);
    QCOMPARE(f.selection.currentIndex(), current);
    if (!current.isValid()) {
        QVERIFY(f.selection.selectedIndexes().isEmpty());
        return;
    }
    QSet<QPair<int, int>> selected;
    for (const QModelIndex& index : f.selection.selectedIndexes())
        selected.insert({ index.row(), index.column() });
    QSet<QPair<int, int>> expected;
    for (int r = qMin(currentRow, clickedRow); r <= qMax(currentRow, clickedRow); ++r)
        for (int c = 3; c <= 5; ++c)
            expected.insert({ r, c });
    QCOMPARE(selected, expected);
}

void TestAnnexListView::doubleClickChoosesAFile()
{
    PackageFolder folder;
    writeImage(folder.outside(QStringLiteral("scan.png")), QSize(10, 10), Qt::gray);
    Fixture f;
    f.view.resize(300, 700);
    f.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.view, hangCeilingMs));

    s_chooserAnswer = QStringList();
    QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, f.box(1, 1).center());
    QCOMPARE(s_chooserCalls, 1);
    QVERIFY(f.table.data(1, 5).isNull());

    // Outside the package folder, default settings: copied in under its own name.
    s_chooserAnswer = QStringList { folder.outside(QStringLiteral("scan.png")) };
    QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, f.box(1, 1).center());
    QCOMPARE(s_chooserCalls, 2);
    QCOMPARE(f.table.data(1, 5).toString(), QStringLiteral("scan.png"));
    QVERIFY(QFile::exists(folder.file(QStringLiteral("scan.png"))));
    QVERIFY(f.table.dirtyCells.contains(1 * f.table.colCount + 5));
    // No text editor opened over the box.
    QVERIFY(!f.view.findChild<QLineEdit*>());

    // Between boxes: no chooser.
    const QRect upper = f.box(0, 0);
    QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(upper.center().x(), upper.bottom() + 5));
    QCOMPARE(s_chooserCalls, 2);
}

void TestAnnexListView::arrivalsPaintOnlyTheirItems_data()
{
    QTest::addColumn<int>("frameMs");
    QTest::newRow("at the frame's end") << int(AnnexListView::arrivalFrameMs);
    // A frame no test outlasts: every arrival waits for the explicit end.
    QTest::newRow("many turns in one frame") << hangCeilingMs;
}
// Each arriving picture repaints the items that show it, once a frame, not the whole list.
void TestAnnexListView::arrivalsPaintOnlyTheirItems()
{
    QFETCH(int, frameMs);
    PackageFolder folder;
    ImageCache::instance()->setScaledSize(40, 30);
    Fixture f(8);
    f.model.setData(f.cell(1, 3), QStringLiteral("a.png"), Qt::EditRole);
    f.model.setData(f.cell(3, 5), QStringLiteral("b.png"), Qt::EditRole);
    f.model.setData(f.cell(4, 3), QStringLiteral("a.png"), Qt::EditRole);
    f.model.setData(f.cell(2, 5), QStringLiteral("other.png"), Qt::EditRole);
    f.model.setData(f.cell(7, 3), QStringLiteral("b.png"), Qt::EditRole);
    f.view.setArrivalFrameMs(frameMs);
    CountingDelegate counting(f.view.delegate);
    f.view.setItemDelegate(&counting);
    f.view.resize(200, 400);
    f.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.view, hangCeilingMs));
    QCoreApplication::processEvents();
    f.view.viewport()->repaint();
    const QRect screen = f.view.viewport()->rect();
    QVERIFY(screen.intersects(f.view.visualRect(f.cell(4, 3))));
    QVERIFY(!screen.intersects(f.view.visualRect(f.cell(7, 3))));

    counting.rows.clear();
    PaintRecorder paints(f.view.viewport());
    f.view.imageArrived(folder.file(QStringLiteral("a.png")));
    QCoreApplication::processEvents();
    f.view.imageArrived(folder.file(QStringLiteral("b.png")));
    f.view.imageArrived(folder.file(QStringLiteral("elsewhere.png")));
    QCoreApplication::processEvents();
    if (frameMs == hangCeilingMs) {
        QVERIFY(paints.regions.isEmpty());
        f.view.paintArrivals();
    }
    VERDANO_TRY_VERIFY(!paints.regions.isEmpty());
    QCOMPARE(paints.regions.size(), 1);
    const QRegion painted = paints.regions.first();
    for (int row : { 1, 3, 4 })
        QVERIFY2(painted.contains(f.view.visualRect(f.cell(row, 3)).intersected(screen)), qPrintable(QString::number(row)));
    for (int row : { 0, 2 })
        QVERIFY2(!painted.intersects(f.view.visualRect(f.cell(row, 3))), qPrintable(QString::number(row)));
    // Nor is the row between them painted under the clip: each item once, and only those.
    std::sort(counting.rows.begin(), counting.rows.end());
    QCOMPARE(counting.rows, (QList<int> { 1, 3, 4 }));

    // Nothing arrived since: the next frame paints nothing.
    f.view.paintArrivals();
    const QRect mark(0, 0, 1, 1);
    f.view.viewport()->update(mark);
    VERDANO_TRY_COMPARE(paints.regions.size(), 2);
    QCOMPARE(paints.regions.last(), QRegion(mark));
}

// Pictures of items scrolled away or of no item repaint nothing.
void TestAnnexListView::arrivalsOffScreenPaintNothing()
{
    PackageFolder folder;
    ImageCache::instance()->setScaledSize(40, 30);
    Fixture f(8);
    f.model.setData(f.cell(7, 3), QStringLiteral("far.png"), Qt::EditRole);
    f.model.setData(f.cell(0, 5), QStringLiteral("near.png"), Qt::EditRole);
    f.view.setArrivalFrameMs(hangCeilingMs);
    f.view.resize(200, 400);
    f.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.view, hangCeilingMs));
    f.view.verticalScrollBar()->setValue(f.view.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    f.view.viewport()->repaint();
    const QRect screen = f.view.viewport()->rect();
    QVERIFY(!screen.intersects(f.view.visualRect(f.cell(0, 3))));
    QVERIFY(screen.intersects(f.view.visualRect(f.cell(7, 3))));

    PaintRecorder paints(f.view.viewport());
    f.view.imageArrived(folder.file(QStringLiteral("near.png")));
    f.view.imageArrived(folder.file(QStringLiteral("nowhere.png")));
    f.view.paintArrivals();
    const QRect mark(0, 0, 1, 1);
    f.view.viewport()->update(mark);
    VERDANO_TRY_VERIFY(!paints.regions.isEmpty());
    QCOMPARE(paints.regions.first(), QRegion(mark));

    // Scrolled down, the far item is the one painted.
    f.view.imageArrived(folder.file(QStringLiteral("far.png")));
    f.view.paintArrivals();
    VERDANO_TRY_COMPARE(paints.regions.size(), 2);
    QVERIFY(paints.regions.last().contains(f.view.visualRect(f.cell(7, 3)).intersected(screen)));
    QVERIFY(!paints.regions.last().intersects(f.view.visualRect(f.cell(5, 3))));
}

// Paged quickly to the end of a long list, the pictures on screen are read before any that
// were scrolled past; those show again when scrolled back to.
void TestAnnexListView::picturesOnScreenLoadFirst()
{
    PackageFolder folder;
    ImageCache* cache = ImageCache::instance();
    const int rows = 30;
    Fixture f(rows);
    for (int row = 0; row < rows; ++row) {
        const QString name = QStringLiteral("p%1.png").arg(row);
        writeImage(folder.file(name), QSize(8, 8), Qt::darkCyan);
        f.model.setData(f.cell(row, 3), name, Qt::EditRole);
    }
    HeldPictureThread thread;
    QVERIFY(thread.holding());

    f.view.resize(200, 300);
    f.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.view, hangCeilingMs));
    f.view.viewport()->repaint();
    QScrollBar* bar = f.view.verticalScrollBar();
    while (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + bar->pageStep());
        f.view.viewport()->repaint();
    }
    QStringList onScreen;
    QStringList scrolledPast;
    const QRect screen = f.view.viewport()->rect();
    for (int row = 0; row < rows; ++row) {
        const QString key = folder.file(QStringLiteral("p%1.png").arg(row));
        (screen.intersects(f.box(row, 0)) ? onScreen : scrolledPast) << key;
    }
    QVERIFY(!onScreen.isEmpty());
    QVERIFY(scrolledPast.contains(folder.file(QStringLiteral("p0.png"))));

    thread.release();
    for (const QString& key : qAsConst(onScreen))
        VERDANO_TRY_VERIFY2(!cache->isLoading(key), qPrintable(key));
    QStringList first = thread.reads().mid(0, onScreen.size());
    std::sort(first.begin(), first.end());
    std::sort(onScreen.begin(), onScreen.end());
    QCOMPARE(first, onScreen);

    // Back at the top, the first picture is painted in its box.
    bar->setValue(0);
    const QPoint centre = f.box(0, 0).center();
    VERDANO_TRY_COMPARE(f.view.viewport()->grab().toImage().pixelColor(centre), QColor(Qt::darkCyan));
}

// A row of several file columns is taller than the screen: only the boxes in the viewport
// count as shown and are read, not every file column of the rows on screen.
void TestAnnexListView::onlyBoxesOnScreenAreShown()
{
    PackageFolder folder;
    ImageCache* cache = ImageCache::instance();
    const int rows = 6;
    Fixture f(rows);
    const QList<int> columns{3, 5};
    for (int row = 0; row < rows; ++row) {
        for (int column : columns) {
            const QString name = QStringLiteral("p%1-%2.png").arg(row).arg(column);
            writeImage(folder.file(name), QSize(8, 8), Qt::darkCyan);
            f.model.setData(f.cell(row, column), name, Qt::EditRole);
        }
    }
    f.view.resize(200, 200);
    HeldPictureThread thread;
    QVERIFY(thread.holding());
    f.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.view, hangCeilingMs));
    // The second box of row 2 at the top: its first box is above the screen.
    f.view.verticalScrollBar()->setValue(f.box(2, 1).top() + f.view.verticalScrollBar()->value());
    f.view.viewport()->repaint();
    const QRect screen = f.view.viewport()->rect();
    QVERIFY(!screen.intersects(f.box(2, 0)));
    QVERIFY(screen.intersects(f.box(2, 1)));
    QVERIFY(screen.intersects(f.view.visualRect(f.cell(2, 3))));
    QStringList onScreen;
    for (int row = 0; row < rows; ++row) {
        for (int k = 0; k < columns.size(); ++k) {
            if (screen.intersects(f.box(row, k)))
                onScreen << folder.file(QStringLiteral("p%1-%2.png").arg(row).arg(columns.at(k)));
        }
    }

    thread.release();
    for (const QString& key : qAsConst(onScreen))
        VERDANO_TRY_VERIFY2(!cache->isLoading(key), qPrintable(key));
    cache->loadPool()->waitForDone();
    QStringList reads = thread.reads();
    std::sort(reads.begin(), reads.end());
    std::sort(onScreen.begin(), onScreen.end());
    QCOMPARE(reads, onScreen);
}

void TestAnnexListView::damagedPictureSaysSo_data()
{
    DamagedFiles::addRows();
}

// A file that cannot be shown says so in its box, with a mark and the reason, the reason also in
// the box's tool tip, and the status line names it once however often the box is painted. A
// file that shows, a cut JPEG's upper part among them, shows its picture and says nothing.
void TestAnnexListView::damagedPictureSaysSo()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    PackageFolder folder;
    const QString key = folder.file(name);
    DamagedFiles::write(key);
    Fixture f;
    f.model.setData(f.cell(1, 5), name, Qt::EditRole);
    f.view.resize(300, 600);
    StatusCollector::instance().clear();
    f.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.view, hangCeilingMs));
    ImageCache* cache = ImageCache::instance();
    f.view.viewport()->repaint();
    VERDANO_TRY_VERIFY(!cache->isLoading(key));
    // Painted again and again, as while the user scrolls.
    for (int i = 0; i < 3; ++i)
        f.view.viewport()->repaint();

    RecordingDevice device;
    f.paintRow(device, 1);
    const QString said = DamagedFiles::asRead(device.texts());
    const QString tip = DamagedFiles::toolTipAt(f.view.viewport(), f.box(1, 1).center());
    const QStringList lines = DamagedFiles::statusLinesNaming(key);
    QVERIFY2(!said.contains(QStringLiteral("Загрузка")), qPrintable(said));
    if (reason.isEmpty()) {
        QCOMPARE(device.pixmaps().size(), 1);
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join('\n')));
        QVERIFY(cache->getInfo(key).widthPx > 0);
        QVERIFY2(DamagedFiles::tellsNoFailure(said + ' ' + tip), qPrintable(said + " / " + tip));
        QVERIFY(!DamagedFiles::showsMark(f.view.viewport()->grab().toImage(), f.box(1, 1)));
        return;
    }
    QVERIFY(device.pixmaps().isEmpty());
    QVERIFY2(said.contains(reason), qPrintable(said));
    QCOMPARE(tip, reason);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(reason), qPrintable(lines.first()));
    // The labels stay, the size lines do not come.
    QVERIFY(device.texts().contains(name));
    QVERIFY(!said.contains(QStringLiteral(" px")));
    // The mark: the red of its circle in the box.
    QVERIFY2(DamagedFiles::showsMark(f.view.viewport()->grab().toImage(), f.box(1, 1)), "no mark in the box");
}

// While a picture loads its box says so, with no reason and no tool tip; a failed one says why
// once its load ended, a loaded one shows its picture. The screenshot shows the three kinds.
void TestAnnexListView::loadingLooksApartFromFailed()
{
    PackageFolder folder;
    for (const char* name : {"cut.jpg", "half.pdf", "picture.pdf"})
        DamagedFiles::write(folder.file(QString::fromUtf8(name)));
    writeImage(folder.file(QStringLiteral("fine.png")), QSize(200, 150), Qt::darkGreen);
    writeImage(folder.file(QStringLiteral("later.png")), QSize(150, 200), Qt::darkBlue);
    Fixture f;
    f.model.setData(f.cell(0, 3), QStringLiteral("cut.jpg"), Qt::EditRole);
    f.model.setData(f.cell(0, 5), QStringLiteral("fine.png"), Qt::EditRole);
    f.model.setData(f.cell(1, 3), QStringLiteral("half.pdf"), Qt::EditRole);
    f.model.setData(f.cell(1, 5), QStringLiteral("picture.pdf"), Qt::EditRole);
    f.model.setData(f.cell(2, 3), QStringLiteral("later.png"), Qt::EditRole);
    f.view.setFlow(QListView::LeftToRight);
    f.view.resize(500, 320);
    ImageCache* cache = ImageCache::instance();
    connect(cache, &ImageCache::imageLoaded, &f.view, &AnnexListView::imageArrived);
    connect(cache, &ImageCache::imageFailed, &f.view, &AnnexListView::imageArrived);
    f.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.view, hangCeilingMs));
    f.view.viewport()->repaint();
    for (const char* name : {"cut.jpg", "fine.png", "half.pdf", "picture.pdf"})
        VERDANO_TRY_VERIFY2(!cache->isLoading(folder.file(QString::fromUtf8(name))), name);

    HeldPictureThread thread;
    QVERIFY(thread.holding());
    cache->remove(folder.file(QStringLiteral("later.png")));
    f.view.viewport()->repaint();
    QVERIFY(cache->isLoading(folder.file(QStringLiteral("later.png"))));
    RecordingDevice loading;
    f.paintRow(loading, 2);
    QVERIFY2(loading.texts().contains(QStringLiteral("Загрузка…")), qPrintable(loading.texts().join(' ')));
    QVERIFY(loading.pixmaps().isEmpty());
    QVERIFY(DamagedFiles::tellsNoFailure(DamagedFiles::asRead(loading.texts())));
    QVERIFY(DamagedFiles::tellsNoFailure(DamagedFiles::toolTipAt(f.view.viewport(), f.box(2, 0).center())));
    RecordingDevice failed;
    f.paintRow(failed, 1);
    QVERIFY(!failed.texts().contains(QStringLiteral("Загрузка…")));
    QVERIFY(DamagedFiles::asRead(failed.texts()).contains(QStringLiteral("PDF повреждён")));
    saveScreenshot(&f.view, QStringLiteral("annexlistview-damaged-and-loading"));

    // The file comes whole meanwhile: the box shows it when its load ends, with no other event.
    thread.release();
    VERDANO_TRY_VERIFY(!cache->isLoading(folder.file(QStringLiteral("later.png"))));
    const QRect box = f.box(2, 0);
    VERDANO_TRY_COMPARE(QColor(f.view.viewport()->grab().toImage().pixel(box.center())), QColor(Qt::darkBlue));
    RecordingDevice loaded;
    f.paintRow(loaded, 2);
    QVERIFY(!loaded.texts().contains(QStringLiteral("Загрузка…")));
    QCOMPARE(loaded.pixmaps().size(), 1);
}

// A scroll tells the cache what left the screen at once: their waiting loads are dropped before
// the paint that follows, so that no thread takes up a picture already gone meanwhile. The
// pictures of the new screen load once painted; a hidden list that scrolls shows nothing.
void TestAnnexListView::picturesScrolledAwayStopAtTheScroll()
{
    PackageFolder folder;
    ImageCache* cache = ImageCache::instance();
    const int rows = 12;
    Fixture f(rows);
    for (int row = 0; row < rows; ++row) {
        const QString name = QStringLiteral("s%1.png").arg(row);
        writeImage(folder.file(name), QSize(8, 8), Qt::darkMagenta);
        f.model.setData(f.cell(row, 3), name, Qt::EditRole);
    }
    const QString top = folder.file(QStringLiteral("s0.png"));
    const QString bottom = folder.file(QStringLiteral("s%1.png").arg(rows - 1));
    HeldPictureThread thread;
    QVERIFY(thread.holding());
    f.view.resize(200, 300);
    f.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.view, hangCeilingMs));
    f.view.viewport()->repaint();
    QVERIFY(cache->isLoading(top));

    // No event runs between the scroll and the look at the cache.
    QScrollBar* bar = f.view.verticalScrollBar();
    bar->setValue(bar->maximum());
    QVERIFY2(!cache->isLoading(top), "the picture scrolled away still waits for a thread");
    QVERIFY(!cache->isLoading(bottom));
    f.view.viewport()->repaint();
    QVERIFY(cache->isLoading(bottom));
    thread.release();
    VERDANO_TRY_VERIFY(!cache->isLoading(bottom));
    QVERIFY(!thread.reads().contains(top));
    QVERIFY(thread.reads().contains(bottom));

    // Hidden, the list scrolls back to the top without claiming its pictures: one that another
    // view showed and no longer shows is dropped.
    f.view.hide();
    HeldPictureThread again;
    QVERIFY(again.holding());
    bar->setValue(0);
    QObject other;
    QVERIFY(cache->getScaled(top).isNull());
    cache->setShown(&other, {top});
    cache->setShown(&other, {});
    QVERIFY2(!cache->isLoading(top), "a hidden list kept a picture on screen");
}

VERDANO_TEST_MAIN(TestAnnexListView)
#include "tst_annexlistview.moc"
