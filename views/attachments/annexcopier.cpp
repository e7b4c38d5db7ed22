/*
 * Copies files into a package folder with a way back. copyInto writes each copy to a temporary
 * file beside the target, then renames it into place. A file it replaces is first moved aside to a
 * backup name. Each completed copy, replacement or rename is recorded as a Step. undo walks these
 * Steps newest first and puts names back. keep, which the destructor also calls, deletes the
 * backups and forgets the Steps. copy adds the checks made before any writing: same file, outside
 * the folder, the open package file, and the user's consent through the replaceable s_askOverwrite
 * hook.
 */
#include "annexcopier.h"

#include "annexpaths.h"
#include "annexwatcher.h"
#include "fileguards.h"
#include "helpers.h"
#include "names.h"
#include "packholder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

bool askOverwriteWithBox(const QString& question)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Verdano"), question, QMessageBox::Ok | QMessageBox::Cancel,
                    QApplication::activeWindow());
    // Replacing an attachment loses the old one: the safe answer is the default.
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

bool renameReplacing(const QString& from, const QString& to)
{
    // std::rename replaces an existing target in one step on POSIX, where QFile::rename refuses
    // when the target exists.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

// The default hook; tests assign another function so that no dialog blocks them.
bool (*AnnexCopier::s_askOverwrite)(const QString&) = askOverwriteWithBox;

AnnexCopier::~AnnexCopier()
{
    // Whatever has not been undone by the time the copier goes is kept, and its backups are
    // deleted.
    keep();
}

bool AnnexCopier::nameTaken(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows links, so a link to nothing reports false there; isSymLink still counts it
    // as taking the name.
    return info.exists() || info.isSymLink();
}

bool AnnexCopier::sameFile(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    // canonicalFilePath is empty for a missing file, so two missing names never count as equal
    // here.
    if (!ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath())
        return true;
    struct stat sa;
    struct stat sb;
    // Hard links share the inode.
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
        && sameInode(sa, sb);
}

bool AnnexCopier::sameContent(const QString& a, const QString& b)
{
    QFile fa;
    QFile fb;
    // Files of different sizes differ, so no bytes are read for them.
    if (!openRegularFile(fa, a) || !openRegularFile(fb, b) || fa.size() != fb.size())
        return false;
    constexpr qint64 block = 1 << 16;
    while (!fa.atEnd()) {
        const QByteArray ba = fa.read(block);
        // An empty read before the end means a read error, and that counts as different.
        if (ba.isEmpty() || ba != fb.read(ba.size()))
            return false;
    }
    // Checked as well because the second file may have grown since its size was taken.
    return fb.atEnd();
}

bool AnnexCopier::isNativeFile(const QString& path)
{
    QStringList natives{g_nativeFileName};
    if (PackHolder* holder = AnnexWatcher::instance()->packHolder)
        natives.append(holder->fileName);
    for (const QString& native : qAsConst(natives)) {
        // Empty names and files not on disk are skipped; either the built-in name or the holder's
        // file can match.
        if (!native.isEmpty() && QFileInfo::exists(native) && sameFile(native, path))
            return true;
    }
    return false;
}

AnnexCopier::Outcome AnnexCopier::copy(const QString& source, const QString& target, const QString& packageFolder)
{
    m_error.clear();
    const bool exists = nameTaken(target);
    // Nothing to copy, even if the path would otherwise count as outside, because the file is
    // already there.
    if (exists && sameFile(source, target))
        return SameFile;
    if (!insideFolder(target, packageFolder))
        return Outside;
    if (exists) {
        // The open package file is never offered for overwriting.
        if (isNativeFile(target))
            return NativeFile;
        const QString question = QStringLiteral(
                                     "Файл с именем %1 уже существует в рабочей папке пакета или подпапках. "
                                     "Перезаписать файлом %2?")
                                     .arg(target, source);
        if (!s_askOverwrite(QDir::toNativeSeparators(question)))
            return Declined;
    }
    // An existing name is replaced with a backup, so undo can restore it.
    return copyInto(source, target, exists) ? Copied : Failed;
}

bool AnnexCopier::copyFresh(const QString& source, const QString& target)
{
    m_error.clear();
    return copyInto(source, target, false);
}

bool AnnexCopier::copyInto(const QString& source, const QString& target, bool replace)
{
    // The copy is made under a temporary name beside the target and takes the
    // target's name only when complete, so a failed copy leaves the old file.
    // A FIFO or a device under an attachment's name would hold the copy or feed it for ever.
    QFile in;
    if (!openRegularFile(in, source)) {
        // The error text follows errno as openRegularFile left it; EINVAL is reported as "not a
        // regular file".
        m_error = errno == EINVAL ? QStringLiteral("это не обычный файл") : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const QString folder = QFileInfo(target).absolutePath();
    // Placed in the target's folder so that the final rename stays on one filesystem.
    QTemporaryFile out(folder + QStringLiteral("/.verdano-copy-XXXXXX"));
    if (!out.open()) {
        m_error = out.errorString();
        return false;
    }
    if (!copyData(in, out) || !out.flush()) {
        // The output's error is reported if it has one, otherwise the input's.
        m_error = out.error() != QFileDevice::NoError ? out.errorString() : in.errorString();
        return false;
    }
    out.setPermissions(in.permissions());
    out.close();

    QString backup;
    if (replace) {
        // Reserves a unique backup name; with autoRemove off, the empty file at that name is then
        // replaced by the target.
        QTemporaryFile hold(folder + QStringLiteral("/.verdano-old-XXXXXX"));
        if (!hold.open()) {
            m_error = hold.errorString();
            return false;
        }
        hold.setAutoRemove(false);
        backup = hold.fileName();
        hold.close();
        if (!renameReplacing(target, backup)) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            // Removes the empty placeholder so that no stray file remains after the failure.
            QFile::remove(backup);
            return false;
        }
    }
    if (!renameReplacing(out.fileName(), target)) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        if (replace)
            renameReplacing(backup, target);
        return false;
    }
    // The copy now lives at the target's name, so out must not remove anything when it goes.
    out.setAutoRemove(false);
    // The backup name is empty for a plain copy; for a replacement, undo and keep use it.
    m_steps.append({replace ? Step::Replaced : Step::Copied, target, backup});
    return true;
}

bool AnnexCopier::rename(const QString& from, const QString& to)
{
    m_error.clear();
    if (!QFile::rename(from, to))
        return false;
    // original holds the old name, so undo can rename the file back.
    m_steps.append({Step::Renamed, to, from});
    return true;
}

bool AnnexCopier::undo()
{
    if (m_steps.isEmpty())
        return false;
    // Newest first, so a step is undone only after every later step that touched the same names.
    // The results are not checked.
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
    return true;
}

void AnnexCopier::keep()
{
    // Copies and renames stay as they are; only the backups of replaced files are removed.
    for (const Step& step : qAsConst(m_steps)) {
        if (step.kind == Step::Replaced)
            QFile::remove(step.original);
    }
    m_steps.clear();
}
