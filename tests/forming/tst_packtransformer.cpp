/*
 * Runs the package transformer on a small package written into a fresh temporary folder for each
 * test, and checks the status lines it reports, the target it writes and the files left in the
 * folder. The run's steps are switched on through global settings keys. openTiny saves the
 * package, loads a PackHolder from it and builds a tree root over that holder; a PackTransformer
 * is then built on both and transform is called, sometimes more than once on the same transformer.
 * Status lines are taken from the shared StatusCollector singleton. Outside processors are listed
 * in QSettings under ExtProcs and looked up through the search path set on ExternalQueryExecutor;
 * mostly these are shell scripts written into the test folder. Some tests swap folders, limit the
 * file size or wait on timers while a run is in progress.
 */
#include "externalqueryexecutor.h"
#include "formingfixture.h"
#include "globalsettings.h"
#include "globalsettingsreset.h"
#include "internalqueryexecutor.h"
#include "names.h"
#include "packagefolder.h"
#include "packholder.h"
#include "packtransformer.h"
#include "settingsdefaults.h"
#include "statuscollector.h"
#include "testfiles.h"
#include "treeitem.h"

#include <QApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QXmlStreamReader>

#include <atomic>
#include <csignal>
#include <memory>

#include <sys/resource.h>

namespace {

// Checked by useSaxon, which fails the test with an install hint when the jar is absent.
const QString saxonJar = "/usr/share/java/Saxon-HE.jar";
// Start of the line a successful transform reports; the target's full path follows it.
const QString success = "Преобразование выполнено успешно в файл: ";

// Every step switch of a run; switchOn writes each of them, so a step left on by an earlier test
// cannot leak into the next.
const QStringList allSwitches = { Key::preChecks, Key::transformXml, Key::renameXml, Key::validateXml,
    Key::detectValidateError, Key::signFiles, Key::skipExistSigFiles, Key::zipFiles, Key::deleteSigFiles,
    Key::stopOnError, Key::deleteOldXml, Key::moveZip };

// Switches on exactly the named steps of a run.
void switchOn(const QStringList& keys)
{
    for (const QString& key : allSwitches)
        mutableGst[key] = keys.contains(key);
}

// Rewrites the ExtProcs group from scratch, giving entry i the group ExtProc<i> and one value for
// each map key, so entries from an earlier test or data row never remain.
void setProcessors(const QList<QMap<QString, QString>>& processors)
{
    QSettings settings;
    settings.remove("ExtProcs");
    for (int i = 0; i < processors.size(); ++i) {
        for (auto it = processors.at(i).cbegin(); it != processors.at(i).cend(); ++it)
            settings.setValue(QString("ExtProcs/ExtProc%1/%2").arg(i).arg(it.key()), it.value());
    }
}

// By Saxon's query options, %1 is the query file, %2 the input document, %3 the output file and %4
// the encoding.
QString saxonCommand()
{
    return "java -cp " + saxonJar + " net.sf.saxon.Query -q:%1 -o:%3 !encoding=%4 !indent=yes inputDocument=%2";
}

// On a timeout or a nonzero exit, returns a marker holding xmllint's error output instead of
// canonical XML, so a failed comparison prints the reason rather than two empty arrays.
QByteArray canonicalXml(const QString& path)
{
    QProcess xmllint;
    // Indentation differs between processors; --noblanks drops it before canonicalisation.
    xmllint.start("xmllint", { "--noblanks", "--c14n", path });
    if (!xmllint.waitForFinished(hangCeilingMs) || xmllint.exitCode() != 0)
        return "<xmllint failed: " + xmllint.readAllStandardError() + ">";
    return xmllint.readAllStandardOutput();
}

// Reads the whole document and reports only whether the reader met an error; the content is not
// checked.
bool isWellFormed(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

// Folders are listed too, and the names are sorted so that a whole folder can be compared as one
// list.
QStringList filesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

using Processors = QList<QMap<QString, QString>>;

} // namespace

class TestPackTransformer : public QObject
{
    Q_OBJECT
private:
    // Recreated in init and dropped in cleanup; m_root is always reset before m_holder, because
    // the tree is built over the holder.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PackHolder> m_holder;
    std::unique_ptr<TreeItem> m_root;

    QString path(const QString& name) const { return m_dir->filePath(name); }

    // The small package, saved as tiny.vdp in the test's folder.
    void openTiny(const QString& id, const QStringList& files = {})
    {
        // Each attached file becomes one row of the Files table, and the title carries escaped <,
        // & and >, so the tests can check that they stay escaped in the target.
        QStringList fileRows;
        for (const QString& file : files)
            fileRows << cellText("file", file);
        writeFile(path("tiny.vdp"),
            nativeText("Tiny",
                rowsText("Main", { cellText("id", id) + cellText("title", "Заголовок &lt;&amp;&gt;") })
                    + rowsText("Files", fileRows)));
        // The old tree goes before the holder it was built over is replaced.
        m_root.reset();
        m_holder.reset(new PackHolder(formingPack("Tiny"), nullptr));
        QVERIFY(m_holder->load(path("tiny.vdp")));
        m_root.reset(TreeItem::createPackNodeItem(m_holder.get()));
        // Cleared so that the next takeLines holds only lines from the run that follows.
        StatusCollector::instance().clear();
    }

    void useSaxon()
    {
        const QString java = QStandardPaths::findExecutable("java");
        QVERIFY2(!java.isEmpty(), "java must be installed (default-jre-headless)");
        QVERIFY2(QFile::exists(saxonJar), "Saxon-HE must be installed (libsaxonhe-java)");
        // The executor looks for the processor in java's own folder.
        ExternalQueryExecutor::setSearchPath(QFileInfo(java).absolutePath());
        setProcessors({ { { "label", "Saxon-HE" }, { "xmlCommand", saxonCommand() } } });
    }

private slots:
    void initTestCase()
    {
        clearGlobalSettings();
        addDefaultSettingsGroups(mutableGst);
        // Caps every outside run at the same ceiling the tests use for waiting.
        ExternalQueryExecutor::setTimeLimit(hangCeilingMs);
    }
    void init()
    {
        // A new folder for each test; the steps below also drop outside processors, select the
        // internal engine and switch every step off.
        m_dir.reset(new QTemporaryDir);
        QSettings().remove("ExtProcs");
        mutableGst[Key::procNum] = 0;
        switchOn({});
        StatusCollector::instance().clear();
    }
    void cleanup()
    {
        m_root.reset();
        m_holder.reset();
        // A failed test's folder stays on disk so its files can be inspected.
        m_dir->setAutoRemove(!QTest::currentTestFailed());
        m_dir.reset();
        InternalQueryExecutor::clearQueryHash();
    }

    void targetFileName_data()
    {
        QTest::addColumn<QString>("native");
        QTest::addColumn<QString>("pref");
        QTest::addColumn<QString>("suf");
        QTest::addColumn<QString>("renameBase");
        QTest::addColumn<QString>("target");
        // The target keeps the native file's folder and replaces only the last suffix:
        // plan.final.vdp with ON_ and _1 gives ON_plan.final_1.xml.
        QTest::newRow("prefix and suffix") << "/d/p/plan.final.vdp"
                                           << "ON_"
                                           << "_1"
                                           << ""
                                           << "/d/p/ON_plan.final_1.xml";
        QTest::newRow("prefix only") << "/d/p/a.b.vdp"
                                     << "X_"
                                     << ""
                                     << ""
                                     << "/d/p/X_a.b.xml";
        // A rename base replaces the native base name between prefix and suffix: R 7 gives ON_R
        // 7_1.xml.
        QTest::newRow("renamed") << "/d/p/a.vdp"
                                 << "ON_"
                                 << "_1"
                                 << "R 7"
                                 << "/d/p/ON_R 7_1.xml";
        // A native name with no suffix just gets the extension added.
        QTest::newRow("bare") << "/d/p/a"
                              << ""
                              << ""
                              << ""
                              << "/d/p/a.xml";
        // With no native file name the target is empty too.
        QTest::newRow("no file") << ""
                                 << "ON_"
                                 << "_1"
                                 << ""
                                 << "";
    }
    void targetFileName()
    {
        QFETCH(QString, native);
        QFETCH(QString, pref);
        QFETCH(QString, suf);
        QFETCH(QString, renameBase);
        QFETCH(QString, target);
        PackControl* pack = keepAlive(new PackControl(nullptr));
        pack->pref = pref;
        pack->suf = suf;
        pack->ext = "xml";
        PackHolder holder(pack, nullptr);
        holder.fileName = native;
        PackTransformer transformer(&holder, nullptr);
        transformer.renameBase = renameBase;
        QCOMPARE(transformer.targetFileName(), target);
        QCOMPARE(transformer.nativeFileName(), native);
    }

    void processorList_data()
    {
        QTest::addColumn<Processors>("stored");
        QTest::addColumn<QStringList>("expected"); // label|xmlCommand|textCommand|varOption
        QTest::newRow("none") << Processors() << QStringList();
        // A plain command fills both the xml and the text command.
        QTest::newRow("command for both")
            << Processors { { { "label", "A" }, { "command", "a" }, { "varOption", "-v" } } }
            << QStringList { "A|a|a|-v" };
        // Reading stops at B, which has no command, so C is never read even though it has one.
        QTest::newRow("reading stops at an entry without a command") << Processors {
            { { "label", "A" }, { "command", "a" } }, { { "label", "B" } }, { { "label", "C" }, { "command", "c" } }
        } << QStringList { "A|a|a|" };
        // An unlabelled first entry ends the list at once, leaving it empty.
        QTest::newRow("reading stops at an entry without a label")
            << Processors { { { "command", "a" } }, { { "label", "B" }, { "command", "b" } } } << QStringList();
        // An entry with only textCommand is still listed, with an empty xml command.
        QTest::newRow("text command only")
            << Processors { { { "label", "T" }, { "textCommand", "t" } } } << QStringList { "T||t|" };
        // xmlCommand takes the xml side, while command still gives the text side: Y lists yx and
        // y.
        QTest::newRow("xml command only, then another") << Processors { { { "label", "X" }, { "xmlCommand", "x" } },
            { { "label", "Y" }, { "command", "y" }, { "xmlCommand", "yx" } } }
                                                        << QStringList { "X|x||", "Y|yx|y|" };
    }
    void processorList()
    {
        QFETCH(Processors, stored);
        QFETCH(QStringList, expected);
        setProcessors(stored);
        QList<ExtProcPropsItem> list;
        PackTransformer::loadExtProcLabelCommandList(list);
        QStringList actual;
        for (const ExtProcPropsItem& item : list)
            actual << QStringList { item.label, item.xmlCommand, item.textCommand, item.varOption }.join('|');
        QCOMPARE(actual, expected);
    }

    // The in-process engine and Saxon-HE give the same target, whatever
    // processor number was stored beyond the list.
    void transformInProcessAndThroughSaxon()
    {
        openTiny("42", { "scan.pdf" });
        switchOn({ Key::transformXml });
        // With no processor listed every number means the internal engine.
        mutableGst[Key::procNum] = 1;
        PackTransformer internal(m_holder.get(), m_root.get());
        internal.transform();
        // The name is the Tiny structure's prefix and suffix around the native base name tiny.
        const QString target = path("ON_tiny_v1.xml");
        QCOMPARE(StatusCollector::instance().takeLines(), QStringList { success + target });
        const QByteArray ours = readFile(target);
        // The in-process output must start with a windows-1251 XML declaration.
        QVERIFY2(ours.startsWith("<?xml version=\"1.0\" encoding=\"windows-1251\"?>"), ours.left(60));
        QVERIFY(isWellFormed(ours));
        // Moved aside so that the second run writes the same target path afresh.
        QVERIFY(QFile::rename(target, path("internal.xml")));

        useSaxon();
        // 7 lies beyond the one-entry list; the run still reports success to the same target.
        mutableGst[Key::procNum] = 7;
        PackTransformer external(m_holder.get(), m_root.get());
        QCOMPARE(external.extProcs.size(), 1);
        external.transform();
        QCOMPARE(StatusCollector::instance().takeLines(), QStringList { success + target });
        QVERIFY(isWellFormed(readFile(target)));
        // Both outputs are compared after xmllint strips the indentation and canonicalises them,
        // because the two engines indent differently.
        const QByteArray canonical = canonicalXml(target);
        QVERIFY2(canonical.contains("Заголовок &lt;&amp;&gt;") && canonical.contains("scan.pdf"), canonical);
        QCOMPARE(canonicalXml(path("internal.xml")), canonical);
    }

    // A query the structure names but the resource folders lack: the line names the file
    // looked for, the step fails and the run stops there, in process and through a processor.
    void missingQueryNamesTheFile_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("processor");
        QTest::newRow("transform query, in process") << "transform" << 0;
        QTest::newRow("transform query, through a processor") << "transform" << 1;
        QTest::newRow("name query") << "name" << 0;
    }
    void missingQueryNamesTheFile()
    {
        QFETCH(QString, step);
        QFETCH(int, processor);
        openTiny("42");
        // A script that does nothing and succeeds, so any failure must come from the missing
        // query.
        writeFile(path("bin/proc"), "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(path("bin/proc"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ExternalQueryExecutor::setSearchPath(path("bin"));
        setProcessors({ { { "label", "Внешний" }, { "command", "proc %1 %2 %3" } } });
        mutableGst[Key::procNum] = processor;
        PackControl* pack = formingPack("Tiny");
        // Points the shared structure's transform or name query at a file that does not exist; the
        // guard restores the original name even when a check returns early.
        QString& attribute = step == "transform" ? pack->transformQuery : pack->nameQuery;
        const QString kept = attribute;
        attribute = QStringLiteral("нет такого");
        const auto restore = qScopeGuard([&] { attribute = kept; });

        switchOn({ Key::renameXml, Key::transformXml, Key::stopOnError });
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        const QStringList lines = StatusCollector::instance().takeLines();
        QVERIFY2(!lines.isEmpty(), "nothing told");
        QCOMPARE(lines.last(), QString("Ошибка открытия файла запроса: Queries/Tiny/нет такого.xq"));
        // With the name query missing, the rename step fails first and stops the run, giving one
        // line; with the transform query missing, the rename line comes first and the failure
        // second.
        QCOMPARE(lines.size(), step == "transform" ? 2 : 1);
        // Neither the engine nor the script left a target behind.
        QCOMPARE(filesIn(m_dir->path()), QStringList({ "bin", "tiny.vdp" }));
    }

    // The in-process engine reads the native file from an open file or by its
    // URL, as the structure says; both give the same target.
    void transformReadsSourceByUrl()
    {
        openTiny("42", { "scan.pdf" });
        switchOn({ Key::transformXml });
        PackTransformer byFile(m_holder.get(), m_root.get());
        byFile.transform();
        const QString target = path("ON_tiny_v1.xml");
        QCOMPARE(StatusCollector::instance().takeLines(), QStringList { success + target });
        const QByteArray expected = readFile(target);
        QVERIFY(QFile::remove(target));

        PackControl* pack = formingPack("Tiny");
        // Reset straight after the run, because every test shares the structure.
        pack->useUrl = true;
        PackTransformer byUrl(m_holder.get(), m_root.get());
        byUrl.transform();
        pack->useUrl = false;
        QCOMPARE(StatusCollector::instance().takeLines(), QStringList { success + target });
        QCOMPARE(readFile(target), expected);
    }

    // A failing processor stops the run before anything else happens.
    void failingProcessorStopsTheRun()
    {
        openTiny("42");
        // Older targets that deleteOldXml would remove once a new target exists.
        writeFile(path("ON_old_v1.xml"), "<old/>");
        writeFile(path("ON_older_v1.xml"), "<old/>");
        // The script writes one line to stderr and exits with 3; that line is reported after the
        // failure line.
        writeFile(path("bin/proc"), "#!/bin/sh\necho 'processor failed' >&2\nexit 3\n");
        QFile::setPermissions(path("bin/proc"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ExternalQueryExecutor::setSearchPath(path("bin"));
        setProcessors({ { { "label", "Сбой" }, { "command", "proc %1 %2 %3" } } });
        mutableGst[Key::procNum] = 1;

        switchOn({ Key::transformXml, Key::deleteOldXml, Key::stopOnError });
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        QCOMPARE(StatusCollector::instance().takeLines(),
            QStringList({ "Ошибка выполнения внешнего обработчика запросов:", "processor failed" }));
        // stopOnError ended the run before the removal step, so both old targets remain.
        QCOMPARE(filesIn(m_dir->path()), QStringList({ "ON_old_v1.xml", "ON_older_v1.xml", "bin", "tiny.vdp" }));

        // Without stopping, the removal still runs and finds no new target.
        switchOn({ Key::transformXml, Key::deleteOldXml });
        // The same transformer runs again, giving the two failure lines plus the warning; with no
        // new target found, the old targets stay.
        transformer.transform();
        const QStringList lines = StatusCollector::instance().takeLines();
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.last(),
            "Предупреждение! Новый XML файл не найден, старые XML файлы не удаляются: " + path("ON_tiny_v1.xml"));
        QCOMPARE(filesIn(m_dir->path()), QStringList({ "ON_old_v1.xml", "ON_older_v1.xml", "bin", "tiny.vdp" }));
    }

    // The disk fills while the target is written: the step fails and says why, and the
    // previous target stays whole beside its signature, with nothing half-made.
    void fullDiskKeepsOldTarget_data()
    {
        QTest::addColumn<bool>("halfWay"); // or in the last byte
        QTest::newRow("in the last byte") << false;
        QTest::newRow("half way") << true;
    }
    void fullDiskKeepsOldTarget()
    {
        QFETCH(bool, halfWay);
        openTiny("42");
        switchOn({ Key::transformXml });
        PackTransformer transformer(m_holder.get(), m_root.get());
        // A first full run measures the whole target, and that size sets the limits below.
        transformer.transform();
        const QString target = path("ON_tiny_v1.xml");
        const qint64 whole = QFileInfo(target).size();
        QVERIFY(whole > 100);
        // Replaced by a small old target with a signature beside it, both of which must survive
        // the failed run.
        writeFile(target, "<old/>\n");
        writeFile(target + ".sig", "old signature");
        StatusCollector::instance().clear();

        rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limited = saved;
        // For a 1000-byte target the limit is 500 bytes for half way, or 999 bytes so that only
        // the last byte fails.
        limited.rlim_cur = rlim_t(halfWay ? whole / 2 : whole - 1);
        // SIGXFSZ would end the test process once a write passes the limit; while it is ignored,
        // the write fails with an error instead.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        transformer.transform();
        // The limit and the handler are restored right after the run, before any check can return
        // early.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QCOMPARE(StatusCollector::instance().takeLines(),
            QStringList { "Ошибка записи конечного файла: " + target + " - превышен допустимый размер файла" });
        QCOMPARE(readFile(target), QByteArray("<old/>\n"));
        // No temporary or partial file is left beside the target.
        QCOMPARE(filesIn(m_dir->path()), QStringList({ "ON_tiny_v1.xml", "ON_tiny_v1.xml.sig", "tiny.vdp" }));
    }

    void rename_data()
    {
        QTest::addColumn<QString>("id"); // as written in the native file
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("target");
        // The name query returns the id, which becomes the rename base between ON_ and _v1.
        QTest::newRow("name from data") << "42"
                                        << "Формируемый XML файл будет переименован в: ON_42_v1.xml"
                                        << "ON_42_v1.xml";
        // Spaces around the id are kept exactly as given.
        QTest::newRow("spaces kept") << " 7 "
                                     << "Формируемый XML файл будет переименован в: ON_ 7 _v1.xml"
                                     << "ON_ 7 _v1.xml";
        // An empty result is reported, and the run falls back to the native base name tiny.
        QTest::newRow("empty") << ""
                               << "Ошибка - запрос переименования вернул пустое значение"
                               << "ON_tiny_v1.xml";
        // Names that would leave the folder or name the folder itself are refused, and the default
        // target is written instead.
        const QString refused = "Ошибка - запрос переименования вернул недопустимое имя файла: \"%1\"";
        QTest::newRow("parent folder") << "../up" << refused.arg("../up") << "ON_tiny_v1.xml";
        QTest::newRow("sub folder") << "a/b" << refused.arg("a/b") << "ON_tiny_v1.xml";
        QTest::newRow("backslash") << "a\\b" << refused.arg("a\\b") << "ON_tiny_v1.xml";
        QTest::newRow("dot dot") << ".." << refused.arg("..") << "ON_tiny_v1.xml";
        QTest::newRow("dot") << "." << refused.arg(".") << "ON_tiny_v1.xml";
        // &#9; is a tab in the native file; the reported line shows it as ?.
        QTest::newRow("control character") << "a&#9;b" << refused.arg("a?b") << "ON_tiny_v1.xml";
    }
    void rename()
    {
        QFETCH(QString, id);
        QFETCH(QString, line);
        QFETCH(QString, target);
        openTiny(id);
        switchOn({ Key::renameXml, Key::transformXml });
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        // Each run reports the rename outcome first, then the success line.
        QCOMPARE(StatusCollector::instance().takeLines(), QStringList({ line, success + path(target) }));
        QVERIFY(QFile::exists(path(target)));
        // Nothing lands outside the package folder.
        QVERIFY(QDir(QFileInfo(m_dir->path()).absolutePath()).entryList({ "*_v1.xml" }).isEmpty());
        QCOMPARE(filesIn(m_dir->path()), QStringList({ target, "tiny.vdp" }));

        // Stopping on the refusal writes nothing.
        if (!line.startsWith("Ошибка"))
            return;
        // The fallback target is removed so the stopped run can be seen to write none.
        QVERIFY(QFile::remove(path(target)));
        switchOn({ Key::renameXml, Key::transformXml, Key::stopOnError });
        transformer.transform();
        QCOMPARE(StatusCollector::instance().takeLines(), QStringList { line });
        QCOMPARE(filesIn(m_dir->path()), QStringList { "tiny.vdp" });
    }

    void noNameQuery()
    {
        PackControl* pack = formingPack("Tiny");
        const QString nameQuery = pack->nameQuery;
        // With the name query empty, queryRenameBase succeeds without a line and clears the
        // leftover base, so the default target name applies.
        pack->nameQuery.clear();
        openTiny("42");
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.renameBase = "old";
        const bool renamed = transformer.queryRenameBase();
        // Restored before any check can return early.
        pack->nameQuery = nameQuery;
        QVERIFY(renamed);
        QVERIFY(transformer.renameBase.isEmpty());
        QCOMPARE(StatusCollector::instance().takeLines(), QStringList());
        QCOMPARE(transformer.targetFileName(), path("ON_tiny_v1.xml"));
    }

    // Older targets go whatever their letter case; the native file, attached
    // files and anything not shaped like a target stay.
    void removalOfOldTargets()
    {
        // ON_scan_v1.xml is listed as an attached file, so it stays even though it is shaped like
        // a target.
        openTiny("42", { "ON_scan_v1.xml", "sub/ON_inner_v1.xml" });
        // on_Older_V1.XML goes whatever its case, and ON__v1.xml, with an empty middle, goes too;
        // ON_v1.xml, where prefix and suffix would overlap, stays.
        for (const QString& name : QStringList { "ON_old_v1.xml", "on_Older_V1.XML", "ON_scan_v1.xml", "notes.xml",
                 "ON_x_v1.xml.bak", "ON_v1.xml", "ON__v1.xml", "XON_y_v1.xml" })
            writeFile(path(name), "<x/>");
        // A folder shaped like a target is not removed.
        QVERIFY(QDir().mkpath(path("ON_dir_v1.xml")));
        QVERIFY(QDir().mkpath(path("sub")));
        // Another folder became current since the package was loaded: its files are not the package's.
        QVERIFY(QDir::setCurrent(path("sub")));
        writeFile(path("sub/ON_inner_v1.xml"), "<x/>");
        writeFile(path("sub/ON_other_v1.xml"), "<x/>");
        switchOn({ Key::transformXml, Key::deleteOldXml });
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        QCOMPARE(StatusCollector::instance().takeLines(), QStringList { success + path("ON_tiny_v1.xml") });
        QCOMPARE(filesIn(m_dir->path()),
            QStringList({ "ON_dir_v1.xml", "ON_scan_v1.xml", "ON_tiny_v1.xml", "ON_v1.xml", "ON_x_v1.xml.bak",
                "XON_y_v1.xml", "notes.xml", "sub", "tiny.vdp" }));
        QCOMPARE(filesIn(path("sub")), QStringList({ "ON_inner_v1.xml", "ON_other_v1.xml" }));
    }

    // Without a prefix or suffix every file of the extension would look like a target: none goes.
    void removalWithoutPrefixOrSuffix()
    {
        PackControl* pack = formingPack("Tiny");
        const QString pref = pack->pref;
        const QString suf = pack->suf;
        // Cleared on the shared structure and put back after the run.
        pack->pref.clear();
        pack->suf.clear();
        openTiny("42");
        for (const QString& name : QStringList { "tiny.xml", "other.xml", "old.XML" })
            writeFile(path(name), "<x/>");
        switchOn({ Key::deleteOldXml });
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        pack->pref = pref;
        pack->suf = suf;
        // No line is reported and every .xml file stays, whatever its case.
        QCOMPARE(StatusCollector::instance().takeLines(), QStringList());
        QCOMPARE(filesIn(m_dir->path()), QStringList({ "old.XML", "other.xml", "tiny.vdp", "tiny.xml" }));
    }

    // Wildcard characters in the naming are plain text; the native file is never an old target.
    void removalTakesNamingAsPlainText()
    {
        PackControl* pack = formingPack("Tiny");
        const QString pref = pack->pref;
        const QString suf = pack->suf;
        const QString ext = pack->ext;
        // Read as a wildcard pattern, [O]* would match O_x.vdp and Ox.vdp; both stay, while the
        // literal match [O]*old.vdp goes.
        pack->pref = "[O]*";
        pack->suf = "";
        pack->ext = "vdp";
        openTiny("42");
        for (const QString& name : QStringList { "[O]*old.vdp", "O_x.vdp", "[O]_y.vdp", "Ox.vdp" })
            writeFile(path(name), "<x/>");
        // The native file itself looks like a target here.
        QVERIFY(QFile::rename(path("tiny.vdp"), path("[O]*tiny.vdp")));
        m_holder->fileName = path("[O]*tiny.vdp");
        // The new target for this native file already exists, so removal runs without the
        // not-found warning; both it and the native file stay.
        writeFile(path("[O]*[O]*tiny.vdp"), "<new/>");
        switchOn({ Key::deleteOldXml });
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        pack->pref = pref;
        pack->suf = suf;
        pack->ext = ext;
        QCOMPARE(StatusCollector::instance().takeLines(), QStringList());
        QCOMPARE(filesIn(m_dir->path()),
            QStringList({ "O_x.vdp", "Ox.vdp", "[O]*[O]*tiny.vdp", "[O]*tiny.vdp", "[O]_y.vdp" }));
    }

    void failedPreChecks_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("stop on error") << true;
        QTest::newRow("go on") << false;
    }
    void failedPreChecks()
    {
        QFETCH(bool, stop);
        openTiny("42");
        // Tiny was opened with no attached files, so the required Files table fails the pre-check.
        switchOn({ Key::preChecks, Key::transformXml, Key::deleteOldXml });
        mutableGst[Key::stopOnError] = stop;
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        QStringList expected = { "Ошибка! Не заполнена обязательная форма-таблица: Файлы" };
        if (!stop)
            expected << success + path("ON_tiny_v1.xml");
        QCOMPARE(StatusCollector::instance().takeLines(), expected);
        // The transformer records the failing table together with row 0 and column 0.
        QCOMPARE(transformer.errorTable, m_holder->realChild("Files"));
        QCOMPARE(transformer.errorRow, 0);
        QCOMPARE(transformer.errorColumn, 0);
        // With stopOnError off, the transform still runs after the failed pre-check.
        QCOMPARE(QFile::exists(path("ON_tiny_v1.xml")), !stop);
    }

    // An entry listed by its text command alone is still chosen by its number
    // and fails for want of a command, without starting anything.
    void entryWithoutXmlCommand()
    {
        openTiny("42");
        setProcessors({ { { "label", "Текст" }, { "textCommand", "java -version" } } });
        mutableGst[Key::procNum] = 1;
        switchOn({ Key::transformXml });
        PackTransformer transformer(m_holder.get(), m_root.get());
        // The text-only entry counts, so number 1 selects it, and the run reports the start
        // failure without writing a target.
        QCOMPARE(transformer.extProcs.size(), 1);
        transformer.transform();
        QCOMPARE(StatusCollector::instance().takeLines(),
            QStringList { "Ошибка! Не удалось запустить внешний обработчик запросов. Возможно внешний обработчик не "
                          "установлен." });
        QVERIFY(!QFile::exists(path("ON_tiny_v1.xml")));
    }

    void allSwitchesOff()
    {
        openTiny("42");
        PackTransformer transformer(m_holder.get(), m_root.get());
        // A leftover rename base is cleared even when no step runs, and errorRow stays at -1.
        transformer.renameBase = "left over";
        transformer.transform();
        QVERIFY(transformer.renameBase.isEmpty());
        QCOMPARE(StatusCollector::instance().takeLines(), QStringList());
        QCOMPARE(filesIn(m_dir->path()), QStringList { "tiny.vdp" });
        QCOMPARE(transformer.errorRow, -1);
    }

    // A package never saved, or whose save failed, has no file to form from
    // and no folder to tidy.
    void unsavedPackageIsRefused()
    {
        writeFile(path("ON_a_v1.xml"), "<x/>");
        writeFile(path("ON_b_v1.xml"), "<x/>");
        // The current folder holds target-shaped files that a run with a known folder could
        // remove.
        QDir::setCurrent(m_dir->path());
        // A holder that was never loaded has no file name.
        PackHolder holder(formingPack("Tiny"), nullptr);
        std::unique_ptr<TreeItem> root(TreeItem::createPackNodeItem(&holder));
        // Even with every step on, only the refusal line appears and no file is touched.
        switchOn(allSwitches);
        PackTransformer transformer(&holder, root.get());
        transformer.transform();
        QCOMPARE(StatusCollector::instance().takeLines(),
            QStringList { "Ошибка! Пакет не сохранен в файл: сохраните пакет и повторите формирование" });
        QCOMPARE(filesIn(m_dir->path()), QStringList({ "ON_a_v1.xml", "ON_b_v1.xml" }));
    }

    // While an outside processor runs, the window's events keep being handled:
    // this processor ends only after the GUI thread has handled a timer.
    void windowLivesDuringAnOutsideRun()
    {
        openTiny("42");
        const QByteArray flag = path("flag").toUtf8();
        // The script polls for the flag every 0.05 s, up to 400 times (about 20 s), and writes its
        // output only if the flag appeared.
        writeFile(path("bin/proc"),
            "#!/bin/sh\ni=0\nwhile [ ! -f '" + flag
                + "' ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n"
                  "[ -f '"
                + flag + "' ] && echo '<done/>' > \"$1\"\n");
        QFile::setPermissions(path("bin/proc"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ExternalQueryExecutor::setSearchPath(path("bin"));
        setProcessors({ { { "label", "Ждущий" }, { "command", "proc %3" } } });
        mutableGst[Key::procNum] = 1;
        // A zero-delay timer fires only when the GUI thread's event loop runs, so the flag appears
        // only if events are handled during transform.
        QTimer::singleShot(0, [this] { writeFile(path("flag"), "x"); });
        switchOn({ Key::transformXml });
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        QCOMPARE(StatusCollector::instance().takeLines(), QStringList { success + path("ON_tiny_v1.xml") });
        QCOMPARE(readFile(path("ON_tiny_v1.xml")), QByteArray("<done/>\n"));
        // No override cursor is left once the run ends.
        QVERIFY(!QApplication::overrideCursor());
    }

    // The processor's work folder is swapped for a link to an outside folder while a
    // slow processor runs: nothing outside is removed or written, and the target made
    // arrives; on both roads to the package's files.
    void workFolderSwappedDuringRun_data()
    {
        QTest::addColumn<bool>("walk");
        QTest::newRow("openat2") << false;
        QTest::newRow("walk") << true;
    }
    void workFolderSwappedDuringRun()
    {
        QFETCH(bool, walk);
        // The rows run both ways of reaching the package's files; the guard resets walkOnly even
        // when a check returns early.
        PackageFolder::walkOnly = walk;
        const auto restore = qScopeGuard([] { PackageFolder::walkOnly = false; });
        openTiny("42");
        QTemporaryDir outside;
        writeFile(outside.filePath("ON_tiny_v1.xml"), "victim");
        writeFile(outside.filePath("sub/deep.txt"), "deep");
        // A snapshot of the outside folder, compared after the run.
        const QStringList before = folderContent(outside.path());
        const QByteArray flag = path("flag").toUtf8();
        const QByteArray where = path("where").toUtf8();
        // Writes its output, tells where (the folder's own path, not the one it was given through
        // the folder held), then waits until the test has swapped the folder.
        writeFile(path("bin/proc"),
            "#!/bin/sh\necho '<done/>' > \"$1\"\nreadlink -f \"$(dirname \"$1\")\" > '" + where + ".tmp' && mv '"
                + where + ".tmp' '" + where + "'\ni=0\nwhile [ ! -f '" + flag
                + "' ] && [ $i -lt 2400 ]; do sleep 0.05; i=$((i+1)); done\n[ -f '" + flag + "' ]\n");
        QFile::setPermissions(path("bin/proc"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ExternalQueryExecutor::setSearchPath(path("bin"));
        setProcessors({ { { "label", "Медленный" }, { "command", "proc %3" } } });
        mutableGst[Key::procNum] = 1;
        // Polls every 10 ms for the where file; the script writes it through a temporary name and
        // mv, so a half-written path is never read.
        QTimer swapper;
        swapper.setInterval(10);
        connect(&swapper, &QTimer::timeout, this, [&] {
            if (!QFile::exists(path("where")))
                return;
            swapper.stop();
            const QString work = QString::fromUtf8(readFile(path("where"))).trimmed();
            // Renames the real work folder away and puts a link to the outside folder under its
            // name, then lets the script finish.
            QVERIFY(QDir().rename(work, work + ".away"));
            QVERIFY(QFile::link(outside.path(), work));
            writeFile(path("flag"), "x");
        });
        swapper.start();

        switchOn({ Key::transformXml, Key::deleteOldXml });
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        QVERIFY(QFile::exists(path("flag")));
        QCOMPARE(StatusCollector::instance().takeLines(), QStringList { success + path("ON_tiny_v1.xml") });
        QCOMPARE(readFile(path("ON_tiny_v1.xml")), QByteArray("<done/>\n"));
        // Neither deleteOldXml nor the target copy touched the outside folder, including its own
        // ON_tiny_v1.xml.
        QCOMPARE(folderContent(outside.path()), before);
        // The target still arrives in the package folder, beside the test's helper files.
        QCOMPARE(filesIn(m_dir->path()), QStringList({ "ON_tiny_v1.xml", "bin", "flag", "tiny.vdp", "where" }));
    }

    // The package folder renamed away while an outside processor runs, with a link of its
    // name to another folder of the user's: the target still arrives in the folder the run
    // began in, and the other folder keeps its own file of that name.
    void packageFolderSwappedWhileOutsideProcessorRuns_data()
    {
        QTest::addColumn<bool>("walk");
        QTest::newRow("openat2") << false;
        QTest::newRow("walk") << true;
    }
    void packageFolderSwappedWhileOutsideProcessorRuns()
    {
        QFETCH(bool, walk);
        PackageFolder::walkOnly = walk;
        openTiny("42");
        QTemporaryDir outside;
        writeFile(outside.filePath("ON_tiny_v1.xml"), "other package's target");
        const QStringList before = folderContent(outside.path());
        const QString package = m_dir->path();
        const QString moved = package + "-moved";
        // Moves the package folder to the -moved name and links the old path to the outside
        // folder, then writes the output through %3.
        const QByteArray swap = "mv '" + package.toUtf8() + "' '" + moved.toUtf8() + "' && ln -s '"
            + outside.path().toUtf8() + "' '" + package.toUtf8() + "'";
        writeFile(path("bin/proc"), "#!/bin/sh\n" + swap + " && echo '<done/>' > \"$1\"\n");
        QFile::setPermissions(path("bin/proc"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ExternalQueryExecutor::setSearchPath(path("bin"));
        // Puts the real folder back even when a check returns early, so that cleanup removes the
        // test folder and not the link.
        const auto restore = qScopeGuard([&] {
            PackageFolder::walkOnly = false;
            if (QFileInfo(package).isSymLink()) {
                QFile::remove(package);
                QDir().rename(moved, package);
            }
        });
        setProcessors({ { { "label", "Подменяющий" }, { "command", "proc %3" } } });
        mutableGst[Key::procNum] = 1;

        switchOn({ Key::transformXml });
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        // The link is still in place, so the success line's path is reached through it.
        QVERIFY(QFileInfo(package).isSymLink());
        QCOMPARE(StatusCollector::instance().takeLines(), QStringList { success + path("ON_tiny_v1.xml") });
        // The target landed in the moved folder, where the run began.
        QCOMPARE(readFile(moved + "/ON_tiny_v1.xml"), QByteArray("<done/>\n"));
        QCOMPARE(folderContent(outside.path()), before);
        // The other folder's file of the same name keeps its content.
        QCOMPARE(readFile(outside.filePath("ON_tiny_v1.xml")), QByteArray("other package's target"));
    }
};

VERDANO_TEST_MAIN(TestPackTransformer)
#include "tst_packtransformer.moc"
