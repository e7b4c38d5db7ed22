#include "helpdocument.h"

#include <QFileInfo>

QUrl helpDocumentUrl(const QString& executablePath)
{
    const QFileInfo executable(executablePath);
    const QString name = executable.fileName().section(QLatin1Char('.'), 0, 0);
    return QUrl::fromLocalFile(executable.absolutePath() + QLatin1Char('/') + name + QStringLiteral(".pdf"));
}
