#include "privateworkfolder.h"

#include "fileerrorcause.h"
#include "fileguards.h"
#include "processorgroup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Deep enough for anything a query processor leaves; each level holds one descriptor.
constexpr int removalDepth = 16;

bool isPrivate(const struct stat& info)
{
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// The name makeRunFolder gives: "run-" and eight lower-case hexadecimal digits.
bool isRunFolderName(const char* name)
{
    if (std::strlen(name) != 12 || std::strncmp(name, "run-", 4) != 0)
        return false;
    for (int i = 4; i < 12; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(name[i])) || std::isupper(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

// The record of a run's process group lies beside its folder, under the folder's name and this.
constexpr char recordSuffix[] = ".group";
// What a record holds: its mark, a line, and the group's id, a line; nothing longer.
constexpr size_t recordLimit = 128;

bool isRecordName(const char* name)
{
    const size_t length = std::strlen(name);
    return length == 12 + sizeof recordSuffix - 1 && std::strcmp(name + 12, recordSuffix) == 0
        && isRunFolderName(std::string(name, 12).c_str());
}

std::string recordNameOf(const char* runName)
{
    return std::string(runName) + recordSuffix;
}

QByteArray markEntryOf(const QByteArray& mark)
{
    return QByteArrayLiteral("VERDANO_QUERY_RUN=") + mark;
}

// Ends the group a record open as fd names; true when nothing of it runs any more, or it
// names none. The run going on ends every member of its group; a killed run's record only a
// group one of whose members carries its mark, for its id may be another's by now.
bool endRecordedGroup(int fd, bool runGoingOn)
{
    char bytes[recordLimit] = {};
    const ssize_t got = ::pread(fd, bytes, sizeof bytes, 0);
    if (got <= 0)
        return true;
    const QList<QByteArray> lines = QByteArray(bytes, int(got)).split('\n');
    bool number = false;
    const long group = lines.size() >= 2 ? lines.at(1).toLong(&number) : 0;
    if (!number || group <= 1 || lines.at(0).isEmpty())
        return true;
    if (runGoingOn)
        return endRunGroup(pid_t(group));
    return endProcessGroup(pid_t(group), markEntryOf(lines.at(0)));
}

// Ends what a killed run left running and removes its record: only a regular file of the
// user's. False when some of it runs on: the record stays for the next run.
bool endRecordedRun(int parentFd, const char* name)
{
    struct stat info = {};
    if (::fstatat(parentFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    struct stat held = {};
    const int fd
        = keepRegularFile(::openat(parentFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC), &held);
    if (fd < 0)
        return false;
    const bool ended = endRecordedGroup(fd, false);
    if (ended && liesAt(parentFd, name, held))
        ::unlinkat(parentFd, name, 0);
    ::close(fd);
    return ended;
}

// A folder of the user's that a processor left closed to its owner is opened to them again:
// nothing in it could be removed otherwise.
void openToOwner(int fd)
{
    struct stat info = {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 0700) != 0700)
        ::fchmod(fd, (info.st_mode & 07777) | 0700);
}

// A subfolder beneath a held folder, opened for reading and opened to its owner; never a link.
int openSubfolder(int fd, const char* name)
{
    int sub = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0 && errno == EACCES) {
        // Neither readable nor searchable: held by its place alone, its permissions changed
        // through that descriptor's own entry, which leads to the very folder held.
        const int place = ::openat(fd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat info = {};
        if (place < 0)
            return -1;
        if (::fstat(place, &info) == 0 && info.st_uid == ::geteuid()) {
            char own[32] = {};
            std::snprintf(own, sizeof own, "/proc/self/fd/%d", place);
            ::chmod(own, (info.st_mode & 07777) | 0700);
        }
        sub = ::openat(place, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(place);
    }
    if (sub >= 0)
        openToOwner(sub);
    return sub;
}

// Removes what lies in a folder held open: each entry by its name beneath the folder, a
// subfolder through a descriptor of its own. Nothing is followed, so a link put anywhere
// in it is removed as a link and what it leads to stays.
void emptyHeld(int fd, int depth)
{
    openToOwner(fd);
    for (const std::string& name : entryNames(fd)) {
        if (::unlinkat(fd, name.c_str(), 0) == 0 || errno != EISDIR || depth <= 0)
            continue;
        const int sub = openSubfolder(fd, name.c_str());
        if (sub < 0)
            continue;
        emptyHeld(sub, depth - 1);
        ::close(sub);
        ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
    }
}

// Removes the work folders killed runs left: only this program's names, folders of the user's
// that no live run claims, each emptied beneath the descriptor that holds the claim.
void removeStaleRunFolders(int parentFd)
{
    for (const std::string& name : entryNames(parentFd)) {
        struct stat info = {};
        if (!isRunFolderName(name.c_str()) || ::fstatat(parentFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        const int fd = openSubfolder(parentFd, name.c_str());
        if (fd < 0)
            continue;
        struct stat held = {};
        // A live run holds its folder locked; while this lock is held none can claim it anew.
        // What the killed run left running is ended first: nothing writes there any more.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && held.st_uid == ::geteuid()
            && liesAt(parentFd, name.c_str(), held) && endRecordedRun(parentFd, recordNameOf(name.c_str()).c_str())) {
            emptyHeld(fd, removalDepth);
            if (liesAt(parentFd, name.c_str(), held))
                ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
        }
        ::close(fd);
    }
    // A record whose folder is gone: no live run has it.
    for (const std::string& name : entryNames(parentFd)) {
        struct stat info = {};
        if (isRecordName(name.c_str())
            && ::fstatat(parentFd, name.substr(0, 12).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
            endRecordedRun(parentFd, name.c_str());
    }
}

// Whether nobody but the user (and root) can change any folder on a path without links: a
// folder writable by others counts only when its sticky bit keeps them from renaming what is
// not theirs.
bool unchangeableByOthers(const QByteArray& path)
{
    if (!path.startsWith('/'))
        return false;
    for (int end = 0; end >= 0; end = path.indexOf('/', end + 1)) {
        const QByteArray folder = end == 0 ? QByteArray("/") : path.left(end);
        struct stat info = {};
        if (::lstat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            return false;
        if (!writableOnlyByUser(info, true)
            && !((info.st_mode & S_ISVTX) && (info.st_uid == 0 || info.st_uid == ::geteuid())))
            return false;
    }
    return true;
}

// What the user is told of a folder that cannot be had, for each use.
struct RefusalTexts
{
    QString notMade; // %1 the folder, %2 the cause
    QString link; // %1 the folder
    QString notPrivate; // %1 the folder
    QString changeablePath; // %1 the folder
};

RefusalTexts refusalTexts(WorkFolderUse use)
{
    if (use == WorkFolderUse::NewPackage) {
        return { QStringLiteral("Ошибка! Не удалось создать папку для файлов нового пакета: %1 - %2"),
            QStringLiteral("Ошибка! Папка для файлов новых пакетов %1 является символической ссылкой: "
                           "новый пакет не создан"),
            QStringLiteral("Ошибка! Папка для файлов новых пакетов %1 принадлежит другому пользователю или "
                           "доступна другим: новый пакет не создан"),
            QStringLiteral("Ошибка! Путь к папке для файлов новых пакетов %1 проходит через папку, которую могут "
                           "изменить другие пользователи: новый пакет не создан") };
    }
    return { QStringLiteral("Ошибка! Не удалось создать рабочую папку внешнего обработчика запросов: %1 - %2"),
        QStringLiteral("Ошибка! Рабочая папка внешнего обработчика запросов %1 является символической ссылкой: "
                       "запрос не выполняется"),
        QStringLiteral("Ошибка! Рабочая папка внешнего обработчика запросов %1 принадлежит другому пользователю или "
                       "доступна другим: запрос не выполняется"),
        QStringLiteral("Ошибка! Путь к рабочей папке внешнего обработчика запросов %1 проходит через папку, которую "
                       "могут изменить другие пользователи: запрос не выполняется") };
}

} // namespace

bool PrivateWorkFolder::withoutProc = false;

QString PrivateWorkFolder::parentPath(bool fallback, WorkFolderUse use)
{
    const bool query = use == WorkFolderUse::QueryRun;
    // The cache usually lies on the disk of the user's documents, where the result is
    // renamed into place; a new package's files are the user's work, kept with the
    // program's data. The runtime folder serves where neither can be written.
    if (fallback) {
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        return runtime.isEmpty() ? QString()
                                 : runtime + QLatin1Char('/') + QCoreApplication::applicationName()
                + (query ? QStringLiteral("-queries") : QStringLiteral("-new-packages"));
    }
    const QString base
        = QStandardPaths::writableLocation(query ? QStandardPaths::CacheLocation : QStandardPaths::AppDataLocation);
    return base.isEmpty() ? QString() : base + (query ? QStringLiteral("/queries") : QStringLiteral("/new-packages"));
}

PrivateWorkFolder::PrivateWorkFolder(WorkFolderUse use)
    : m_use(use)
{
    for (const bool fallback : { false, true }) {
        const QString firstError = m_errorText;
        m_parent = parentPath(fallback, use);
        bool refused = false;
        const bool held = holdParent(&refused);
        if (held)
            removeStaleRunFolders(m_parentFd);
        if (held && makeRunFolder()) {
            m_errorText.clear();
            return;
        }
        if (m_parentFd >= 0)
            ::close(m_parentFd);
        m_parentFd = -1;
        if (!firstError.isEmpty())
            m_errorText = firstError;
        // A folder there that is not the user's alone is told, not worked around.
        if (refused)
            return;
    }
}

bool PrivateWorkFolder::endProcesses() const
{
    return m_recordFd < 0 || endRecordedGroup(m_recordFd, true);
}

PrivateWorkFolder::~PrivateWorkFolder()
{
    // What still runs could write on: the folder and its record stay for the next run.
    if (m_recordFd >= 0 && !endProcesses()) {
        ::close(m_recordFd);
        m_recordFd = -1;
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_recordFd >= 0) {
        struct stat record = {};
        const std::string name = recordNameOf(m_leaf.constData());
        if (::fstat(m_recordFd, &record) == 0 && liesAt(m_parentFd, name.c_str(), record))
            ::unlinkat(m_parentFd, name.c_str(), 0);
        ::close(m_recordFd);
    }
    if (m_fd >= 0) {
        emptyHeld(m_fd, removalDepth);
        // Only the folder this run made: whatever else now lies at its name stays.
        struct stat held = {};
        if (::fstat(m_fd, &held) == 0 && liesAt(m_parentFd, m_leaf.constData(), held))
            ::unlinkat(m_parentFd, m_leaf.constData(), AT_REMOVEDIR);
        ::close(m_fd);
    }
    if (m_childFd >= 0)
        ::close(m_childFd);
    if (m_parentFd >= 0)
        ::close(m_parentFd);
}

bool PrivateWorkFolder::holdParent(bool* refused)
{
    const QString& parent = m_parent;
    const QString shown = QDir::toNativeSeparators(parent);
    auto fail = [&](int error) {
        m_errorText = refusalTexts(m_use).notMade.arg(shown, fileErrorCause(error));
        return false;
    };
    if (parent.isEmpty())
        return fail(ENOENT);
    // The folders above are the user's own, links they made included; the last one is
    // made here and must not be a link.
    const QString above = QFileInfo(parent).absolutePath();
    QDir().mkpath(above);
    const int aboveFd = ::open(QFile::encodeName(above).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (aboveFd < 0)
        return fail(errno);
    const QByteArray leaf = QFile::encodeName(QFileInfo(parent).fileName());
    if (::mkdirat(aboveFd, leaf.constData(), 0700) != 0 && errno != EEXIST) {
        const int error = errno;
        ::close(aboveFd);
        return fail(error);
    }
    m_parentFd = ::openat(aboveFd, leaf.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    struct stat named = {};
    const bool link = m_parentFd < 0 && ::fstatat(aboveFd, leaf.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISLNK(named.st_mode);
    ::close(aboveFd);
    if (link) {
        *refused = true;
        m_errorText = refusalTexts(m_use).link.arg(shown);
        return false;
    }
    if (m_parentFd < 0)
        return fail(error);
    struct stat info = {};
    if (::fstat(m_parentFd, &info) != 0)
        return fail(errno);
    // A folder of the user's that others could enter is closed to them first.
    if (S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) != 0
        && (::fchmod(m_parentFd, 0700) != 0 || ::fstat(m_parentFd, &info) != 0))
        return fail(errno);
    if (!isPrivate(info)) {
        *refused = true;
        m_errorText = refusalTexts(m_use).notPrivate.arg(shown);
        return false;
    }
    return true;
}

bool PrivateWorkFolder::makeRunFolder()
{
    const QString& parent = m_parent;
    auto fail = [&](int cause) {
        m_errorText = refusalTexts(m_use).notMade.arg(QDir::toNativeSeparators(parent), fileErrorCause(cause));
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_path.clear();
        return false;
    };
    std::random_device random;
    char name[16] = {};
    struct stat held = {};
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        std::snprintf(name, sizeof name, "run-%08x", unsigned(random()));
        if (::mkdirat(m_parentFd, name, 0700) != 0) {
            error = errno;
            continue;
        }
        m_fd = ::openat(m_parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (m_fd < 0) {
            error = errno;
            ::unlinkat(m_parentFd, name, AT_REMOVEDIR);
            return fail(error);
        }
        // Claimed for as long as the run lasts, so that another instance's tidying leaves it
        // alone. One that instance took for a killed run's before the claim is lost: another
        // name is tried.
        if (!claimTemporary(m_fd) || ::fstat(m_fd, &held) != 0 || !liesAt(m_parentFd, name, held)) {
            ::close(m_fd);
            m_fd = -1;
            continue;
        }
        error = 0;
    }
    if (error)
        return fail(error);
    m_leaf = name;
    m_path = parent + QLatin1Char('/') + QString::fromLatin1(name);
    QString refusal;
    if (!isPrivate(held) || !makeChildPath(&refusal)) {
        ::unlinkat(m_parentFd, name, AT_REMOVEDIR);
        fail(EPERM);
        if (!refusal.isEmpty())
            m_errorText = refusal;
        return false;
    }
    // Only a query run starts processes that could outlive it.
    error = m_use == WorkFolderUse::QueryRun ? makeRecord() : 0;
    if (error) {
        ::unlinkat(m_parentFd, name, AT_REMOVEDIR);
        return fail(error);
    }
    return true;
}

int PrivateWorkFolder::makeRecord()
{
    const std::string name = recordNameOf(m_leaf.constData());
    for (int attempt = 0; attempt < 2 && m_recordFd < 0; ++attempt) {
        m_recordFd = ::openat(m_parentFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_APPEND | O_CLOEXEC,
            0600);
        // A killed run's record under this free name: what it names is ended first.
        if (m_recordFd < 0 && (errno != EEXIST || !endRecordedRun(m_parentFd, name.c_str())))
            return errno ? errno : EEXIST;
    }
    if (m_recordFd < 0)
        return EEXIST;
    // Tells this run's processes from any that get the group's id after them.
    std::random_device random;
    char mark[32] = {};
    std::snprintf(mark, sizeof mark, ":%08x%08x\n", unsigned(random()), unsigned(random()));
    const QByteArray line = m_leaf + QByteArray(mark);
    if (::write(m_recordFd, line.constData(), size_t(line.size())) != ssize_t(line.size())) {
        const int error = errno ? errno : EIO;
        ::unlinkat(m_parentFd, name.c_str(), 0);
        ::close(m_recordFd);
        m_recordFd = -1;
        return error;
    }
    m_markEntry = markEntryOf(line.chopped(1));
    return 0;
}

bool PrivateWorkFolder::makeChildPath(QString* refusal)
{
    struct stat held = {};
    if (::fstat(m_fd, &held) != 0)
        return false;
    // The folder's own path where nobody else can swap a folder on it for a link: any program
    // reaches it, a wrapper's worker too, which inherits none of our descriptors.
    char* real = ::realpath(QFile::encodeName(m_path).constData(), nullptr);
    const QByteArray canonical = real ? QByteArray(real) : QByteArray();
    std::free(real);
    struct stat named = {};
    if (!canonical.isEmpty() && unchangeableByOthers(canonical) && ::stat(canonical.constData(), &named) == 0
        && sameInode(held, named)) {
        m_childPath = QFile::decodeName(canonical);
        return true;
    }
    // Elsewhere the path goes through the folder held itself, a descriptor the program
    // inherits, of a description of its own, without the claim.
    m_childFd = withoutProc ? -1 : ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_childFd >= 0) {
        const QString own = QStringLiteral("/proc/self/fd/%1").arg(m_childFd);
        if (::stat(QFile::encodeName(own).constData(), &named) == 0 && sameInode(held, named)) {
            m_childPath = own;
            return true;
        }
        ::close(m_childFd);
        m_childFd = -1;
    }
    *refusal = refusalTexts(m_use).changeablePath.arg(QDir::toNativeSeparators(m_parent));
    return false;
}
