#include "diskforeveryone.h"
#include "heldmove.h"
#include "otherfilesystem.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::function<void(HeldMoveStage, int, const char*)> stageAction;

void callStageAction(HeldMoveStage stage, int folderFd, const char* name)
{
    if (stageAction)
        stageAction(stage, folderFd, name);
}

int openFolder(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The names in a folder, hidden ones too.
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestHeldMove : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_from;
    std::unique_ptr<QTemporaryDir> m_to;
    int m_fromFd = -1;
    int m_toFd = -1;
    int m_fd = -1;

    // Source folder in the temporary folder; destination there or on the other file system.
    bool prepare(bool across)
    {
        m_from.reset(new QTemporaryDir);
        if (across) {
            const QString other = otherFileSystemFolder();
            if (other.isEmpty())
                return false;
            m_to.reset(new QTemporaryDir(other + QStringLiteral("/heldmove-XXXXXX")));
        } else {
            m_to.reset(new QTemporaryDir);
        }
        m_fromFd = openFolder(m_from->path());
        m_toFd = openFolder(m_to->path());
        writeFile(m_from->filePath("pack.zip"), "новый архив");
        ::chmod(QFile::encodeName(m_from->filePath("pack.zip")).constData(), 0640);
        m_fd = ::open(QFile::encodeName(m_from->filePath("pack.zip")).constData(), O_RDONLY | O_CLOEXEC);
        return m_fromFd >= 0 && m_toFd >= 0 && m_fd >= 0;
    }

    int move() { return moveHeldFile(m_fromFd, "pack.zip", m_fd, m_toFd, "pack.zip"); }

    static void roads()
    {
        QTest::addColumn<bool>("across");
        QTest::newRow("same file system") << false;
        QTest::newRow("another file system") << true;
    }

private slots:
    void init() { heldMoveHook = callStageAction; }
    void cleanup()
    {
        heldMoveHook = nullptr;
        stageAction = nullptr;
        for (int* fd : { &m_fromFd, &m_toFd, &m_fd }) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
        if (m_from)
            m_from->setAutoRemove(!QTest::currentTestFailed());
        if (m_to)
            m_to->setAutoRemove(!QTest::currentTestFailed());
        m_from.reset();
        m_to.reset();
    }

    // The file arrives whole under its name, an older one there is replaced, nothing
    // is left behind in either folder, and the permissions travel along.
    void movesAndReplaces_data() { roads(); }
    void movesAndReplaces()
    {
        QFETCH(bool, across);
        if (!prepare(across))
            QSKIP("no second file system here");
        writeFile(m_to->filePath("pack.zip"), "старый архив");
        writeFile(m_to->filePath("other.zip"), "чужой");
        QCOMPARE(move(), 0);
        QCOMPARE(readFile(m_to->filePath("pack.zip")), QByteArray("новый архив"));
        QCOMPARE(namesIn(m_to->path()), QStringList({ "other.zip", "pack.zip" }));
        QCOMPARE(namesIn(m_from->path()), QStringList());
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(m_to->filePath("pack.zip")).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0640));
    }

    // The copy on another disk is the user's alone until it has its name: a run killed
    // before leaves nothing others may read; named, it takes the file's permissions.
    void copyClosedToOthersUntilNamed()
    {
        if (!prepare(true))
            QSKIP("no second file system here");
        mode_t copied = 0;
        stageAction = [&](HeldMoveStage stage, int folderFd, const char* name) {
            struct stat info = {};
            if (stage == HeldMoveStage::Copied && ::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0)
                copied = info.st_mode & 0777;
        };
        QCOMPARE(move(), 0);
        QCOMPARE(copied, mode_t(0600));
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(m_to->filePath("pack.zip")).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0640));
    }

    void movesWithoutOlder_data() { roads(); }
    void movesWithoutOlder()
    {
        QFETCH(bool, across);
        if (!prepare(across))
            QSKIP("no second file system here");
        QCOMPARE(move(), 0);
        QCOMPARE(readFile(m_to->filePath("pack.zip")), QByteArray("новый архив"));
        QCOMPARE(namesIn(m_to->path()), QStringList({ "pack.zip" }));
        QCOMPARE(namesIn(m_from->path()), QStringList());
    }

    // A link at the destination's name is replaced; the file it leads to stays as it was.
    void replacesLinkAtName_data() { roads(); }
    void replacesLinkAtName()
    {
        QFETCH(bool, across);
        if (!prepare(across))
            QSKIP("no second file system here");
        QTemporaryDir outside;
        writeFile(outside.filePath("victim"), "чужой файл");
        QVERIFY(QFile::link(outside.filePath("victim"), m_to->filePath("pack.zip")));
        QCOMPARE(move(), 0);
        QVERIFY(!QFileInfo(m_to->filePath("pack.zip")).isSymLink());
        QCOMPARE(readFile(m_to->filePath("pack.zip")), QByteArray("новый архив"));
        QCOMPARE(readFile(outside.filePath("victim")), QByteArray("чужой файл"));
        QCOMPARE(namesIn(m_from->path()), QStringList());
    }

    void refusesFolderAtName_data() { roads(); }
    void refusesFolderAtName()
    {
        QFETCH(bool, across);
        if (!prepare(across))
            QSKIP("no second file system here");
        QVERIFY(QDir().mkdir(m_to->filePath("pack.zip")));
        QCOMPARE(move(), EISDIR);
        QCOMPARE(readFile(m_from->filePath("pack.zip")), QByteArray("новый архив"));
        QCOMPARE(namesIn(m_to->path()), QStringList({ "pack.zip" }));
    }

    // Another file at the source's name, before the call or swapped in after its check, is
    // never brought over, and the older file at the destination survives every refusal.
    void olderSurvivesRefusal_data()
    {
        QTest::addColumn<bool>("across");
        QTest::addColumn<QString>("moment");
        for (const bool across : { false, true }) {
            const char* road = across ? "another file system" : "same file system";
            QTest::newRow(qPrintable(QString("%1, before the call").arg(road))) << across << "before";
            QTest::newRow(qPrintable(QString("%1, after the check").arg(road))) << across << "checked";
        }
        QTest::newRow("another file system, copy rewritten before it is placed") << true << "copied";
    }
    void olderSurvivesRefusal()
    {
        QFETCH(bool, across);
        QFETCH(QString, moment);
        if (!prepare(across))
            QSKIP("no second file system here");
        writeFile(m_to->filePath("pack.zip"), "старый архив");
        const auto swap = [this] {
            QVERIFY(QFile::rename(m_from->filePath("pack.zip"), m_from->filePath("kept.zip")));
            writeFile(m_from->filePath("pack.zip"), "подмена");
        };
        if (moment == "before")
            swap();
        stageAction = [&](HeldMoveStage stage, int folderFd, const char* name) {
            if (moment == "checked" && stage == HeldMoveStage::Checked) {
                swap();
            } else if (moment == "copied" && stage == HeldMoveStage::Copied) {
                const int fd = ::openat(folderFd, name, O_WRONLY | O_TRUNC | O_CLOEXEC);
                QVERIFY(fd >= 0);
                QCOMPARE(::write(fd, "порча", 5), ssize_t(5));
                ::close(fd);
            }
        };
        const int result = move();
        QCOMPARE(result, moment == "copied" ? HeldCopyDiffers : ESTALE);
        QCOMPARE(readFile(m_to->filePath("pack.zip")), QByteArray("старый архив"));
        QCOMPARE(namesIn(m_to->path()), QStringList({ "pack.zip" }));
        QCOMPARE(readFile(m_from->filePath("pack.zip")), QByteArray(moment == "copied" ? "новый архив" : "подмена"));
    }

    // Brought to the very name it has, the file stays.
    void movesOntoItself()
    {
        QVERIFY(prepare(false));
        QCOMPARE(moveHeldFile(m_fromFd, "pack.zip", m_fd, m_fromFd, "pack.zip"), 0);
        QCOMPARE(readFile(m_from->filePath("pack.zip")), QByteArray("новый архив"));
        QCOMPARE(namesIn(m_from->path()), QStringList({ "pack.zip" }));
    }

    // The destination on another file system is held by its descriptor: the folder's path
    // swapped for a link after it was opened takes nothing.
    void writesOnlyBeneathHeldFolder_data() { roads(); }
    void writesOnlyBeneathHeldFolder()
    {
        QFETCH(bool, across);
        if (!prepare(across))
            QSKIP("no second file system here");
        QTemporaryDir outside;
        const QString toPath = m_to->path();
        QVERIFY(QFile::rename(toPath, toPath + "-held"));
        QVERIFY(QFile::link(outside.path(), toPath));
        QCOMPARE(move(), 0);
        QCOMPARE(namesIn(outside.path()), QStringList());
        QCOMPARE(readFile(toPath + "-held/pack.zip"), QByteArray("новый архив"));
        QFile::remove(toPath);
        QVERIFY(QFile::rename(toPath + "-held", toPath));
    }

    // A disk mounted for everyone (FAT, exFAT) refuses the copy its mode, though the user may
    // write there: the copy is handed in all the same. Any other refusal of the mode change
    // keeps the older file and leaves no copy behind.
    void modeChangeRefusedAcross_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("foreignFiles");
        QTest::addColumn<int>("result");
        QTest::newRow("a disk for everyone") << EPERM << true << 0;
        QTest::newRow("own file refused") << EPERM << false << EPERM;
        QTest::newRow("input-output error") << EIO << false << EIO;
    }
    void modeChangeRefusedAcross()
    {
        QFETCH(int, error);
        QFETCH(bool, foreignFiles);
        QFETCH(int, result);
        if (const QString cannot = ModeChangeRefused::cannot(foreignFiles); !cannot.isEmpty())
            QSKIP(qPrintable(cannot));
        if (!prepare(true))
            QSKIP("no second file system here");
        writeFile(m_to->filePath("pack.zip"), "старый архив");
        {
            const ModeChangeRefused disk(error, foreignFiles);
            QCOMPARE(move(), result);
            QCOMPARE(ModeChangeRefused::calls(), 1);
        }
        QCOMPARE(namesIn(m_to->path()), QStringList({ "pack.zip" }));
        QCOMPARE(readFile(m_to->filePath("pack.zip")), QByteArray(result ? "старый архив" : "новый архив"));
        QCOMPARE(namesIn(m_from->path()), result ? QStringList({ "pack.zip" }) : QStringList());
    }
};

QTEST_GUILESS_MAIN(TestHeldMove)
#include "tst_heldmove.moc"
