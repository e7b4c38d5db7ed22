#include "privateworkfolder.h"
#include "testenvironment.h"
#include "testfiles.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct stat statOf(const QString& path)
{
    struct stat info = {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

} // namespace

class TestPrivateWorkFolder : public QObject
{
    Q_OBJECT

    QTemporaryDir* m_dir = nullptr;
    QString parent() const { return PrivateWorkFolder::parentPath(); }

    // Something of the user's outside the work folders: it must stay as it is.
    void fillOutside()
    {
        writeFile(m_dir->filePath("outside/keep.txt"), "keep");
        writeFile(m_dir->filePath("outside/sub/deep.txt"), "deep");
    }
    QStringList outsideContent() const { return folderContent(m_dir->filePath("outside")); }
    static QStringList outsideExpected() { return { "keep.txt: keep", "sub/", "sub/deep.txt: deep" }; }

private slots:
    void init()
    {
        m_dir = new QTemporaryDir;
        fillOutside();
        // Each test starts without the folder of work folders.
        QFile::remove(parent());
        QDir(parent()).removeRecursively();
    }
    void cleanup()
    {
        if (QFileInfo(QFileInfo(parent()).absolutePath()).isFile())
            QFile::remove(QFileInfo(parent()).absolutePath());
        QDir(PrivateWorkFolder::parentPath(true)).removeRecursively();
        QFile::remove(parent());
        if (QFileInfo(parent()).isDir()) {
            ::chown(QFile::encodeName(parent()).constData(), ::geteuid(), ::getegid());
            QDir(parent()).removeRecursively();
        }
        m_dir->setAutoRemove(!QTest::currentTestFailed());
        delete m_dir;
    }

    // The folder is the user's alone, and goes with everything in it, links removed as
    // links; other folders beside it stay.
    void privateAndRemovedWithItsContent()
    {
        QString made;
        {
            const PrivateWorkFolder other;
            QVERIFY(other.isValid());
            writeFile(other.path() + "/other.xml", "other run");
            {
                const PrivateWorkFolder work;
                QVERIFY2(work.isValid(), qPrintable(work.errorText()));
                made = work.path();
                QCOMPARE(QFileInfo(made).absolutePath(), parent());
                QVERIFY(made != other.path());
                for (const QString& folder : { made, parent() }) {
                    const struct stat info = statOf(folder);
                    QVERIFY(S_ISDIR(info.st_mode));
                    QCOMPARE(info.st_mode & 0777, mode_t(0700));
                    QCOMPARE(info.st_uid, ::geteuid());
                }
                writeFile(made + "/out.xml", "out");
                writeFile(made + "/tmp/a/b/c.txt", "c");
                QVERIFY(QFile::link(m_dir->filePath("outside"), made + "/tmp/toOutside"));
                QVERIFY(QFile::link(m_dir->filePath("outside/keep.txt"), made + "/toFile"));
            }
            QVERIFY(!QFileInfo::exists(made));
            QVERIFY(!QFileInfo(made).isSymLink());
            QCOMPARE(folderContent(other.path()), QStringList { "other.xml: other run" });
        }
        QCOMPARE(QDir(parent()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList());
        QCOMPARE(outsideContent(), outsideExpected());
    }

    // A new package's folder lies with the program's data, apart from the query runs': the
    // user's alone, without a process record, gone with its content. One a killed program
    // left, claimed by nobody, goes when the next is made; a live one stays.
    void newPackageFolder()
    {
        const QString packages = PrivateWorkFolder::parentPath(false, WorkFolderUse::NewPackage);
        QCOMPARE(packages, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/new-packages");
        const auto tidy = qScopeGuard([&] { QDir(packages).removeRecursively(); });
        writeFile(packages + "/run-0123abcd/фасад дома.jpg", "killed");
        QString made;
        {
            const PrivateWorkFolder live(WorkFolderUse::NewPackage);
            QVERIFY2(live.isValid(), qPrintable(live.errorText()));
            made = live.path();
            QCOMPARE(QFileInfo(made).absolutePath(), packages);
            for (const QString& folder : { made, packages }) {
                const struct stat info = statOf(folder);
                QVERIFY(S_ISDIR(info.st_mode));
                QCOMPARE(info.st_mode & 0777, mode_t(0700));
            }
            QCOMPARE(QDir(packages).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                QStringList(QFileInfo(made).fileName()));
            writeFile(made + "/фасад дома.jpg", "live");
            QVERIFY(QFile::link(m_dir->filePath("outside"), made + "/toOutside"));
            const PrivateWorkFolder next(WorkFolderUse::NewPackage);
            QVERIFY(next.isValid());
            QCOMPARE(folderContent(made), QStringList({ "toOutside -> " + m_dir->filePath("outside"),
                                              "фасад дома.jpg: live" }));
            QVERIFY(!QFileInfo::exists(parent()));
        }
        QVERIFY(!QFileInfo::exists(made));
        QCOMPARE(QDir(packages).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList());
        QCOMPARE(outsideContent(), outsideExpected());
    }

    // A processor leaves folders closed to their owner: they are opened to them again and
    // removed with the rest, the run's folder itself too.
    void closedSubfoldersRemoved_data()
    {
        QTest::addColumn<QStringList>("closed"); // folders beneath the run's, with their modes
        QTest::newRow("read-only subfolder") << QStringList { "ro:500" };
        QTest::newRow("subfolder without any permission") << QStringList { "none:0" };
        QTest::newRow("closed within closed") << QStringList { "a/b:0", "a:500" };
        QTest::newRow("the run's folder itself read-only") << QStringList { "sub:500", ".:500" };
    }
    void closedSubfoldersRemoved()
    {
        QFETCH(QStringList, closed);
        // Permissions count only for a user without root's powers: the cache is theirs.
        QTemporaryDir own;
        QVERIFY(::chmod(QFile::encodeName(own.path()).constData(), 0755) == 0);
        QVERIFY(::chown(QFile::encodeName(own.path()).constData(), 65534, 65534) == 0);
        const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(own.path()));
        const auto restore = qScopeGuard([&] { qputenv("XDG_CACHE_HOME", savedCache); });
        QString made;
        {
            AsUnprivileged nobody;
            const PrivateWorkFolder work;
            QVERIFY2(work.isValid(), qPrintable(work.errorText()));
            made = work.path();
            for (const QString& entry : closed) {
                const QString folder = made + "/" + entry.section(':', 0, 0);
                QVERIFY(QDir().mkpath(folder));
                if (entry.section(':', 0, 0) != ".") {
                    writeFile(folder + "/data.xml", "data");
                    QVERIFY(QFile::link(m_dir->filePath("outside"), folder + "/toOutside"));
                }
            }
            for (const QString& entry : closed) {
                const QString folder = made + "/" + entry.section(':', 0, 0);
                QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(entry.section(':', 1).toUInt(nullptr, 8)))
                    == 0);
            }
        }
        QVERIFY2(!QFileInfo::exists(made), qPrintable(made));
        QCOMPARE(QDir(QFileInfo(made).absolutePath())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList());
        QCOMPARE(outsideContent(), outsideExpected());
    }

    // Work folders of killed runs go when the next one is made: only this program's names,
    // only folders of the user's that no live run claims.
    void staleRunFoldersRemoved()
    {
        QVERIFY(QDir().mkpath(parent()));
        QVERIFY(::chmod(QFile::encodeName(parent()).constData(), 0700) == 0);
        const QStringList stale = { "run-0123abcd", "run-89abcdef" };
        for (const QString& name : stale) {
            writeFile(parent() + "/" + name + "/out.xml", "package data");
            writeFile(parent() + "/" + name + "/tmp/a/b.txt", "b");
            QVERIFY(QFile::link(m_dir->filePath("outside"), parent() + "/" + name + "/tmp/toOutside"));
            QVERIFY(::chmod(QFile::encodeName(parent() + "/" + name + "/tmp").constData(), 0500) == 0);
        }
        // Named like ours, and still not ours to remove.
        const QStringList kept = { "run-0123ABCD/", "run-0123abc/", "run-0123abcde/", "xrun-01234567/", "run-76543210/",
            "run-fedcba98", "run-0badf00d", "run-deadbeef", "run-01234567" };
        for (const QString& name : kept.mid(0, 5))
            writeFile(parent() + "/" + name + "keep.txt", "keep");
        QVERIFY(::chown(QFile::encodeName(parent() + "/run-76543210").constData(), 65534, 65534) == 0);
        writeFile(parent() + "/run-fedcba98", "a file");
        QVERIFY(::mkfifo(QFile::encodeName(parent() + "/run-0badf00d").constData(), 0600) == 0);
        QVERIFY(QFile::link(m_dir->filePath("outside"), parent() + "/run-deadbeef"));
        QVERIFY(QFile::link(m_dir->filePath("outside/keep.txt"), parent() + "/run-01234567"));

        // The records of killed runs' process groups go with them, those whose folders are
        // gone too; a live run's stays.
        const QStringList staleRecords = { "run-0123abcd.group", "run-13579bdf.group" };
        for (const QString& name : staleRecords)
            writeFile(parent() + "/" + name, name.left(12).toLatin1() + ":00\n");
        QVERIFY(QDir().mkpath(parent() + "/run-2468ace0.group"));

        const PrivateWorkFolder live;
        QVERIFY(live.isValid());
        QVERIFY(QFileInfo(live.path() + ".group").isFile());
        writeFile(live.path() + "/out.xml", "live");
        const PrivateWorkFolder next;
        QVERIFY(next.isValid());
        for (const QString& name : stale + staleRecords)
            QVERIFY2(!QFileInfo::exists(parent() + "/" + name), qPrintable(name));
        QVERIFY(QFileInfo(live.path() + ".group").isFile());
        QVERIFY(QFileInfo(parent() + "/run-2468ace0.group").isDir());
        QCOMPARE(folderContent(live.path()), QStringList { "out.xml: live" });
        for (const QString& name : kept) {
            const QFileInfo info(parent() + "/" + name);
            QVERIFY2(info.exists() || info.isSymLink(), qPrintable(name));
            if (name.endsWith('/'))
                QCOMPARE(readFile(parent() + "/" + name + "keep.txt"), QByteArray("keep"));
        }
        QVERIFY(QFileInfo(parent() + "/run-deadbeef").isSymLink());
        QCOMPARE(readFile(parent() + "/run-fedcba98"), QByteArray("a file"));
        QCOMPARE(outsideContent(), outsideExpected());
    }

    // The program gets the folder's own path wherever nobody else can change a folder on the
    // way to it, so that a program beneath a wrapper that inherits none of our descriptors
    // reaches it too; elsewhere a path through the folder held, a descriptor the program
    // inherits, and where /proc cannot serve there, the runtime folder.
    void childPathByWhoMayChangeTheWay_data()
    {
        QTest::addColumn<int>("sharedMode"); // of a folder above the cache; 0 for none
        QTest::addColumn<bool>("withProc");
        QTest::addColumn<QString>("road"); // own, held, runtime
        for (const bool withProc : { true, false }) {
            const QByteArray by = withProc ? "" : ", without /proc";
            const QString shared = withProc ? "held" : "runtime";
            QTest::newRow("all folders the user's or root's alone" + by) << 0 << withProc << "own";
            QTest::newRow("a folder above open to others" + by) << 0777 << withProc << shared;
            QTest::newRow("a folder above open to its group" + by) << 0775 << withProc << shared;
            QTest::newRow("a sticky folder above open to others" + by) << 01777 << withProc << "own";
        }
    }
    void childPathByWhoMayChangeTheWay()
    {
        QFETCH(int, sharedMode);
        QFETCH(bool, withProc);
        QFETCH(QString, road);
        QTemporaryDir own;
        QVERIFY(QDir().mkpath(own.filePath("shared/cache")));
        if (sharedMode)
            QVERIFY(::chmod(QFile::encodeName(own.filePath("shared")).constData(), mode_t(sharedMode)) == 0);
        const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
        // Through a link of the user's: the path given is the folder's own.
        QVERIFY(QFile::link(own.filePath("shared/cache"), own.filePath("cache")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(own.filePath("cache")));
        PrivateWorkFolder::withoutProc = !withProc;
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_CACHE_HOME", savedCache);
            PrivateWorkFolder::withoutProc = false;
        });
        const PrivateWorkFolder work;
        QVERIFY2(work.isValid(), qPrintable(work.errorText()));
        QCOMPARE(QFileInfo(work.path()).absolutePath(), PrivateWorkFolder::parentPath(road == "runtime"));
        QCOMPARE(work.childPath().contains("/shared/cache/"), road == "own");
        if (road != "held") {
            QCOMPARE(work.childDescriptor(), -1);
            QCOMPARE(work.childPath(), QFileInfo(work.path()).canonicalFilePath());
            QCOMPARE(QDir(PrivateWorkFolder::parentPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
                road == "own" ? 1 : 0);
            return;
        }
        QVERIFY2(work.childPath().startsWith("/proc/self/fd/"), qPrintable(work.childPath()));
        QVERIFY(work.childDescriptor() >= 0);
        QVERIFY(work.childDescriptor() != work.descriptor());
        // Whatever the folders above become, the path leads to the folder held.
        QVERIFY(QDir().rename(parent(), parent() + ".away"));
        QVERIFY(QFile::link(m_dir->filePath("outside"), parent()));
        const auto restoreParent = qScopeGuard([this] {
            QFile::remove(parent());
            QDir().rename(parent() + ".away", parent());
        });
        writeFile(work.childPath() + "/out.xml", "out");
        QCOMPARE(readFile(parent() + ".away/" + QFileInfo(work.path()).fileName() + "/out.xml"), QByteArray("out"));
        QCOMPARE(outsideContent(), outsideExpected());
    }

    // The folder is swapped while it is in use: what now lies at its name stays, and
    // only what lies in the folder made is removed.
    void swappedBeforeRemoval_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("for a link to an outside folder") << true;
        QTest::newRow("for another folder") << false;
    }
    void swappedBeforeRemoval()
    {
        QFETCH(bool, link);
        QString away;
        QString made;
        {
            const PrivateWorkFolder work;
            QVERIFY(work.isValid());
            made = work.path();
            writeFile(made + "/out.xml", "out");
            writeFile(made + "/sub/x.txt", "x");
            away = made + ".away";
            QVERIFY(QDir().rename(made, away));
            if (link) {
                QVERIFY(QFile::link(m_dir->filePath("outside"), made));
            } else {
                writeFile(made + "/keep.txt", "keep");
                writeFile(made + "/sub/deep.txt", "deep");
            }
        }
        QCOMPARE(folderContent(away), QStringList());
        if (link) {
            QVERIFY(QFileInfo(made).isSymLink());
        } else {
            QCOMPARE(folderContent(made), outsideExpected());
        }
        QCOMPARE(outsideContent(), outsideExpected());
    }

    // The folder of work folders must be the user's alone; one that others may enter is
    // closed to them, one that is not the user's or a link is never used.
    void parentChecked_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error"); // empty when the work folder is made
        const QString shown = QDir::toNativeSeparators(PrivateWorkFolder::parentPath());
        QTest::newRow("missing: made private") << "missing"
                                               << "";
        QTest::newRow("cache cannot be made: the runtime folder serves") << "blocked"
                                                                         << "";
        QTest::newRow("open to others: closed") << "open"
                                                << "";
        QTest::newRow("another user's") << "foreign"
                                        << "Ошибка! Рабочая папка внешнего обработчика запросов " + shown
                + " принадлежит другому пользователю или доступна другим: запрос не выполняется";
        QTest::newRow("a link to an outside folder") << "link"
                                                     << "Ошибка! Рабочая папка внешнего обработчика запросов " + shown
                + " является символической ссылкой: запрос не выполняется";
    }
    void parentChecked()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        QDir().mkpath(QFileInfo(parent()).absolutePath());
        if (kind == "open" || kind == "foreign") {
            QVERIFY(QDir().mkpath(parent()));
            QVERIFY(::chmod(QFile::encodeName(parent()).constData(), 0777) == 0);
        }
        if (kind == "foreign")
            QVERIFY(::chown(QFile::encodeName(parent()).constData(), 65534, 65534) == 0);
        if (kind == "blocked") {
            QDir(QFileInfo(parent()).absolutePath()).removeRecursively();
            writeFile(QFileInfo(parent()).absolutePath(), "not a folder");
        }
        if (kind == "link") {
            QVERIFY(::chmod(QFile::encodeName(m_dir->filePath("outside")).constData(), 0700) == 0);
            QVERIFY(QFile::link(m_dir->filePath("outside"), parent()));
        }

        const PrivateWorkFolder work;
        QCOMPARE(work.errorText(), error);
        QCOMPARE(work.isValid(), error.isEmpty());
        if (error.isEmpty()) {
            const QString used = PrivateWorkFolder::parentPath(kind == "blocked");
            QCOMPARE(QFileInfo(work.path()).absolutePath(), used);
            QCOMPARE(statOf(used).st_mode & 0777, mode_t(0700));
            QVERIFY(QFileInfo(work.path()).isDir());
        } else {
            QCOMPARE(work.descriptor(), -1);
            QVERIFY(work.path().isEmpty());
        }
        if (kind == "foreign")
            QCOMPARE(folderContent(parent()), QStringList());
        QCOMPARE(outsideContent(), outsideExpected());
    }
};

VERDANO_TEST_MAIN(TestPrivateWorkFolder)
#include "tst_privateworkfolder.moc"
