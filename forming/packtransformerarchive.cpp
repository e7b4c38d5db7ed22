// The files of the package, their archive and its hand-in.
#include "packtransformer.h"

#include "eventpump.h"
#include "globalsettings.h"
#include "helpers.h"
#include "inputcontrol.h"
#include "names.h"
#include "packholder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <filesystem>
#include <system_error>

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

std::filesystem::path fsPath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// Renames over an existing file in one step, so that the old file stays
// whole until the new one has taken its place.
bool renameOver(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::rename(fsPath(from), fsPath(to), error);
    return !error;
}

QString missingLine(const QString& file)
{
    return QStringLiteral("Ошибка! Файл: ") + QDir::toNativeSeparators(file) + QStringLiteral(" отсутствует!");
}

QString outsideLine(const QString& file)
{
    return QStringLiteral("Ошибка! Файл: ") + QDir::toNativeSeparators(file)
        + QStringLiteral(" должен лежать в текущей папке пакета или подпапках!");
}

} // namespace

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

    bool checked = true;
    for (const QString& file : qAsConst(files)) {
        if (!QFileInfo(file).isFile()) {
            showStatus(missingLine(file));
            checked = false;
        }
        if (!file.startsWith(base, fileNameCase)) {
            showStatus(outsideLine(file));
            checked = false;
        } else if (file.compare(zipFileName, fileNameCase) == 0) {
            // Creating the archive would destroy this file before it is read.
            showStatus(QStringLiteral("Ошибка! Файл: ") + QDir::toNativeSeparators(file)
                + QStringLiteral(" совпадает с именем создаваемого архива!"));
            checked = false;
        }
    }
    if (!checked) {
        showStatus(failedLine);
        return false;
    }

    // Our own device, so that a write that fails only in the flush at the close is seen.
    QFile archive(zipFileName);
    QuaZip zip(&archive);
    zip.setFileNameCodec(entryNameCodec);
    zip.setOsCode(dosOsCode);
    if (!zip.open(QuaZip::mdCreate)) {
        showStatus(failedLine);
        return false;
    }

    bool added = true;
    for (const QString& file : qAsConst(files)) {
        QuaZipFile entry(&zip);
        const QuaZipNewInfo info(file.mid(base.size()), file);
        if (!entry.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_DEFAULT_COMPRESSION, false, -MAX_WBITS,
                DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY)) {
            added = false;
            break;
        }
        QFile in(file);
        bool copied = in.open(QIODevice::ReadOnly) && copyData(in, entry);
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
    if (archive.isOpen())
        archive.close();
    // The central directory is written only at close: an archive that failed there is no archive.
    if (zip.getZipError() != UNZ_OK || archive.error() != QFileDevice::NoError)
        added = false;

    if (!added) {
        QFile::remove(zipFileName);
        showStatus(failedLine);
        return false;
    }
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
        if (!QFile::remove(file + QStringLiteral(".sig"))) {
            showStatus(QStringLiteral("Не все файлы подписей удалось удалить"));
            return false;
        }
    }
    showStatus(filesWithExistingSigs.isEmpty()
            ? QStringLiteral("Файлы подписей удалены успешно")
            : QStringLiteral("Файлы подписей удалены успешно, кроме ранее существовавших"));
    return true;
}

bool PackTransformer::moveZip()
{
    const QString name = gst[Key::zipFolder].toString();
    if (name.isEmpty()) {
        showStatus(QStringLiteral("Ошибка. Не задана папка, в которою перемещать результирующий пакет ZIP"));
        return false;
    }
    // Beside the native file, whatever the current directory is.
    const QString folderPath = folder + QLatin1Char('/') + name;
    if (!QFileInfo::exists(folderPath) && !QDir(folder).mkdir(name)) {
        showStatus(QDir::toNativeSeparators(
            QStringLiteral("Ошибка создания папки: %1, куда следует переместить результирующий пакет ZIP").arg(name)));
        return false;
    }

    const QString zipName = QFileInfo(zipFileName).fileName();
    const QString destination = folderPath + QLatin1Char('/') + zipName;
    if (!renameOver(zipFileName, destination)) {
        showStatus(QDir::toNativeSeparators(
            QStringLiteral("Ошибка перемещения(переименования) файла с именем %1 в файл с именем %2")
                .arg(zipFileName, destination)));
        return false;
    }
    showStatus(QDir::toNativeSeparators(
        QStringLiteral("Результирующий архив пакета с именем: %1 успешно перемещен в папку: %2")
            .arg(zipName, folderPath)));
    return true;
}
