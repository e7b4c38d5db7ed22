// The files of the package, their archive and its hand-in.
#include "packtransformer.h"

#include "eventpump.h"
#include "fileerrorcause.h"
#include "fileguards.h"
#include "globalsettings.h"
#include "heldmove.h"
#include "helpers.h"
#include "inputcontrol.h"
#include "linksafesavefile.h"
#include "names.h"
#include "packholder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTextCodec>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::function<void(const QString&)> PackTransformer::handInHook;

namespace {

// Whether two spellings of a path may name the same file.
constexpr Qt::CaseSensitivity fileNameCase =
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    Qt::CaseInsensitive;
#else
    Qt::CaseSensitive;
#endif

// The archive format the hand-in expects: DOS host, names in the DOS Cyrillic code page.
const char* const entryNameCodec = "IBM866";
constexpr uint dosOsCode = 0;

QString missingLine(const QString& file)
{
    return QStringLiteral("Ошибка! Файл: ") + QDir::toNativeSeparators(file) + QStringLiteral(" отсутствует!");
}

QString outsideLine(const QString& file)
{
    return QStringLiteral("Ошибка! Файл: ") + QDir::toNativeSeparators(file)
        + QStringLiteral(" должен лежать в текущей папке пакета или подпапках!");
}

// What makes a name unfit for an archive entry, as the end of the refusal line;
// empty when the name is fit. "\" and ":" are folder and drive separators to the
// receiving side, a control character breaks the name apart, and a character the
// code page lacks would be stored as "?", where two names could become one. The
// rest are names Windows cannot store: wildcard and redirection characters, a
// trailing dot or space, which it drops, and the device names in any folder.
QString unfitEntryReason(const QString& name, QTextCodec* codec)
{
    const QVector<uint> characters = name.toUcs4();
    for (const uint c : characters) {
        const QString text = QString::fromUcs4(&c, 1);
        if (QChar::category(c) == QChar::Other_Control)
            return QStringLiteral("имя содержит недопустимый символ U+")
                + QString::number(c, 16).rightJustified(4, QLatin1Char('0')).toUpper();
        if (QStringLiteral("\\:?*|<>\"").contains(text) || !codec->canEncode(text))
            return QStringLiteral("имя содержит недопустимый символ \"") + text + QLatin1Char('"');
    }
    // Windows ignores spaces between a device name and its extension ("CON .pdf").
    static const QRegularExpression device(
        QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9]|CONIN\\$|CONOUT\\$) *(\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part.endsWith(QLatin1Char('.')) || part.endsWith(QLatin1Char(' ')))
            return QStringLiteral("имя \"%1\" оканчивается точкой или пробелом").arg(part);
        const QRegularExpressionMatch match = device.match(part);
        if (match.hasMatch())
            return QStringLiteral("имя \"%1\" зарезервировано для устройства").arg(match.captured(1));
    }
    return QString();
}

// Names that differ only in letter case become one where the archive is unpacked, and there a
// file cannot share its name with a folder. The line telling a clash with an earlier entry, or an
// empty text when there is none and the entry's name and folders are now taken.
QString clashLine(
    const QString& file, const QString& entryName, QHash<QString, QString>& files, QHash<QString, QString>& folders)
{
    const QString stored = entryName.toCaseFolded();
    const QString shown = QDir::toNativeSeparators(file);
    if (files.contains(stored))
        return QStringLiteral("Ошибка! Файл: ") + shown
            + QStringLiteral(" попадает в архив под тем же именем, что и файл: ")
            + QDir::toNativeSeparators(files.value(stored)) + QLatin1Char('!');
    if (folders.contains(stored))
        return QStringLiteral("Ошибка! Файл: ") + shown
            + QStringLiteral(" попадает в архив под тем же именем, что и папка файла: ")
            + QDir::toNativeSeparators(folders.value(stored)) + QLatin1Char('!');
    QStringList folderNames;
    for (int slash = stored.indexOf(QLatin1Char('/')); slash > 0; slash = stored.indexOf(QLatin1Char('/'), slash + 1))
        folderNames.append(stored.left(slash));
    for (const QString& folder : qAsConst(folderNames)) {
        if (files.contains(folder))
            return QStringLiteral("Ошибка! Папка файла: ") + shown
                + QStringLiteral(" попадает в архив под тем же именем, что и файл: ")
                + QDir::toNativeSeparators(files.value(folder)) + QLatin1Char('!');
    }
    files.insert(stored, file);
    for (const QString& folder : qAsConst(folderNames)) {
        if (!folders.contains(folder))
            folders.insert(folder, file);
    }
    return QString();
}

QFile::Permissions permissionsOf(mode_t mode)
{
    QFile::Permissions permissions;
    const QFile::Permission bits[] = { QFile::ReadOwner, QFile::WriteOwner, QFile::ExeOwner, QFile::ReadGroup,
        QFile::WriteGroup, QFile::ExeGroup, QFile::ReadOther, QFile::WriteOther, QFile::ExeOther };
    for (int i = 0; i < 9; ++i) {
        if (mode & (0400 >> i))
            permissions |= bits[i];
    }
    return permissions;
}

} // namespace

PackageFolder& PackTransformer::heldFolder()
{
    if (!m_held)
        m_held.reset(new PackageFolder(folder));
    return *m_held;
}

const PackageFolder::HeldFile* PackTransformer::checkPackageFile(const QString& file, bool mustExist)
{
    PackageFolder::HeldFile& held = heldFolder().file(file);
    using State = PackageFolder::State;
    if (held.state == State::Open)
        return &held;
    if (held.told || (held.state == State::Missing && !mustExist))
        return nullptr;
    held.told = true;
    const QString shown = QStringLiteral("Ошибка! Файл: ") + QDir::toNativeSeparators(file);
    switch (held.state) {
    case State::Missing:
        showStatus(missingLine(file));
        break;
    case State::NamedOutside:
        showStatus(outsideLine(file));
        break;
    case State::LinkedOutside:
        showStatus(shown + QStringLiteral(" ссылается на файл вне папки пакета!"));
        break;
    case State::UncheckedLink:
        showStatus(shown + QStringLiteral(" открывается через символическую ссылку, которую нельзя проверить!"));
        break;
    case State::NotRegular:
        showStatus(shown + QStringLiteral(" не является обычным файлом!"));
        break;
    case State::Changed:
        showStatus(shown + QStringLiteral(" изменен после проверки!"));
        break;
    default:
        // Out of descriptors, every later file would say the same.
        if (held.error == EMFILE || held.error == ENFILE) {
            if (m_toldTooManyFiles)
                break;
            m_toldTooManyFiles = true;
        }
        showStatus(shown + QStringLiteral(" не открывается: ") + fileErrorCause(held.error) + QLatin1Char('!'));
        break;
    }
    return nullptr;
}

PackageFolder::Opened PackTransformer::usePackageFile(const QString& file)
{
    PackageFolder::Opened opened = heldFolder().use(file);
    if (!opened)
        checkPackageFile(file, true);
    return opened;
}

void PackTransformer::constructSourceFileNames()
{
    sourceFiles.clear();
    sourceFiles.append(targetFileName());

    QList<MyIndex> cells;
    holder->getIndexesByInputType(cells, InputControl::InputType::FileRef, false, false);
    const QDir packageDir(folder);
    // The cleaned path decides, so that "docs/./a.pdf" and "docs/a.pdf" give
    // one entry, and "../a.pdf" is seen to lie outside the package folder.
    QSet<QString> seen;
    for (const MyIndex& cell : qAsConst(cells)) {
        const QString text = cell.data().toString();
        if (text.isEmpty())
            continue;
        const QString path = QDir::cleanPath(packageDir.absoluteFilePath(text));
        if (seen.contains(path))
            continue;
        seen.insert(path);
        sourceFiles.append(path);
    }
    pumpEventsWithoutInput();
}

bool PackTransformer::zipFiles(bool signedOk)
{
    QStringList files;
    for (const QString& file : qAsConst(sourceFiles)) {
        files.append(file);
        if (signedOk)
            files.append(file + QStringLiteral(".sig"));
    }
    if (files.isEmpty())
        return false;

    zipFileName = replaceFileExt(files.first(), QStringLiteral("zip"));
    const QString base = QFileInfo(zipFileName).path() + QLatin1Char('/');
    const QString failedLine = QStringLiteral("Ошибка создания архива: ") + QDir::toNativeSeparators(zipFileName);

    QTextCodec* codec = QTextCodec::codecForName(entryNameCodec);
    QHash<QString, QString> entries;
    QHash<QString, QString> entryFolders;
    bool checked = true;
    for (const QString& file : qAsConst(files)) {
        checked = checkPackageFile(file, true) && checked;
        if (!file.startsWith(base, fileNameCase))
            continue;
        if (file.compare(zipFileName, fileNameCase) == 0) {
            // Creating the archive would destroy this file before it is read.
            showStatus(QStringLiteral("Ошибка! Файл: ") + QDir::toNativeSeparators(file)
                + QStringLiteral(" совпадает с именем создаваемого архива!"));
            checked = false;
            continue;
        }
        const QString entryName = file.mid(base.size());
        const QString unfit = unfitEntryReason(entryName, codec);
        if (!unfit.isEmpty()) {
            showStatus(QStringLiteral("Ошибка! Файл: ") + printable(QDir::toNativeSeparators(file))
                + QStringLiteral(" не может быть добавлен в архив: ") + unfit + QLatin1Char('!'));
            checked = false;
            continue;
        }
        const QString clash = clashLine(file, entryName, entries, entryFolders);
        if (!clash.isEmpty()) {
            showStatus(clash);
            checked = false;
        }
    }
    if (!checked) {
        showStatus(failedLine);
        return false;
    }

    // Made beneath the held package folder, so that a link at the archive's name is
    // replaced, never written through, and an older archive stays whole until the new one is.
    LinkSafeSaveFile archive(heldFolder().descriptor(), zipFileName);
    QuaZip zip(&archive);
    zip.setAutoClose(false);
    zip.setFileNameCodec(codec);
    zip.setOsCode(dosOsCode);
    const auto fail = [&](int error) {
        showStatus(failedLine + QStringLiteral(" - ") + fileErrorCause(error));
        return false;
    };
    if (!archive.open(QIODevice::WriteOnly))
        return fail(archive.errorNumber());
    if (!zip.open(QuaZip::mdCreate))
        return fail(archive.errorNumber());

    bool added = true;
    int readError = 0;
    for (const QString& file : qAsConst(files)) {
        // The very file that was checked, or signed, or written: refused if it is another by now.
        const PackageFolder::Opened opened = usePackageFile(file);
        struct stat status = {};
        if (!opened || ::fstat(opened.fd, &status) != 0) {
            showStatus(failedLine);
            return false;
        }
        QuaZipFile entry(&zip);
        QuaZipNewInfo info(file.mid(base.size()));
        info.dateTime = QDateTime::fromSecsSinceEpoch(status.st_mtim.tv_sec);
        info.setPermissions(permissionsOf(status.st_mode));
        if (!entry.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_DEFAULT_COMPRESSION, false, -MAX_WBITS,
                DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY)) {
            added = false;
            break;
        }
        QFile in;
        errno = 0;
        bool copied = in.open(opened.fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) && copyData(in, entry);
        if (!copied && in.error() != QFileDevice::NoError)
            readError = errno ? errno : EIO;
        entry.close();
        copied = copied && entry.getZipError() == UNZ_OK;
        in.close();
        pumpEventsWithoutInput();
        if (!copied) {
            added = false;
            break;
        }
    }
    zip.close();
    // The central directory is written only at close: an archive that failed there is no archive.
    int kept = -1;
    if (!added || zip.getZipError() != UNZ_OK) {
        const int error = archive.errorNumber() ? archive.errorNumber() : readError;
        archive.cancelWriting();
        return fail(error);
    }
    if (!archive.commit(&kept))
        return fail(archive.errorNumber());
    if (m_zipFd >= 0)
        ::close(m_zipFd);
    m_zipFd = kept;
    showStatus(QStringLiteral("Все файлы успешно добавлены в архив: ") + QDir::toNativeSeparators(zipFileName));
    return true;
}

bool PackTransformer::deleteSigFiles()
{
    if (filesWithExistingSigs.size() == sourceFiles.size()) {
        showStatus(QStringLiteral("Подписи не удалялись, т.к. новых подписей не создавалось"));
        return true;
    }
    for (const QString& file : qAsConst(sourceFiles)) {
        if (filesWithExistingSigs.contains(file, Qt::CaseSensitive))
            continue;
        // The signature this run made, where it was made; another file at its name stays.
        const QString signature = file + QStringLiteral(".sig");
        const PackageFolder::Opened opened = m_held ? m_held->use(signature) : PackageFolder::Opened();
        const bool removed = opened
            && ::unlinkat(opened.folderFd, QFile::encodeName(m_held->file(signature).leaf).constData(), 0) == 0;
        if (!removed) {
            showStatus(QStringLiteral("Не все файлы подписей удалось удалить"));
            return false;
        }
    }
    showStatus(filesWithExistingSigs.isEmpty()
            ? QStringLiteral("Файлы подписей удалены успешно")
            : QStringLiteral("Файлы подписей удалены успешно, кроме ранее существовавших"));
    return true;
}

int PackTransformer::openHandInFolder(const QString& name, const QString& failedLine)
{
    // Reached from the held package folder, as the user means it: through a link they made, or
    // beside the package with "../"; a path that leads elsewhere by now takes nothing.
    const int packageFd = heldFolder().descriptor();
    const QByteArray relative = QFile::encodeName(name);
    int handInFd = ::openat(packageFd, relative.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handInFd < 0 && errno == ENOENT) {
        // Made one level deep: its parent must be there.
        int error = ::mkdirat(packageFd, relative.constData(), 0777) == 0 ? 0 : errno;
        if (error == 0 || error == EEXIST)
            handInFd = ::openat(packageFd, relative.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (handInFd < 0) {
            error = error && error != EEXIST ? error : errno;
            struct stat info = {};
            const bool dangling
                = ::fstatat(packageFd, relative.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
            const QString cause = dangling ? QStringLiteral("символическая ссылка ведет к несуществующей папке")
                                           : fileErrorCause(error);
            showStatus(QDir::toNativeSeparators(QStringLiteral(
                           "Ошибка создания папки: %1, куда следует переместить результирующий пакет ZIP")
                                                    .arg(name))
                + QStringLiteral(" - ") + cause);
            return -1;
        }
    }
    if (handInFd < 0) {
        const int error = errno;
        struct stat info = {};
        const bool notFolder
            = error == ENOTDIR && ::fstatat(packageFd, relative.constData(), &info, 0) == 0 && !S_ISDIR(info.st_mode);
        showStatus(failedLine + QStringLiteral(" - ")
            + (notFolder ? QStringLiteral("на месте папки находится файл") : fileErrorCause(error)));
        return -1;
    }
    return handInFd;
}

bool PackTransformer::moveZip()
{
    const QString name = gst[Key::zipFolder].toString();
    if (name.isEmpty()) {
        showStatus(QStringLiteral("Ошибка. Не задана папка, в которою перемещать результирующий пакет ZIP"));
        return false;
    }
    // The setting names a folder beside the native file, whatever the current
    // directory is; it may be reached through a link, or lie beside the package.
    if (QDir::isAbsolutePath(name)) {
        showStatus(QDir::toNativeSeparators(QStringLiteral("Ошибка! Папка: %1, куда следует переместить результирующий "
                                                           "пакет ZIP, должна задаваться относительно папки пакета!")
                                                .arg(name)));
        return false;
    }
    const QString folderPath = QDir::cleanPath(folder + QLatin1Char('/') + name);
    const QString zipName = QFileInfo(zipFileName).fileName();
    const QString destination = folderPath + QLatin1Char('/') + zipName;
    const QString failedLine = QDir::toNativeSeparators(
        QStringLiteral("Ошибка перемещения(переименования) файла с именем %1 в файл с именем %2")
            .arg(zipFileName, destination));
    const int handInFd = openHandInFolder(name, failedLine);
    if (handInFd < 0)
        return false;
    const auto closeHandIn = qScopeGuard([handInFd] { ::close(handInFd); });
    // A hand-in to another disk killed after its copy was written left it there, hidden.
    removeStaleTemporaries(handInFd);

    const QString replacedLine = QDir::toNativeSeparators(
        QStringLiteral("Ошибка! Архив пакета %1 заменен после создания и не перемещается в папку: %2")
            .arg(zipFileName, folderPath));
    if (m_zipFd < 0) {
        showStatus(replacedLine);
        return false;
    }
    if (handInHook)
        handInHook(zipFileName);
    // Only the very file this run committed moves, and an older archive in the hand-in
    // folder stays until the new one is there whole, on this disk or another.
    const QByteArray leaf = QFile::encodeName(zipName);
    const int error = moveHeldFile(heldFolder().descriptor(), leaf.constData(), m_zipFd, handInFd, leaf.constData());
    if (error == ESTALE) {
        showStatus(replacedLine);
        return false;
    }
    if (error) {
        showStatus(failedLine + QStringLiteral(" - ")
            + (error == HeldCopyDiffers ? QStringLiteral("копия архива не совпала с созданным архивом") : fileErrorCause(error)));
        return false;
    }
    ::close(m_zipFd);
    m_zipFd = -1;
    showStatus(QDir::toNativeSeparators(
        QStringLiteral("Результирующий архив пакета с именем: %1 успешно перемещен в папку: %2")
            .arg(zipName, folderPath)));
    return true;
}
