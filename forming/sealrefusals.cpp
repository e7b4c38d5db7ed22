/*
 * Turns the signing library's refusal records into Russian status lines. refusalLine holds the
 * wording for each reason, and sealRefusalLine first converts the library's subject into a
 * QString. sealRefusalLines drains the list through MyTakeRefusals, so each refusal is shown once,
 * and showSealRefusals sends those lines to showStatus. sealNoKeyLine reuses the no-key wording
 * for a certificate named by its subject rather than by a file.
 */
#include "sealrefusals.h"

#include "helpers.h"
#include "sealkit.h"

#include <QDir>
#include <QFile>

namespace {

// A reason with no case of its own, such as MyRefusedNotRecipient (11), falls to the default line,
// which names only the subject.
QString refusalLine(int reason, const QString& subject)
{
    switch (reason) {
    case MyRefusedStoreFolder:
        return QStringLiteral("Хранилище сертификатов %1 не используется: папка доступна для записи группе или "
                              "другим пользователям (запись должна быть разрешена только владельцу, например "
                              "права 700 или 755)")
            .arg(subject);
    case MyRefusedStoreOwner:
        return QStringLiteral("Хранилище сертификатов %1 не используется: папка принадлежит другому пользователю")
            .arg(subject);
    case MyRefusedKeyAccess:
        return QStringLiteral("Закрытый ключ %1 не используется: файл доступен группе или другим пользователям "
                              "(нужны права 600)")
            .arg(subject);
    case MyRefusedKeyOwner:
        return QStringLiteral("Закрытый ключ %1 не используется: файл принадлежит другому пользователю").arg(subject);
    case MyRefusedKeyDamaged:
        return QStringLiteral("Закрытый ключ %1 не используется: ключ повреждён, его закрытая часть не "
                              "соответствует сертификату")
            .arg(subject);
    case MyRefusedNoKey:
        return QStringLiteral("Сертификат %1 не используется: в хранилище нет его закрытого ключа").arg(subject);
    case MyRefusedKeyEncrypted:
        return QStringLiteral("Закрытый ключ %1 не используется: ключ зашифрован паролем, нужен незашифрованный "
                              "ключ PKCS#8")
            .arg(subject);
    case MyRefusedKeyFormat:
        return QStringLiteral("Закрытый ключ %1 не используется: нужен незашифрованный ключ PKCS#8 в формате PEM")
            .arg(subject);
    case MyRefusedKeyDer:
        return QStringLiteral("Закрытый ключ %1 не читается: он записан в двоичном формате DER, нужен "
                              "незашифрованный ключ PKCS#8 в формате PEM")
            .arg(subject);
    case MyRefusedKeyUnreadable:
        return QStringLiteral("Закрытый ключ %1 не читается: файл повреждён, ключ PKCS#8 в нём не разбирается")
            .arg(subject);
    case MyRefusedLink:
        return QStringLiteral("Файл %1 в хранилище сертификатов не используется: это символическая ссылка")
            .arg(subject);
    case MyRefusedCipher:
        return QStringLiteral("Шифр %1 не используется: расшифрование зашифрованного им даёт другие данные")
            .arg(subject);
    default:
        return QStringLiteral("%1 не используется").arg(subject);
    }
}

} // namespace

QString sealRefusalLine(int reason, const char* subject)
{
    // A cipher's subject is a name and is read as UTF-8. Every other subject is a path, decoded
    // with QFile::decodeName and shown with the platform's separators.
    return refusalLine(reason,
        reason == MyRefusedCipher ? QString::fromUtf8(subject)
                                  : QDir::toNativeSeparators(QFile::decodeName(subject)));
}

QString sealNoKeyLine(const QString& certSubject)
{
    // The subject is already a certificate's subject text rather than a path, so no decoding or
    // separator change applies.
    return refusalLine(MyRefusedNoKey, certSubject);
}

QStringList sealRefusalLines()
{
    const MYREFUSAL* list = nullptr;
    int count = 0;
    QStringList lines;
    // A failed take yields no lines at all rather than a partial list.
    if (!MyTakeRefusals(&list, &count))
        return lines;
    // The null check means a non-zero count with no list gives no lines instead of reading through
    // a null pointer.
    for (int i = 0; list && i < count; ++i)
        lines.append(sealRefusalLine(list[i].reason, list[i].subject));
    return lines;
}

void showSealRefusals()
{
    for (const QString& line : sealRefusalLines())
        showStatus(line);
}
