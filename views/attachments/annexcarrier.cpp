/*
 * Carries a package's relative attachments from its old folder to the current directory, where the
 * package has just been saved. relativeNames gathers the distinct relative names from the
 * file-reference cells. carry checks each name: the source must lie inside the old folder and
 * exist, and the target must lie inside the new folder. It then creates the subfolder, and a
 * target that already holds the same bytes counts as present. Everything else goes through one
 * AnnexCopier, whose outcome sets a counter or adds a reason line. statusLines turns the counts
 * and reasons into the lines shown to the user.
 */
#include "annexcarrier.h"

#include "annexcopier.h"
#include "annexpaths.h"
#include "inputcontrol.h"
#include "myindex.h"
#include "packholder.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// The names the cells give relative to the package folder, cleaned, each once, in cell order.
QStringList relativeNames(PackHolder* holder)
{
    QList<MyIndex> cells;
    holder->getIndexesByInputType(cells, InputControl::InputType::FileRef, false, false);
    QStringList names;
    QSet<QString> seen;
    for (const MyIndex& cell : qAsConst(cells)) {
        const QString text = cell.data().toString();
        // An absolute name finds its file wherever the package lies.
        if (text.isEmpty() || QDir::isAbsolutePath(text))
            continue;
        // Different spellings of one file count once: "img/./a.png" and "img//a.png" both become
        // "img/a.png".
        const QString name = QDir::cleanPath(text);
        if (!seen.contains(name)) {
            seen.insert(name);
            names.append(name);
        }
    }
    return names;
}

} // namespace

AnnexCarrier::Result AnnexCarrier::carry(PackHolder* holder, const QString& fromFolder)
{
    Result result;
    if (!holder)
        return result;
    // The new folder is the current directory, because the package file has already been saved
    // there.
    const QString toFolder = QDir::currentPath();
    AnnexCopier copier;
    const QStringList names = relativeNames(holder);
    // Counts every distinct name, including the ones that end up not copied, so the summary says
    // copied out of all.
    result.files = names.size();
    for (const QString& name : names) {
        const QString shown = QDir::toNativeSeparators(name);
        // Each failed name adds one line giving its native-separator name and the reason.
        const auto notCopied = [&](const QString& why) {
            result.notCopied.append(QStringLiteral("Не скопирован приложенный файл %1: %2").arg(shown, why));
        };
        const QString source = fromFolder + QLatin1Char('/') + name;
        // Only what the package held as its own comes along: a name leading out of the old
        // folder, by ".." or a link, made its cell pink there.
        if (!insideFolder(source, fromFolder)) {
            notCopied(QStringLiteral("он лежит вне папки пакета"));
            continue;
        }
        const QString target = toFolder + QLatin1Char('/') + name;
        if (!QFileInfo::exists(source)) {
            notCopied(QStringLiteral("его нет в папке %1").arg(QDir::toNativeSeparators(fromFolder)));
            continue;
        }
        // Checked before a subfolder is made: a link on the way must not take the folder elsewhere.
        if (!insideFolder(target, toFolder)) {
            notCopied(QStringLiteral("путь ведёт за пределы папки пакета"));
            continue;
        }
        const QFileInfo targetInfo(target);
        // Creates intermediate folders for names such as "img/a.png"; mkpath also succeeds when
        // the folder already exists.
        if (!QDir().mkpath(targetInfo.absolutePath())) {
            notCopied(QStringLiteral("не создана папка %1").arg(QDir::toNativeSeparators(targetInfo.absolutePath())));
            continue;
        }
        // Only a regular file that is not a link, with identical bytes, counts as present without
        // a question. A link goes to copy, which replaces it rather than writing through it.
        if (targetInfo.isFile() && !targetInfo.isSymLink() && AnnexCopier::sameContent(source, target)) {
            ++result.present;
            continue;
        }
        // A name that holds different content ends up here too, and copy asks the user before
        // replacing it.
        switch (copier.copy(source, target, toFolder)) {
        case AnnexCopier::Copied:
            ++result.copied;
            break;
        case AnnexCopier::SameFile:
            ++result.present;
            break;
        case AnnexCopier::Declined:
            notCopied(QStringLiteral("в папке уже есть другой файл с этим именем, он оставлен"));
            break;
        case AnnexCopier::Outside:
            notCopied(QStringLiteral("путь ведёт за пределы папки пакета"));
            break;
        case AnnexCopier::NativeFile:
            notCopied(QStringLiteral("так назван файл пакета"));
            break;
        case AnnexCopier::Failed:
            notCopied(QStringLiteral("ошибка копирования (%1)").arg(copier.error()));
            break;
        }
    }
    // No undo is offered here, so the backups of replaced files are deleted at once.
    copier.keep();
    return result;
}

QStringList AnnexCarrier::statusLines(const Result& result, const QString& folder)
{
    // With no relative names there is no summary line at all, not even a line reading zero of
    // zero.
    if (result.files == 0)
        return {};
    // For example, files 3, copied 2 and present 1 give "… скопировано 2 из 3, уже были там: 1".
    QString line = QStringLiteral("Приложенные файлы пакета в папке %1: скопировано %2 из %3")
                       .arg(QDir::toNativeSeparators(folder))
                       .arg(result.copied)
                       .arg(result.files);
    if (result.present > 0)
        line += QStringLiteral(", уже были там: %1").arg(result.present);
    // The summary comes first, then one line for each file that was not copied.
    return QStringList{line} + result.notCopied;
}
