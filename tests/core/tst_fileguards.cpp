/*
 * Tests two file guards: openRegularFile, which opens a path only when it names a regular file,
 * and writableOnlyByUser, which judges a stat record by its owner and write bits. init gives each
 * test function a fresh temporary folder, and cleanup keeps it on disk when the test failed. The
 * open test builds a different kind of entry under the same name with POSIX calls and checks both
 * the QFile form and the descriptor form of the call.
 */
#include "fileguards.h"
#include "helpers.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

class TestFileGuards : public QObject
{
    Q_OBJECT

    QTemporaryDir* m_dir = nullptr;

    // Valid only between init and cleanup, which create and delete the folder for every test
    // function.
    QString path(const QString& name) const { return m_dir->filePath(name); }

private slots:
    void init() { m_dir = new QTemporaryDir; }
    void cleanup()
    {
        // A failed test leaves its folder behind so its entries can be looked at; a passing one
        // removes it.
        m_dir->setAutoRemove(!QTest::currentTestFailed());
        delete m_dir;
    }

    // Whatever sits at the name, the open returns at once: only a regular file opens.
    void onlyRegularFilesOpen_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("opens");
        QTest::newRow("regular file") << "file" << true;
        QTest::newRow("link to a regular file") << "link" << true;
        QTest::newRow("fifo") << "fifo" << false;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("socket") << "socket" << false;
        QTest::newRow("device") << "device" << false;
        QTest::newRow("missing") << "missing" << false;
    }
    void onlyRegularFilesOpen()
    {
        QFETCH(QString, kind);
        QFETCH(bool, opens);
        QString target = path("target");
        const QByteArray native = QFile::encodeName(target);
        int server = -1;
        // file and link both put the same content behind target, once as a renamed regular file
        // and once as a symbolic link to one, so both must read back the same text.
        if (kind == "file" || kind == "link") {
            writeFile(path("file"), "содержимое");
            QVERIFY(kind == "file" ? QFile::rename(path("file"), target) : QFile::link(path("file"), target));
        } else if (kind == "fifo") {
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        } else if (kind == "folder") {
            QCOMPARE(::mkdir(native.constData(), 0700), 0);
        } else if (kind == "socket") {
            server = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            // The path plus its terminating zero must fit sun_path; address was zeroed above, so
            // copying only the path's bytes still leaves it terminated.
            QVERIFY(size_t(native.size()) < sizeof address.sun_path);
            memcpy(address.sun_path, native.constData(), size_t(native.size()));
            // Binding creates the socket entry at target; server is closed at the end of the test.
            QCOMPARE(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        } else if (kind == "device") {
            // A character device that already exists, so nothing is made in the folder.
            target = "/dev/zero";
        }

        QFile file;
        QCOMPARE(openRegularFile(file, target), opens);
        QCOMPARE(file.isOpen(), opens);
        if (opens)
            QCOMPARE(QString::fromUtf8(file.readAll()), QString("содержимое"));
        // A socket does not open at all; the others open and are judged by their type.
        if (kind == "fifo" || kind == "folder" || kind == "device") {
            // errno is cleared first so the EINVAL checked comes from this call and not an earlier
            // one.
            errno = 0;
            QCOMPARE(openRegularFile(QFile::encodeName(target).constData()), -1);
            QCOMPARE(errno, EINVAL);
        }
        if (server >= 0)
            ::close(server);
    }

    void linkRefusedWhenAsked()
    {
        writeFile(path("file"), "x");
        QVERIFY(QFile::link(path("file"), path("link")));
        // With O_NOFOLLOW a symbolic link is refused even though it leads to a regular file, while
        // the file itself opens and fills info.
        QCOMPARE(openRegularFile(QFile::encodeName(path("link")).constData(), O_NOFOLLOW), -1);
        struct stat info = {};
        const int fd = openRegularFile(QFile::encodeName(path("file")).constData(), O_NOFOLLOW, &info);
        QVERIFY(fd >= 0);
        QCOMPARE(qint64(info.st_size), qint64(1));
        // Reads block again once open: a regular file never needs to wait anyway.
        QCOMPARE(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
        ::close(fd);
    }

    void writableOnlyByUser_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("owner"); // -1 the user, 0 root, else another user
        QTest::addColumn<bool>("rootMayOwn");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("user's, private") << 0700 << -1 << false << true;
        QTest::newRow("user's, readable by all") << 0755 << -1 << false << true;
        QTest::newRow("group may write") << 0775 << -1 << false << false;
        QTest::newRow("others may write") << 0757 << -1 << false << false;
        // A sticky folder writable by all is still refused.
        QTest::newRow("sticky, all may write") << 01777 << -1 << false << false;
        QTest::newRow("another user's") << 0755 << 65534 << true << false;
        // With rootMayOwn set, a folder of root is judged by its write bits as the user's own
        // would be: 0755 passes, 0757 does not.
        QTest::newRow("root's where root may own") << 0755 << 0 << true << true;
        QTest::newRow("root's, others may write") << 0757 << 0 << true << false;
    }
    void writableOnlyByUser()
    {
        QFETCH(int, mode);
        QFETCH(int, owner);
        QFETCH(bool, rootMayOwn);
        QFETCH(bool, trusted);
        struct stat info = {};
        // Only a stat record is built, with a folder type and the row's mode; no file is touched.
        info.st_mode = S_IFDIR | mode_t(mode);
        // A negative owner stands for the effective user of the test process.
        info.st_uid = owner < 0 ? ::geteuid() : uid_t(owner);
        // If the test process itself has that uid, the row cannot describe another user's folder
        // and is skipped.
        if (owner > 0 && info.st_uid == ::geteuid())
            QSKIP("the test runs as that user");
        QCOMPARE(::writableOnlyByUser(info, rootMayOwn), trusted);
    }
};

VERDANO_TEST_MAIN(TestFileGuards)
#include "tst_fileguards.moc"
