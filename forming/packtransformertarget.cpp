// The steps that name, write and tidy the target file.
#include "packtransformer.h"

#include "eventpump.h"
#include "externalqueryexecutor.h"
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

QString sameEntryKey(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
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
    return locateInResource(concatPath(Pref::Queries, pack->queryPath), checkExt(attribute, QStringLiteral("xq")));
}

bool PackTransformer::queryRenameBase()
{
    renameBase.clear();
    if (pack->nameQuery.isEmpty())
        return true;

    const QString source = nativeFileName();
    const QString query = queryFile(pack->nameQuery);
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
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString source = nativeFileName();
    const QString output = targetFileName();
    const QString query = queryFile(pack->transformQuery);
    const InternalQueryExecutor::Variables variables
        = { { QStringLiteral("inputSoftwareVersion"), softwareVersion(false) } };

    int n = gst[Key::procNum].toInt();
    if (n > extProcs.size())
        n = extProcs.size();

    // A transform may run for minutes, in process or in an outside program:
    // the window keeps painting meanwhile.
    const QString encoding = pack->encoding;
    bool ok = false;
    if (n <= 0) {
        const bool useUrl = pack->useUrl;
        ok = runWithoutInput([&] {
            return InternalQueryExecutor::executeQuery(source, query, output, encoding, true, true, useUrl, variables);
        });
    } else {
        const ExtProcPropsItem& processor = extProcs.at(n - 1);
        ExternalQueryExecutor::setXmlCommand(processor.xmlCommand);
        ExternalQueryExecutor::setVarOption(processor.varOption);
        ok = runWithoutInput(
            [&] { return ExternalQueryExecutor::executeQuery(source, query, output, encoding, variables); });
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

    const QString target = targetFileName();
    // An earlier run's target is no new one: the files beside it stay.
    if (target.isEmpty() || m_staleTarget || !QFileInfo(target).isFile()) {
        showStatus(QStringLiteral("Предупреждение! Новый XML файл не найден, старые XML файлы не удаляются: %1")
                       .arg(QDir::toNativeSeparators(target)));
        return true;
    }

    // Plain text, not a wildcard pattern: "*", "?" or "[" in the structure's
    // prefix or suffix must match only themselves.
    const QString ending = pack->suf + QLatin1Char('.') + pack->ext;
    const QDir dir(folder);
    QStringList matches;
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString& name : names) {
        if (name.size() >= pack->pref.size() + ending.size() && name.startsWith(pack->pref, Qt::CaseInsensitive)
            && name.endsWith(ending, Qt::CaseInsensitive))
            matches.append(dir.absoluteFilePath(name));
    }
    if (matches.size() < 2)
        return true;

    // Files the package itself stands on are never old targets.
    QSet<QString> kept = { sameEntryKey(target), sameEntryKey(nativeFileName()) };
    QList<MyIndex> fileCells;
    holder->getIndexesByInputType(fileCells, InputControl::InputType::FileRef, true, false);
    for (const MyIndex& cell : qAsConst(fileCells)) {
        const QString value = cell.data().toString();
        if (!value.isEmpty())
            kept.insert(sameEntryKey(dir.absoluteFilePath(value)));
    }

    for (const QString& path : qAsConst(matches)) {
        if (kept.contains(sameEntryKey(path)))
            continue;
        if (!QFile::remove(path)) {
            showStatus(QStringLiteral("Ошибка удаления старого XML файла с именем: ") + QDir::toNativeSeparators(path));
            return false;
        }
    }
    return true;
}
