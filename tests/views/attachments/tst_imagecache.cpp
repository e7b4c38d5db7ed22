#include "damagedfiles.h"
#include "heldpicturethread.h"
#include "imagecache.h"
#include "imageloadtask.h"
#include "pdffixtures.h"
#include "pdfrender.h"
#include "procstatus.h"
#include "statuscollector.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QThread>
#include <QPdfWriter>
#include <QMutex>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtPdf/QPdfDocument>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <memory>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

Q_DECLARE_METATYPE(ImageInfo)

namespace {

ImageCache* cache()
{
    return ImageCache::instance();
}

// Holds the first loading thread that passes it until the test lets it go on.
struct FirstPassHeld
{
    QSemaphore held;
    QSemaphore goOn;
    std::atomic<bool> first{true};
    void pass()
    {
        if (first.exchange(false)) {
            held.release();
            goOn.acquire();
        }
    }
};

void writeImage(const QString& path, int width, int height, int dotsPerMetre, QColor colour = Qt::darkGreen)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    if (dotsPerMetre > 0) {
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
    }
    QVERIFY(image.save(path, path.endsWith(QLatin1String(".jpg")) ? "JPG" : "PNG"));
}

// Replaces a file at once, as a program saving over it would: a reader sees the old or the new bytes.
void replaceImage(const QString& path, QColor colour)
{
    const QString temp = path + ".new";
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(temp, "PNG"));
    QVERIFY(::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) == 0);
}

// A small scanned page: one picture on the page.
void writeScan(const QString& path)
{
    QImage scan(150, 200, QImage::Format_RGB32);
    QRandomGenerator random(3);
    for (int y = 0; y < scan.height(); ++y) {
        for (int x = 0; x < scan.width(); ++x)
            scan.setPixel(x, y, random.generate() | 0xff000000u);
    }
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(150, 200), QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.drawImage(QRectF(0, 0, 150, 200), scan);
}

// A page turned a quarter by its /Rotate entry, with a few strokes and a filled corner.
void writeTurnedPage(const QString& path)
{
    const QByteArray content = "2 w 0 0 m 595 842 l S 50 50 m 300 700 l S 0 0 100 200 re f";
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Rotate 90 /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    const QByteArray pdf = pdfOfObjects(objects);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(pdf), qint64(pdf.size()));
}

// Pixels of a page rendered in bands that differ from the library's rendering in one piece.
qint64 differingFromOnePiece(const QString& path, const QImage& page)
{
    QPdfDocument document;
    document.load(path);
    const QImage whole = document.render(0, page.size());
    QImage expected(page.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    QPainter(&expected).drawImage(0, 0, whole);
    qint64 differing = 0;
    for (int y = 0; y < page.height(); ++y) {
        const auto* got = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        const auto* want = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        for (int x = 0; x < page.width(); ++x)
            differing += qAbs(qGray(got[x]) - qGray(want[x])) > 24;
    }
    return differing;
}

// Added before the cache adds its own teardown routine, so Qt calls it after that one: by then
// every load must have ended, with nothing left queued or running on the pool.
void checkNoLoadOutlivesTheApplication()
{
    if (!cache()->loadPool()->waitForDone(0))
        qFatal("image loads were still queued or running after the application ended");
}

// Holds every thread of the picture pool until released, so that loads queued behind it are
// certain to be waiting meanwhile.
class PoolHold
{
public:
    PoolHold() = default;
    // A test that failed while holding lets the threads go before its semaphores do.
    ~PoolHold() { release(); }
    bool hold()
    {
        m_threads = cache()->loadPool()->maxThreadCount();
        for (int i = 0; i < m_threads; ++i) {
            cache()->loadPool()->start([this] {
                m_started.release();
                m_released.acquire();
                m_left.release();
            });
        }
        return m_started.tryAcquire(m_threads, hangCeilingMs);
    }
    bool holding() const { return m_threads > 0; }
    // Returns once every held thread is past its semaphores, which may then go.
    void release()
    {
        m_released.release(m_threads);
        m_left.acquire(m_threads);
        m_threads = 0;
    }

private:
    int m_threads = 0;
    QSemaphore m_started;
    QSemaphore m_released;
    QSemaphore m_left;
};

PoolHold& poolHold()
{
    static PoolHold hold;
    return hold;
}

// Added after the cache's teardown routine, so Qt calls it before that one: the held loads start
// only once the application is ending.
void releaseHeldLoads()
{
    poolHold().release();
}

} // namespace

class TestImageCache : public QObject
{
    Q_OBJECT

    QTemporaryDir* m_dir = nullptr;

    QString file(const QString& name) const { return m_dir->filePath(name); }

    // a.png to d.png, small, in the order asked for.
    QStringList fourPictures() const
    {
        QStringList paths;
        for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) {
            paths << file(name);
            writeImage(paths.last(), 20, 20, 0);
        }
        return paths;
    }

private slots:
    void initTestCase() { qAddPostRoutine(checkNoLoadOutlivesTheApplication); }

    void init()
    {
        m_dir = new QTemporaryDir;
        cache()->clear();
        cache()->setScaledSize(120, 120);
        cache()->setPdfDpi(200);
        cache()->setPdfRendering(true);
        cache()->setMemoryLimits(64ll << 20, 512ll << 20);
    }

    void cleanup()
    {
        // Loads still running read files of this folder; let them end first. Those held for the
        // application's end read elsewhere.
        if (!poolHold().holding())
            cache()->loadPool()->waitForDone();
        QCoreApplication::processEvents();
        m_dir->setAutoRemove(!QTest::currentTestFailed());
        delete m_dir;
    }

    // The pool keeps a core for the window, and its loading threads run at a
    // lower priority (the nice value of a thread is what Linux goes by).
    void loadsLeaveTheWindowACore()
    {
        QCOMPARE(cache()->loadPool()->maxThreadCount(), qMax(1, QThread::idealThreadCount() - 1));
        const QString a = file("a.png");
        writeImage(a, 30, 30, 0);
        QSignalSpy spy(cache(), &ImageCache::imageLoaded);
        cache()->getScaled(a);
        VERDANO_TRY_COMPARE(spy.count(), 1);
        QStringList nices;
        const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& task : tasks) {
            const QByteArray stat = readFile(QStringLiteral("/proc/self/task/%1/stat").arg(task));
            // Fields after the command's closing parenthesis; the nice value is the 19th field.
            const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 16)
                nices << QString::fromLatin1(fields.at(16));
        }
        // Ten below where the program started, however low that was.
        errno = 0;
        const int own = getpriority(PRIO_PROCESS, 0);
        QCOMPARE(errno, 0);
        QVERIFY2(nices.contains(QString::number(qMin(own + 10, 19))), qPrintable(nices.join(' ')));

        // A load on a thread that was lower already goes ten below that, not to a fixed value:
        // the thread stands for a program started under nice.
        const QString b = file("b.png");
        writeImage(b, 30, 30, 0);
        PoolHold hold;
        QVERIFY(hold.hold());
        cache()->getScaled(b);
        int lowered = -100;
        int loading = -100;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            const auto self = static_cast<id_t>(syscall(SYS_gettid));
            if (setpriority(PRIO_PROCESS, self, qMin(own + 3, 19)) != 0)
                return;
            lowered = getpriority(PRIO_PROCESS, self);
            ImageLoadTask task(cache());
            task.setAutoDelete(false);
            task.run();
            loading = getpriority(PRIO_PROCESS, self);
        }));
        thread->start();
        // The window's thread hands the load over: events are handled meanwhile.
        VERDANO_TRY_VERIFY(thread->isFinished());
        hold.release();
        QCOMPARE(lowered, qMin(own + 3, 19));
        QCOMPARE(loading, qMin(lowered + 10, 19));
        VERDANO_TRY_COMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).toString(), b);
    }

    // The pictures a view shows load first; one that it showed and no view shows any more is
    // dropped from the queue, and loads again when asked for.
    void shownPicturesLoadFirst()
    {
        const QStringList paths = fourPictures();
        const QString &a = paths.at(0), &b = paths.at(1), &c = paths.at(2), &d = paths.at(3);
        HeldPictureThread thread;
        QVERIFY(thread.holding());
        QSignalSpy spy(cache(), &ImageCache::imageLoaded);
        for (const QString& path : paths)
            cache()->getScaled(path);
        QObject list;
        QObject picture;
        cache()->setShown(&list, {a, b});
        cache()->setShown(&picture, {b});
        cache()->setShown(&list, {c});
        QVERIFY(!cache()->isLoading(a));
        for (const QString& path : {b, c, d})
            QVERIFY2(cache()->isLoading(path), qPrintable(path));
        thread.release();
        VERDANO_TRY_COMPARE(spy.count(), 3);
        QCOMPARE(thread.reads(), (QStringList{b, c, d}));

        // Shown again, the dropped one is asked for and loads.
        QVERIFY(cache()->getScaled(a).isNull());
        VERDANO_TRY_COMPARE(spy.count(), 4);
        QCOMPARE(thread.reads().last(), a);
        cache()->setShown(&list, {});
        cache()->setShown(&picture, {});
    }

    // Scrolled away and back while a loading thread holds the queue: the change that drops the
    // picture waits for the queue, and the picture is asked for and shown again meanwhile. What
    // the window knows now wins over the older change: the picture stays queued and loads,
    // without another paint asking for it. A picture that stays off screen is still dropped.
    void pictureShownAgainWhileTheQueueIsHeldLoads()
    {
        const QStringList paths = fourPictures();
        const QString &a = paths.at(0), &b = paths.at(1), &c = paths.at(2);
        HeldPictureThread thread;
        QVERIFY(thread.holding());
        FirstPassHeld queue;
        ImageCache::setQueueHeldHook([&] { queue.pass(); });
        // The thread that takes a waits there until the window's change has had its turn;
        // otherwise it may take c before the window retries, which only wastes a read.
        FirstPassHeld taking;
        ImageCache::setTakeHook([&](const QString& path) {
            if (path == a)
                taking.pass();
        });
        const auto restore = qScopeGuard([&] {
            queue.goOn.release();
            taking.goOn.release();
            thread.release();
            cache()->loadPool()->waitForDone();
            ImageCache::setQueueHeldHook({});
            ImageCache::setTakeHook({});
        });
        QSignalSpy loaded(cache(), &ImageCache::imageLoaded);
        QObject list;
        for (const QString& path : paths)
            cache()->getScaled(path);
        cache()->setShown(&list, {a, b, c});
        thread.release();
        VERDANO_TRY_VERIFY2(queue.held.tryAcquire(), "no loading thread came to the queue");

        // b and c scroll off, b comes back and is painted; a's load is taken up meanwhile.
        cache()->setShown(&list, {a});
        QVERIFY(cache()->getScaled(b).isNull());
        cache()->setShown(&list, {a, b});
        queue.goOn.release();
        VERDANO_TRY_VERIFY2(taking.held.tryAcquire(), "the held thread took nothing");
        QVERIFY2(cache()->isLoading(b), "the picture shown again left the queue");
        VERDANO_TRY_VERIFY2(!cache()->isLoading(c), "the picture that stayed off screen stayed queued");
        taking.goOn.release();

        VERDANO_TRY_VERIFY(!cache()->isLoading(b));
        VERDANO_TRY_VERIFY(!cache()->isLoading(a));
        QCoreApplication::processEvents();
        QStringList arrived;
        for (const QList<QVariant>& signal : qAsConst(loaded))
            arrived << signal.at(0).toString();
        QVERIFY2(arrived.contains(b), qPrintable("the picture shown again never loaded; loaded: " + arrived.join(' ')));
        QVERIFY2(!thread.reads().contains(c), "a picture that stayed off screen was read");
        QVERIFY(cache()->failure(b) == LoadFailure::None);
        cache()->setShown(&list, {});
    }

    // A picture that goes off screen while its file is read stops at the next read, so its
    // thread is free for what is on screen; that is no failure of the file, which loads
    // when asked for again. Painted again while it loaded, it is still not loaded again
    // once no view shows it.
    void loadOfAPictureGoneOffScreenStops_data()
    {
        QTest::addColumn<bool>("askedAgain");
        QTest::newRow("asked once") << false;
        QTest::newRow("asked again while loading") << true;
    }

    void loadOfAPictureGoneOffScreenStops()
    {
        QFETCH(bool, askedAgain);
        const QString a = file("a.png");
        writeImage(a, 20, 20, 0);
        FirstPassHeld reading;
        ImageCache::setReadHook([&](const QString& path) {
            if (path == a)
                reading.pass();
        });
        const auto restore = qScopeGuard([&] {
            reading.goOn.release();
            cache()->loadPool()->waitForDone();
            ImageCache::setReadHook({});
        });
        QSignalSpy spy(cache(), &ImageCache::imageLoaded);
        QObject list;
        cache()->getScaled(a);
        cache()->setShown(&list, {a});
        // The window's thread hands the load over: events are handled meanwhile.
        VERDANO_TRY_VERIFY(reading.held.tryAcquire());
        if (askedAgain)
            QVERIFY(cache()->getScaled(a).isNull());
        cache()->setShown(&list, {});
        reading.goOn.release();
        VERDANO_TRY_VERIFY(!cache()->isLoading(a));
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 0);

        QVERIFY(cache()->getScaled(a).isNull());
        VERDANO_TRY_COMPARE(spy.count(), 1);
        QVERIFY(!cache()->getScaled(a).isNull());
    }

    // A shown picture is read before pictures asked for earlier that no view shows, even
    // when none of those was ever shown (and so none is dropped).
    void shownPictureGoesBeforeEarlierRequests()
    {
        const QStringList paths = fourPictures();
        const QString &a = paths.at(0), &b = paths.at(1), &c = paths.at(2), &d = paths.at(3);
        HeldPictureThread thread;
        QVERIFY(thread.holding());
        QSignalSpy spy(cache(), &ImageCache::imageLoaded);
        for (const QString& path : paths)
            cache()->getScaled(path);
        QObject list;
        cache()->setShown(&list, {c});
        for (const QString& path : paths)
            QVERIFY2(cache()->isLoading(path), qPrintable(path));
        thread.release();
        VERDANO_TRY_COMPARE(spy.count(), 4);
        QCOMPARE(thread.reads(), (QStringList{c, a, b, d}));
        cache()->setShown(&list, {});
    }

    // Full-size pictures the cache lets go are freed before the loads queued ahead of that,
    // so their memory is back before more is taken.
    void freeingGoesAheadOfQueuedLoads()
    {
        QStringList paths;
        for (const char* name : {"a.png", "b.png", "c.png"}) {
            paths << file(name);
            writeImage(paths.last(), 400, 300, 0);
        }
        const QString &a = paths.at(0), &b = paths.at(1), &c = paths.at(2);
        QSignalSpy spy(cache(), &ImageCache::imageLoaded);
        cache()->getOrigin(a);
        VERDANO_TRY_COMPARE(spy.count(), 1);
        HeldPictureThread thread;
        QVERIFY(thread.holding());
        cache()->getScaled(b);
        cache()->getScaled(c);
        cache()->remove(a);
        thread.release();
        VERDANO_TRY_COMPARE(spy.count(), 3);
        QCOMPARE(thread.log(), (QStringList{QStringLiteral("freed"), b, c}));
    }

    // A long rendering of one PDF holds no other: while the plan shown at full size is held
    // in a read of its file or while its page renders, a scan on screen arrives.
    void pdfRenderingHoldsNoOther_data()
    {
        QTest::addColumn<bool>("rendering");
        QTest::newRow("held reading its file") << false;
        QTest::newRow("held while its page renders") << true;
    }

    void pdfRenderingHoldsNoOther()
    {
        QFETCH(bool, rendering);
        const QString plan = file("plan.pdf");
        const QString scan = file("scan.pdf");
        writePlan(plan, 2000);
        writeScan(scan);
        FirstPassHeld planHeld;
        if (rendering) {
            ImageCache::setRenderHook([&](const QString& path, qint64, const QSize&) {
                if (path == plan)
                    planHeld.pass();
            });
        } else {
            ImageCache::setReadHook([&](const QString& path) {
                if (path == plan)
                    planHeld.pass();
            });
        }
        const auto restore = qScopeGuard([&] {
            planHeld.goOn.release();
            cache()->loadPool()->waitForDone();
            ImageCache::setReadHook({});
            ImageCache::setRenderHook({});
        });
        QObject imageView;
        QObject list;
        cache()->setShown(&imageView, {plan});
        QVERIFY(cache()->getOrigin(plan).isNull());
        VERDANO_TRY_VERIFY2(planHeld.held.tryAcquire(), "the plan was never held");

        cache()->setShown(&list, {scan});
        QVERIFY(cache()->getScaled(scan).isNull());
        VERDANO_TRY_VERIFY2(!cache()->getScaled(scan).isNull(), "the scan waited for the plan");
        QVERIFY(cache()->isLoading(plan));

        planHeld.goOn.release();
        VERDANO_TRY_VERIFY(!cache()->getOrigin(plan).isNull());
        const QImage page = cache()->getOrigin(plan);
        QCOMPARE(page.size(), QSize(1652, 2338));
        const qint64 differing = differingFromOnePiece(plan, page);
        QVERIFY2(differing * 1000 < qint64(page.width()) * page.height(), qPrintable(QString::number(differing)));
        cache()->setShown(&imageView, {});
        cache()->setShown(&list, {});
    }

    // A scan arrives while dense drawings' pages are being rendered, not after them: each
    // drawing's renderer is caught in the middle of its work and kept there, and a thread is
    // left for the scan.
    void scanRendersWhileDrawingsRender_data()
    {
        QTest::addColumn<int>("drawings");
        QTest::newRow("one drawing") << 1;
        QTest::newRow("three drawings") << 3;
    }

    void scanRendersWhileDrawingsRender()
    {
        QFETCH(int, drawings);
        const int threads = cache()->loadPool()->maxThreadCount();
        cache()->loadPool()->setMaxThreadCount(drawings + 1);
        QStringList plans;
        for (int i = 0; i < drawings; ++i) {
            plans << file(QString("plan%1.pdf").arg(i));
            writePlan(plans.last(), 20000);
        }
        const QString scan = file("scan.pdf");
        writeScan(scan);
        QSemaphore plansRendering;
        QMutex mutex;
        QVector<qint64> held;
        ImageCache::setRenderHook([&](const QString& path, qint64 pid, const QSize&) {
            if (!plans.contains(path))
                return;
            ::kill(pid_t(pid), SIGSTOP);
            const QMutexLocker lock(&mutex);
            held << pid;
            plansRendering.release();
        });
        const auto letGo = [&] {
            const QMutexLocker lock(&mutex);
            for (qint64 pid : qAsConst(held))
                ::kill(pid_t(pid), SIGCONT);
        };
        const auto restore = qScopeGuard([&] {
            letGo();
            cache()->loadPool()->waitForDone();
            ImageCache::setRenderHook({});
            cache()->loadPool()->setMaxThreadCount(threads);
        });
        QObject list;
        cache()->setShown(&list, QSet<QString>(plans.begin(), plans.end()));
        for (const QString& plan : qAsConst(plans))
            QVERIFY(cache()->getScaled(plan).isNull());
        VERDANO_TRY_VERIFY2(plansRendering.tryAcquire(drawings), "the drawings were never rendered");
        cache()->setShown(&list, QSet<QString>(plans.begin(), plans.end()) + QSet<QString>{scan});
        QVERIFY(cache()->getScaled(scan).isNull());
        VERDANO_TRY_VERIFY2(!cache()->getScaled(scan).isNull(), "the scan never arrived");
        for (const QString& plan : qAsConst(plans))
            QVERIFY2(cache()->isLoading(plan), "the scan waited for a drawing");

        letGo();
        // A dense drawing takes a quarter of a minute of processor time under the sanitizers:
        // on a loaded machine only renderers that stopped working are a hang.
        const auto rendererTicks = [&] {
            const QMutexLocker lock(&mutex);
            qint64 ticks = 0;
            for (qint64 pid : qAsConst(held))
                ticks += qMax<qint64>(0, HangCeiling::processorTicks(pid));
            return ticks;
        };
        for (const QString& plan : qAsConst(plans))
            QVERIFY2(HangCeiling::waitWhileWorking([&] { return !cache()->getScaled(plan).isNull(); }, rendererTicks,
                         hangCeilingMs),
                "a drawing never arrived");
        cache()->setShown(&list, {});
    }

    // A page turned by its /Rotate entry renders in bands as in one piece.
    void turnedPageRendersInBands()
    {
        const QString path = file("turned.pdf");
        writeTurnedPage(path);
        const QImage page = renderPdf(path, 300);
        QCOMPARE(page.size(), QSize(3508, 2479));
        QVERIFY(qint64(page.width()) * page.height() > pdfBandPixels);
        const qint64 differing = differingFromOnePiece(path, page);
        QVERIFY2(differing * 1000 < qint64(page.width()) * page.height(), qPrintable(QString::number(differing)));
        // The filled corner is where the turned page has it.
        QCOMPARE(QColor(page.pixel(30, 30)), QColor(Qt::black));
        QCOMPARE(QColor(page.pixel(page.width() - 30, page.height() - 30)), QColor(Qt::white));
    }

    // A thumbnail of a PDF is rendered at the size it is shown at, not at the resolution of the
    // full-size view; its information is still that of the page at that resolution, and the
    // full-size page comes when it is asked for.
    void pdfThumbnailRendersAtItsOwnSize()
    {
        const QString plan = file("plan.pdf");
        writePlan(plan, 200);
        QMutex mutex;
        QVector<QSize> pages;
        ImageCache::setRenderHook([&](const QString& path, qint64, const QSize& page) {
            const QMutexLocker lock(&mutex);
            if (path == plan && !pages.contains(page))
                pages << page;
        });
        const auto restore = qScopeGuard([&] {
            cache()->loadPool()->waitForDone();
            ImageCache::setRenderHook({});
        });
        QSignalSpy spy(cache(), &ImageCache::imageLoaded);
        QVERIFY(cache()->getScaled(plan).isNull());
        VERDANO_TRY_COMPARE(spy.count(), 1);
        const QPixmap thumb = cache()->getScaled(plan);
        const qreal ratio = thumb.devicePixelRatio();
        QCOMPARE(thumb.size(), QSize(int(120 * 595 / 842.0 * ratio), int(120 * ratio)));
        const ImageInfo info = cache()->getInfo(plan);
        QCOMPARE(info.widthPx, 1652);
        QCOMPARE(info.heightPx, 2338);
        QCOMPARE(info.widthMm, 210);
        QCOMPARE(info.heightMm, 297);
        QCOMPARE(info.dpi, 200);
        {
            const QMutexLocker lock(&mutex);
            QCOMPARE(pages.size(), 1);
            QVERIFY2(pages.first().height() <= int(120 * ratio), qPrintable(QString::number(pages.first().height())));
        }

        QVERIFY(cache()->getOrigin(plan).isNull());
        QVERIFY(cache()->isLoading(plan));
        VERDANO_TRY_VERIFY(!cache()->getOrigin(plan).isNull());
        QCOMPARE(cache()->getOrigin(plan).size(), QSize(1652, 2338));
        const QMutexLocker lock(&mutex);
        QCOMPARE(pages.last(), QSize(1652, 2338));
    }

    // A page on screen, which the window waits for, renders at the window's priority; one no
    // view shows renders as low as the loading threads.
    void shownPageRendersAtTheWindowsPriority()
    {
        const QString shown = file("shown.pdf");
        const QString other = file("other.pdf");
        writePdf(shown, QSizeF(595, 842));
        writePdf(other, QSizeF(595, 842));
        const int own = ownNice();
        QVERIFY(own != INT_MIN);
        QMutex mutex;
        QHash<QString, int> nices;
        ImageCache::setRenderHook([&](const QString& path, qint64 pid, const QSize&) {
            const int nice = niceOf(pid);
            const QMutexLocker lock(&mutex);
            nices.insert(path, nice);
        });
        const QObject viewer;
        const auto restore = qScopeGuard([&] {
            cache()->setShown(&viewer, {});
            cache()->loadPool()->waitForDone();
            ImageCache::setRenderHook({});
        });
        QSignalSpy spy(cache(), &ImageCache::imageLoaded);
        cache()->setShown(&viewer, {shown});
        QVERIFY(cache()->getScaled(shown).isNull());
        QVERIFY(cache()->getScaled(other).isNull());
        VERDANO_TRY_COMPARE(spy.count(), 2);
        const QMutexLocker lock(&mutex);
        QCOMPARE(nices.value(shown, INT_MIN), own);
        QCOMPARE(nices.value(other, INT_MIN), qMin(own + 10, 19));
    }

    // The page the full-size view asks for renders at the window's priority from its start,
    // whenever the view tells the cache that it shows it: before the request, after a thread
    // took the load up, while a thread holds the queue, or not at all while its thumbnail's
    // load still waits. A thumbnail no view shows renders as low as the loading threads.
    void pageAskedForRendersAtTheWindowsPriority_data()
    {
        QTest::addColumn<QString>("order");
        QTest::newRow("shown, then asked for") << "shown first";
        QTest::newRow("asked for, taken up, then shown") << "shown after the take";
        QTest::newRow("asked for, shown while the queue is held") << "shown while the queue is held";
        QTest::newRow("asked for while its thumbnail waits") << "thumbnail queued";
        QTest::newRow("asked for while its thumbnail renders") << "thumbnail taken up";
    }
    void pageAskedForRendersAtTheWindowsPriority()
    {
        QFETCH(QString, order);
        const QString page = file("page.pdf");
        const QString other = file("other.pdf");
        writePdf(page, QSizeF(595, 842));
        writePdf(other, QSizeF(595, 842));
        const int own = ownNice();
        QVERIFY(own != INT_MIN);
        QMutex mutex;
        // By path and whether the rendering is the full page or a thumbnail.
        QHash<QString, int> nices;
        ImageCache::setRenderHook([&](const QString& path, qint64 pid, const QSize& size) {
            const int nice = niceOf(pid);
            const QMutexLocker lock(&mutex);
            nices.insert(QFileInfo(path).fileName() + (size.width() > 240 ? " full" : " thumbnail"), nice);
        });
        FirstPassHeld taking;
        if (order == "shown after the take" || order == "thumbnail taken up") {
            ImageCache::setTakeHook([&](const QString& path) {
                if (path == page)
                    taking.pass();
            });
        }
        FirstPassHeld queue;
        if (order == "shown while the queue is held")
            ImageCache::setQueueHeldHook([&] { queue.pass(); });
        PoolHold threads;
        const QObject viewer;
        const auto restore = qScopeGuard([&] {
            taking.goOn.release();
            queue.goOn.release();
            threads.release();
            cache()->setShown(&viewer, {});
            cache()->loadPool()->waitForDone();
            ImageCache::setRenderHook({});
            ImageCache::setTakeHook({});
            ImageCache::setQueueHeldHook({});
        });

        // Where a thread holds the queue, the first to come to it must be the page's.
        if (order == "shown while the queue is held")
            QVERIFY(threads.hold());
        QVERIFY(cache()->getScaled(other).isNull());
        if (order == "shown first") {
            cache()->setShown(&viewer, {page});
            QVERIFY(cache()->getOrigin(page).isNull());
        } else if (order == "shown after the take") {
            QVERIFY(cache()->getOrigin(page).isNull());
            VERDANO_TRY_VERIFY2(taking.held.tryAcquire(), "no thread took up the page");
            cache()->setShown(&viewer, {page});
            taking.goOn.release();
        } else if (order == "shown while the queue is held") {
            QVERIFY(cache()->getOrigin(page).isNull());
            threads.release();
            VERDANO_TRY_VERIFY2(queue.held.tryAcquire(), "no loading thread came to the queue");
            cache()->setShown(&viewer, {page});
            queue.goOn.release();
        } else if (order == "thumbnail queued") {
            QVERIFY(threads.hold());
            QVERIFY(cache()->getScaled(page).isNull());
            QVERIFY(cache()->getOrigin(page).isNull());
            threads.release();
        } else {
            QVERIFY(cache()->getScaled(page).isNull());
            VERDANO_TRY_VERIFY2(taking.held.tryAcquire(), "no thread took up the thumbnail");
            QVERIFY(cache()->getOrigin(page).isNull());
            cache()->setShown(&viewer, {page});
            taking.goOn.release();
        }
        VERDANO_TRY_VERIFY2(!cache()->getOrigin(page).isNull(), "the page asked for never rendered");
        VERDANO_TRY_VERIFY2(!cache()->isLoading(other), "the thumbnail no view shows never rendered");
        const QMutexLocker lock(&mutex);
        QCOMPARE(nices.value("page.pdf full", INT_MIN), own);
        QCOMPARE(nices.value("other.pdf thumbnail", INT_MIN), qMin(own + 10, 19));
    }

    // The window never waits for a loading thread: whatever a thread that took up a picture is
    // held at, every call of the window answers. A watchdog lets the thread go should the
    // window wait, so that the test ends with its own message.
    void windowNeverWaitsForALoadingThread()
    {
        const QString a = file("a.png");
        const QString b = file("b.png");
        writeImage(a, 20, 20, 0);
        writeImage(b, 20, 20, 0);
        QSemaphore taken;
        QSemaphore goOn;
        ImageCache::setTakeHook([&](const QString& path) {
            if (path == a) {
                taken.release();
                goOn.acquire();
            }
        });
        const auto restore = qScopeGuard([&] {
            goOn.release();
            cache()->loadPool()->waitForDone();
            ImageCache::setTakeHook({});
        });
        QSignalSpy spy(cache(), &ImageCache::imageLoaded);
        QVERIFY(cache()->getScaled(a).isNull());
        VERDANO_TRY_VERIFY2(taken.tryAcquire(), "no thread took up the picture");

        QSemaphore answered;
        std::atomic<bool> waited{false};
        std::unique_ptr<QThread> watchdog(QThread::create([&] {
            if (!answered.tryAcquire(1, hangCeilingMs)) {
                waited = true;
                goOn.release();
            }
        }));
        watchdog->start();
        QObject list;
        cache()->setShown(&list, {a, b});
        cache()->getScaled(b);
        cache()->getOrigin(a);
        cache()->getInfo(a);
        cache()->isLoading(a);
        cache()->setShown(&list, {b});
        cache()->remove(b);
        answered.release();
        QVERIFY(watchdog->wait(hangCeilingMs));
        QVERIFY2(!waited, "the window waited for a loading thread");

        goOn.release();
        cache()->setShown(&list, {});
        VERDANO_TRY_VERIFY(!cache()->isLoading(a));
        VERDANO_TRY_VERIFY(!cache()->isLoading(b));
    }

    // Freeing full-size pictures is queued ahead of the loads: it must run between two loads,
    // not wait until every queued picture is decoded, holding its memory all that time.
    void workQueuedAheadOfLoadsRunsBetweenThem()
    {
        QStringList paths;
        for (const char* name : {"a.png", "b.png", "c.png"}) {
            paths << file(name);
            writeImage(paths.last(), 20, 20, 0);
        }
        QThreadPool* pool = cache()->loadPool();
        const int threads = pool->maxThreadCount();
        QMutex mutex;
        QStringList log;
        QSemaphore reading;
        QSemaphore goOn;
        ImageCache::setReadHook([&](const QString& path) {
            bool first;
            {
                const QMutexLocker lock(&mutex);
                first = log.isEmpty();
                if (!log.contains(path))
                    log << path;
            }
            if (first) {
                reading.release();
                goOn.acquire();
            }
        });
        const auto restore = qScopeGuard([&] {
            goOn.release();
            pool->waitForDone();
            ImageCache::setReadHook({});
            pool->setMaxThreadCount(threads);
        });
        pool->setMaxThreadCount(1);
        QSignalSpy spy(cache(), &ImageCache::imageLoaded);
        for (const QString& path : paths)
            cache()->getScaled(path);
        // The window's thread hands the load over: events are handled meanwhile.
        VERDANO_TRY_VERIFY(reading.tryAcquire());
        pool->start(
            [&] {
                const QMutexLocker lock(&mutex);
                log << QStringLiteral("freeing");
            },
            1);
        goOn.release();
        VERDANO_TRY_COMPARE(spy.count(), 3);
        const QMutexLocker lock(&mutex);
        QCOMPARE(log, (QStringList{paths.at(0), QStringLiteral("freeing"), paths.at(1), paths.at(2)}));
    }

    void firstRequestStartsOneLoad()
    {
        const QString a = file("a.png");
        const QString b = file("b.png");
        writeImage(a, 300, 150, 0);
        writeImage(b, 10, 10, 0);
        QSignalSpy spy(cache(), &ImageCache::imageLoaded);
        {
            // The requests come before a thread is free for the load.
            HeldPictureThread thread;
            QVERIFY(thread.holding());
            QVERIFY(cache()->getScaled(a).isNull());
            QVERIFY(cache()->isLoading(a));
            QVERIFY(cache()->getOrigin(a).isNull());
            QCOMPARE(cache()->getInfo(a), ImageInfo());
        }
        VERDANO_TRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), a);

        const QPixmap thumb = cache()->getScaled(a);
        QCOMPARE(thumb.size(), QSize(120, 60));
        QCOMPARE(cache()->getOrigin(a).size(), QSize(300, 150));
        QCOMPARE(cache()->getInfo(a).widthPx, 300);
        QVERIFY(!cache()->isLoading(a));

        // A later load of another file shows no second load of the first came.
        cache()->getInfo(b);
        VERDANO_TRY_COMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).toString(), b);
    }

    // A full-size picture asked for while only its thumbnail loads is loaded after it, not
    // beside it.
    void originAskedDuringAThumbnailLoadFollowsIt()
    {
        const QString a = file("a.png");
        writeImage(a, 300, 150, 0);
        // Each load is held when its thread takes it up.
        QSemaphore taken;
        QSemaphore goOn;
        ImageCache::setTakeHook([&](const QString&) {
            taken.release();
            goOn.acquire();
        });
        const auto restore = qScopeGuard([&] {
            goOn.release(100);
            cache()->loadPool()->waitForDone();
            ImageCache::setTakeHook({});
        });
        QSignalSpy spy(cache(), &ImageCache::imageLoaded);
        QVERIFY(cache()->getScaled(a).isNull());
        QVERIFY2(taken.tryAcquire(1, hangCeilingMs), "the thumbnail's load was never taken up");
        QVERIFY(cache()->getOrigin(a).isNull());
        QVERIFY(cache()->isLoading(a));
        goOn.release();
        VERDANO_TRY_COMPARE(spy.count(), 1);
        QCOMPARE(cache()->getScaled(a).size(), QSize(120, 60));
        QCOMPARE(cache()->getInfo(a).widthPx, 300);
        QVERIFY(cache()->getOrigin(a).isNull());
        QVERIFY(cache()->isLoading(a));
        QVERIFY2(taken.tryAcquire(1, hangCeilingMs), "the full-size load never came");
        QCOMPARE(taken.available(), 0);
        goOn.release();
        VERDANO_TRY_COMPARE(spy.count(), 2);
        QCOMPARE(cache()->getOrigin(a).size(), QSize(300, 150));
        QCOMPARE(taken.available(), 0);
    }

    void thumbnailNeedsNoFullDecode_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("JPEG photo") << "photo.jpg";
        QTest::newRow("PNG scan") << "scan.png";
    }

    // A list of photos and scans costs their thumbnails: a JPEG or PNG is decoded at little
    // more than the thumbnail's size, and no full-size picture is kept for a view that did not
    // ask for one.
    void thumbnailNeedsNoFullDecode()
    {
        QFETCH(QString, name);
        const QString photo = file(name);
        writeImage(photo, 6000, 4000, 11811, QColor(200, 120, 40));
        QSignalSpy spy(cache(), &ImageCache::imageLoaded);
        QVERIFY2(resetPeak(), "the process's peak memory cannot be reset");
        const qint64 before = statusKb("VmHWM:");
        QVERIFY2(before > 0, "the process's peak memory cannot be read");
        cache()->getScaled(photo);
        VERDANO_TRY_COMPARE(spy.count(), 1);
        const qint64 peak = statusKb("VmHWM:");
        // The full picture would take 96 MB.
        QVERIFY2(peak - before < 24 * 1024,
                 qPrintable(QStringLiteral("%1 kB more at the peak").arg(peak - before)));
        const QPixmap thumb = cache()->getScaled(photo);
        const qreal ratio = thumb.devicePixelRatio();
        QCOMPARE(thumb.size(), QSize(int(120 * ratio), int(80 * ratio)));
        const QColor middle = thumb.toImage().pixelColor(thumb.width() / 2, thumb.height() / 2);
        QVERIFY2(qAbs(middle.red() - 200) < 8 && qAbs(middle.green() - 120) < 8 && qAbs(middle.blue() - 40) < 8,
                 qPrintable(middle.name()));
        const ImageInfo info = cache()->getInfo(photo);
        QCOMPARE(info.widthPx, 6000);
        QCOMPARE(info.dpi, 300);
        QCOMPARE(info.widthMm, 508);
        QVERIFY(cache()->getOrigin(photo).isNull());
        VERDANO_TRY_COMPARE(spy.count(), 2);
        QCOMPARE(cache()->getOrigin(photo).size(), QSize(6000, 4000));
    }

    void information_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<int>("dotsPerMetre"); // -1: a PDF of 595 x 842 points
        QTest::addColumn<int>("pdfDpi");
        QTest::addColumn<ImageInfo>("expected");

        QTest::newRow("A4 scan at 300 dpi") << "scan.png" << QSize(2480, 3508) << 11811 << 200
                                            << ImageInfo{2480, 3508, 210, 297, 300};
        QTest::newRow("JPEG photo at 300 dpi") << "photo.jpg" << QSize(3000, 2000) << 11811 << 200
                                               << ImageInfo{3000, 2000, 254, 169, 300};
        QTest::newRow("default resolution") << "photo.png" << QSize(1000, 500) << 0 << 200
                                       << ImageInfo{1000, 500, 254, 127, 100};
        QTest::newRow("PDF at 200 dpi") << "plan.pdf" << QSize() << -1 << 200 << ImageInfo{1652, 2338, 210, 297, 200};
        QTest::newRow("PDF at 72 dpi") << "plan.PDF" << QSize() << -1 << 72 << ImageInfo{595, 842, 210, 297, 72};
        QTest::newRow("PDF at 1200 dpi is limited") << "plan.pdf" << QSize() << -1 << 1200
                                                    << ImageInfo{5788, 8192, 210, 297, 701};
    }

    void information()
    {
        QFETCH(QString, name);
        QFETCH(QSize, pixels);
        QFETCH(int, dotsPerMetre);
        QFETCH(int, pdfDpi);
        QFETCH(ImageInfo, expected);
        const QString path = file(name);
        if (dotsPerMetre < 0)
            writePdf(path, QSizeF(595, 842));
        else
            writeImage(path, pixels.width(), pixels.height(), dotsPerMetre);
        cache()->setPdfDpi(pdfDpi);
        QSignalSpy spy(cache(), &ImageCache::imageLoaded);
        cache()->getInfo(path);
        // A page of 47 megapixels takes its time under the sanitizers.
        VERDANO_TRY_COMPARE(spy.count(), 1);
        const ImageInfo info = cache()->getInfo(path);
        QCOMPARE(info.widthPx, expected.widthPx);
        QCOMPARE(info.heightPx, expected.heightPx);
        QCOMPARE(info.widthMm, expected.widthMm);
        QCOMPARE(info.heightMm, expected.heightMm);
        QCOMPARE(info.dpi, expected.dpi);
        // A PDF page is rendered at full size once asked for.
        VERDANO_TRY_VERIFY(!cache()->getOrigin(path).isNull());
        const QImage origin = cache()->getOrigin(path);
        QCOMPARE(origin.size(), QSize(expected.widthPx, expected.heightPx));
        if (dotsPerMetre < 0) {
            // Transparency becomes white paper.
            QCOMPARE(origin.format(), QImage::Format_RGB32);
            QCOMPARE(QColor(origin.pixel(origin.width() - 1, origin.height() - 1)), QColor(Qt::white));
        }
    }

    void imageDpiTable_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<double>("dpi");
        QTest::newRow("none") << -1 << -1 << 100.0;
        QTest::newRow("one side missing") << 3937 << -1 << 100.0;
        QTest::newRow("mean of both") << 3937 << 7874 << (3937 + 7874) * 0.0254 / 2;
    }

    void imageDpiTable()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(double, dpi);
        QImage image(4, 4, QImage::Format_RGB32);
        image.setDotsPerMeterX(x);
        image.setDotsPerMeterY(y);
        QCOMPARE(imageDpi(image), dpi);
        QCOMPARE(imageDpi(QImage()), 100.0);
    }

    void renderPdfRefusesOtherFiles()
    {
        writeFile(file("fake.pdf"), "not a pdf at all");
        QVERIFY(renderPdf(file("fake.pdf"), 200).isNull());
        QVERIFY(renderPdf(file("missing.pdf"), 200).isNull());
    }

    void eleventhOriginEvictsTheLeastRecent()
    {
        cache()->setMemoryLimits(64ll << 20, 512ll << 20, 0);
        QSignalSpy spy(cache(), &ImageCache::imageLoaded);
        QStringList paths;
        for (int i = 0; i < 11; ++i) {
            paths << file(QString("p%1.png").arg(i));
            writeImage(paths.last(), 20, 20, 0);
        }
        for (int i = 0; i < 10; ++i) {
            cache()->getOrigin(paths.at(i));
            VERDANO_TRY_COMPARE(spy.count(), i + 1);
        }
        QVERIFY(!cache()->getOrigin(paths.at(0)).isNull());
        cache()->getOrigin(paths.at(10));
        VERDANO_TRY_COMPARE(spy.count(), 11);
        QVERIFY(!cache()->getOrigin(paths.at(0)).isNull());
        QVERIFY(!cache()->getOrigin(paths.at(10)).isNull());
        QVERIFY(cache()->getOrigin(paths.at(1)).isNull());
    }

    void bytesBoundTheStores()
    {
        const qint64 one = 100 * 100 * 4;
        cache()->setMemoryLimits(64ll << 20, 3 * one, 0);
        QSignalSpy spy(cache(), &ImageCache::imageLoaded);
        QStringList paths;
        for (int i = 0; i < 5; ++i) {
            paths << file(QString("b%1.png").arg(i));
            writeImage(paths.last(), 100, 100, 0);
            cache()->getOrigin(paths.last());
            VERDANO_TRY_COMPARE(spy.count(), i + 1);
        }
        int kept = 0;
        for (int i = 4; i >= 0; --i)
            kept += cache()->getOrigin(paths.at(i)).isNull() ? 0 : 1;
        QCOMPARE(kept, 3);
        for (const QString& path : qAsConst(paths))
            VERDANO_TRY_VERIFY(!cache()->isLoading(path));

        // An image bigger than the whole bound still stays, alone, so it is not loaded again and again.
        cache()->setMemoryLimits(64ll << 20, 10, 0);
        const QString big = file("big.png");
        writeImage(big, 200, 200, 0);
        VERDANO_TRY_VERIFY(!cache()->getOrigin(big).isNull());
        QVERIFY(!cache()->getOrigin(big).isNull());
        QVERIFY(!cache()->isLoading(big));
    }

    void thumbnailsOnScreenAreNotEvictedInALoop()
    {
        // More thumbnails on screen than the store counts: each paint asks for all of them.
        QStringList paths;
        for (int i = 0; i < 130; ++i) {
            paths << file(QString("t%1.png").arg(i));
            writeImage(paths.last(), 16, 16, 0);
        }
        int loads = 0;
        auto paint = [&] {
            int shown = 0;
            for (const QString& path : qAsConst(paths))
                shown += cache()->getScaled(path).isNull() ? 0 : 1;
            return shown;
        };
        QMetaObject::Connection repaint = connect(cache(), &ImageCache::imageLoaded, this, [&] {
            ++loads;
            paint();
        });
        paint();
        VERDANO_TRY_COMPARE(paint(), 130);
        const int loadsWhenShown = loads;
        QCOMPARE(paint(), 130);
        QCoreApplication::processEvents();
        QCOMPARE(loads, loadsWhenShown);
        QVERIFY(loadsWhenShown <= 130);
        disconnect(repaint);
    }

    void failedFileIsNotRetriedUntilItChanges()
    {
        const QString path = file("later.png");
        QVERIFY(cache()->getScaled(path).isNull());
        VERDANO_TRY_VERIFY(!cache()->isLoading(path));
        QVERIFY(cache()->getScaled(path).isNull());
        QVERIFY(!cache()->isLoading(path));

        writeImage(path, 30, 30, 0);
        VERDANO_TRY_VERIFY(!cache()->getScaled(path).isNull());

        // A removal (the watcher saw a change) tries again at once.
        writeFile(file("broken.png"), "no image");
        cache()->getInfo(file("broken.png"));
        VERDANO_TRY_VERIFY(!cache()->isLoading(file("broken.png")));
        cache()->getInfo(file("broken.png"));
        QVERIFY(!cache()->isLoading(file("broken.png")));
        cache()->remove(file("broken.png"));
        cache()->getInfo(file("broken.png"));
        QVERIFY(cache()->isLoading(file("broken.png")));
    }

    // A FIFO among the attachments: a load that opened it would wait for a writer for ever,
    // and the program's exit with it.
    void fifoIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("picture") << "pipe.png";
        QTest::newRow("pdf") << "pipe.pdf";
    }
    void fifoIsRefused()
    {
        QFETCH(QString, name);
        const QString path = file(name);
        const QByteArray native = QFile::encodeName(path);
        QVERIFY(::mkfifo(native.constData(), 0600) == 0);
        cache()->getInfo(path);
        const bool finished = QTest::qWaitFor([&] { return !cache()->isLoading(path); }, hangCeilingMs);
        // Lets a load stuck in the open go, so that a failure here does not hang the test.
        const int writer = ::open(native.constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        QVERIFY(finished);
        QCOMPARE(cache()->getInfo(path), ImageInfo());
        QVERIFY(cache()->getScaled(path).isNull());
        QVERIFY(cache()->failure(path) == LoadFailure::NotAFile);
        QVERIFY(renderPdf(path, 200).isNull());
    }

    void hugeImageIsRefused_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("loads");
        QTest::newRow("ten megapixels") << QSize(5000, 2000) << true;
        QTest::newRow("just over") << QSize(10001, 10000) << false;
    }

    void hugeImageIsRefused()
    {
        QFETCH(QSize, size);
        QFETCH(bool, loads);
        const QString path = file("huge.png");
        {
            // One bit a pixel keeps the test light; the header still tells the full size.
            QImage image(size, QImage::Format_Mono);
            image.fill(0);
            QVERIFY(image.save(path, "PNG"));
        }
        cache()->getInfo(path);
        VERDANO_TRY_VERIFY(!cache()->isLoading(path));
        QCoreApplication::processEvents();
        QCOMPARE(cache()->getInfo(path).widthPx, loads ? size.width() : -1);
        QCOMPARE(loadFailureText(cache()->failure(path)), loads ? QString() : QStringLiteral("Файл слишком велик"));
    }

    // A file that does not load is named on the status line once, however often it is asked
    // for; once more when the watcher reports it changed and it still does not load; and anew
    // after it loaded and broke again. The views hear of each failure to say why.
    void failureIsToldOnce()
    {
        const QString path = file("scan.png");
        writeFile(path, "not a picture");
        StatusCollector::instance().clear();
        QSignalSpy failed(cache(), &ImageCache::imageFailed);
        const auto toldLines = [&] { return DamagedFiles::statusLinesNaming(path); };
        cache()->getScaled(path);
        VERDANO_TRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), path);
        QCOMPARE(toldLines(), QStringList{QStringLiteral("Файл %1 не показан. Формат не распознан.").arg(QDir::toNativeSeparators(path))});
        for (int i = 0; i < 5; ++i) {
            cache()->getScaled(path);
            cache()->getOrigin(path);
            cache()->getInfo(path);
        }
        QVERIFY(!cache()->isLoading(path));
        QCOMPARE(toldLines().size(), 1);

        writeFile(path, "still not a picture");
        cache()->remove(path);
        QVERIFY(cache()->failure(path) == LoadFailure::None);
        cache()->getScaled(path);
        VERDANO_TRY_COMPARE(failed.count(), 2);
        QCOMPARE(toldLines().size(), 2);

        writeImage(path, 30, 30, 0);
        cache()->remove(path);
        QSignalSpy loaded(cache(), &ImageCache::imageLoaded);
        cache()->getScaled(path);
        VERDANO_TRY_COMPARE(loaded.count(), 1);
        QVERIFY(cache()->failure(path) == LoadFailure::None);
        writeFile(path, QByteArray());
        cache()->remove(path);
        cache()->getScaled(path);
        VERDANO_TRY_COMPARE(failed.count(), 3);
        QCOMPARE(toldLines().size(), 3);
        QVERIFY(toldLines().last().endsWith(QStringLiteral("Файл пуст.")));
    }

    void pdfSettings()
    {
        const QString lower = file("a.pdf");
        const QString upper = file("b.PDF");
        const QString png = file("c.png");
        writePdf(lower, QSizeF(200, 100));
        writePdf(upper, QSizeF(200, 100));
        writeImage(png, 20, 20, 0);
        QSignalSpy spy(cache(), &ImageCache::imageLoaded);
        for (const QString& path : {lower, upper})
            cache()->getScaled(path);
        // Its full-size picture, which a new resolution must not drop, comes with the load.
        cache()->getOrigin(png);
        VERDANO_TRY_COMPARE(spy.count(), 3);

        cache()->setPdfDpi(100);
        for (const QString& path : {lower, upper})
            QVERIFY(!cache()->getScaled(path).isNull());
        QVERIFY(!cache()->getScaled(png).isNull());
        QVERIFY(!cache()->getOrigin(png).isNull());
        QCOMPARE(cache()->getInfo(png).widthPx, 20);
        // The PDFs' pages and sizes come afresh at the new resolution.
        QVERIFY(cache()->getOrigin(lower).isNull());
        QCOMPARE(cache()->getInfo(upper), ImageInfo());
        VERDANO_TRY_COMPARE(cache()->getInfo(lower).widthPx, 277);
        VERDANO_TRY_COMPARE(cache()->getInfo(upper).widthPx, 277);

        cache()->setPdfRendering(false);
        QVERIFY(cache()->getScaled(lower).isNull());
        QCOMPARE(cache()->getInfo(upper), ImageInfo());
        QVERIFY(!cache()->isLoading(lower));
        QVERIFY(!cache()->isLoading(upper));
        QVERIFY(!cache()->getScaled(png).isNull());

        cache()->setPdfRendering(true);
        VERDANO_TRY_VERIFY(!cache()->getScaled(lower).isNull());
    }

    void removedFileNeverComesBackOld()
    {
        const QString path = file("scan.png");
        replaceImage(path, Qt::red);
        QSignalSpy spy(cache(), &ImageCache::imageLoaded);
        cache()->getOrigin(path);
        replaceImage(path, Qt::blue);
        cache()->remove(path);
        VERDANO_TRY_VERIFY(!cache()->isLoading(path));
        VERDANO_TRY_VERIFY(!cache()->getOrigin(path).isNull());
        QCOMPARE(QColor(cache()->getOrigin(path).pixel(0, 0)), QColor(Qt::blue));
    }

    void interleavedRequestsRemovalsAndClears()
    {
        const int fileCount = 24;
        QStringList paths;
        QVector<QColor> colours;
        for (int i = 0; i < fileCount; ++i) {
            paths << file(QString("s%1.png").arg(i));
            colours << QColor::fromHsv(i * 15, 255, 255);
            replaceImage(paths.last(), colours.last());
        }
        QRandomGenerator random(14);
        QSize thumb(120, 120);
        for (int step = 0; step < 1500; ++step) {
            const int i = random.bounded(fileCount);
            const QString& path = paths.at(i);
            switch (random.bounded(10)) {
            case 0:
                // A file rewritten and reported, as the watcher does.
                colours[i] = QColor::fromHsv(random.bounded(360), 255, 255);
                replaceImage(path, colours.at(i));
                cache()->remove(path);
                break;
            case 1:
                cache()->remove(path);
                break;
            case 2:
                if (random.bounded(4) == 0)
                    cache()->clear();
                break;
            case 3:
                if (random.bounded(4) == 0) {
                    thumb = thumb.width() == 120 ? QSize(64, 64) : QSize(120, 120);
                    cache()->setScaledSize(thumb.width(), thumb.height());
                }
                break;
            case 4:
                QCoreApplication::processEvents();
                break;
            default:
                cache()->getScaled(path);
                cache()->getOrigin(path);
                cache()->getInfo(path);
            }
        }
        // Every image shown in the end is the file as it is now, at the size set now.
        for (int i = 0; i < fileCount; ++i) {
            const QString& path = paths.at(i);
            VERDANO_TRY_VERIFY(!cache()->getOrigin(path).isNull() && !cache()->getScaled(path).isNull());
            QCOMPARE(QColor(cache()->getOrigin(path).pixel(0, 0)), QColor(colours.at(i).rgb()));
            QCOMPARE(QColor(cache()->getScaled(path).toImage().pixel(0, 0)), QColor(colours.at(i).rgb()));
            QCOMPARE(cache()->getScaled(path).size(), thumb);
        }
    }

    void loadsStillRunningAtExit()
    {
        // The process ends with these still queued; the application's teardown must wait until
        // every one has ended (checkNoLoadOutlivesTheApplication), and the sanitizers watch it.
        qAddPostRoutine(releaseHeldLoads);
        QVERIFY(poolHold().hold());
        for (int i = 0; i < 16; ++i) {
            const QString path = QString("%1/exit%2.png").arg(TestEnvironment::root()).arg(i);
            writeImage(path, 400, 400, 0);
            cache()->getScaled(path);
            QVERIFY(cache()->isLoading(path));
        }
    }
};

VERDANO_TEST_MAIN(TestImageCache)
#include "tst_imagecache.moc"
