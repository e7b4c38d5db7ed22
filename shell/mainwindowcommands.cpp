// The window's commands of forming, of opening a target file, of settings and of help.
#include "mainwindow.h"

#include "aboutdialog.h"
#include "annexwatcher.h"
#include "eventpump.h"
#include "externalqueryexecutor.h"
#include "globalsettings.h"
#include "helpdocument.h"
#include "helpers.h"
#include "holdergrouptreemodel.h"
#include "holdertreemodel.h"
#include "imagecache.h"
#include "inputnormalizer.h"
#include "internalqueryexecutor.h"
#include "modelviewbunch.h"
#include "myformview.h"
#include "mytablemodel.h"
#include "names.h"
#include "nesttable.h"
#include "packcontrol.h"
#include "packholder.h"
#include "packtransformdialog.h"
#include "packtransformer.h"
#include "resourcepaths.h"
#include "settingsdialog.h"
#include "spellchecker.h"
#include "spellhighlighter.h"
#include "userquestions.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeView>

namespace {

// The native file a target file turns into: its base name without the
// structure's suffix and prefix, with "vdp", in the same folder.
QString nativeFileForTarget(const QString& target, const PackControl* pack)
{
    // completeBaseName drops only the last extension. For a target "/d/ABCreport_X.xml" with suf
    // "_X" and pref "ABC", the suffix is chopped first to give "ABCreport", then the prefix is
    // removed to give "report" in folder "/d".
    const QFileInfo info(target);
    QString base = info.completeBaseName();
    if (!pack->suf.isEmpty() && base.endsWith(pack->suf))
        base.chop(pack->suf.size());
    if (!pack->pref.isEmpty() && base.startsWith(pack->pref))
        base.remove(0, pack->pref.size());
    return concatPathFile(info.path(), checkExt(base, QStringLiteral("vdp")));
}

} // namespace

void MainWindow::saveTransform()
{
    // When deferredWhileLoading returns true, the call is left to it and nothing more happens now.
    if (deferredWhileLoading([this] { saveTransform(); }))
        return;
    if (!curHolder || curPackIndex < 0)
        return;
    // The GUID question comes before saving, so regenerated values end up in the file that forming
    // reads.
    checkRegenerateGuids();
    // Forming reads the native file: a failed or cancelled save, or a package
    // that was never saved, would form stale data or none.
    if ((curHolder->modified || curHolder->fileName.isEmpty()) && !save())
        return;
    // Checked again after the save, since a package must have a file name before forming can read
    // it.
    if (curHolder->fileName.isEmpty())
        return;

    PackTransformDialog dialog(this);
    if (UserQuestions::dialog(dialog) != QDialog::Accepted)
        return;

    // The transformer works on the open holder and the tree root; its error index is passed to
    // activateIndex, which does nothing for an index without a NestTable or with a negative row or
    // column.
    PackTransformer transformer(curHolder, treeRoot);
    transformer.transform();
    activateIndex(transformer.errorIndex());
}

void MainWindow::checkRegenerateGuids()
{
    if (!curHolder)
        return;
    // The question is asked at most once while guidRegenerated stays set, and only when the holder
    // reports GUIDs not yet regenerated.
    if (guidRegenerated || !curHolder->hasNotRegeneratedGuids())
        return;

    const bool store = gst[Key::behavStoreGuidRegeneration].toBool();
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Verdano"),
                    tr("В пакете имеются поля GUID, значения которых не заданы или не изменены с момента %1.\n"
                       "Выбранное далее действие будет запомнено %2.\nСгенерировать новые значения полей GUID?")
                        .arg(store ? tr("создания") : tr("загрузки"),
                             store ? tr("для данного файла") : tr("до закрытия файла")),
                    QMessageBox::NoButton, this);
    QPushButton* yes = box.addButton(tr("Да, сгенерировать"), QMessageBox::AcceptRole);
    box.addButton(tr("Нет, не изменять"), QMessageBox::RejectRole);
    // The dialog's return value is not used: only a click on the "yes" button regenerates, and
    // closing the box any other way leaves the GUIDs unchanged.
    UserQuestions::dialog(box);
    if (box.clickedButton() == yes)
        curHolder->regenerateGuids();

    // The flag is set whatever the answer, so declining also stops the question from coming back;
    // with storing on and a named file, the recent-file manager remembers it for that file.
    guidRegenerated = true;
    if (store && !curHolder->fileName.isEmpty())
        recentFilesManager.setGuidRegenerated(curHolder->fileName);
}

void MainWindow::activateIndex(MyIndex index)
{
    auto* table = qobject_cast<NestTable*>(index.table);
    if (!table || index.row < 0 || index.col < 0 || !treeView->model() || !modelViewBunch)
        return;

    // The tree node is found through whichever model matches the group-tree setting; a model of
    // the other kind leaves the node invalid and the call returns.
    QModelIndex node;
    if (groupTreeAction->isChecked()) {
        if (auto* model = qobject_cast<HolderGroupTreeModel*>(treeView->model()))
            node = model->indexFromTable(table);
    } else if (auto* model = qobject_cast<HolderTreeModel*>(treeView->model())) {
        node = model->indexFromTable(table);
    }
    if (!node.isValid())
        return;

    // The tree node is made current first, then the table's own selection is moved to the cell at
    // the given row and column.
    treeView->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
    MyTableModel* model = modelViewBunch->tableModel(table);
    modelViewBunch->tableSelection(table)->setCurrentIndex(model->index(index.row, index.col),
                                                           QItemSelectionModel::ClearAndSelect);
}

void MainWindow::openTransform()
{
    if (deferredWhileLoading([this] { openTransform(); }))
        return;
    if (curPackIndex < 0) {
        // With no structure chosen, the user picks one; a cancel, a failed switch or a failure to
        // hold the new package's files stops here.
        const int index = UserQuestions::packStructure(this, packList, lastPackIndex);
        // Shown empty until the transformed file opens: a new package, with a folder of its own.
        if (index < 0 || !setCurPack(index) || !holdNewPackageFiles())
            return;
    }
    if (!maybeSave() || !curPack)
        return;

    // With suf "_X" and ext "xml" the filter reads "Файлы (*_X.xml);;Все файлы (*.*)".
    const QString filter = tr("Файлы") + QStringLiteral(" (*") + curPack->suf + QLatin1Char('.') + curPack->ext
        + QStringLiteral(")") + tr(";;Все файлы (*.*)");
    const QString target
        = UserQuestions::openFileName(this, tr("Преобразовать и открыть файл"), lastPath, filter);
    if (target.isEmpty())
        return;

    const QString native = nativeFileForTarget(target, curPack);
    // A link at the name, even one leading nowhere, is replaced as well: that is asked too.
    const QFileInfo nativeInfo(native);
    // The overwrite question defaults to No, and anything other than Yes stops the transform.
    if ((nativeInfo.exists() || nativeInfo.isSymLink())
        && UserQuestions::message(QMessageBox::Question, this, QStringLiteral("Verdano"),
                                  tr("Файл %1 уже существует. Перезаписать?").arg(QDir::toNativeSeparators(native)),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
        return;
    // The open package's own file is about to change under it: close it, so
    // that the open below reads the new file instead of keeping the old data.
    if (curHolder && curPackIndex >= 0 && !curHolder->fileName.isEmpty()
        && QFileInfo(curHolder->fileName).canonicalFilePath() == QFileInfo(native).canonicalFilePath())
        clearClosingFile();

    // The native file is opened only when the transform reported success.
    if (preTransform(target, native))
        openFileName(native);
}

bool MainWindow::preTransform(const QString& sourceFile, const QString& targetFile)
{
    if (!curPack)
        return false;
    // The query file is looked up under the queries prefix and the structure's query folder; when
    // it is not found, false is returned before the wait cursor is set.
    const QString query = locateQueryInResource(concatPath(Pref::Queries, curPack->queryPath),
                                                checkExt(curPack->loadQuery, QStringLiteral("xq")));
    if (query.isEmpty())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QList<ExtProcPropsItem> processors;
    PackTransformer::loadExtProcLabelCommandList(processors);
    // procNum is 1-based and capped at the processor count: procNum 2 with three processors picks
    // the second entry, procNum 5 with two picks the last, and 0 or less runs the built-in
    // executor.
    const int n = qMin(gst[Key::procNum].toInt(), processors.size());

    // Either executor makes the native file beneath its folder held open and puts it at
    // its name only when complete: a link at the name is replaced, never followed.
    // A large file takes a while, in process or in an outside program: the window keeps
    // painting meanwhile.
    bool ok = false;
    if (n <= 0) {
        const bool useUrl = curPack->useUrl;
        ok = runWithoutInput([&] {
            return InternalQueryExecutor::executeQuery(sourceFile, query, targetFile, QStringLiteral("UTF-8"), true,
                                                       true, useUrl, {});
        });
    } else {
        ExternalQueryExecutor::setXmlCommand(processors.at(n - 1).xmlCommand);
        ok = runWithoutInput(
            [&] { return ExternalQueryExecutor::executeQuery(sourceFile, query, targetFile, QStringLiteral("UTF-8"), {}); });
    }
    if (ok)
        showStatus(tr("Преобразование выполнено успешно в файл: ") + QDir::toNativeSeparators(targetFile));

    // The wait cursor is restored on success and on failure alike, since both paths reach here.
    QApplication::restoreOverrideCursor();
    return ok;
}

void MainWindow::settingsDialog()
{
    if (deferredWhileLoading([this] { settingsDialog(); }))
        return;
    // The values from before the dialog are kept so that only settings the dialog changed are
    // pushed out below.
    const bool annexNotWatch = gst[Key::annexNotWatch].toBool();
    const bool autoSpellCheck = gst[Key::behavAutoSpellCheck].toBool();
    const bool omitGroupSeparator = gst[Key::behavOmitGroupSeparator].toBool();

    SettingsDialog dialog(this, -1, false);
    if (UserQuestions::dialog(dialog) != QDialog::Accepted)
        return;

    setStatusDateTime(gst[Key::behavStatusDateTime].toBool());

    const bool newAnnexNotWatch = gst[Key::annexNotWatch].toBool();
    if (newAnnexNotWatch != annexNotWatch) {
        InputNormalizer::s_skipFileRef = newAnnexNotWatch;
        // setChecked fires toggled, so the action's own lambda stores the setting again and
        // annexNotWatchToggled starts or stops the watcher.
        annexNotWatchAction->setChecked(newAnnexNotWatch);
    }
    const bool newAutoSpellCheck = gst[Key::behavAutoSpellCheck].toBool();
    if (newAutoSpellCheck != autoSpellCheck)
        autoSpellCheckAction->setChecked(newAutoSpellCheck);
    const bool newOmitGroupSeparator = gst[Key::behavOmitGroupSeparator].toBool();
    if (newOmitGroupSeparator != omitGroupSeparator) {
        // The default locale's group-separator flag is set or cleared only on a change, leaving
        // its other number options as they were.
        QLocale locale;
        QLocale::NumberOptions options = locale.numberOptions();
        options.setFlag(QLocale::OmitGroupSeparator, newOmitGroupSeparator);
        locale.setNumberOptions(options);
        QLocale::setDefault(locale);
    }

    const QList<QAction*> displayModes = displayModeGroup->actions();
    // The stored bool read as an int indexes the group, 0 for system and 1 for user; an index out
    // of range gives null and nothing is checked. setChecked does not fire triggered, hence the
    // explicit updateCurrentViews below.
    if (QAction* action = displayModes.value(gst[Key::behavDisplayUserData].toInt()))
        action->setChecked(true);
    const QList<QAction*> copyModes = copyModeGroup->actions();
    if (QAction* action = copyModes.value(gst[Key::behavCopyUserData].toInt()))
        action->setChecked(true);

    ImageCache* cache = ImageCache::instance();
    // The image cache takes the new thumbnail size and PDF options at once.
    cache->setScaledSize(gst[Key::thumbWidth].toInt(), gst[Key::thumbHeight].toInt());
    cache->setPdfRendering(gst[Key::pdfRendering].toBool());
    cache->setPdfDpi(gst[Key::pdfDpi].toInt());

    updateCurrentViews();
    update();
}

void MainWindow::autoSpellCheckToggled(bool checked)
{
    if (checked)
        g_spellChecker.startWorking();
    else
        g_spellChecker.stopWorking();

    // Rehighlighting is done only when the editor page shows a single form view in the splitter;
    // other layouts only get the checker started or stopped.
    if (!curHolder || stackWidget->currentIndex() != EditorViewsPage || splitter->count() != 1)
        return;
    auto* form = qobject_cast<MyFormView*>(splitter->widget(0));
    if (!form)
        return;
    // Every text editor of the form that checks spelling, one-line ones too,
    // so no underline outlives the switch.
    const QList<QPlainTextEdit*> editors = form->findChildren<QPlainTextEdit*>();
    for (QPlainTextEdit* editor : editors) {
        const QList<SpellHighlighter*> highlighters = editor->findChildren<SpellHighlighter*>();
        for (SpellHighlighter* highlighter : highlighters)
            highlighter->rehighlight();
    }
}

void MainWindow::annexNotWatchToggled(bool checked)
{
    if (checked)
        AnnexWatcher::instance()->stopWatching();
    else
        AnnexWatcher::instance()->startWatching(true, {});
    // After the watcher changes, the open package's file references are checked again under the
    // new mode.
    if (curHolder)
        curHolder->revalidateFileRefs();
}

void MainWindow::help()
{
    // The help document's URL is derived from the application's path and handed to the desktop to
    // open.
    QDesktopServices::openUrl(helpDocumentUrl(QCoreApplication::applicationFilePath()));
}

void MainWindow::about()
{
    AboutDialog dialog(this);
    // The about dialog is shown for information only, so its result is ignored.
    UserQuestions::dialog(dialog);
}
