#include "sealrefusals.h"

#include "helpers.h"
#include "sealkit.h"

#include <QDir>
#include <QFile>

namespace {

QString refusalLine(int reason, const QString& subject)
{
    switch (reason) {
    case MyRefusedStoreFolder:
        return QStringLiteral("Хранилище сертификатов %1 не используется: папка доступна для записи другим "
                              "пользователям или принадлежит не вам (нужны права 700)")
            .arg(subject);
    case MyRefusedKeyAccess:
        return QStringLiteral("Закрытый ключ %1 не используется: файл доступен группе или другим пользователям "
                              "(нужны права 600)")
            .arg(subject);
    case MyRefusedKeyEncrypted:
        return QStringLiteral("Закрытый ключ %1 не используется: ключ зашифрован паролем, нужен незашифрованный "
                              "ключ PKCS#8")
            .arg(subject);
    case MyRefusedKeyFormat:
        return QStringLiteral("Закрытый ключ %1 не используется: нужен незашифрованный ключ PKCS#8 в формате PEM")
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

QStringList sealRefusalLines()
{
    const MYREFUSAL* list = nullptr;
    int count = 0;
    QStringList lines;
    if (!MyGetRefusals(&list, &count))
        return lines;
    for (int i = 0; list && i < count; ++i) {
        const QString subject = list[i].reason == MyRefusedCipher
            ? QString::fromUtf8(list[i].subject)
            : QDir::toNativeSeparators(QFile::decodeName(list[i].subject));
        lines.append(refusalLine(list[i].reason, subject));
    }
    return lines;
}

void showSealRefusals()
{
    for (const QString& line : sealRefusalLines())
        showStatus(line);
}
