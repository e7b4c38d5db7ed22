// Detached signatures of the package's files.
#include "packtransformer.h"

#include "eventpump.h"
#include "helpers.h"
#include "mycryptoperation.h"

#include <QDir>

bool PackTransformer::signFiles(bool skipExisting)
{
    if (cert.subject.isEmpty()) {
        showStatus(QStringLiteral("Ошибка - не выбран сертификат - создание подписей невозможно!"));
        return false;
    }
    filesWithExistingSigs.clear();

    // A signature is written beside its file: nothing is signed while a file
    // lies outside the package or is no regular file.
    bool usable = true;
    for (const QString& file : qAsConst(sourceFiles)) {
        // A missing file is told by the signing itself.
        if (!checkPackageFile(file, false) && m_held->file(file).state != PackageFolder::State::Missing)
            usable = false;
    }
    if (!usable) {
        showStatus(QStringLiteral("Ошибка! Подписи не созданы: не все файлы пакета прошли проверку"));
        return false;
    }

    MyCryptOperation operation { QString() };
    if (!operation.prepare(MyCryptOperation::Sign, &cert, 0, true))
        return false;
    operation.quiet = true;

    const MyCryptOperation::SigModeEnum mode
        = skipExisting ? MyCryptOperation::SignSkipSigned : MyCryptOperation::SignNew;
    bool failed = false;
    for (const QString& file : qAsConst(sourceFiles)) {
        const bool signatureFile = fileExt(file).compare(QStringLiteral("sig"), Qt::CaseInsensitive) == 0;
        // Signed from the file that was checked, its signature written beside it in its own folder.
        PackageFolder::Opened opened;
        if (!signatureFile) {
            const bool missing = m_held->file(file).state == PackageFolder::State::Missing;
            opened = missing ? PackageFolder::Opened() : usePackageFile(file);
            if (!opened) {
                if (missing)
                    showStatus(
                        QStringLiteral("Ошибка открытия исходного файла данных: ") + QDir::toNativeSeparators(file));
                failed = true;
                break;
            }
        }
        operation.fileName = file;
        operation.dataFd = opened.fd;
        operation.folderFd = opened.folderFd;
        const int result = operation.sign(mode);
        if (result == 0) {
            // The client refuses signature files without a word of its own.
            if (signatureFile)
                showStatus(
                    QStringLiteral("Ошибка! Файл подписи не может быть подписан: ") + QDir::toNativeSeparators(file));
            failed = true;
            break;
        }
        m_held->keepSignature(file, operation.takeSignature());
        if (result == 3)
            filesWithExistingSigs.append(file);
        pumpEventsWithoutInput();
    }
    operation.finish();
    if (failed)
        return false;

    if (filesWithExistingSigs.isEmpty())
        showStatus(QStringLiteral("Все файлы подписаны успешно"));
    else if (filesWithExistingSigs.size() < sourceFiles.size())
        showStatus(QStringLiteral("Все файлы подписаны успешно, кроме тех, которые уже имели корректные подписи"));
    else
        showStatus(QStringLiteral("Все файлы уже имели корректные подписи, новых подписей не создавалось"));
    return true;
}
