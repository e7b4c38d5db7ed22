/*
 * Copies or renames attached files into the package's working folder as the user settings ask: an
 * optional subfolder, a numbered name template, and semicolon-separated wildcard masks for files
 * left under their own names. The constructor reads the settings and splits the template into a
 * prefix and a digit count. copyRenameFiles then checks the settings, makes the subfolder and
 * handles the files in order, stopping at the first failure. For each file, basePathCopyFlag sets
 * the shared currentFile, copy flag and targetDir before templateCopyRename or checkCopy acts on
 * them. On success the copier keeps its work; on failure rollback undoes it. resultFiles holds the
 * names to attach.
 */
#include "annexrenamer.h"

#include "annexpaths.h"
#include "annexwatcher.h"
#include "globalsettings.h"
#include "helpers.h"
#include "names.h"
#include "resourcepaths.h"

#include <QDir>
#include <QRegularExpression>

// Shared by every renamer and set back to 1 only by resetAnnexCounter, so numbering continues
// across runs.
int AnnexRenamer::s_annexCounter = 1;

namespace {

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

} // namespace

AnnexRenamer::AnnexRenamer(const QStringList& files)
{
    folderName = gst[Key::annexFolder].toString();
    // An empty folder name turns moving off even when the setting is on.
    moveToFolder = gst[Key::annexMove].toBool() && !folderName.isEmpty();
    renameFiles = gst[Key::annexRename].toBool();
    nameTemplate = gst[Key::annexTemplate].toString();
    exceptMask = gst[Key::annexExcMask].toString();
    useExceptions = gst[Key::annexExcept].toBool() && !exceptMask.isEmpty();
    if (renameFiles) {
        templatePrefix = nameTemplate;
        // Each trailing # adds one digit to the count and is dropped from the prefix; for example,
        // a template ending in three # gives a prefix without them and three more digits.
        while (templatePrefix.endsWith(QLatin1Char('#'))) {
            templatePrefix.chop(1);
            ++digitCount;
        }
    }
    if (useExceptions) {
        // Each part is a case-sensitive wildcard pattern matched against the whole file name, as
        // in *.pdf;*.doc.
        const QStringList parts = exceptMask.split(QLatin1Char(';'));
        for (const QString& part : parts)
            exceptPatterns.append(QRegExp(part, Qt::CaseSensitive, QRegExp::Wildcard));
    }
    sourceFiles = files;
    // A file that is neither copied nor renamed keeps its source name in the result.
    resultFiles = files;
    copyFlags.fill(false, files.size());
    // The process's current directory is read once here and serves as the package folder for the
    // whole run.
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
    // mkpath also creates any missing parent folders of the subfolder.
    if (moveToFolder && !QFileInfo(basePath + QLatin1Char('/') + folderName).isDir()) {
        if (!QDir(basePath).mkpath(folderName)) {
            status(QStringLiteral("Ошибка создания подпапки для приложений с именем %1 в рабочей папке пакета с именем %2")
                       .arg(folderName, basePath));
            return false;
        }
    }
    // The watcher is paused during the changes and restarted with the result names whether the run
    // succeeded or not.
    AnnexWatcher::instance()->stopWatching();
    bool ok = true;
    for (int i = 0; i < sourceFiles.size() && ok; ++i) {
        currentFile = QFileInfo(sourceFiles.at(i));
        // Must come first: it sets currentFile's copy flag and targetDir, which the calls below
        // read.
        basePathCopyFlag(i);
        const bool excepted = useExceptions && exceptMatch(i);
        // Files from outside the package are copied, under a template name unless excepted. Files
        // inside it are renamed only when renaming is on, they are not excepted, and their names
        // do not already fit the template; otherwise they stay as they are.
        if (copyFlags.at(i))
            ok = renameFiles && !excepted ? templateCopyRename(i) : checkCopy(i);
        else if (renameFiles && !excepted && !templateMatch(i))
            ok = templateCopyRename(i);
    }
    if (ok)
        m_copier.keep();
    else
        rollback();
    AnnexWatcher::instance()->startWatching(false, resultFiles);
    return ok;
}

void AnnexRenamer::basePathCopyFlag(int i)
{
    // A file outside the package folder is copied into it; a file inside stays in its own folder.
    const bool outside = !insidePackageFolder(currentFile.filePath());
    copyFlags[i] = outside;
    if (outside) {
        targetDir = basePath;
        // Excepted files go to the package folder itself, not to the subfolder.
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
    // With three digits, only exactly three digits match; with a count of 0 or 1, one or more
    // digits match. The prefix is escaped so its dots and other symbols count literally.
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
    // Names already taken are skipped, and the shared counter advances past each one.
    while (AnnexCopier::nameTaken(target))
        target = nameFor(++s_annexCounter);

    bool ok = false;
    if (copy)
        ok = insidePackageFolder(target) && m_copier.copyFresh(source, target);
    else if (!AnnexCopier::isNativeFile(source) && insidePackageFolder(target))
        ok = m_copier.rename(source, target);
    if (!ok) {
        if (copy)
            status(copyErrorLine(source, target));
        else
            status(QStringLiteral("Ошибка переименования файла с именем %1 в %2").arg(source, target));
        return false;
    }
    resultFiles[i] = target;
    // The used number is consumed, so the next file starts from the following one.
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
    // The copier's outcome picks the status line, and only Copied records the target as the result
    // name.
    switch (m_copier.copy(source, target, basePath)) {
    case AnnexCopier::Copied:
        resultFiles[i] = target;
        status(copiedLine(source, target));
        return true;
    case AnnexCopier::SameFile:
        status(QStringLiteral("Файл с именем %1 и файл с именем %2 — один и тот же файл; копирование не выполнено")
                   .arg(source, target));
        return false;
    case AnnexCopier::Outside:
        status(QStringLiteral("Файл с именем %1 ведёт за пределы рабочей папки пакета; файл с именем %2 не скопирован")
                   .arg(target, source));
        return false;
    case AnnexCopier::NativeFile:
        status(QStringLiteral("Файл с именем %1 — открытый файл пакета, он не может быть заменён файлом %2")
                   .arg(target, source));
        return false;
    case AnnexCopier::Declined:
        status(QStringLiteral("Копирование файла с именем %1 в %2 отменено").arg(source, target));
        return false;
    case AnnexCopier::Failed:
        break;
    }
    status(copyErrorLine(source, target));
    return false;
}

void AnnexRenamer::rollback()
{
    // The result names go back to the sources only when undo reports success; otherwise nothing
    // changes and no line is shown.
    if (!m_copier.undo())
        return;
    resultFiles = sourceFiles;
    status(QStringLiteral("Файлы не прикреплены: скопированные файлы удалены, переименованные получили прежние имена"));
}
