#include "annexrenamer.h"

#include "annexpaths.h"
#include "annexwatcher.h"
#include "globalsettings.h"
#include "helpers.h"
#include "names.h"
#include "packholder.h"
#include "resourcepaths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cstdio>
#include <sys/stat.h>

int AnnexRenamer::s_annexCounter = 1;

namespace {

bool askOverwriteWithBox(const QString& question)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Verdano"), question, QMessageBox::Ok | QMessageBox::Cancel,
                    QApplication::activeWindow());
    // Replacing an attachment loses the old one: the safe answer is the default.
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

void status(const QString& line)
{
    showStatus(QDir::toNativeSeparators(line));
}

QString copiedLine(const QString& source, const QString& target)
{
    return QStringLiteral("Файл с именем %1 скопирован в рабочую папку пакета или подпапку с именем %2").arg(source, target);
}

QString copyErrorLine(const QString& source, const QString& target)
{
    return QStringLiteral("Ошибка копирования файла с именем %1 в рабочую папку пакета или подпапку с именем %2")
        .arg(source, target);
}

// A name is taken also by a link that leads nowhere.
bool nameTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool sameFile(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    if (!ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath())
        return true;
    struct stat sa;
    struct stat sb;
    // Hard links share the inode.
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
        && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool renameReplacing(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

bool (*AnnexRenamer::s_askOverwrite)(const QString&) = askOverwriteWithBox;

AnnexRenamer::AnnexRenamer(const QStringList& files)
{
    folderName = gst[Key::annexFolder].toString();
    moveToFolder = gst[Key::annexMove].toBool() && !folderName.isEmpty();
    renameFiles = gst[Key::annexRename].toBool();
    nameTemplate = gst[Key::annexTemplate].toString();
    exceptMask = gst[Key::annexExcMask].toString();
    useExceptions = gst[Key::annexExcept].toBool() && !exceptMask.isEmpty();
    if (renameFiles) {
        templatePrefix = nameTemplate;
        while (templatePrefix.endsWith(QLatin1Char('#'))) {
            templatePrefix.chop(1);
            ++digitCount;
        }
    }
    if (useExceptions) {
        const QStringList parts = exceptMask.split(QLatin1Char(';'));
        for (const QString& part : parts)
            exceptPatterns.append(QRegExp(part, Qt::CaseSensitive, QRegExp::Wildcard));
    }
    sourceFiles = files;
    resultFiles = files;
    copyFlags.fill(false, files.size());
    basePath = QDir::currentPath();
}

void AnnexRenamer::resetAnnexCounter()
{
    s_annexCounter = 1;
}

bool AnnexRenamer::settingsAreSafe() const
{
    // Settings come from the user's configuration: a subfolder or a name must not lead out of the package.
    if (moveToFolder && !isConfinedRelativePath(folderName)) {
        status(QStringLiteral("Недопустимое имя подпапки для приложений %1: нужен относительный путь внутри рабочей "
                              "папки пакета без «..»; файлы не скопированы")
                   .arg(folderName));
        return false;
    }
    if (renameFiles
        && (templatePrefix.contains(QLatin1Char('/')) || templatePrefix.contains(QLatin1Char('\\'))
            || templatePrefix == QLatin1String(".") || templatePrefix == QLatin1String(".."))) {
        status(QStringLiteral("Недопустимый шаблон имени приложений %1: имя не может содержать разделитель папок или "
                              "быть «.» или «..»; файлы не скопированы")
                   .arg(nameTemplate));
        return false;
    }
    return true;
}

bool AnnexRenamer::copyRenameFiles()
{
    if (!settingsAreSafe())
        return false;
    if (moveToFolder && !QFileInfo(basePath + QLatin1Char('/') + folderName).isDir()) {
        if (!QDir(basePath).mkpath(folderName)) {
            status(QStringLiteral("Ошибка создания подпапки для приложений с именем %1 в рабочей папке пакета с именем %2")
                       .arg(folderName, basePath));
            return false;
        }
    }
    AnnexWatcher::instance()->stopWatching();
    m_steps.clear();
    bool ok = true;
    for (int i = 0; i < sourceFiles.size() && ok; ++i) {
        currentFile = QFileInfo(sourceFiles.at(i));
        basePathCopyFlag(i);
        const bool excepted = useExceptions && exceptMatch(i);
        if (copyFlags.at(i))
            ok = renameFiles && !excepted ? templateCopyRename(i) : checkCopy(i);
        else if (renameFiles && !excepted && !templateMatch(i))
            ok = templateCopyRename(i);
    }
    if (ok) {
        dropBackups();
    } else {
        rollback();
    }
    AnnexWatcher::instance()->startWatching(false, resultFiles);
    return ok;
}

void AnnexRenamer::basePathCopyFlag(int i)
{
    const bool outside = !insidePackageFolder(currentFile.filePath());
    copyFlags[i] = outside;
    if (outside) {
        targetDir = basePath;
        if (moveToFolder && !(useExceptions && exceptMatch(i)))
            targetDir = QDir::cleanPath(basePath + QLatin1Char('/') + folderName);
    } else {
        targetDir = QDir::cleanPath(currentFile.absolutePath());
    }
}

bool AnnexRenamer::exceptMatch(int) const
{
    const QString name = currentFile.fileName();
    for (const QRegExp& pattern : exceptPatterns) {
        if (pattern.exactMatch(name))
            return true;
    }
    return false;
}

bool AnnexRenamer::templateMatch(int) const
{
    const QString digits = digitCount >= 2 ? QStringLiteral("[0-9]{%1}").arg(digitCount) : QStringLiteral("[0-9]+");
    const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(templatePrefix) + digits));
    return pattern.match(currentFile.completeBaseName()).hasMatch();
}

bool AnnexRenamer::templateCopyRename(int i)
{
    const QString source = sourceFiles.at(i);
    const bool copy = copyFlags.at(i);
    const QString suffix = currentFile.suffix();
    const auto nameFor = [&](int number) {
        QString name = targetDir + QLatin1Char('/') + templatePrefix
            + QString::number(number).rightJustified(digitCount, QLatin1Char('0'));
        if (!suffix.isEmpty())
            name += QLatin1Char('.') + suffix;
        return name;
    };
    QString target = nameFor(s_annexCounter);
    while (nameTaken(target))
        target = nameFor(++s_annexCounter);

    bool ok = false;
    if (copy) {
        ok = insidePackageFolder(target) && copyInto(source, target, false);
    } else if (!isNativeFile(source) && insidePackageFolder(target)) {
        ok = QFile::rename(source, target);
        if (ok)
            m_steps.append({Step::Renamed, target, source});
    }
    if (!ok) {
        if (copy)
            status(copyErrorLine(source, target));
        else
            status(QStringLiteral("Ошибка переименования файла с именем %1 в %2").arg(source, target));
        return false;
    }
    resultFiles[i] = target;
    ++s_annexCounter;
    if (copy)
        status(copiedLine(source, target));
    else
        status(QStringLiteral("Файл с именем %1 переименован в %2").arg(source, target));
    return true;
}

bool AnnexRenamer::checkCopy(int i)
{
    const QString source = sourceFiles.at(i);
    const QString target = targetDir + QLatin1Char('/') + currentFile.fileName();
    const bool exists = nameTaken(target);
    if (exists && sameFile(source, target)) {
        status(QStringLiteral("Файл с именем %1 и файл с именем %2 — один и тот же файл; копирование не выполнено")
                   .arg(source, target));
        return false;
    }
    if (!insidePackageFolder(target)) {
        status(QStringLiteral("Файл с именем %1 ведёт за пределы рабочей папки пакета; файл с именем %2 не скопирован")
                   .arg(target, source));
        return false;
    }
    if (exists) {
        if (isNativeFile(target)) {
            status(QStringLiteral("Файл с именем %1 — открытый файл пакета, он не может быть заменён файлом %2")
                       .arg(target, source));
            return false;
        }
        const QString question
            = QStringLiteral("Файл с именем %1 уже существует в рабочей папке пакета или подпапках. Перезаписать файлом %2?")
                  .arg(target, source);
        if (!s_askOverwrite(QDir::toNativeSeparators(question))) {
            status(QStringLiteral("Копирование файла с именем %1 в %2 отменено").arg(source, target));
            return false;
        }
    }
    if (!copyInto(source, target, exists)) {
        status(copyErrorLine(source, target));
        return false;
    }
    resultFiles[i] = target;
    status(copiedLine(source, target));
    return true;
}

bool AnnexRenamer::copyInto(const QString& source, const QString& target, bool replace)
{
    // The copy is made under a temporary name beside the target and takes the
    // target's name only when complete, so a failed copy leaves the old file.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QString folder = QFileInfo(target).absolutePath();
    QTemporaryFile out(folder + QStringLiteral("/.verdano-copy-XXXXXX"));
    if (!out.open() || !copyData(in, out) || !out.flush())
        return false;
    out.setPermissions(in.permissions());
    out.close();

    QString backup;
    if (replace) {
        QTemporaryFile hold(folder + QStringLiteral("/.verdano-old-XXXXXX"));
        if (!hold.open())
            return false;
        hold.setAutoRemove(false);
        backup = hold.fileName();
        hold.close();
        if (!renameReplacing(target, backup)) {
            QFile::remove(backup);
            return false;
        }
    }
    if (!renameReplacing(out.fileName(), target)) {
        if (replace)
            renameReplacing(backup, target);
        return false;
    }
    out.setAutoRemove(false);
    m_steps.append({replace ? Step::Replaced : Step::Copied, target, backup});
    return true;
}

bool AnnexRenamer::isNativeFile(const QString& path) const
{
    QStringList natives{g_nativeFileName};
    if (PackHolder* holder = AnnexWatcher::instance()->packHolder)
        natives.append(holder->fileName);
    for (const QString& native : qAsConst(natives)) {
        if (!native.isEmpty() && QFileInfo::exists(native) && sameFile(native, path))
            return true;
    }
    return false;
}

void AnnexRenamer::rollback()
{
    if (m_steps.isEmpty())
        return;
    for (int k = m_steps.size() - 1; k >= 0; --k) {
        const Step& step = m_steps.at(k);
        switch (step.kind) {
        case Step::Copied:
            QFile::remove(step.target);
            break;
        case Step::Replaced:
            renameReplacing(step.original, step.target);
            break;
        case Step::Renamed:
            QFile::rename(step.target, step.original);
            break;
        }
    }
    m_steps.clear();
    resultFiles = sourceFiles;
    status(QStringLiteral("Файлы не прикреплены: скопированные файлы удалены, переименованные получили прежние имена"));
}

void AnnexRenamer::dropBackups()
{
    for (const Step& step : qAsConst(m_steps)) {
        if (step.kind == Step::Replaced)
            QFile::remove(step.original);
    }
    m_steps.clear();
}
