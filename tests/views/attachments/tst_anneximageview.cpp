#include "../core/tabletrees.h"
#include "../shell/screenshot.h"
#include "annexfixture.h"
#include "damagedfiles.h"
#include "pdffixtures.h"
#include "heldpicturethread.h"
#include "recordingdevice.h"
#include "testenvironment.h"
#include "viewsettings.h"

#include "anneximageview.h"
#include "annexpaths.h"
#include "imagecache.h"
#include "myfilerefedit.h"
#include "mytablemodel.h"

#include <QImage>
#include <QItemSelectionModel>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSemaphore>
#include <QPdfWriter>
#include <QtTest>

#include <atomic>

#include <csignal>

using namespace TableTrees;
using Type = InputControl::InputType;

namespace {

// "Docs": attachments in columns 3 and 5 of six; "One": one attachment, column 1 of three.
PackControl* definitions()
{
    static PackControl* root = [] {
        PackControl* p = pack(QStringLiteral("ImagePack"));
        FormTableControl* t = formTable(p, QStringLiteral("Docs"));
        input(t, QStringLiteral("a"));
        input(t, QStringLiteral("b"));
        input(t, QStringLiteral("c"));
        input(t, QStringLiteral("f1"), Type::FileRef)->header = QStringLiteral("Скан");
        input(t, QStringLiteral("d"));
        input(t, QStringLiteral("f2"), Type::FileRef);
        FormTableControl* one = formTable(p, QStringLiteral("One"));
        input(one, QStringLiteral("a"));
        input(one, QStringLiteral("f"), Type::FileRef);
        input(one, QStringLiteral("b"));
        initTree(p);
        return p;
    }();
    return root;
}

FormTableControl* kind(int i)
{
    return static_cast<FormTableControl*>(definitions()->realChildren.at(i));
}

void writeImage(const QString& path, const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QVERIFY(image.save(path, "PNG"));
}

// A 500 × 400 viewport without frame or scroll bars, over a table of five rows.
struct Fixture
{
    explicit Fixture(int kindIndex = 0)
        : table(kind(kindIndex), &holder)
        , model(&table, nullptr)
        , selection(&model)
        , view(ImageCache::instance())
    {
        table.appendRows(5);
        view.setModel(&model);
        view.setSelectionModel(&selection);
        view.setFrameShape(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(500, 400);
        view.show();
    }
    QModelIndex cell(int row, int col) const { return model.index(row, col); }
    // Shows the file in the cell and waits until the cache has its picture and size.
    void showFile(int row, int col, const QString& text)
    {
        model.setData(cell(row, col), text, Qt::EditRole);
        selection.setCurrentIndex(cell(row, col), QItemSelectionModel::NoUpdate);
        VERDANO_TRY_VERIFY(!ImageCache::instance()->getOrigin(annexKey(text)).isNull());
        VERDANO_TRY_VERIFY(ImageCache::instance()->getInfo(annexKey(text)).widthPx > 0);
        view.fitToWindow();
        view.viewport()->repaint();
    }

    QObject holder;
    NestTable table;
    MyTableModel model;
    QItemSelectionModel selection;
    AnnexImageView view;
};

void sendMouse(QWidget* w, QEvent::Type type, const QPoint& pos, Qt::MouseButton button,
    Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, modifiers);
    QApplication::sendEvent(w, &event);
}

QStringList s_chooserAnswer;
int s_chooserCalls = 0;
QStringList answerChooser(QWidget*, const QString&, const QString&, const QString&, bool)
{
    ++s_chooserCalls;
    return s_chooserAnswer;
}

// A page of 200 × 100 points, its left half blue, its right half white paper.
void writeHalfBluePage(const QString& path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(200, 100), QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.fillRect(QRect(0, 0, 100, 100), Qt::blue);
}

// The texts the view paints, in the order painted.
QStringList paintedTexts(AnnexImageView& view)
{
    RecordingDevice device;
    view.viewport()->render(&device);
    return device.texts();
}

} // namespace

class TestAnnexImageView : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        ViewSettings::reset();
        ImageCache::instance()->clear();
        MyFileRefEdit::s_chooseFiles = answerChooser;
        s_chooserCalls = 0;
    }

    void fit_data();
    void fit();
    void zoomLimits();
    void wheelKeepsThePointUnderTheMouse();
    void imageCellAndFrame();
    void infoOff();
    void cursorMoves_data();
    void cursorMoves();
    void clicksAndPanning();
    void doubleClick();
    void currentChangeRefits();
    void shownPictureLoadsFirst();
    void shownPictureLoadsOnce();
    void damagedPictureSaysSo_data();
    void damagedPictureSaysSo();
    void slowPageShowsItsThumbnailFirst();
    void pageAskedForRendersAtTheWindowsPriority_data();
    void pageAskedForRendersAtTheWindowsPriority();
};

void TestAnnexImageView::fit_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QRect>("drawn");
    QTest::newRow("limited by the width") << QSize(2000, 1000) << 0.25 << QRect(0, 75, 500, 250);
    QTest::newRow("limited by the height") << QSize(1000, 2000) << 0.2 << QRect(150, 0, 200, 400);
    QTest::newRow("upper bound") << QSize(10, 10) << 10.0 << QRect(200, 150, 100, 100);
}

void TestAnnexImageView::fit()
{
    QFETCH(QSize, image);
    QFETCH(double, zoom);
    QFETCH(QRect, drawn);
    PackageFolder folder;
    writeImage(folder.file(QStringLiteral("img.png")), image, Qt::darkGreen);
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.view, hangCeilingMs));
    QCOMPARE(f.view.viewport()->size(), QSize(500, 400));
    f.showFile(0, 3, QStringLiteral("img.png"));
    QVERIFY(f.view.fitMode);
    QCOMPARE(f.view.zoom, zoom);
    QCOMPARE(f.view.imageRect, drawn);
    QCOMPARE(f.view.horizontalScrollBar()->maximum(), 0);
    QCOMPARE(f.view.verticalScrollBar()->maximum(), 0);
    const QImage shot = f.view.viewport()->grab().toImage();
    QCOMPARE(QColor(shot.pixel(drawn.center())), QColor(Qt::darkGreen));
    if (drawn.left() > 0)
        QCOMPARE(QColor(shot.pixel(drawn.left() / 2, 200)), QColor(0x80, 0x80, 0x80));
}

void TestAnnexImageView::zoomLimits()
{
    PackageFolder folder;
    writeImage(folder.file(QStringLiteral("img.png")), QSize(100, 80), Qt::darkGreen);
    Fixture f;
    f.showFile(0, 3, QStringLiteral("img.png"));
    f.view.zoom = 0.06;
    f.view.zoomOut();
    QCOMPARE(f.view.zoom, 0.05);
    QVERIFY(!f.view.fitMode);
    f.view.zoom = 9;
    f.view.zoomIn();
    QCOMPARE(f.view.zoom, 10.0);
    // Zoomed in, the scroll ranges cover the whole picture.
    QCOMPARE(f.view.horizontalScrollBar()->maximum(), 1000 - 500);
    QCOMPARE(f.view.verticalScrollBar()->maximum(), 800 - 400);
    f.view.fitToWindow();
    QVERIFY(f.view.fitMode);
    QCOMPARE(f.view.horizontalScrollBar()->value(), 0);
}

void TestAnnexImageView::wheelKeepsThePointUnderTheMouse()
{
    PackageFolder folder;
    writeImage(folder.file(QStringLiteral("img.png")), QSize(2000, 1600), Qt::darkGreen);
    Fixture f;
    f.showFile(0, 3, QStringLiteral("img.png"));
    f.view.zoom = 1.0;
    f.view.zoomIn(); // leaves fit mode with room to scroll
    const QPoint mouse(120, 300);
    auto imagePoint = [&] {
        return QPointF((f.view.horizontalScrollBar()->value() + mouse.x()) / f.view.zoom,
            (f.view.verticalScrollBar()->value() + mouse.y()) / f.view.zoom);
    };
    const QPointF before = imagePoint();
    QWheelEvent up(mouse, f.view.viewport()->mapToGlobal(mouse), QPoint(), QPoint(0, 120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.view.viewport(), &up);
    QCOMPARE(f.view.zoom, 1.25 * 1.25);
    QVERIFY(qAbs(imagePoint().x() - before.x()) <= 1);
    QVERIFY(qAbs(imagePoint().y() - before.y()) <= 1);
    QWheelEvent down(mouse, f.view.viewport()->mapToGlobal(mouse), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.view.viewport(), &down);
    QCOMPARE(f.view.zoom, 1.25);
    QVERIFY(qAbs(imagePoint().x() - before.x()) <= 1);
    QVERIFY(qAbs(imagePoint().y() - before.y()) <= 1);
}

// With the current cell outside the attachment columns the row's first
// attachment is shown, framed as selected or plain, never as current.
void TestAnnexImageView::imageCellAndFrame()
{
    PackageFolder folder;
    writeImage(folder.file(QStringLiteral("AddFiles/a.png")), QSize(100, 100), Qt::white);
    Fixture f;
    mutableGst[Key::imgSelectedColor] = QColor(0, 200, 0);
    mutableGst[Key::imgCurrentColor] = QColor(200, 0, 0);
    f.model.setData(f.cell(1, 3), QStringLiteral("AddFiles/a.png"), Qt::EditRole);
    f.model.setData(f.cell(1, 5), QStringLiteral("other.png"), Qt::EditRole);
    QVERIFY(f.view.currentImagePath().isEmpty());
    f.selection.setCurrentIndex(f.cell(1, 0), QItemSelectionModel::NoUpdate);
    QCOMPARE(f.view.imageCell(), f.cell(1, 3));
    QCOMPARE(f.view.currentImagePath(), folder.file(QStringLiteral("AddFiles/a.png")));
    VERDANO_TRY_VERIFY(ImageCache::instance()->getInfo(f.view.currentImagePath()).widthPx > 0);
    f.view.fitToWindow();
    auto frameColour = [&] {
        const QImage shot = f.view.viewport()->grab().toImage();
        return QColor(shot.pixel(f.view.imageRect.left(), f.view.imageRect.center().y()));
    };
    QCOMPARE(frameColour(), QColor(Qt::blue));
    f.selection.select(f.cell(1, 3), QItemSelectionModel::Select);
    QCOMPARE(frameColour(), QColor(0, 200, 0));
    // The attachment cell itself current: its own file, the current colour.
    f.selection.setCurrentIndex(f.cell(1, 5), QItemSelectionModel::NoUpdate);
    QCOMPARE(f.view.currentImagePath(), folder.file(QStringLiteral("other.png")));
    f.selection.setCurrentIndex(f.cell(1, 3), QItemSelectionModel::NoUpdate);
    QCOMPARE(frameColour(), QColor(200, 0, 0));
    saveScreenshot(&f.view, QStringLiteral("anneximageview-frame"));
}

void TestAnnexImageView::infoOff()
{
    PackageFolder folder;
    writeImage(folder.file(QStringLiteral("a.png")), QSize(100, 100), Qt::white);
    Fixture f;
    mutableGst[Key::showImageInfo] = false;
    f.showFile(0, 3, QStringLiteral("a.png"));
    const QImage shot = f.view.viewport()->grab().toImage();
    QCOMPARE(QColor(shot.pixel(f.view.imageRect.left(), f.view.imageRect.center().y())), QColor(Qt::white));
    QCOMPARE(QColor(shot.pixel(f.view.imageRect.left() + 6, f.view.imageRect.top() + 8)), QColor(Qt::white));
}

void TestAnnexImageView::cursorMoves_data()
{
    QTest::addColumn<int>("kindIndex");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("toRow");
    QTest::addColumn<int>("toColumn");
    QTest::newRow("no current, down") << 0 << -1 << -1 << int(Qt::Key_Down) << 0 << 3;
    QTest::newRow("no current, up, one column") << 1 << -1 << -1 << int(Qt::Key_Up) << 0 << 1;
    QTest::newRow("down") << 0 << 1 << 3 << int(Qt::Key_Down) << 2 << 3;
    QTest::newRow("up at the top") << 0 << 0 << 3 << int(Qt::Key_Up) << 0 << 3;
    QTest::newRow("left") << 0 << 1 << 3 << int(Qt::Key_Left) << 1 << 2;
    QTest::newRow("right at the end") << 0 << 1 << 5 << int(Qt::Key_Right) << 1 << 5;
    QTest::newRow("page down, several") << 0 << 1 << 3 << int(Qt::Key_PageDown) << 1 << 4;
    QTest::newRow("page up, several") << 0 << 1 << 3 << int(Qt::Key_PageUp) << 1 << 2;
    QTest::newRow("page down, one") << 1 << 1 << 1 << int(Qt::Key_PageDown) << 2 << 1;
    QTest::newRow("page up, one") << 1 << 1 << 1 << int(Qt::Key_PageUp) << 0 << 1;
    QTest::newRow("home, several") << 0 << 3 << 5 << int(Qt::Key_Home) << 0 << 0;
    QTest::newRow("home, one") << 1 << 3 << 2 << int(Qt::Key_Home) << 0 << 2;
    QTest::newRow("end, several") << 0 << 1 << 3 << int(Qt::Key_End) << 4 << 5;
    QTest::newRow("end, one") << 1 << 1 << 1 << int(Qt::Key_End) << 4 << 1;
}

void TestAnnexImageView::cursorMoves()
{
    QFETCH(int, kindIndex);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, key);
    QFETCH(int, toRow);
    QFETCH(int, toColumn);
    Fixture f(kindIndex);
    QVERIFY(QTest::qWaitForWindowExposed(&f.view, hangCeilingMs));
    // Focus on showing made the first image current; the case sets its own.
    f.selection.clearCurrentIndex();
    if (row >= 0)
        f.selection.setCurrentIndex(f.cell(row, column), QItemSelectionModel::NoUpdate);
    QTest::keyClick(&f.view, Qt::Key(key));
    QCOMPARE(f.selection.currentIndex(), f.cell(toRow, toColumn));
}

// A click neither selects nor moves the current cell; a Control drag scrolls
// by exactly the mouse's way.
void TestAnnexImageView::clicksAndPanning()
{
    PackageFolder folder;
    writeImage(folder.file(QStringLiteral("big.png")), QSize(2000, 1600), Qt::darkGreen);
    Fixture f;
    f.showFile(2, 3, QStringLiteral("big.png"));
    QWidget* vp = f.view.viewport();
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QCOMPARE(f.selection.currentIndex(), f.cell(2, 3));
    QVERIFY(f.selection.selectedIndexes().isEmpty());

    f.view.zoom = 1.0;
    f.view.zoomIn();
    f.view.horizontalScrollBar()->setValue(300);
    f.view.verticalScrollBar()->setValue(200);
    sendMouse(vp, QEvent::MouseButtonPress, QPoint(200, 200), Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    QVERIFY(f.view.panning);
    sendMouse(vp, QEvent::MouseMove, QPoint(170, 260), Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    QCOMPARE(vp->cursor().shape(), Qt::ClosedHandCursor);
    QCOMPARE(f.view.horizontalScrollBar()->value(), 330);
    QCOMPARE(f.view.verticalScrollBar()->value(), 140);
    sendMouse(vp, QEvent::MouseMove, QPoint(180, 250), Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    QCOMPARE(f.view.horizontalScrollBar()->value(), 320);
    QCOMPARE(f.view.verticalScrollBar()->value(), 150);
    sendMouse(vp, QEvent::MouseButtonRelease, QPoint(180, 250), Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
    QVERIFY(!f.view.panning);
    QCOMPARE(vp->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(f.selection.currentIndex(), f.cell(2, 3));
    QVERIFY(!f.view.fitMode);
}

// Fitted, a double click chooses a file for the shown cell; zoomed, it fits.
void TestAnnexImageView::doubleClick()
{
    PackageFolder folder;
    writeImage(folder.outside(QStringLiteral("scan.png")), QSize(40, 30), Qt::gray);
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.view, hangCeilingMs));
    QWidget* vp = f.view.viewport();
    f.selection.setCurrentIndex(f.cell(3, 1), QItemSelectionModel::NoUpdate);

    s_chooserAnswer = QStringList();
    QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier, QPoint(250, 200));
    QCOMPARE(s_chooserCalls, 1);
    QVERIFY(f.table.data(3, 3).isNull());

    s_chooserAnswer = QStringList { folder.outside(QStringLiteral("scan.png")) };
    QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier, QPoint(250, 200));
    QCOMPARE(s_chooserCalls, 2);
    QCOMPARE(f.table.data(3, 3).toString(), QStringLiteral("scan.png"));
    QVERIFY(!f.view.findChild<QLineEdit*>());

    f.view.zoomIn();
    QVERIFY(!f.view.fitMode);
    QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier, QPoint(250, 200));
    QCOMPARE(s_chooserCalls, 2);
    QVERIFY(f.view.fitMode);
}

void TestAnnexImageView::currentChangeRefits()
{
    PackageFolder folder;
    writeImage(folder.file(QStringLiteral("wide.png")), QSize(1000, 100), Qt::darkGreen);
    writeImage(folder.file(QStringLiteral("square.png")), QSize(100, 100), Qt::darkGreen);
    Fixture f;
    f.showFile(0, 3, QStringLiteral("wide.png"));
    QCOMPARE(f.view.zoom, 0.5);
    f.view.zoomIn();
    f.model.setData(f.cell(1, 3), QStringLiteral("square.png"), Qt::EditRole);
    VERDANO_TRY_VERIFY(ImageCache::instance()->getInfo(folder.file(QStringLiteral("square.png"))).widthPx > 0);
    f.selection.setCurrentIndex(f.cell(1, 3), QItemSelectionModel::NoUpdate);
    QVERIFY(f.view.fitMode);
    QCOMPARE(f.view.zoom, 4.0);
}

// Stepping down the rows asks for each row's picture; the one shown at the end is read first.
void TestAnnexImageView::shownPictureLoadsFirst()
{
    PackageFolder folder;
    Fixture f(1);
    for (int row = 0; row < 5; ++row) {
        const QString name = QStringLiteral("row%1.png").arg(row);
        writeImage(folder.file(name), QSize(20, 10), Qt::darkYellow);
        f.model.setData(f.cell(row, 1), name, Qt::EditRole);
    }
    QVERIFY(QTest::qWaitForWindowExposed(&f.view, hangCeilingMs));
    HeldPictureThread thread;
    QVERIFY(thread.holding());
    for (int row = 0; row < 5; ++row) {
        f.selection.setCurrentIndex(f.cell(row, 1), QItemSelectionModel::NoUpdate);
        f.view.viewport()->repaint();
    }
    const QString shown = folder.file(QStringLiteral("row4.png"));
    QCOMPARE(f.view.currentImagePath(), shown);
    thread.release();
    VERDANO_TRY_VERIFY(!ImageCache::instance()->isLoading(shown));
    QVERIFY(!thread.reads().isEmpty());
    QCOMPARE(thread.reads().first(), shown);
}

// The view asks for the picture at full size before its size: one load brings both, not a
// thumbnail's load and then the full one's.
void TestAnnexImageView::shownPictureLoadsOnce()
{
    PackageFolder folder;
    const QString path = folder.file(QStringLiteral("scan.png"));
    writeImage(path, QSize(400, 300), Qt::darkGreen);
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.view, hangCeilingMs));
    // The first load is held where its thread took it up.
    std::atomic<int> takes{0};
    QSemaphore taken;
    QSemaphore goOn;
    ImageCache::setTakeHook([&](const QString&) {
        if (takes++ == 0) {
            taken.release();
            goOn.acquire();
        }
    });
    const auto restore = qScopeGuard([&] {
        goOn.release();
        ImageCache::instance()->loadPool()->waitForDone();
        ImageCache::setTakeHook({});
    });
    f.model.setData(f.cell(1, 3), QStringLiteral("scan.png"), Qt::EditRole);
    // A thread takes up the load before the view's next paint, as it does in the program.
    f.selection.setCurrentIndex(f.cell(1, 3), QItemSelectionModel::NoUpdate);
    QVERIFY2(taken.tryAcquire(1, hangCeilingMs), "the picture's load was never taken up");
    goOn.release();
    VERDANO_TRY_VERIFY(!ImageCache::instance()->getOrigin(path).isNull());
    QCOMPARE(ImageCache::instance()->getInfo(path).widthPx, 400);
    QVERIFY(!ImageCache::instance()->isLoading(path));
    QCOMPARE(takes.load(), 1);
}

void TestAnnexImageView::damagedPictureSaysSo_data()
{
    DamagedFiles::addRows();
}

// The full-size view of a file that cannot be shown: the frame of the fallback square with its
// labels, a mark and the reason in it, the reason also in the tool tip over it, the file named
// once on the status line. A file that shows is drawn and says nothing of the kind.
void TestAnnexImageView::damagedPictureSaysSo()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    PackageFolder folder;
    const QString key = folder.file(name);
    DamagedFiles::write(key);
    StatusCollector::instance().clear();
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.view, hangCeilingMs));
    f.model.setData(f.cell(1, 3), name, Qt::EditRole);
    f.selection.setCurrentIndex(f.cell(1, 3), QItemSelectionModel::NoUpdate);
    ImageCache* cache = ImageCache::instance();
    f.view.viewport()->repaint();
    VERDANO_TRY_VERIFY(!cache->isLoading(key));
    f.view.fitToWindow();
    for (int i = 0; i < 3; ++i)
        f.view.viewport()->repaint();

    const QString said = DamagedFiles::asRead(paintedTexts(f.view));
    const QString tip = DamagedFiles::toolTipAt(f.view.viewport(), f.view.imageRect.center());
    const QStringList lines = DamagedFiles::statusLinesNaming(key);
    QVERIFY2(!said.contains(QStringLiteral("Загрузка")) && !said.contains(QStringLiteral("Отрисовка")), qPrintable(said));
    const QImage shot = f.view.viewport()->grab().toImage();
    if (reason.isEmpty()) {
        QVERIFY(!cache->getOrigin(key).isNull());
        QVERIFY(said.contains(QStringLiteral(" px")));
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join('\n')));
        // The picture's top (all a cut JPEG holds) where the grey of the view would be.
        const QPoint top(f.view.imageRect.center().x(), f.view.imageRect.top() + f.view.imageRect.height() / 8);
        QVERIFY(QColor(shot.pixel(top)) != QColor(0x80, 0x80, 0x80));
        QVERIFY2(DamagedFiles::tellsNoFailure(said + ' ' + tip), qPrintable(said + " / " + tip));
        QVERIFY(!DamagedFiles::showsMark(shot, f.view.imageRect));
        return;
    }
    QVERIFY2(said.contains(reason), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("Скан")) && said.contains(name), qPrintable(said));
    QCOMPARE(tip, reason);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(reason), qPrintable(lines.first()));
    // The fallback square: as high as the view, centred, and the mark's red within it.
    QCOMPARE(f.view.imageRect, QRect(50, 0, 400, 400));
    QVERIFY2(DamagedFiles::showsMark(shot, f.view.imageRect), "no mark in the view");
    if (name == QLatin1String("half.pdf"))
        saveScreenshot(&f.view, QStringLiteral("anneximageview-damaged"));
}

// A page whose full-size render takes long (held here where the renderer told its size): the
// view shows the page's thumbnail, already in memory, scaled up to the page's place at once, with
// a sign that the page is being drawn; the page replaces both when its render ends. Leaving a
// page whose render is under way still stops the render.
void TestAnnexImageView::slowPageShowsItsThumbnailFirst()
{
    PackageFolder folder;
    const QString page = folder.file(QStringLiteral("plan.pdf"));
    const QString other = folder.file(QStringLiteral("other.pdf"));
    writeHalfBluePage(page);
    writeHalfBluePage(other);
    writeImage(folder.file(QStringLiteral("photo.png")), QSize(300, 200), Qt::darkGreen);
    ImageCache* cache = ImageCache::instance();
    cache->setScaledSize(120, 120);
    // The thumbnails, as the list beside the view has them.
    QVERIFY(cache->getScaled(page).isNull());
    QVERIFY(cache->getScaled(other).isNull());
    VERDANO_TRY_VERIFY(!cache->getScaled(page).isNull() && !cache->getScaled(other).isNull());

    QSemaphore held;
    QSemaphore goOn;
    std::atomic<qint64> renderer{0};
    ImageCache::setRenderHook([&](const QString&, qint64 pid, const QSize& size) {
        // Only the renders at full size: 200 dpi.
        if (size.width() < 500)
            return;
        renderer = pid;
        held.release();
        goOn.acquire();
    });
    const auto restore = qScopeGuard([&] {
        goOn.release(10);
        cache->loadPool()->waitForDone();
        ImageCache::setRenderHook({});
    });
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.view, hangCeilingMs));
    f.model.setData(f.cell(0, 3), QStringLiteral("plan.pdf"), Qt::EditRole);
    f.model.setData(f.cell(1, 3), QStringLiteral("other.pdf"), Qt::EditRole);
    f.model.setData(f.cell(2, 3), QStringLiteral("photo.png"), Qt::EditRole);
    QSignalSpy loaded(cache, &ImageCache::imageLoaded);
    f.selection.setCurrentIndex(f.cell(3, 0), QItemSelectionModel::NoUpdate);
    f.selection.setCurrentIndex(f.cell(0, 3), QItemSelectionModel::NoUpdate);
    f.view.viewport()->repaint();
    VERDANO_TRY_VERIFY2(held.tryAcquire(), "the page's full-size render never began");

    // Fitted to the page's size at once, the thumbnail scaled up in it, and the sign.
    f.view.viewport()->repaint();
    QCOMPARE(f.view.imageSize(), QSize(555, 277));
    QCOMPARE(f.view.zoom, 500.0 / 555);
    QVERIFY2(f.view.imageRect.width() >= 499 && f.view.imageRect.height() >= 248, qPrintable(QString::number(f.view.imageRect.height())));
    QImage shot = f.view.viewport()->grab().toImage();
    const QRect drawn = f.view.imageRect;
    const QPoint blue(drawn.left() + drawn.width() / 8, drawn.top() + drawn.height() / 4);
    const QPoint paper(drawn.right() - drawn.width() / 8, drawn.top() + drawn.height() / 4);
    QCOMPARE(QColor(shot.pixel(blue)), QColor(Qt::blue));
    QCOMPARE(QColor(shot.pixel(paper)), QColor(Qt::white));
    QVERIFY(paintedTexts(f.view).contains(QStringLiteral("Отрисовка страницы…")));
    QVERIFY(DamagedFiles::tellsNoFailure(DamagedFiles::toolTipAt(f.view.viewport(), drawn.center())));
    saveScreenshot(&f.view, QStringLiteral("anneximageview-page-being-drawn"));

    // The render ends: the page itself, no sign.
    goOn.release();
    VERDANO_TRY_VERIFY(!cache->getOrigin(page).isNull());
    f.view.fitToWindow();
    f.view.viewport()->repaint();
    QVERIFY(!paintedTexts(f.view).contains(QStringLiteral("Отрисовка страницы…")));
    shot = f.view.viewport()->grab().toImage();
    QCOMPARE(QColor(shot.pixel(blue)), QColor(Qt::blue));
    QCOMPARE(QColor(shot.pixel(paper)), QColor(Qt::white));

    // The next page's render is left for a photo: its renderer ends, nothing of it is stored.
    f.selection.setCurrentIndex(f.cell(1, 3), QItemSelectionModel::NoUpdate);
    f.view.viewport()->repaint();
    VERDANO_TRY_VERIFY2(held.tryAcquire(), "the second page's full-size render never began");
    const qint64 left = renderer;
    QVERIFY(paintedTexts(f.view).contains(QStringLiteral("Отрисовка страницы…")));
    f.selection.setCurrentIndex(f.cell(2, 3), QItemSelectionModel::NoUpdate);
    f.view.viewport()->repaint();
    goOn.release();
    VERDANO_TRY_VERIFY(!cache->isLoading(other));
    VERDANO_TRY_VERIFY2(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(left)), "the renderer was left running");
    QVERIFY(!loaded.contains(QVariantList{other}));
    VERDANO_TRY_VERIFY(!cache->getOrigin(folder.file(QStringLiteral("photo.png"))).isNull());
    QVERIFY(!loaded.contains(QVariantList{other}));
}

// The page the user steps to renders at the window's priority from its start, though a
// loading thread takes its load up before the view's next paint tells what it shows. A view
// that is not seen asks for no page at full size; shown, it asks, at the window's priority.
void TestAnnexImageView::pageAskedForRendersAtTheWindowsPriority_data()
{
    QTest::addColumn<bool>("seen");
    QTest::newRow("the view seen") << true;
    QTest::newRow("the view hidden, then shown") << false;
}

void TestAnnexImageView::pageAskedForRendersAtTheWindowsPriority()
{
    QFETCH(bool, seen);
    PackageFolder folder;
    const QString name = seen ? QStringLiteral("seen.pdf") : QStringLiteral("hidden.pdf");
    const QString page = folder.file(name);
    writeHalfBluePage(page);
    const int own = ownNice();
    QVERIFY(own != INT_MIN);
    ImageCache* cache = ImageCache::instance();
    QMutex mutex;
    QList<QPair<int, int>> renders; // width and nice
    ImageCache::setRenderHook([&](const QString& path, qint64 pid, const QSize& size) {
        if (path != page)
            return;
        const int nice = niceOf(pid);
        const QMutexLocker lock(&mutex);
        renders << qMakePair(size.width(), nice);
    });
    QSemaphore taken;
    QSemaphore goOn;
    std::atomic<bool> first{true};
    ImageCache::setTakeHook([&](const QString& path) {
        if (path == page && first.exchange(false)) {
            taken.release();
            goOn.acquire();
        }
    });
    const auto restore = qScopeGuard([&] {
        goOn.release(10);
        cache->loadPool()->waitForDone();
        ImageCache::setRenderHook({});
        ImageCache::setTakeHook({});
    });
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.view, hangCeilingMs));
    if (!seen)
        f.view.hide();
    // The view made the first row current when it took the focus: the user steps to the second.
    f.model.setData(f.cell(1, 3), name, Qt::EditRole);
    f.selection.setCurrentIndex(f.cell(1, 3), QItemSelectionModel::NoUpdate);
    // Taken up before any paint: no event is handled meanwhile.
    QVERIFY2(taken.tryAcquire(1, hangCeilingMs), "the page's load was never taken up");
    goOn.release();
    if (!seen) {
        VERDANO_TRY_VERIFY(!cache->isLoading(page));
        {
            const QMutexLocker lock(&mutex);
            for (const auto& render : qAsConst(renders))
                QVERIFY2(render.first < 500, "the page was rendered at full size for a view nobody sees");
        }
        f.view.show();
    }
    VERDANO_TRY_VERIFY2(!cache->getOrigin(page).isNull(), "the page was never rendered at full size");
    const QMutexLocker lock(&mutex);
    QVERIFY(!renders.isEmpty());
    QCOMPARE(renders.constLast().first, cache->getOrigin(page).width());
    QCOMPARE(renders.constLast().second, own);
}

VERDANO_TEST_MAIN(TestAnnexImageView)
#include "tst_anneximageview.moc"
