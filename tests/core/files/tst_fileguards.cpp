/*
 * Tests the file guards in fileguards.h: removeStaleTemporaries on a folder descriptor,
 * createTemporaryAt, both forms of openRegularFile, writableOnlyByUser on a hand-built stat
 * record, and the group helpers lookUpGroup, userNameOf and isPrivateGroupOf. Each test gets a
 * fresh QTemporaryDir, which is kept on disk when the test fails. tidyHook lets a test act on the
 * folder while removeStaleTemporaries is running, to reproduce a name being swapped mid-claim.
 */
#include "fileguards.h"
#include "helpers.h"
#include "mountedforeveryone.h"
#include "privategroup.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

class TestFileGuards : public QObject
{
    Q_OBJECT

    QTemporaryDir* m_dir = nullptr;

    // Full path of a name inside this test's temporary folder; valid only between init and
    // cleanup.
    QString path(const QString& name) const { return m_dir->filePath(name); }

private slots:
    void init() { m_dir = new QTemporaryDir; }
    void cleanup()
    {
        // A failed test keeps its folder so the files can be inspected afterwards.
        m_dir->setAutoRemove(!QTest::currentTestFailed());
        delete m_dir;
    }

    // A stale temporary file replaced at its name between its open and its claim: the file
    // now at the name is not the one claimed, and stays.
    void tidyRemovesOnlyTheFileClaimed()
    {
        writeFile(path(".0123abcd.part"), "stale");
        // O_DIRECTORY makes the open fail unless the path is a folder; the descriptor is what
        // removeStaleTemporaries works on.
        const int folderFd = ::open(QFile::encodeName(m_dir->path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(folderFd >= 0);
        // Static so the lambda can reach it without a capture; reset because a static keeps its
        // value across runs.
        static int swaps = 0;
        swaps = 0;
        tidyHook = [](int fd, const char* name) {
            ++swaps;
            // Moves the stale file aside and creates a new file at the same name with O_EXCL, so
            // the name now points to a different file. A failing QCOMPARE here returns from the
            // lambda only.
            QCOMPARE(::renameat(fd, name, fd, "stale.away"), 0);
            const int made = ::openat(fd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            QVERIFY(made >= 0);
            QCOMPARE(::write(made, "newcomer", 8), ssize_t(8));
            ::close(made);
        };
        removeStaleTemporaries(folderFd);
        // Cleared so the hook cannot run during later tests.
        tidyHook = nullptr;
        ::close(folderFd);
        // The hook ran once: the newcomer at the name survives, and the stale file survives under
        // its new name.
        QCOMPARE(swaps, 1);
        QCOMPARE(readFile(path(".0123abcd.part")), QByteArray("newcomer"));
        QCOMPARE(readFile(path("stale.away")), QByteArray("stale"));
    }

    // On a disk that keeps no owners every file shows another owner: a killed run's temporary
    // file goes all the same, for the claim alone tells whose it is; one a live writer claims,
    // and what is not named like ours, stay. On a disk that keeps owners another user's stays.
    void staleTemporariesByDisk_data()
    {
        QTest::addColumn<bool>("forEveryone");
        QTest::newRow("a disk mounted for everyone") << true;
        QTest::newRow("a disk that keeps owners") << false;
    }
    void staleTemporariesByDisk()
    {
        QFETCH(bool, forEveryone);
        // No disk object is made for the owner-keeping row; when a disk for everyone cannot be set
        // up, its reason becomes the skip message.
        std::unique_ptr<MountedForEveryone> disk(forEveryone ? new MountedForEveryone : nullptr);
        if (disk && !disk->cannot().isEmpty())
            QSKIP(qPrintable(disk->cannot()));
        const QString folder = disk ? disk->path() : m_dir->path();
        const QStringList stale = { ".0123abcd.part", ".89abcdef.part" };
        // Only the two stale names should go; ".partial" differs in its suffix and keep.txt is not
        // named like a temporary file.
        for (const QString& name : stale + QStringList { ".0123abcd.partial", "keep.txt" })
            writeFile(folder + "/" + name, "data");
        if (!disk) {
            // On the disk that keeps owners, the stale files are given another owner, so they must
            // stay.
            for (const QString& name : stale)
                QCOMPARE(::chown(QFile::encodeName(folder + "/" + name).constData(), 65534, 65534), 0);
        }
        const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(folderFd >= 0);
        const auto closeFolder = qScopeGuard([folderFd] { ::close(folderFd); });
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(folder + "/" + stale.first()).constData(), &info), 0);
        // On both disks the stale file shows an owner other than the running user, which is what
        // sets the two rows apart from the simple case.
        QVERIFY(info.st_uid != ::geteuid());
        char live[32] = {};
        // A live temporary file is created and its descriptor held open through the removal, so a
        // writer's claim on it still exists.
        const int liveFd = createTemporaryAt(folderFd, live, 0600);
        QVERIFY(liveFd >= 0);
        const auto closeLive = qScopeGuard([liveFd] { ::close(liveFd); });

        removeStaleTemporaries(folderFd);
        QStringList expected = QStringList { ".0123abcd.partial", QString::fromLatin1(live), "keep.txt" };
        if (!disk)
            expected += stale;
        expected.sort();
        // Hidden and system entries are listed too, since every temporary name starts with a dot.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            expected);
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
        if (kind == "file" || kind == "link") {
            writeFile(path("file"), "содержимое");
            // "file" is either moved to the target name or linked from it, so the same content is
            // expected either way.
            QVERIFY(kind == "file" ? QFile::rename(path("file"), target) : QFile::link(path("file"), target));
        } else if (kind == "fifo") {
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        } else if (kind == "folder") {
            QCOMPARE(::mkdir(native.constData(), 0700), 0);
        } else if (kind == "socket") {
            server = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            // The path must fit sun_path with room for its terminating zero; the address starts
            // zeroed, so that zero is already there.
            QVERIFY(size_t(native.size()) < sizeof address.sun_path);
            memcpy(address.sun_path, native.constData(), size_t(native.size()));
            // bind creates the socket file at the target path.
            QCOMPARE(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        } else if (kind == "device") {
            target = "/dev/zero";
        }

        QFile file;
        QCOMPARE(openRegularFile(file, target), opens);
        QCOMPARE(file.isOpen(), opens);
        if (opens)
            QCOMPARE(QString::fromUtf8(file.readAll()), QString("содержимое"));
        // A socket does not open at all; the others open and are judged by their type.
        if (kind == "fifo" || kind == "folder" || kind == "device") {
            // errno is cleared first, so the EINVAL checked next comes from this call.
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
        // With O_NOFOLLOW a symbolic link is refused outright.
        QCOMPARE(openRegularFile(QFile::encodeName(path("link")).constData(), O_NOFOLLOW), -1);
        struct stat info = {};
        // The optional stat record is filled from the opened file: one byte, for "x".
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
        // Each row describes a folder by mode, owner and group, the two permissions passed to the
        // call, and the expected result.
        QTest::addColumn<int>("owner"); // -1 the user, 0 root, else another user
        QTest::addColumn<bool>("rootMayOwn");
        QTest::addColumn<int>("group"); // -1 the user's primary group, else that group
        QTest::addColumn<bool>("ownGroupMayWrite");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("user's, private") << 0700 << -1 << false << -1 << false << true;
        QTest::newRow("user's, readable by all") << 0755 << -1 << false << -1 << false << true;
        QTest::newRow("group may write") << 0775 << -1 << false << -1 << false << false;
        QTest::newRow("others may write") << 0757 << -1 << false << -1 << false << false;
        QTest::newRow("sticky, all may write") << 01777 << -1 << false << -1 << false << false;
        QTest::newRow("another user's") << 0755 << 65534 << true << -1 << false << false;
        QTest::newRow("root's where root may own") << 0755 << 0 << true << -1 << false << true;
        QTest::newRow("root's, others may write") << 0757 << 0 << true << -1 << false << false;
        QTest::newRow("private group may write") << 0775 << -1 << false << -1 << true << true;
        QTest::newRow("private group may write, others too") << 0777 << -1 << false << -1 << true << false;
        QTest::newRow("shared group may write") << 0775 << -1 << false << 65534 << true << false;
        QTest::newRow("shared group may read") << 0755 << -1 << false << 65534 << true << true;
        QTest::newRow("another user's, own group may write") << 0775 << 65534 << true << -1 << true << false;
    }
    void writableOnlyByUser()
    {
        QFETCH(int, mode);
        QFETCH(int, owner);
        QFETCH(bool, rootMayOwn);
        QFETCH(int, group);
        QFETCH(bool, ownGroupMayWrite);
        QFETCH(bool, trusted);
        struct stat info = {};
        // The stat record is built by hand as a folder, so no real file or ownership change is
        // needed.
        info.st_mode = S_IFDIR | mode_t(mode);
        info.st_uid = owner < 0 ? ::geteuid() : uid_t(owner);
        info.st_gid = group < 0 ? ::getegid() : gid_t(group);
        // Rows that stand for another user lose their meaning when the test runs as that user.
        if (owner > 0 && info.st_uid == ::geteuid())
            QSKIP("the test runs as that user");
        GroupMembership primary;
        // Rows that expect the user's own group to be allowed writing hold only where that group
        // really is the user's private group in the account database.
        if (group < 0 && ownGroupMayWrite && trusted
            && !(lookUpGroup(info.st_gid, &primary) && isPrivateGroupOf(primary, info.st_uid, userNameOf(info.st_uid))))
            QSKIP("the user's primary group is no private group here");
        QCOMPARE(::writableOnlyByUser(info, rootMayOwn, ownGroupMayWrite), trusted);
    }

    // The account database of a system with user private groups, and what breaks them.
    void privateGroup_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QList<int>>("primaryOf");
        QTest::addColumn<bool>("isPrivate");
        // The user is named anna with uid 1000 in every row; primaryOf lists the uids that have
        // this group as their primary group.
        const QList<int> anna = { 1000 };
        QTest::newRow("named like the user, hers alone") << "anna" << QStringList() << anna << true;
        QTest::newRow("and lists her too") << "anna" << QStringList({ "anna" }) << anna << true;
        QTest::newRow("listing her only") << "anna" << QStringList({ "anna" }) << QList<int>() << true;
        QTest::newRow("named otherwise") << "staff" << QStringList() << anna << false;
        QTest::newRow("named like her in another case") << "Anna" << QStringList() << anna << false;
        QTest::newRow("lists another member") << "anna" << QStringList({ "boris" }) << anna << false;
        QTest::newRow("lists her and another") << "anna" << QStringList({ "anna", "boris" }) << anna << false;
        QTest::newRow("another user's primary group too")
            << "anna" << QStringList() << QList<int>({ 1000, 1001 }) << false;
        QTest::newRow("only another user's primary group") << "anna" << QStringList() << QList<int>({ 1001 }) << false;
        QTest::newRow("no member at all") << "anna" << QStringList() << QList<int>() << false;
    }
    void privateGroup()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, listed);
        QFETCH(QList<int>, primaryOf);
        QFETCH(bool, isPrivate);
        GroupMembership group;
        group.name = name.toStdString();
        for (const QString& member : listed)
            group.listedMembers.push_back(member.toStdString());
        for (const int uid : primaryOf)
            group.primaryMembers.push_back(uid_t(uid));
        QCOMPARE(isPrivateGroupOf(group, 1000, "anna"), isPrivate);
        // An empty user name never makes a group private, whatever its members.
        QVERIFY(!isPrivateGroupOf(group, 1000, std::string()));
    }

    // Read from the real database: root's group on every Debian system.
    void rootsGroupIsPrivate()
    {
        GroupMembership group;
        QVERIFY(lookUpGroup(0, &group));
        QCOMPARE(QString::fromStdString(group.name), QStringLiteral("root"));
        QCOMPARE(QString::fromStdString(userNameOf(0)), QStringLiteral("root"));
        QVERIFY(std::find(group.primaryMembers.begin(), group.primaryMembers.end(), uid_t(0))
            != group.primaryMembers.end());
        // Root's group is private exactly when it lists no members and is the primary group of
        // root alone.
        QCOMPARE(isPrivateGroupOf(group, 0, "root"),
            group.listedMembers.empty() && group.primaryMembers == std::vector<uid_t> { 0 });
        // An id with no entry must fail the lookup and give an empty user name.
        QVERIFY(!lookUpGroup(gid_t(-2), &group));
        QCOMPARE(userNameOf(uid_t(-2)), std::string());
    }
};

VERDANO_TEST_MAIN(TestFileGuards)
#include "tst_fileguards.moc"
