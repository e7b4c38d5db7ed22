#include "privateworkfolder.h"

#include "fileerrorcause.h"
#include "fileguards.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string>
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

// Removes what lies in a folder held open: each entry by its name beneath the folder, a
// subfolder through a descriptor of its own. Nothing is followed, so a link put anywhere
// in it is removed as a link and what it leads to stays.
void emptyHeld(int fd, int depth)
{
    for (const std::string& name : entryNames(fd)) {
        if (::unlinkat(fd, name.c_str(), 0) == 0 || errno != EISDIR || depth <= 0)
            continue;
        const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0)
            continue;
        emptyHeld(sub, depth - 1);
        ::close(sub);
        ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
    }
}

} // namespace

QString PrivateWorkFolder::parentPath(bool fallback)
{
    // The cache usually lies on the disk of the user's documents, where the result is
    // renamed into place; the runtime folder serves where the cache cannot be written.
    if (fallback) {
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        return runtime.isEmpty() ? QString()
                                 : runtime + QLatin1Char('/') + QCoreApplication::applicationName()
                + QStringLiteral("-queries");
    }
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/queries");
}

PrivateWorkFolder::PrivateWorkFolder()
{
    for (const bool fallback : { false, true }) {
        const QString firstError = m_errorText;
        m_parent = parentPath(fallback);
        bool refused = false;
        if (holdParent(&refused) && makeRunFolder()) {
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

PrivateWorkFolder::~PrivateWorkFolder()
{
    if (m_fd >= 0) {
        emptyHeld(m_fd, removalDepth);
        // Only the folder this run made: whatever else now lies at its name stays.
        struct stat held = {};
        if (::fstat(m_fd, &held) == 0 && liesAt(m_parentFd, m_leaf.constData(), held))
            ::unlinkat(m_parentFd, m_leaf.constData(), AT_REMOVEDIR);
        ::close(m_fd);
    }
    if (m_parentFd >= 0)
        ::close(m_parentFd);
}

bool PrivateWorkFolder::holdParent(bool* refused)
{
    const QString& parent = m_parent;
    const QString shown = QDir::toNativeSeparators(parent);
    auto fail = [&](int error) {
        m_errorText = QStringLiteral("Ошибка! Не удалось создать рабочую папку внешнего обработчика запросов: %1 - %2")
                          .arg(shown, fileErrorCause(error));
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
        m_errorText = QStringLiteral("Ошибка! Рабочая папка внешнего обработчика запросов %1 является "
                                     "символической ссылкой: запрос не выполняется")
                          .arg(shown);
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
        m_errorText = QStringLiteral("Ошибка! Рабочая папка внешнего обработчика запросов %1 принадлежит "
                                     "другому пользователю или доступна другим: запрос не выполняется")
                          .arg(shown);
        return false;
    }
    return true;
}

bool PrivateWorkFolder::makeRunFolder()
{
    std::random_device random;
    char name[16] = {};
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        std::snprintf(name, sizeof name, "run-%08x", unsigned(random()));
        error = ::mkdirat(m_parentFd, name, 0700) == 0 ? 0 : errno;
    }
    const QString& parent = m_parent;
    auto fail = [&](int cause) {
        m_errorText = QStringLiteral("Ошибка! Не удалось создать рабочую папку внешнего обработчика запросов: %1 - %2")
                          .arg(QDir::toNativeSeparators(parent), fileErrorCause(cause));
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_path.clear();
        return false;
    };
    if (error)
        return fail(error);
    m_leaf = name;
    m_fd = ::openat(m_parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_fd < 0) {
        error = errno;
        ::unlinkat(m_parentFd, name, AT_REMOVEDIR);
        return fail(error);
    }
    m_path = parent + QLatin1Char('/') + QString::fromLatin1(name);
    // The program gets the path: it must lead to the folder held.
    struct stat held = {};
    struct stat named = {};
    if (::fstat(m_fd, &held) != 0 || ::stat(QFile::encodeName(m_path).constData(), &named) != 0)
        error = errno;
    else if (!isPrivate(held) || !sameInode(held, named))
        error = EPERM;
    if (error) {
        ::unlinkat(m_parentFd, name, AT_REMOVEDIR);
        return fail(error);
    }
    return true;
}
