/*
 * Runs the forming steps over a saved package in a fixed order: checks, rename query, transform,
 * removal of old XML, validation, source list, signing, archiving, signature removal and the
 * archive's move. A global setting switches each step on or off. With stopOnError set, a failed
 * step ends the run. Without it the run goes on, but a failed transform marks the target stale,
 * and validation, signing and zipping then refuse it. The held package folder and the archive
 * descriptor live only for one transform call.
 */
#include "packtransformer.h"

#include "eventpump.h"
#include "globalsettings.h"
#include "helpers.h"
#include "names.h"
#include "nesttable.h"
#include "packcontrol.h"
#include "packholder.h"
#include "sealrefusals.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>

#include <unistd.h>

PackTransformer::PackTransformer(PackHolder* holder, TreeItem* root)
    : holder(holder)
    , pack(holder->packControl)
    , root(root)
{
    // With an empty file name, baseName and folder stay empty, and transform refuses the run.
    const QFileInfo info(holder->fileName);
    if (!holder->fileName.isEmpty()) {
        baseName = info.completeBaseName();
        folder = info.absolutePath();
    }
    loadExtProcLabelCommandList(extProcs);
}

PackTransformer::~PackTransformer()
{
    // Covers an archive committed by zipFiles called outside transform, whose own guard already
    // closes it.
    if (m_zipFd >= 0)
        ::close(m_zipFd);
}

void PackTransformer::loadExtProcLabelCommandList(QList<ExtProcPropsItem>& list)
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("ExtProcs"));
    // Reads ExtProc0, ExtProc1 and so on, and stops at the first group with no label or no command
    // at all, so a gap hides every later group. A group with only xmlCommand "y" gets command "y"
    // but keeps an empty textCommand. Items are appended to the list, which is not cleared first.
    for (int i = 0;; ++i) {
        settings.beginGroup(QStringLiteral("ExtProc%1").arg(i));
        ExtProcPropsItem item;
        item.label = settings.value(QStringLiteral("label")).toString();
        QString command = settings.value(QStringLiteral("command")).toString();
        item.xmlCommand = settings.value(QStringLiteral("xmlCommand")).toString();
        item.textCommand = settings.value(QStringLiteral("textCommand")).toString();
        item.varOption = settings.value(QStringLiteral("varOption")).toString();
        settings.endGroup();
        if (item.xmlCommand.isEmpty())
            item.xmlCommand = command;
        if (item.textCommand.isEmpty())
            item.textCommand = command;
        if (command.isEmpty())
            command = item.xmlCommand.isEmpty() ? item.textCommand : item.xmlCommand;
        if (item.label.isEmpty() || command.isEmpty())
            break;
        list.append(item);
    }
    settings.endGroup();
}

QString PackTransformer::nativeFileName() const
{
    return holder->fileName;
}

QString PackTransformer::targetFileName() const
{
    // A name from queryRenameBase wins over the file's own. For example, folder "/p", pref "A_",
    // base "doc", suf "_1" and ext "xml" give "/p/A_doc_1.xml". An empty base gives an empty name.
    const QString base = renameBase.isEmpty() ? baseName : renameBase;
    if (base.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + pack->pref + base + pack->suf + QLatin1Char('.') + pack->ext;
}

MyIndex PackTransformer::errorIndex() const
{
    return MyIndex { errorTable, errorRow, errorColumn };
}

void PackTransformer::setError(SingleTable* table, int row, int column)
{
    // A table that is not a NestTable leaves a null table beside the row and column.
    errorTable = qobject_cast<NestTable*>(table);
    errorRow = row;
    errorColumn = column;
}

void PackTransformer::tellStaleTarget(const QString& consequence) const
{
    showStatus(QStringLiteral("Ошибка! XML файл не сформирован в этом запуске, %1: %2")
                   .arg(consequence, QDir::toNativeSeparators(targetFileName())));
}

void PackTransformer::transform()
{
    // Without a file of its own the package has nothing current to transform,
    // and no folder whose old targets may be removed.
    if (holder->fileName.isEmpty() || folder.isEmpty()) {
        showStatus(QStringLiteral("Ошибка! Пакет не сохранен в файл: сохраните пакет и повторите формирование"));
        return;
    }

    // Input given while a step held the GUI thread goes, whichever step ends the run.
    const auto dropLateInput = qScopeGuard([] { pumpEventsWithoutInput(); });
    // Each run holds the package folder once, from here to its end: a folder renamed away
    // and another put at its path meanwhile takes nothing of this run.
    m_held.reset(new PackageFolder(folder));
    m_toldTooManyFiles = false;
    // Declared after dropLateInput, so it runs first: the folder and archive are released before
    // late input is dropped.
    const auto release = qScopeGuard([this] {
        m_held.reset();
        if (m_zipFd >= 0)
            ::close(m_zipFd);
        m_zipFd = -1;
    });
    const bool stopOnError = gst[Key::stopOnError].toBool();

    if (gst[Key::preChecks].toBool() && !checkRequiredExclusive() && stopOnError)
        return;

    // Reset each run so that an earlier run's rename or failure does not carry over.
    renameBase.clear();
    m_staleTarget = false;
    if (gst[Key::renameXml].toBool() && !queryRenameBase() && stopOnError)
        return;
    // Only a transform that ran and failed marks the target stale; with the transform switched
    // off, later steps use the file on disk.
    if (gst[Key::transformXml].toBool() && !postTransform()) {
        m_staleTarget = true;
        if (stopOnError)
            return;
    }
    if (gst[Key::deleteOldXml].toBool() && !deleteOldXmlFiles() && stopOnError)
        return;

    if (gst[Key::validateXml].toBool()) {
        int line = -1;
        int column = -1;
        QString message;
        if (m_staleTarget) {
            tellStaleTarget(QStringLiteral("проверка по схеме не выполняется"));
            if (stopOnError)
                return;
        } else if (!validateTarget(line, column, message)) {
            if (gst[Key::detectValidateError].toBool())
                detectValidateError(line, column, message);
            if (stopOnError)
                return;
        }
    }

    constructSourceFileNames();

    // Stays false when signing is off, so zipFiles adds no .sig files and deleteSigFiles is
    // skipped.
    bool signedOk = false;
    if (gst[Key::signFiles].toBool()) {
        const QByteArray hash = gst[Key::certHash].toByteArray();
        cert = hash.isEmpty() ? MyCertInfo() : MyCertInfo::certFromHash(hash, 0);
        if (m_staleTarget) {
            tellStaleTarget(QStringLiteral("создание подписей невозможно"));
        } else if (cert.subject.isEmpty()) {
            showStatus(QStringLiteral("Ошибка загрузки сертификата - создание подписей невозможно!"));
            showSealRefusals();
        } else {
            signedOk = signFiles(gst[Key::skipExistSigFiles].toBool());
        }
        if (!signedOk && stopOnError)
            return;
    }

    bool zipped = false;
    if (gst[Key::zipFiles].toBool()) {
        if (m_staleTarget)
            tellStaleTarget(QStringLiteral("архив пакета не создается"));
        else
            zipped = zipFiles(signedOk);
        if (!zipped && stopOnError)
            return;
    }

    // Signatures are removed only once they are inside this run's archive.
    if (gst[Key::deleteSigFiles].toBool() && signedOk && zipped && !deleteSigFiles() && stopOnError)
        return;

    if (zipped && gst[Key::moveZip].toBool())
        moveZip();
}
