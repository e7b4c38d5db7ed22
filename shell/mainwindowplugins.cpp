// The import plug-in host: loading the plug-ins, their menu actions, the supports files and the
// import of an operation's result into the current table.
#include "mainwindow.h"

#include "fileguards.h"
#include "formtablecontrol.h"
#include "helpers.h"
#include "importgeometryinterface.h"
#include "importinterface.h"
#include "mytableeditor.h"
#include "nativetablereader.h"
#include "nesttable.h"
#include "packcontrol.h"
#include "packholder.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QMenu>
#include <QPluginLoader>
#include <QPointer>

#include <sys/stat.h>

namespace {

QString& importsFolderOverride()
{
    // Empty until setImportsFolder is called. While empty, loadPlugins looks in the imports folder
    // beside the executable.
    static QString folder;
    return folder;
}

// A plug-in runs as the user: whoever else can write it, or the folder it is loaded from,
// could put their code there. The owner's private group is the owner alone, so what a umask of
// 002 makes group-writable is accepted.
bool isTrustedPluginPath(const QString& path)
{
    struct stat info = {};
    // A path that stat cannot read is refused, as is one writableOnlyByUser rejects.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && writableOnlyByUser(info, true, true);
}

} // namespace

void MainWindow::setImportsFolder(const QString& folder)
{
    // Takes effect only for a later call of loadPlugins.
    importsFolderOverride() = folder;
}

void MainWindow::loadPlugins()
{
    QDir dir(importsFolderOverride());
    // A missing imports folder next to the application, or a missing overriding folder, loads
    // nothing and reports nothing.
    if (importsFolderOverride().isEmpty()) {
        dir.setPath(QCoreApplication::applicationDirPath());
        if (!dir.cd(QStringLiteral("imports")))
            return;
    } else if (!dir.exists()) {
        return;
    }
    // The folder is checked as a whole first; if it fails, none of its files are looked at.
    if (!isTrustedPluginPath(dir.absolutePath())) {
        showStatus(tr("Папка модулей импорта \"%1\" доступна для записи другим пользователям или принадлежит "
                      "другому пользователю. Модули импорта из неё не загружены.")
                       .arg(QDir::toNativeSeparators(dir.absolutePath())));
        return;
    }
    // Only files directly in the folder are read, unsorted, so the menu order follows the
    // directory listing.
    const QStringList names = dir.entryList(QDir::Files, QDir::Unsorted);
    for (const QString& name : names) {
        const QString fileName = dir.absoluteFilePath(name);
        // Files that are not libraries by name are passed over without a message.
        if (!QLibrary::isLibrary(fileName))
            continue;
        if (!isTrustedPluginPath(fileName)) {
            showStatus(tr("Модуль импорта \"%1\" доступен для записи другим пользователям или принадлежит "
                          "другому пользователю. Модуль не загружен.")
                           .arg(QDir::toNativeSeparators(fileName)));
            continue;
        }
        // The loader may go: a loaded plug-in stays loaded, and its instance lives to the end.
        QPluginLoader loader(fileName);
        // instance() yields null when the library cannot be loaded as a plug-in, and
        // addToMenuPlugin then adds nothing.
        addToMenuPlugin(loader.instance(), fileName);
    }
}

// Each operation becomes one action parented to the plug-in, which is how importOperation finds
// the plug-in again. An object of neither import interface adds nothing.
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
        // The supports file beside the plug-in is read again for each of its operations, and each
        // reading is stored under that operation.
        loadPluginSupports(fileName, operation);
    }
}

void MainWindow::loadPluginSupports(const QString& fileName, const QString& operation)
{
    PluginSupports::PackTables packs;
    // A supports file that cannot be read leaves the operation with no entry in supports.
    if (PluginSupports::readFile(PluginSupports::supportsFileName(fileName), &packs))
        supports.insert(operation, packs);
}

bool MainWindow::pluginOperationSupported(
    const QString& operation, const QString& packName, const QString& tableName) const
{
    return PluginSupports::isSupported(supports, operation, packName, tableName);
}

// While a package loads, the action is held by a QPointer; if the action is deleted before the
// load ends, the deferred call does nothing.
void MainWindow::importOperation()
{
    // The operation is the sending action's: it is sent again after the open.
    if (deferredWhileLoading([action = QPointer<QAction>(qobject_cast<QAction*>(sender()))] {
            if (action)
                action->trigger();
        }))
        return;
    if (!curHolder || !curPack)
        return;
    NestTable* table = currentTable();
    if (!table) {
        showStatus(tr("Выберете форму-таблицу, в которую нужно осуществить импорт"));
        return;
    }
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    // The action's text names the operation, both for the supports lookup and for the plug-in.
    const QString op = action->text();
    const QString packName = curHolder->objectName();
    const QString tableName = table->objectName();
    const QString packLabel = curPack->labelText(true);
    const QString tableLabel = table->control->labelPath(false, true, true);
    // The plug-in's dialog runs its own event loop: the package may be gone when it returns.
    const QPointer<PackHolder> holder(curHolder);
    const QPointer<NestTable> target(table);

    QObject* plugin = action->parent();
    if (auto* plain = qobject_cast<ImportInterface*>(plugin)) {
        if (!pluginOperationSupported(op, packName, tableName)) {
            showStatus(tr("Импорт \"%1\" не поддерживается для формы-таблицы \"%2\" в пакете \"%3\". "
                          "Выберите подходящую форму-таблицу для импорта.")
                           .arg(op, tableLabel, packLabel));
            return;
        }
        // The plain import is allowed only for tables that supports lists for this operation and
        // package.
        const QString result = plain->operation(op, packName, tableName);
        // An empty result, or a package or table gone while the plug-in ran, imports nothing.
        if (result.isEmpty() || !holder || !target)
            return;
        // Row starts at -1 and stays so if the editor sets no current row. The plug-in's text is
        // wrapped in one ImportData element before the import.
        int row = -1;
        tableEditor->getCurrentRowColumn(&row, nullptr);
        holder->import(QStringLiteral("<ImportData>\n") + result + QStringLiteral("\n</ImportData>"), target, row);
        return;
    }
    if (auto* geometry = qobject_cast<ImportGeometryInterface*>(plugin)) {
        const FormTableControl* control = table->control;
        // Geometry goes into a table that is not spatial itself but has a spatial nested table,
        // and the child index must lie inside the nested list before it is used.
        const bool qualifies = control->hasSpatial && !control->spatial && control->spatialChildIndex >= 0
            && control->spatialChildIndex < control->nestedFormTables.size();
        if (!qualifies) {
            showStatus(tr("Импорт \"%1\" не поддерживается для формы-таблицы \"%2\" в пакете \"%3\". "
                          "Для импорта геометрии объектов выберите форму-таблицу, которая имеет вложенную "
                          "таблицу с каталогом координат.")
                           .arg(op, tableLabel, packLabel));
            return;
        }
        const auto* coordinates
            = static_cast<const FormTableControl*>(control->nestedFormTables.at(control->spatialChildIndex));
        GeometryInfo info;
        // The plug-in is given the coordinate table's column numbers for designation, X and Y.
        info.nCol = coordinates->nCol;
        info.xCol = coordinates->xCol;
        info.yCol = coordinates->yCol;
        // The same leading select that moves the key of an updated row moves the designation.
        info.leadingEmptyCells = NativeTableReader::keyColumn(control);
        // showStatus is handed over, so the plug-in can report into the window's status.
        const QString result = geometry->operation(op, packName, tableName, coordinates->name, info, showStatus);
        // The geometry result is imported as given, with row -1.
        if (!result.isEmpty() && holder && target)
            holder->import(result, target, -1);
        return;
    }
    showStatus(tr("Ошибка. Не известный интерфейс плагина импорта для операции \"%1\".").arg(op));
}
