// The steps that name, write and tidy the target file.
#include "packtransformer.h"

#include "eventpump.h"
#include "externalqueryexecutor.h"
#include "fileguards.h"
#include "globalsettings.h"
#include "helpers.h"
#include "inputcontrol.h"
#include "internalqueryexecutor.h"
#include "names.h"
#include "packcontrol.h"
#include "packholder.h"
#include "resourcepaths.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The name comes from package data: it must stay one file name inside the package folder.
bool isSafeBaseName(const QString& name)
{
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace

QString PackTransformer::printable(QString text)
{
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    return text;
}

QString PackTransformer::queryFile(const QString& attribute) const
{
    return locateQueryInResource(concatPath(Pref::Queries, pack->queryPath), checkExt(attribute, QStringLiteral("xq")));
}

bool PackTransformer::queryRenameBase()
{
    renameBase.clear();
    if (pack->nameQuery.isEmpty())
        return true;

    const QString source = nativeFileName();
    const QString query = queryFile(pack->nameQuery);
    if (query.isEmpty()) {
        pumpEventsWithoutInput();
        return false;
    }
    QString name;
    runWithoutInput([&] {
        name = InternalQueryExecutor::executeQuery(source, query, {});
        return true;
    });
    if (name.isEmpty()) {
        showStatus(QStringLiteral("Ошибка - запрос переименования вернул пустое значение"));
    } else if (!isSafeBaseName(name)) {
        showStatus(QStringLiteral("Ошибка - запрос переименования вернул недопустимое имя файла: \"%1\"")
                       .arg(printable(name)));
    } else {
        renameBase = name;
        showStatus(QStringLiteral("Формируемый XML файл будет переименован в: %1")
                       .arg(QFileInfo(targetFileName()).fileName()));
    }
    pumpEventsWithoutInput();
    return !renameBase.isEmpty();
}

bool PackTransformer::postTransform()
{
    const QString query = queryFile(pack->transformQuery);
    if (query.isEmpty()) {
        pumpEventsWithoutInput();
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString source = nativeFileName();
    const QString output = targetFileName();
    const InternalQueryExecutor::Variables variables
        = { { QStringLiteral("inputSoftwareVersion"), softwareVersion(false) } };

    int n = gst[Key::procNum].toInt();
    if (n > extProcs.size())
        n = extProcs.size();

    // A transform may run for minutes, in process or in an outside program:
    // the window keeps painting meanwhile.
    const QString encoding = pack->encoding;
    bool ok = false;
    // Written beneath the folder this run holds, whatever its path leads to by now.
    const int folderFd = heldFolder().descriptor();
    if (n <= 0) {
        const bool useUrl = pack->useUrl;
        ok = runWithoutInput([&] {
            return InternalQueryExecutor::executeQuery(
                source, query, folderFd, output, encoding, true, true, useUrl, variables);
        });
    } else {
        const ExtProcPropsItem& processor = extProcs.at(n - 1);
        ExternalQueryExecutor::setXmlCommand(processor.xmlCommand);
        ExternalQueryExecutor::setVarOption(processor.varOption);
        ok = runWithoutInput([&] {
            return ExternalQueryExecutor::executeQuery(source, query, folderFd, output, encoding, variables);
        });
    }
    if (ok)
        showStatus(QStringLiteral("Преобразование выполнено успешно в файл: ") + QDir::toNativeSeparators(output));

    QApplication::restoreOverrideCursor();
    pumpEventsWithoutInput();
    return ok;
}

bool PackTransformer::deleteOldXmlFiles()
{
    if (pack->pref.isEmpty() && pack->suf.isEmpty())
        return true;

    // Listed and removed beneath the folder this run holds, never by its path.
    const int folderFd = heldFolder().descriptor();
    const QString target = targetFileName();
    const QByteArray targetLeaf = QFile::encodeName(QFileInfo(target).fileName());
    struct stat targetInfo = {};
    // An earlier run's target is no new one: the files beside it stay.
    if (target.isEmpty() || m_staleTarget || folderFd < 0
        || ::fstatat(folderFd, targetLeaf.constData(), &targetInfo, 0) != 0 || !S_ISREG(targetInfo.st_mode)) {
        showStatus(QStringLiteral("Предупреждение! Новый XML файл не найден, старые XML файлы не удаляются: %1")
                       .arg(QDir::toNativeSeparators(target)));
        return true;
    }

    // Plain text, not a wildcard pattern: "*", "?" or "[" in the structure's
    // prefix or suffix must match only themselves.
    const QString ending = pack->suf + QLatin1Char('.') + pack->ext;
    QList<QByteArray> matches;
    for (const std::string& entry : entryNames(folderFd)) {
        const QString name = QFile::decodeName(entry.c_str());
        struct stat info = {};
        // Files and links, as a listing of files shows them; never a folder.
        if (name.size() >= pack->pref.size() + ending.size() && name.startsWith(pack->pref, Qt::CaseInsensitive)
            && name.endsWith(ending, Qt::CaseInsensitive)
            && ::fstatat(folderFd, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(info.st_mode))
            matches.append(QByteArray(entry.c_str()));
    }
    if (matches.size() < 2)
        return true;

    // Files the package itself stands on are never old targets, whatever name leads to them.
    QList<struct stat> kept = { targetInfo };
    QStringList keptNames = { QFileInfo(nativeFileName()).fileName() };
    QList<MyIndex> fileCells;
    holder->getIndexesByInputType(fileCells, InputControl::InputType::FileRef, true, false);
    for (const MyIndex& cell : qAsConst(fileCells)) {
        const QString value = cell.data().toString();
        if (!value.isEmpty())
            keptNames.append(value);
    }
    for (const QString& name : qAsConst(keptNames)) {
        struct stat info = {};
        if (::fstatat(folderFd, QFile::encodeName(name).constData(), &info, 0) == 0)
            kept.append(info);
    }
    const auto isKept = [&kept](const struct stat& info) {
        for (const struct stat& one : kept) {
            if (sameInode(one, info))
                return true;
        }
        return false;
    };

    for (const QByteArray& name : qAsConst(matches)) {
        struct stat info = {};
        if (::fstatat(folderFd, name.constData(), &info, 0) == 0 && isKept(info))
            continue;
        if (::unlinkat(folderFd, name.constData(), 0) != 0 && errno != ENOENT) {
            showStatus(QStringLiteral("Ошибка удаления старого XML файла с именем: ")
                + QDir::toNativeSeparators(folder + QLatin1Char('/') + QFile::decodeName(name)));
            return false;
        }
    }
    return true;
}
