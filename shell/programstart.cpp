/*
 * Helpers for program start: they list the folders searched for Qt's translations, load the
 * Russian one from the first folder that has it, and take the package file name from the command
 * line.
 */
#include "programstart.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

QStringList qtTranslationFolders()
{
    const QString appDir = QCoreApplication::applicationDirPath();
    // The order decides which copy is used when several folders have one.
    return {appDir + QStringLiteral("/../share/verdano/translations"),
            appDir + QStringLiteral("/../Resources/translations"), appDir + QStringLiteral("/translations"),
            QLibraryInfo::location(QLibraryInfo::TranslationsPath)};
}

bool loadQtTranslation(QTranslator& translator)
{
    const QStringList folders = qtTranslationFolders();
    for (const QString& folder : folders) {
        if (translator.load(QStringLiteral("qt_ru"), folder))
            return true;
    }
    return false;
}

QString commandLineFileName(int argc, char** argv)
{
    if (argc < 2)
        return QString();
    const QString name = QString::fromLocal8Bit(argv[1]);
    // An empty argument stays empty instead of becoming the current folder.
    return name.isEmpty() ? name : QFileInfo(name).absoluteFilePath();
}
