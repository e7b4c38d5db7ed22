// The import plug-in host: loading the plug-ins, their menu actions, the supports files and the
// import of an operation's result into the current table.
#include "mainwindow.h"

#include "importgeometryinterface.h"
#include "importinterface.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QMenu>
#include <QPluginLoader>

namespace {

QString& importsFolderOverride()
{
    static QString folder;
    return folder;
}

} // namespace

void MainWindow::setImportsFolder(const QString& folder)
{
    importsFolderOverride() = folder;
}

void MainWindow::loadPlugins()
{
    QDir dir(importsFolderOverride());
    if (importsFolderOverride().isEmpty()) {
        dir.setPath(QCoreApplication::applicationDirPath());
        if (!dir.cd(QStringLiteral("imports")))
            return;
    } else if (!dir.exists()) {
        return;
    }
    const QStringList names = dir.entryList(QDir::Files, QDir::Unsorted);
    for (const QString& name : names) {
        const QString fileName = dir.absoluteFilePath(name);
        if (!QLibrary::isLibrary(fileName))
            continue;
        // The loader may go: a loaded plug-in stays loaded, and its instance lives to the end.
        QPluginLoader loader(fileName);
        addToMenuPlugin(loader.instance(), fileName);
    }
}

void MainWindow::addToMenuPlugin(QObject* plugin, const QString& fileName)
{
    if (!plugin)
        return;
    QStringList operations;
    if (auto* plain = qobject_cast<ImportInterface*>(plugin))
        operations = plain->operations();
    else if (auto* geometry = qobject_cast<ImportGeometryInterface*>(plugin))
        operations = geometry->operations();
    else
        return;
    for (const QString& operation : qAsConst(operations)) {
        auto* action = new QAction(operation, plugin);
        connect(action, &QAction::triggered, this, &MainWindow::importOperation);
        importMenu->addAction(action);
        loadPluginSupports(fileName, operation);
    }
}

void MainWindow::loadPluginSupports(const QString& fileName, const QString& operation)
{
    PluginSupports::PackTables packs;
    if (PluginSupports::readFile(PluginSupports::supportsFileName(fileName), &packs))
        supports.insert(operation, packs);
}

bool MainWindow::pluginOperationSupported(const QString& operation, const QString& packName,
                                          const QString& tableName) const
{
    return PluginSupports::isSupported(supports, operation, packName, tableName);
}

void MainWindow::importOperation() {} // TODO
