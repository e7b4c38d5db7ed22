#include "appipcmanager.h"
#include "mainwindow.h"
#include "myapplication.h"
#include "programstart.h"

#include <QTimer>
#include <QTranslator>

#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    MyApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("TALVIK"));
    QCoreApplication::setApplicationName(QStringLiteral("Verdano20"));

    const QString fileName = commandLineFileName(argc, argv);

    if (AppIpcManager::isDocumentAlreadyOpen(fileName))
        return 0;

    QTranslator translator;
    if (loadQtTranslation(translator))
        QCoreApplication::installTranslator(&translator);

    MainWindow mainWindow;
    app.mainWindow = &mainWindow;
    // The user has been told; a window without package structures cannot work.
    if (!mainWindow.hasPackList()) {
        app.mainWindow = nullptr;
        return EXIT_FAILURE;
    }

    if (!fileName.isEmpty()) {
        auto openFileLambda = [&mainWindow, fileName] {
            // Until the window shows, a question of the open is the only window: closing it
            // must not end the run.
            QGuiApplication::setQuitOnLastWindowClosed(false);
            mainWindow.openFileName(fileName);
            mainWindow.show();
            QGuiApplication::setQuitOnLastWindowClosed(true);
        };
        QTimer::singleShot(1, &mainWindow, openFileLambda);
    } else {
        mainWindow.show();
    }
    const int code = app.exec();
    app.mainWindow = nullptr;
    return code;
}
