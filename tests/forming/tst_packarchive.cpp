#include "badrsakey.h"
#include "certfactory.h"
#include "diskforeveryone.h"
#include "mountedforeveryone.h"
#include "externalqueryexecutor.h"
#include "fileguards.h"
#include "formingfixture.h"
#include "globalsettings.h"
#include "globalsettingsreset.h"
#include "heldmove.h"
#include "helpers.h"
#include "linksafesavefile.h"
#include "mycertinfo.h"
#include "names.h"
#include "otherfilesystem.h"
#include "packagefolder.h"
#include "packholder.h"
#include "packtransformer.h"
#include "settingsdefaults.h"
#include "statuscollector.h"
#include "syncedfiles.h"
#include "testfiles.h"
#include "treeitem.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSettings>
#include <QTextCodec>

#include <QDirIterator>

#include <csignal>
#include <memory>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace CertFactory;

namespace {

QByteArray runTool(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(hangCeilingMs) || process.exitCode() != 0)
        return "<" + program.toUtf8() + " failed: " + process.readAllStandardError() + ">";
    return process.readAllStandardOutput();
}

// The entry names as stored (Python's zipfile gives the raw bytes of names
// without the UTF-8 flag), decoded from the DOS Cyrillic code page.
QStringList entryNames(const QString& zip)
{
    const QByteArray raw = runTool("python3",
        { "-c",
            "import sys, zipfile\n"
            "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
            "    assert not i.flag_bits & 0x800\n"
            "    sys.stdout.buffer.write(i.orig_filename.encode('cp437') + b'\\n')\n",
            zip });
    QTextCodec* dos = QTextCodec::codecForName("IBM866");
    QStringList names;
    for (const QByteArray& line : raw.split('\n')) {
        if (!line.isEmpty())
            names << dos->toUnicode(line);
    }
    return names;
}

// Every entry under a folder: files with their bytes, links with where they point.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QFileInfo info(file);
        entries.insert(file.mid(folder.size()),
            info.isSymLink()    ? "-> " + info.symLinkTarget().toUtf8()
                : info.isFile() ? readFile(file)
                                : "<other>");
    }
    return entries;
}

bool makeLink(const QString& target, const QString& link)
{
    QDir().mkpath(QFileInfo(link).absolutePath());
    return QFile::link(target, link);
}

const QString signingRefusedLine = "Ошибка! Подписи не созданы: не все файлы пакета прошли проверку";

QString notRegularLine(const QString& file)
{
    return "Ошибка! Файл: " + file + " не является обычным файлом!";
}

} // namespace

// The package's files, their signatures, the archive and its hand-in, checked with unzip and openssl.
class TestPackArchive : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_store;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_outside; // where a hostile package points
    std::unique_ptr<PackHolder> m_holder;
    std::unique_ptr<TreeItem> m_root;

    QString path(const QString& name) const { return m_dir->filePath(name); }
    QString certFile() const { return m_store.path() + "/0/signer.crt"; }

    void openTiny(const QStringList& files)
    {
        QStringList fileRows;
        for (const QString& file : files)
            fileRows << cellText("file", file);
        writeFile(path("tiny.vdp"),
            nativeText("Tiny", rowsText("Main", { cellText("id", "42") }) + rowsText("Files", fileRows)));
        m_root.reset();
        m_holder.reset(new PackHolder(formingPack("Tiny"), nullptr));
        QVERIFY(m_holder->load(path("tiny.vdp")));
        m_root.reset(TreeItem::createPackNodeItem(m_holder.get()));
        StatusCollector::instance().clear();
    }

    // The tiny package with one attachment, every step up to the hand-in on.
    void openSignedHandIn()
    {
        writeFile(path("docs/a.pdf"), "%PDF a");
        openTiny({ "docs/a.pdf" });
        switchOn(
            { Key::transformXml, Key::signFiles, Key::zipFiles, Key::deleteSigFiles, Key::moveZip, Key::stopOnError });
    }

    // The archive of openSignedHandIn unpacks, and openssl takes each signature in it.
    void signedEntriesVerify(const QString& zip)
    {
        QCOMPARE(runTool("unzip", { "-q", zip, "-d", path("out") }), QByteArray());
        for (const QString name : { "ON_tiny_v1.xml", "docs/a.pdf" })
            QVERIFY2(opensslVerifies(path("out/" + name), path("out/" + name + ".sig")), qPrintable(name));
    }

    static void switchOn(const QStringList& keys)
    {
        for (const QString& key : { Key::preChecks, Key::transformXml, Key::renameXml, Key::validateXml,
                 Key::detectValidateError, Key::signFiles, Key::skipExistSigFiles, Key::zipFiles, Key::deleteSigFiles,
                 Key::stopOnError, Key::deleteOldXml, Key::moveZip })
            mutableGst[key] = keys.contains(key);
    }

    // Forms the tiny package without attachments, its archive moved to the hand-in folder
    // `setting`; the lines told.
    QStringList archiveToHandIn(const QString& setting)
    {
        openTiny({});
        switchOn({ Key::transformXml, Key::zipFiles, Key::moveZip });
        mutableGst[Key::zipFolder] = setting;
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        mutableGst[Key::zipFolder] = QString("сдача");
        return StatusCollector::instance().takeLines();
    }

    // Rows of a link planted at each output name of `names`: to a file of the outside folder,
    // and to none there.
    static void addOutputLinkRows(const QStringList& names)
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("target"); // in the outside folder
        for (const QString& name : names) {
            QTest::addRow("%s to a file", qPrintable(name)) << name << "victim.txt";
            QTest::addRow("%s dangling", qPrintable(name)) << name << "absent.txt";
        }
    }

    bool opensslVerifies(const QString& dataFile, const QString& sigFile)
    {
        return openssl({ "cms", "-verify", "-binary", "-inform", "DER", "-in", sigFile, "-content", dataFile,
                           "-noverify", "-out", "/dev/null" })
                   .exitCode
            == 0;
    }

    // Every output is a plain file in place of whatever link stood at its name, both
    // signatures verify, and the archive holds the package's four entries.
    void outputsAreTheSignedPackage(const QStringList& outputs, const QString& archive)
    {
        for (const QString& name : outputs) {
            const QFileInfo output(path(name));
            QVERIFY2(output.isFile() && !output.isSymLink(), qPrintable(name));
        }
        QVERIFY(opensslVerifies(path("ON_tiny_v1.xml"), path("ON_tiny_v1.xml.sig")));
        QVERIFY(opensslVerifies(path("docs/a.pdf"), path("docs/a.pdf.sig")));
        QCOMPARE(entryNames(archive),
            QStringList({ "ON_tiny_v1.xml", "ON_tiny_v1.xml.sig", "docs/a.pdf", "docs/a.pdf.sig" }));
    }

    // Files made under these names beside the package's document are archived, each
    // under its own name.
    void archivedUnderTheirNames(const QStringList& names)
    {
        QStringList files { path("tiny.vdp") };
        for (const QString& name : names) {
            writeFile(path(name), "x");
            files << path(name);
        }
        openTiny({});
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.sourceFiles = files;
        QVERIFY(transformer.zipFiles(false));
        QCOMPARE(entryNames(path("tiny.zip")), QStringList { "tiny.vdp" } + names);
    }

    // Archiving the files is refused with the line, and no archive is left.
    void archiveRefused(const QStringList& files, const QString& line)
    {
        openTiny({});
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.sourceFiles = files;
        QVERIFY(!transformer.zipFiles(false));
        QCOMPARE(StatusCollector::instance().takeLines(),
            QStringList({ line, "Ошибка создания архива: " + path("tiny.zip") }));
        QVERIFY(!QFile::exists(path("tiny.zip")));
    }

private slots:
    void initTestCase()
    {
        clearGlobalSettings();
        addDefaultSettingsGroups(mutableGst);
        mutableGst[Key::procNum] = 0;
        qputenv("SEALKIT_STORE_DIR", QFile::encodeName(m_store.path()));
        QVERIFY(QDir().mkpath(m_store.path() + "/0"));
        QFile::setPermissions(m_store.path() + "/0", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(makeKey("rsa", m_store.path() + "/0/signer.key"));
        QVERIFY(makeCertificate("rsa", "/CN=Подписант Пакета", m_store.path() + "/0/signer.key", certFile()));
        mutableGst[Key::certHash] = fingerprint(certFile());
        mutableGst[Key::zipFolder] = QString("сдача");
    }
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        m_outside.reset(new QTemporaryDir);
    }
    void cleanup()
    {
        m_root.reset();
        m_holder.reset();
        m_dir->setAutoRemove(!QTest::currentTestFailed());
        m_outside->setAutoRemove(!QTest::currentTestFailed());
    }

    // Every step on: signed entries in order, deflated from a DOS host, an older
    // archive in the hand-in folder replaced, the new signatures gone.
    void fullRun()
    {
        writeFile(path("docs/a.pdf"), "%PDF a");
        writeFile(path("Схема.pdf"), "%PDF b");
        writeFile(path("сдача/ON_tiny_v1.zip"), "older archive");
        openTiny({ "docs/a.pdf", "docs/./a.pdf", "Схема.pdf" });
        switchOn(
            { Key::transformXml, Key::signFiles, Key::zipFiles, Key::deleteSigFiles, Key::moveZip, Key::stopOnError });
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        const QString handIn = path("сдача");
        QCOMPARE(StatusCollector::instance().takeLines(),
            QStringList(
                { "Преобразование выполнено успешно в файл: " + path("ON_tiny_v1.xml"), "Все файлы подписаны успешно",
                    "Все файлы успешно добавлены в архив: " + path("ON_tiny_v1.zip"), "Файлы подписей удалены успешно",
                    "Результирующий архив пакета с именем: ON_tiny_v1.zip успешно перемещен в папку: " + handIn }));

        const QString zip = handIn + "/ON_tiny_v1.zip";
        QCOMPARE(entryNames(zip),
            QStringList({ "ON_tiny_v1.xml", "ON_tiny_v1.xml.sig", "docs/a.pdf", "docs/a.pdf.sig", "Схема.pdf",
                "Схема.pdf.sig" }));
        const QString info = QString::fromLatin1(runTool("zipinfo", { zip }));
        QCOMPARE(info.count(" fat "), 6);
        QCOMPARE(info.count(" defN "), 6);
        QVERIFY(!QFile::exists(path("ON_tiny_v1.zip")));
        QVERIFY(!QFile::exists(path("docs/a.pdf.sig")));
        QVERIFY(!QFile::exists(path("ON_tiny_v1.xml.sig")));

        // unzip lists the same order (it shows DOS names in its own code page).
        const QList<QByteArray> listed = runTool("unzip", { "-Z1", zip }).split('\n');
        QCOMPARE(listed.mid(0, 4),
            QList<QByteArray>({ "ON_tiny_v1.xml", "ON_tiny_v1.xml.sig", "docs/a.pdf", "docs/a.pdf.sig" }));
        QCOMPARE(listed.size(), 7);

        // Extracted under the names decoded from CP866, then checked by openssl.
        runTool("python3",
            { "-c",
                "import os, sys, zipfile\n"
                "z = zipfile.ZipFile(sys.argv[1])\n"
                "for i in z.infolist():\n"
                "    name = os.path.join(sys.argv[2], i.orig_filename.encode('cp437').decode('cp866'))\n"
                "    os.makedirs(os.path.dirname(name), exist_ok=True)\n"
                "    open(name, 'wb').write(z.read(i))\n",
                zip, path("out") });
        QCOMPARE(readFile(path("out/docs/a.pdf")), QByteArray("%PDF a"));
        for (const QString name : { "ON_tiny_v1.xml", "docs/a.pdf", "Схема.pdf" }) {
            const QString file = path("out/" + name);
            QVERIFY2(opensslVerifies(file, file + ".sig"), qPrintable(name));
        }
    }

    // The disk fills while the archive is written, in its entries or in its
    // directory written at the close: an error, and no broken archive left.
    void archiveWriteFails_data()
    {
        QTest::addColumn<int>("missing"); // bytes short of the whole archive
        QTest::newRow("in the last bytes") << 1;
        QTest::newRow("in the directory") << 60;
        QTest::newRow("in an entry") << 40000;
    }
    void archiveWriteFails()
    {
        QFETCH(int, missing);
        QByteArray noise(128 * 1024, '\0');
        QRandomGenerator generator(7);
        for (char& byte : noise)
            byte = char(generator.bounded(256));
        writeFile(path("tiny.xml"), "<Tiny/>");
        writeFile(path("docs/noise.bin"), noise);
        openTiny({});
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.sourceFiles = QStringList { path("tiny.xml"), path("docs/noise.bin") };
        QVERIFY(transformer.zipFiles(false));
        const qint64 whole = QFileInfo(path("tiny.zip")).size();
        QVERIFY(whole > 3 * 40000);
        QVERIFY(QFile::remove(path("tiny.zip")));
        StatusCollector::instance().clear();

        rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limited = saved;
        limited.rlim_cur = rlim_t(whole - missing);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const bool zipped = transformer.zipFiles(false);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!zipped);
        QCOMPARE(StatusCollector::instance().takeLines(),
            QStringList { "Ошибка создания архива: " + path("tiny.zip") + " - превышен допустимый размер файла" });
        QVERIFY(!QFile::exists(path("tiny.zip")));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList({ "tiny.vdp", "tiny.xml" }));
    }

    // Attachments missing or outside the package folder stop the archive, each named.
    void refusedAttachments_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("file"); // as cleaned
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "absent.pdf"
                                 << "absent.pdf"
                                 << " отсутствует!";
        QTest::newRow("parent folder") << "../outside.pdf"
                                       << "../outside.pdf"
                                       << " должен лежать в текущей папке пакета или подпапках!";
        QTest::newRow("absolute path elsewhere") << "<parent>/outside.pdf"
                                                 << "../outside.pdf"
                                                 << " должен лежать в текущей папке пакета или подпапках!";
        // Creating the archive would destroy this attachment before it is read.
        QTest::newRow("named like the archive") << "ON_tiny_v1.zip"
                                                << "ON_tiny_v1.zip"
                                                << " совпадает с именем создаваемого архива!";
    }
    void refusedAttachments()
    {
        QFETCH(QString, cell);
        QFETCH(QString, file);
        QFETCH(QString, reason);
        writeFile(path("../outside.pdf"), "x");
        writeFile(path("ON_tiny_v1.zip"), "attached");
        cell.replace("<parent>", QFileInfo(m_dir->path()).absolutePath());
        openTiny({ cell });
        switchOn({ Key::transformXml, Key::zipFiles, Key::moveZip });
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        const QStringList lines = StatusCollector::instance().takeLines();
        QCOMPARE(lines.mid(1),
            QStringList({ "Ошибка! Файл: " + QDir::cleanPath(path(file)) + reason,
                "Ошибка создания архива: " + path("ON_tiny_v1.zip") }));
        QCOMPARE(readFile(path("ON_tiny_v1.zip")), QByteArray("attached"));
        QVERIFY(!QFile::exists(path("сдача")));
        QFile::remove(path("../outside.pdf"));
    }

    // Links and paths that lead out of the package folder: signing refuses the
    // file before it writes a signature, the archive refuses it too, and
    // nothing outside the folder is read into the archive or written.
    void attachmentsOutsideRefused_data()
    {
        QTest::addColumn<bool>("walk");
        QTest::addColumn<QString>("link"); // planted in the package, pointing outside; empty for none
        QTest::addColumn<QString>("target"); // where it points, in the outside folder
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("reason");
        const QString outside = " должен лежать в текущей папке пакета или подпапках!";
        for (const bool walk : { false, true }) {
            const char* road = walk ? "walk" : "openat2";
            // The walk cannot tell where a link leads and refuses every one on the way.
            const QString linked = walk ? " открывается через символическую ссылку, которую нельзя проверить!"
                                        : " ссылается на файл вне папки пакета!";
            QTest::addRow("%s, file linked out", road) << walk << "docs/a.pdf"
                                                       << "secret.txt"
                                                       << "docs/a.pdf" << linked;
            QTest::addRow("%s, folder linked out", road) << walk << "docs"
                                                         << "."
                                                         << "docs/secret.txt" << linked;
            QTest::addRow("%s, subfolder of a folder linked out", road) << walk << "docs"
                                                                        << "."
                                                                        << "docs/sub/secret.txt" << linked;
            QTest::addRow("%s, link into a folder linked out", road) << walk << "docs"
                                                                     << "."
                                                                     << "docs/inner.pdf" << linked;
            QTest::addRow("%s, parent folder", road) << walk << ""
                                                     << ""
                                                     << "<outside-relative>/secret.txt" << outside;
            QTest::addRow("%s, absolute path", road) << walk << ""
                                                     << ""
                                                     << "<outside>/secret.txt" << outside;
        }
    }
    void attachmentsOutsideRefused()
    {
        QFETCH(bool, walk);
        QFETCH(QString, link);
        QFETCH(QString, target);
        QFETCH(QString, cell);
        QFETCH(QString, reason);
        writeFile(m_outside->filePath("secret.txt"), "secret");
        writeFile(m_outside->filePath("sub/secret.txt"), "secret");
        // Points back into the package, but lies in a folder outside it.
        QVERIFY(makeLink(path("inner.pdf"), m_outside->filePath("inner.pdf")));
        writeFile(path("inner.pdf"), "%PDF inner");
        if (!link.isEmpty())
            QVERIFY(makeLink(QDir::cleanPath(m_outside->filePath(target)), path(link)));
        // Both temporary folders lie in the same parent.
        cell.replace("<outside-relative>", "../" + QFileInfo(m_outside->path()).fileName());
        cell.replace("<outside>", m_outside->path());
        const QMap<QString, QByteArray> before = snapshot(m_outside->path());
        const QString shown = QDir::cleanPath(QDir(m_dir->path()).absoluteFilePath(cell));
        openTiny({ cell });
        PackageFolder::walkOnly = walk;
        const auto restore = qScopeGuard([] { PackageFolder::walkOnly = false; });

        switchOn({ Key::transformXml, Key::signFiles, Key::zipFiles, Key::stopOnError });
        PackTransformer signing(m_holder.get(), m_root.get());
        signing.transform();
        QCOMPARE(StatusCollector::instance().takeLines().mid(1),
            QStringList({ "Ошибка! Файл: " + shown + reason, signingRefusedLine }));
        QVERIFY(!QFile::exists(path("ON_tiny_v1.xml.sig")));

        switchOn({ Key::transformXml, Key::zipFiles, Key::moveZip });
        PackTransformer zipping(m_holder.get(), m_root.get());
        zipping.transform();
        QCOMPARE(StatusCollector::instance().takeLines().mid(1),
            QStringList({ "Ошибка! Файл: " + shown + reason, "Ошибка создания архива: " + path("ON_tiny_v1.zip") }));
        QVERIFY(!QFile::exists(path("ON_tiny_v1.zip")));
        QCOMPARE(snapshot(m_outside->path()), before);
    }

    // The transform fails without stopping: the earlier run's target stays as
    // it is, and no step takes it for the package.
    void staleTargetNeverHandedIn()
    {
        writeFile(path("docs/a.pdf"), "%PDF a");
        writeFile(path("ON_tiny_v1.xml"), "<old/>");
        writeFile(path("ON_tiny_v0.xml"), "<older/>");
        writeFile(path("bin/proc"), "#!/bin/sh\necho 'processor failed' >&2\nexit 3\n");
        QFile::setPermissions(path("bin/proc"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ExternalQueryExecutor::setSearchPath(path("bin"));
        QSettings().setValue("ExtProcs/ExtProc0/label", "Сбой");
        QSettings().setValue("ExtProcs/ExtProc0/command", "proc %1 %2 %3");
        mutableGst[Key::procNum] = 1;
        openTiny({ "docs/a.pdf" });
        switchOn({ Key::transformXml, Key::deleteOldXml, Key::validateXml, Key::detectValidateError, Key::signFiles,
            Key::zipFiles, Key::deleteSigFiles, Key::moveZip });
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        QSettings().remove("ExtProcs");
        mutableGst[Key::procNum] = 0;

        const QString stale = "Ошибка! XML файл не сформирован в этом запуске, %1: " + path("ON_tiny_v1.xml");
        QCOMPARE(StatusCollector::instance().takeLines(),
            QStringList({ "Ошибка выполнения внешнего обработчика запросов:", "processor failed",
                "Предупреждение! Новый XML файл не найден, старые XML файлы не удаляются: " + path("ON_tiny_v1.xml"),
                stale.arg("проверка по схеме не выполняется"), stale.arg("создание подписей невозможно"),
                stale.arg("архив пакета не создается") }));
        QCOMPARE(readFile(path("ON_tiny_v1.xml")), QByteArray("<old/>"));
        QCOMPARE(readFile(path("ON_tiny_v0.xml")), QByteArray("<older/>"));
        QStringList entries = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        entries.sort();
        QCOMPARE(entries, QStringList({ "ON_tiny_v0.xml", "ON_tiny_v1.xml", "bin", "docs", "tiny.vdp" }));
        QCOMPARE(QDir(path("docs")).entryList(QDir::Files), QStringList { "a.pdf" });
    }

    // Someone who can write into the package folder swaps a checked file, or
    // its folder, before the file is used: the use finds another file and
    // refuses it; nothing outside is read or written, no signature is left
    // beside the swapped file. Both ways of opening beneath the folder are taken.
    void swapBetweenCheckAndUse_data()
    {
        QTest::addColumn<bool>("walk");
        QTest::addColumn<QString>("swap");
        QTest::addColumn<QString>("reason");
        for (const bool walk : { false, true }) {
            const char* road = walk ? "walk" : "openat2";
            const QString linked = walk ? " открывается через символическую ссылку, которую нельзя проверить!"
                                        : " ссылается на файл вне папки пакета!";
            QTest::addRow("%s, file swapped for a link", road) << walk << "link" << linked;
            QTest::addRow("%s, folder swapped for a link", road) << walk << "folder" << linked;
            QTest::addRow("%s, file replaced", road) << walk << "file"
                                                     << " изменен после проверки!";
            QTest::addRow("%s, file rewritten", road) << walk << "rewrite"
                                                      << " изменен после проверки!";
            QTest::addRow("%s, file rewritten in place, its time set back", road) << walk << "rewrite in place"
                                                                                  << " изменен после проверки!";
        }
    }
    void swapBetweenCheckAndUse()
    {
        QFETCH(bool, walk);
        QFETCH(QString, swap);
        QFETCH(QString, reason);
        writeFile(path("docs/a.pdf"), "%PDF a");
        writeFile(m_outside->filePath("a.pdf"), "outside");
        const QMap<QString, QByteArray> before = snapshot(m_outside->path());
        openTiny({ "docs/a.pdf" });
        PackageFolder::walkOnly = walk;
        PackageFolder::checkedHook = [&](const QString& file) {
            if (file != path("docs/a.pdf"))
                return;
            if (swap == "folder") {
                QVERIFY(QDir().rename(path("docs"), path("docs.old")));
                QVERIFY(QFile::link(m_outside->path(), path("docs")));
            } else if (swap == "link") {
                QVERIFY(QFile::remove(path("docs/a.pdf")));
                QVERIFY(QFile::link(m_outside->filePath("a.pdf"), path("docs/a.pdf")));
            } else if (swap == "file") {
                writeFile(path("docs/other.pdf"), "%PDF a");
                QCOMPARE(::rename(QFile::encodeName(path("docs/other.pdf")).constData(),
                             QFile::encodeName(path("docs/a.pdf")).constData()),
                    0);
            } else if (swap == "rewrite in place") {
                // Same size, same modification time: only the change time tells.
                struct stat checked = {};
                const QByteArray name = QFile::encodeName(path("docs/a.pdf"));
                QCOMPARE(::stat(name.constData(), &checked), 0);
                QFile file(path("docs/a.pdf"));
                QVERIFY(file.open(QIODevice::ReadWrite));
                QCOMPARE(file.write("%PDF b"), qint64(6));
                file.close();
                const timespec times[2] = { checked.st_atim, checked.st_mtim };
                QCOMPARE(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
            } else {
                writeFile(path("docs/a.pdf"), "%PDF other");
            }
        };
        const auto restore = qScopeGuard([] {
            PackageFolder::checkedHook = nullptr;
            PackageFolder::walkOnly = false;
        });
        switchOn({ Key::transformXml, Key::signFiles, Key::zipFiles, Key::deleteSigFiles, Key::stopOnError });
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();

        QCOMPARE(StatusCollector::instance().takeLines().mid(1),
            QStringList { "Ошибка! Файл: " + path("docs/a.pdf") + reason });
        QCOMPARE(snapshot(m_outside->path()), before);
        QVERIFY(!QFile::exists(path("ON_tiny_v1.zip")));
        const QString docs = path(swap == "folder" ? "docs.old" : "docs");
        QCOMPARE(QDir(docs).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList { "a.pdf" });

        // Without signing, the archive refuses it the same way.
        switchOn({ Key::transformXml, Key::zipFiles });
        PackageFolder::checkedHook = [&](const QString& file) {
            if (file != path("docs/a.pdf"))
                return;
            QVERIFY(QFile::remove(path("docs/a.pdf")));
            QVERIFY(QFile::link(m_outside->filePath("a.pdf"), path("docs/a.pdf")));
        };
        if (swap == "folder") {
            QVERIFY(QFile::remove(path("docs")));
            QVERIFY(QDir().rename(path("docs.old"), path("docs")));
        }
        PackTransformer zipping(m_holder.get(), m_root.get());
        zipping.transform();
        const QString linked = walk ? " открывается через символическую ссылку, которую нельзя проверить!"
                                    : " ссылается на файл вне папки пакета!";
        QCOMPARE(StatusCollector::instance().takeLines().mid(1),
            QStringList({ "Ошибка! Файл: " + path("docs/a.pdf") + linked,
                "Ошибка создания архива: " + path("ON_tiny_v1.zip") }));
        QVERIFY(!QFile::exists(path("ON_tiny_v1.zip")));
        QCOMPARE(snapshot(m_outside->path()), before);
    }

    // A link that stays inside the package is followed as before; the walk,
    // which cannot tell where a link leads, refuses it by name.
    void linkInsideThePackage_data()
    {
        QTest::addColumn<bool>("walk");
        QTest::newRow("openat2") << false;
        QTest::newRow("walk") << true;
    }
    void linkInsideThePackage()
    {
        QFETCH(bool, walk);
        writeFile(path("common/a.pdf"), "%PDF a");
        QVERIFY(makeLink("../common/a.pdf", path("docs/a.pdf")));
        openTiny({ "docs/a.pdf" });
        PackageFolder::walkOnly = walk;
        switchOn({ Key::transformXml, Key::zipFiles });
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        PackageFolder::walkOnly = false;
        const QStringList lines = StatusCollector::instance().takeLines().mid(1);
        if (walk) {
            QCOMPARE(lines,
                QStringList({ "Ошибка! Файл: " + path("docs/a.pdf")
                        + " открывается через символическую ссылку, которую нельзя проверить!",
                    "Ошибка создания архива: " + path("ON_tiny_v1.zip") }));
        } else {
            QCOMPARE(lines, QStringList { "Все файлы успешно добавлены в архив: " + path("ON_tiny_v1.zip") });
            QCOMPARE(entryNames(path("ON_tiny_v1.zip")), QStringList({ "ON_tiny_v1.xml", "docs/a.pdf" }));
        }
    }

    // Refused by signing and by the archive in one run, a file is told once.
    void refusalToldOnce()
    {
        writeFile(path("../outside.pdf"), "x");
        openTiny({ "../outside.pdf" });
        switchOn({ Key::transformXml, Key::signFiles, Key::zipFiles });
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        QFile::remove(path("../outside.pdf"));
        QCOMPARE(StatusCollector::instance().takeLines().mid(1),
            QStringList({ "Ошибка! Файл: " + QDir::cleanPath(path("../outside.pdf"))
                    + " должен лежать в текущей папке пакета или подпапках!",
                signingRefusedLine, "Ошибка создания архива: " + path("ON_tiny_v1.zip") }));
    }

    // A file name that leaves no room for ".sig": the cause is told and nothing is left behind.
    void signatureNameTooLong()
    {
        const QString name = QString(248, QLatin1Char('a')) + ".pdf";
        writeFile(path("docs/" + name), "%PDF a");
        openTiny({ "docs/" + name });
        switchOn({ Key::transformXml, Key::signFiles, Key::stopOnError });
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        QCOMPARE(StatusCollector::instance().takeLines().mid(1),
            QStringList { "Ошибка создания файла подписи: " + path("docs/" + name)
                + ".sig - имя файла слишком длинное для файловой системы" });
        QCOMPARE(QDir(path("docs")).entryList(QDir::Files | QDir::Hidden), QStringList { name });
    }

    // A package of thousands of files under a hard descriptor limit of 1024, as
    // some services and containers set it: only a few files are open at a time.
    // The limit is set for a child run of this test, which cannot raise it again.
    // Signing all 3,000 files would take minutes under the sanitizers: they are
    // archived unsigned, and a signed package of 600 (over twice what the limit
    // allowed before) is signed and archived. Each in a child of its own, so that
    // neither waits for the other's work on a loaded machine.
    void largePackageUnderLowDescriptorLimit_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("3000 files archived") << 3000;
        QTest::newRow("600 files signed and archived") << 600;
    }
    void largePackageUnderLowDescriptorLimit()
    {
        QFETCH(int, count);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VERDANO_LOW_LIMIT_CHILD", QString::number(count));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(
            "sh", { "-c", "ulimit -n 1024 && exec \"$0\" largePackageChild", QCoreApplication::applicationFilePath() });
        QVERIFY(child.waitForStarted(hangCeilingMs));
        const bool ended = HangCeiling::waitForWorkingProcess(child, hangCeilingMs);
        const QByteArray output = child.readAll();
        QVERIFY2(ended, ("the child stopped working before it ended: " + output).constData());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        QVERIFY2(output.contains("PASS   : TestPackArchive::largePackageChild()"), output.constData());
    }
    void largePackageChild()
    {
        const int count = qEnvironmentVariableIntValue("VERDANO_LOW_LIMIT_CHILD");
        if (count == 0)
            QSKIP("runs as a child of largePackageUnderLowDescriptorLimit");
        rlimit limit {};
        QCOMPARE(getrlimit(RLIMIT_NOFILE, &limit), 0);
        QCOMPARE(limit.rlim_max, rlim_t(1024));
        const bool signing = count < 3000;
        QStringList cells;
        for (int i = 0; i < count; ++i) {
            cells << QString("docs/%1/%2.pdf").arg(i % 7).arg(i);
            writeFile(path(cells.last()), QByteArray::number(i));
        }
        openTiny(cells);
        switchOn(signing ? QStringList { Key::transformXml, Key::signFiles, Key::zipFiles, Key::deleteSigFiles,
                     Key::moveZip, Key::stopOnError }
                         : QStringList { Key::transformXml, Key::zipFiles, Key::moveZip, Key::stopOnError });
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        QStringList expected { "Преобразование выполнено успешно в файл: " + path("ON_tiny_v1.xml") };
        if (signing)
            expected << "Все файлы подписаны успешно";
        expected << "Все файлы успешно добавлены в архив: " + path("ON_tiny_v1.zip");
        if (signing)
            expected << "Файлы подписей удалены успешно";
        expected << "Результирующий архив пакета с именем: ON_tiny_v1.zip успешно перемещен в папку: "
                + path("сдача");
        QCOMPARE(StatusCollector::instance().takeLines(), expected);
        const QStringList entries = entryNames(path("сдача/ON_tiny_v1.zip"));
        QCOMPARE(entries.size(), (count + 1) * (signing ? 2 : 1));
        QCOMPARE(entries.last(), cells.last() + (signing ? ".sig" : ""));
    }

    // Links planted at the names of outputs are replaced by the outputs; what
    // they point to, existing or not, stays as it was.
    void linksAtOutputNamesReplaced_data()
    {
        addOutputLinkRows({ "ON_tiny_v1.xml", "docs/a.pdf.sig", "ON_tiny_v1.zip", "сдача/ON_tiny_v1.zip" });
    }
    void linksAtOutputNamesReplaced()
    {
        QFETCH(QString, link);
        QFETCH(QString, target);
        writeFile(m_outside->filePath("victim.txt"), "victim");
        writeFile(path("docs/a.pdf"), "%PDF a");
        QVERIFY(QDir().mkpath(path("сдача")));
        QVERIFY(makeLink(m_outside->filePath(target), path(link)));
        const QMap<QString, QByteArray> before = snapshot(m_outside->path());
        openTiny({ "docs/a.pdf" });
        switchOn({ Key::transformXml, Key::signFiles, Key::zipFiles, Key::moveZip, Key::stopOnError });
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        const QStringList lines = StatusCollector::instance().takeLines();
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.last(),
            "Результирующий архив пакета с именем: ON_tiny_v1.zip успешно перемещен в папку: " + path("сдача"));
        QCOMPARE(snapshot(m_outside->path()), before);
        outputsAreTheSignedPackage({ "ON_tiny_v1.xml", "ON_tiny_v1.xml.sig", "docs/a.pdf.sig", "сдача/ON_tiny_v1.zip" },
            path("сдача/ON_tiny_v1.zip"));
    }

    // A link planted at an output's name after the name was looked at, while the
    // output is being written: the output replaces the link, what it points to,
    // existing or not, stays as it was.
    void linksPlantedWhileOutputsAreWritten_data()
    {
        addOutputLinkRows({ "ON_tiny_v1.xml", "ON_tiny_v1.xml.sig", "docs/a.pdf.sig", "ON_tiny_v1.zip" });
    }
    void linksPlantedWhileOutputsAreWritten()
    {
        QFETCH(QString, link);
        QFETCH(QString, target);
        writeFile(m_outside->filePath("victim.txt"), "victim");
        writeFile(path("docs/a.pdf"), "%PDF a");
        const QMap<QString, QByteArray> before = snapshot(m_outside->path());
        openTiny({ "docs/a.pdf" });
        int planted = 0;
        LinkSafeSaveFile::commitHook = [&](const QString& file) {
            if (file != path(link))
                return;
            QFile::remove(file);
            QVERIFY(makeLink(m_outside->filePath(target), file));
            ++planted;
        };
        const auto restore = qScopeGuard([] { LinkSafeSaveFile::commitHook = nullptr; });
        switchOn({ Key::transformXml, Key::signFiles, Key::zipFiles, Key::stopOnError });
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        QCOMPARE(planted, 1);
        QCOMPARE(StatusCollector::instance().takeLines().last(),
            "Все файлы успешно добавлены в архив: " + path("ON_tiny_v1.zip"));
        QCOMPARE(snapshot(m_outside->path()), before);
        outputsAreTheSignedPackage(
            { "ON_tiny_v1.xml", "ON_tiny_v1.xml.sig", "docs/a.pdf.sig", "ON_tiny_v1.zip" }, path("ON_tiny_v1.zip"));
        // No temporary file is left behind.
        QCOMPARE(QDir(path("docs")).entryList(QDir::Files | QDir::Hidden), QStringList({ "a.pdf", "a.pdf.sig" }));
    }

    // Signing kept or wrote each signature; the archive takes that file, and
    // refuses whatever was put at its name since.
    void signatureSwappedBeforeTheArchive_data()
    {
        QTest::addColumn<bool>("kept"); // an earlier valid signature is kept, not made anew
        QTest::addColumn<bool>("inPlace"); // rewritten in the same file, not renamed over it
        for (const bool kept : { false, true }) {
            for (const bool inPlace : { false, true })
                QTest::addRow("%s, %s", kept ? "kept" : "new", inPlace ? "rewritten" : "renamed over")
                    << kept << inPlace;
        }
    }
    void signatureSwappedBeforeTheArchive()
    {
        QFETCH(bool, kept);
        QFETCH(bool, inPlace);
        writeFile(path("ON_tiny_v1.xml"), "<Tiny/>");
        writeFile(path("docs/a.pdf"), "%PDF a");
        openTiny({});
        const QStringList files { path("ON_tiny_v1.xml"), path("docs/a.pdf") };
        const MyCertInfo cert = MyCertInfo::certFromHash(gst[Key::certHash].toByteArray(), 0);
        if (kept) {
            PackTransformer first(m_holder.get(), m_root.get());
            first.sourceFiles = files;
            first.cert = cert;
            QVERIFY(first.signFiles(false));
        }
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.sourceFiles = files;
        transformer.cert = cert;
        QVERIFY(transformer.signFiles(kept));
        StatusCollector::instance().clear();
        if (inPlace) {
            writeFile(path("docs/a.pdf.sig"), "garbage, not a signature");
        } else {
            writeFile(path("docs/garbage"), "garbage, not a signature");
            QCOMPARE(::rename(QFile::encodeName(path("docs/garbage")).constData(),
                         QFile::encodeName(path("docs/a.pdf.sig")).constData()),
                0);
        }
        QVERIFY(!transformer.zipFiles(true));
        QCOMPARE(StatusCollector::instance().takeLines(),
            QStringList({ "Ошибка! Файл: " + path("docs/a.pdf.sig") + " изменен после проверки!",
                "Ошибка создания архива: " + path("ON_tiny_v1.zip") }));
        QVERIFY(!QFile::exists(path("ON_tiny_v1.zip")));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
            QStringList({ "ON_tiny_v1.xml", "ON_tiny_v1.xml.sig", "tiny.vdp" }));
    }

    // The hand-in moves the archive this run made and nothing else: a link or
    // another file put at its name before the move, or in the instant between
    // the hand-in's check and its move, is refused and stays out of the hand-in
    // folder. A link planted at the name in the hand-in folder is replaced.
    void handInTakesOnlyTheArchiveMade_data()
    {
        QTest::addColumn<QString>("swapped"); // what is put at the archive's name
        QTest::addColumn<bool>("atTheMove"); // between the hand-in's check and its move
        QTest::addColumn<bool>("refused");
        for (const bool atTheMove : { false, true }) {
            const char* when = atTheMove ? "at the move" : "before the hand-in";
            QTest::addRow("link to an outside file, %s", when) << "link" << atTheMove << true;
            QTest::addRow("dangling link, %s", when) << "dangling" << atTheMove << true;
            QTest::addRow("another file, %s", when) << "file" << atTheMove << true;
        }
        QTest::newRow("link at the name in the hand-in folder") << "handin-link" << true << false;
    }
    void handInTakesOnlyTheArchiveMade()
    {
        QFETCH(QString, swapped);
        QFETCH(bool, atTheMove);
        QFETCH(bool, refused);
        writeFile(m_outside->filePath("victim.txt"), "victim");
        writeFile(path("ON_tiny_v1.xml"), "<Tiny/>");
        QVERIFY(QDir().mkpath(path("сдача")));
        const QMap<QString, QByteArray> before = snapshot(m_outside->path());
        openTiny({});
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.sourceFiles = QStringList { path("ON_tiny_v1.xml") };
        QVERIFY(transformer.zipFiles(false));
        const QByteArray made = readFile(path("ON_tiny_v1.zip"));
        const auto swap = [&] {
            const QString zip = path("ON_tiny_v1.zip");
            if (swapped == "handin-link") {
                QVERIFY(makeLink(m_outside->filePath("victim.txt"), path("сдача/ON_tiny_v1.zip")));
                return;
            }
            const QString planted = path("planted");
            if (swapped == "file")
                writeFile(planted, "not the archive");
            else
                QVERIFY(makeLink(m_outside->filePath(swapped == "link" ? "victim.txt" : "absent.txt"), planted));
            QVERIFY(::rename(QFile::encodeName(planted).constData(), QFile::encodeName(zip).constData()) == 0);
        };
        if (atTheMove)
            PackTransformer::handInHook = [&](const QString&) { swap(); };
        else
            swap();
        const auto restore = qScopeGuard([] { PackTransformer::handInHook = nullptr; });
        StatusCollector::instance().clear();
        QCOMPARE(transformer.moveZip(), !refused);
        const QFileInfo handedIn(path("сдача/ON_tiny_v1.zip"));
        if (refused) {
            QCOMPARE(StatusCollector::instance().takeLines(),
                QStringList { "Ошибка! Архив пакета " + path("ON_tiny_v1.zip")
                    + " заменен после создания и не перемещается в папку: " + path("сдача") });
            QVERIFY(!handedIn.exists() && !handedIn.isSymLink());
            // What was put there stays where it was put.
            const QFileInfo left(path("ON_tiny_v1.zip"));
            QCOMPARE(left.isSymLink(), swapped != "file");
        } else {
            QCOMPARE(StatusCollector::instance().takeLines(),
                QStringList { "Результирующий архив пакета с именем: ON_tiny_v1.zip успешно перемещен в папку: "
                    + path("сдача") });
            QVERIFY(handedIn.isFile() && !handedIn.isSymLink());
            QCOMPARE(readFile(handedIn.filePath()), made);
        }
        QCOMPARE(snapshot(m_outside->path()), before);
    }

    // A failure to write the archive or to move it says why.
    void archiveAndHandInFailuresTellTheCause_data()
    {
        QTest::addColumn<QString>("folder"); // made where a file is expected
        QTest::addColumn<QString>("line");
        QTest::newRow("folder at the archive's name")
            << "ON_tiny_v1.zip"
            << "Ошибка создания архива: <package>/ON_tiny_v1.zip - на месте файла находится папка";
        QTest::newRow("folder at the name in the hand-in folder")
            << "сдача/ON_tiny_v1.zip"
            << "Ошибка перемещения(переименования) файла с именем <package>/ON_tiny_v1.zip в файл с именем "
               "<package>/сдача/ON_tiny_v1.zip - на месте файла находится папка";
    }
    void archiveAndHandInFailuresTellTheCause()
    {
        QFETCH(QString, folder);
        QFETCH(QString, line);
        writeFile(path(folder + "/inside.txt"), "kept");
        openTiny({});
        switchOn({ Key::transformXml, Key::zipFiles, Key::moveZip });
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        QCOMPARE(StatusCollector::instance().takeLines().last(), line.replace("<package>", m_dir->path()));
        QCOMPARE(readFile(path(folder + "/inside.txt")), QByteArray("kept"));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).filter(".part"), QStringList());
    }

    // The hand-in folder is the user's own: a link to a shared drop folder, a
    // folder beside the package or the package folder itself. A link at the
    // archive's name there is replaced, never written through.
    void handInFolders_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("told"); // the folder named in the line
        QTest::addColumn<QString>("landing"); // where the archive is
        QTest::newRow("link to a shared folder") << "сдача"
                                                 << "<package>/сдача"
                                                 << "<outside>";
        QTest::newRow("beside the package") << "../<outside-name>/сдача"
                                            << "<outside>/сдача"
                                            << "<outside>/сдача";
        QTest::newRow("package folder itself") << "."
                                               << "<package>"
                                               << "<package>";
        QTest::newRow("subfolder spelled with a dot") << "./сдача"
                                                      << "<package>/сдача"
                                                      << "<outside>";
    }
    void handInFolders()
    {
        QFETCH(QString, setting);
        QFETCH(QString, told);
        QFETCH(QString, landing);
        QVERIFY(makeLink(m_outside->path(), path("сдача")));
        writeFile(m_outside->filePath("victim.txt"), "victim");
        setting.replace("<outside-name>", QFileInfo(m_outside->path()).fileName());
        for (QString* folder : { &told, &landing })
            folder->replace("<outside>", m_outside->path()).replace("<package>", m_dir->path());
        if (landing != m_dir->path()) {
            QVERIFY(QDir().mkpath(landing));
            QVERIFY(makeLink(m_outside->filePath("victim.txt"), landing + "/ON_tiny_v1.zip"));
        }
        QCOMPARE(archiveToHandIn(setting).last(),
            "Результирующий архив пакета с именем: ON_tiny_v1.zip успешно перемещен в папку: " + told);
        const QFileInfo archive(landing + "/ON_tiny_v1.zip");
        QVERIFY(archive.isFile() && !archive.isSymLink());
        QCOMPARE(entryNames(archive.filePath()), QStringList { "ON_tiny_v1.xml" });
        QCOMPARE(readFile(m_outside->filePath("victim.txt")), QByteArray("victim"));
    }

    // An absolute setting is refused before anything is made.
    void absoluteHandInFolderRefused()
    {
        const QString setting = m_outside->filePath("сдача");
        QCOMPARE(archiveToHandIn(setting).last(),
            "Ошибка! Папка: " + setting
                + ", куда следует переместить результирующий пакет ZIP, должна задаваться относительно папки пакета!");
        QVERIFY(QFile::exists(path("ON_tiny_v1.zip")));
        QVERIFY(snapshot(m_outside->path()).isEmpty());
        QVERIFY(!QFile::exists(path("srv")));
        QVERIFY(!QFile::exists(path(setting.mid(1))));
    }

    // A FIFO among the attachments is refused at once, by signing and by the
    // archive; reading it would wait for a writer that never comes.
    void fifoAttachmentRefused()
    {
        QVERIFY(QDir().mkpath(path("docs")));
        QCOMPARE(::mkfifo(QFile::encodeName(path("docs/pipe.pdf")).constData(), 0600), 0);
        openTiny({ "docs/pipe.pdf" });
        switchOn({ Key::transformXml, Key::signFiles, Key::zipFiles, Key::stopOnError });
        PackTransformer signing(m_holder.get(), m_root.get());
        signing.transform();
        QCOMPARE(StatusCollector::instance().takeLines().mid(1),
            QStringList({ notRegularLine(path("docs/pipe.pdf")), signingRefusedLine }));

        switchOn({ Key::transformXml, Key::zipFiles });
        PackTransformer zipping(m_holder.get(), m_root.get());
        zipping.transform();
        QCOMPARE(StatusCollector::instance().takeLines().mid(1),
            QStringList(
                { notRegularLine(path("docs/pipe.pdf")), "Ошибка создания архива: " + path("ON_tiny_v1.zip") }));
        QVERIFY(!QFile::exists(path("ON_tiny_v1.zip")));
    }

    // Names that the DOS code page cannot hold, that a receiving tool would
    // take for a folder, a drive or a line break, or that Windows cannot store
    // keep a file out of the archive.
    void oddEntryNamesRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QString>("reason");
        const auto character = [](const QString& c) { return "имя содержит недопустимый символ " + c; };
        QTest::newRow("backslash") << "docs\\a.pdf"
                                   << "docs\\a.pdf" << character("\"\\\"");
        QTest::newRow("colon") << "c:a.pdf"
                               << "c:a.pdf" << character("\":\"");
        QTest::newRow("line feed") << "a\nb.pdf"
                                   << "a?b.pdf" << character("U+000A");
        QTest::newRow("not in CP866") << "снег☃.pdf"
                                      << "снег☃.pdf" << character("\"☃\"");
        for (const QString c : { "?", "*", "|", "<", ">", "\"" })
            QTest::addRow("%s", qPrintable(c)) << "a" + c + "b.pdf"
                                               << "a" + c + "b.pdf" << character("\"" + c + "\"");
        const QString trailing = "имя \"%1\" оканчивается точкой или пробелом";
        QTest::newRow("ending in a dot") << "plan."
                                         << "plan." << trailing.arg("plan.");
        QTest::newRow("ending in a space") << "plan.pdf "
                                           << "plan.pdf " << trailing.arg("plan.pdf ");
        QTest::newRow("folder ending in a dot") << "docs./a.pdf"
                                                << "docs./a.pdf" << trailing.arg("docs.");
        const QString device = "имя \"%1\" зарезервировано для устройства";
        QTest::newRow("CON") << "CON"
                             << "CON" << device.arg("CON");
        QTest::newRow("con with an extension") << "con.pdf"
                                               << "con.pdf" << device.arg("con");
        QTest::newRow("NUL in a folder") << "docs/Nul.tar.gz"
                                         << "docs/Nul.tar.gz" << device.arg("Nul");
        QTest::newRow("folder named AUX") << "aux/a.pdf"
                                          << "aux/a.pdf" << device.arg("aux");
        for (const QString d : { "PRN", "COM1", "COM9", "LPT1", "lpt9" })
            QTest::addRow("%s", qPrintable(d)) << d + ".txt" << d + ".txt" << device.arg(d);
        // Windows drops the spaces before the extension when it looks for a device.
        QTest::newRow("CON, a space before the extension") << "CON .pdf"
                                                           << "CON .pdf" << device.arg("CON");
        QTest::newRow("nul, a space before the extension") << "docs/nul .txt"
                                                           << "docs/nul .txt" << device.arg("nul");
        QTest::newRow("COM1, spaces before the extension") << "COM1  .txt"
                                                           << "COM1  .txt" << device.arg("COM1");
        QTest::newRow("CONIN$") << "CONIN$"
                                << "CONIN$" << device.arg("CONIN$");
        QTest::newRow("conout$ with an extension") << "conout$.log"
                                                   << "conout$.log" << device.arg("conout$");
        QTest::newRow("CONIN$, a space before the extension") << "CONIN$ .txt"
                                                              << "CONIN$ .txt" << device.arg("CONIN$");
    }
    void oddEntryNamesRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, shownName);
        QFETCH(QString, reason);
        writeFile(path(name), "x");
        archiveRefused({ path("tiny.vdp"), path(name) },
            "Ошибка! Файл: " + path(shownName) + " не может быть добавлен в архив: " + reason + "!");
    }

    // Names only near the refused ones stay fit.
    void nearlyReservedNamesArchived()
    {
        archivedUnderTheirNames(
            { "CONSOLE.pdf", "COM0.pdf", "LPT10.pdf", "con-1.pdf", "a.b.pdf", ".hidden", "plan .pdf", "a'b.pdf",
                "CONSOLE .pdf", "COM0 .pdf", "LPT10 .pdf", "CON x.pdf", "CONIN.pdf", "CONOUT$x.pdf", "$CONIN.pdf" });
    }

    void noTwoEntriesUnderOneName_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("clash"); // %1 the second file, %2 the first
        const QString files = "Ошибка! Файл: %1 попадает в архив под тем же именем, что и файл: %2!";
        QTest::newRow("the same name") << "a.pdf"
                                       << "a.pdf" << files;
        QTest::newRow("Latin letter case") << "Plan.pdf"
                                           << "plan.pdf" << files;
        QTest::newRow("Cyrillic letter case") << "Схема.pdf"
                                              << "схема.pdf" << files;
        QTest::newRow("case of a folder") << "docs/a.pdf"
                                          << "DOCS/a.pdf" << files;
        // Unpacked where case does not count, a file and a folder would need one name.
        QTest::newRow("a folder named like an earlier file")
            << "docs/x"
            << "DOCS/X/a.pdf"
            << "Ошибка! Папка файла: %1 попадает в архив под тем же именем, что и файл: %2!";
        QTest::newRow("a file named like an earlier folder")
            << "DOCS/X/a.pdf"
            << "docs/x"
            << "Ошибка! Файл: %1 попадает в архив под тем же именем, что и папка файла: %2!";
        QTest::newRow("a file named like an earlier file's outer folder")
            << "a/b/c.pdf"
            << "A"
            << "Ошибка! Файл: %1 попадает в архив под тем же именем, что и папка файла: %2!";
    }
    void noTwoEntriesUnderOneName()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, clash);
        writeFile(path("tiny.xml"), "<Tiny/>");
        writeFile(path(first), "x");
        writeFile(path(second), "y");
        archiveRefused({ path("tiny.xml"), path(first), path(second) }, clash.arg(path(second), path(first)));
    }

    // Folders that differ only in case become one folder, and a name that merely begins like a
    // folder's is no clash.
    void folderNamesOnlyNearAClashArchived()
    {
        archivedUnderTheirNames({ "docs/a.pdf", "DOCS/b.pdf", "docs/xy", "docs/x/a.pdf", "docs/x.pdf" });
    }

    // An attachment that is itself a signature file is named when signing refuses it.
    void signatureAttachmentRefused()
    {
        writeFile(path("old.sig"), "x");
        openTiny({ "old.sig" });
        switchOn({ Key::transformXml, Key::signFiles, Key::zipFiles, Key::stopOnError });
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        QCOMPARE(StatusCollector::instance().takeLines().mid(1),
            QStringList { "Ошибка! Файл подписи не может быть подписан: " + path("old.sig") });
        QVERIFY(!QFile::exists(path("ON_tiny_v1.zip")));
    }

    // Signed before and kept: the archive holds the old signatures and none is removed.
    void alreadySigned()
    {
        writeFile(path("a.pdf"), "%PDF a");
        openTiny({ "a.pdf" });
        switchOn({ Key::transformXml, Key::signFiles, Key::skipExistSigFiles });
        PackTransformer first(m_holder.get(), m_root.get());
        first.transform();
        StatusCollector::instance().clear();

        switchOn({ Key::signFiles, Key::skipExistSigFiles, Key::zipFiles, Key::deleteSigFiles });
        mutableGst[Key::zipFolder] = QString();
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        mutableGst[Key::zipFolder] = QString("сдача");
        const QStringList lines = StatusCollector::instance().takeLines();
        QVERIFY2(lines.contains("Все файлы уже имели корректные подписи, новых подписей не создавалось"),
            qPrintable(lines.join('\n')));
        QCOMPARE(lines.last(), QString("Подписи не удалялись, т.к. новых подписей не создавалось"));
        QVERIFY(QFile::exists(path("a.pdf.sig")));
        QCOMPARE(entryNames(path("ON_tiny_v1.zip")),
            QStringList({ "ON_tiny_v1.xml", "ON_tiny_v1.xml.sig", "a.pdf", "a.pdf.sig" }));
    }

    // Signing fails for want of a certificate; the run goes on: no signature
    // entries, no removal of signatures, and the archive is still handed in.
    void failedSigningStillArchives()
    {
        openTiny({});
        switchOn({ Key::transformXml, Key::signFiles, Key::zipFiles, Key::deleteSigFiles, Key::moveZip });
        const QVariant hash = gst[Key::certHash];
        mutableGst[Key::certHash] = QByteArray();
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        mutableGst[Key::certHash] = hash;
        QCOMPARE(StatusCollector::instance().takeLines().mid(1),
            QStringList({ "Ошибка загрузки сертификата - создание подписей невозможно!",
                "Все файлы успешно добавлены в архив: " + path("ON_tiny_v1.zip"),
                "Результирующий архив пакета с именем: ON_tiny_v1.zip успешно перемещен в папку: " + path("сдача") }));
        QCOMPARE(entryNames(path("сдача/ON_tiny_v1.zip")), QStringList { "ON_tiny_v1.xml" });
    }

    // A store folder others can write to: the run says why there is no certificate, in the
    // status, once, and signs nothing.
    void refusedStoreFolderTold()
    {
        openTiny({});
        switchOn({ Key::transformXml, Key::signFiles, Key::stopOnError });
        const QByteArray folder = QFile::encodeName(m_store.path() + "/0");
        QCOMPARE(::chmod(folder.constData(), 0777), 0);
        const auto restore = qScopeGuard([&] { ::chmod(folder.constData(), 0700); });
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        QCOMPARE(StatusCollector::instance().takeLines().mid(1),
            QStringList({ "Ошибка загрузки сертификата - создание подписей невозможно!",
                "Хранилище сертификатов " + m_store.path() + "/0"
                    + " не используется: папка доступна для записи группе или другим пользователям (запись должна "
                      "быть разрешена только владельцу, например права 700 или 755)" }));
        QVERIFY(!QFile::exists(path("ON_tiny_v1.xml.sig")));
    }

    // A key whose numbers agree with its certificate's but whose signatures no receiver accepts
    // signs nothing: no signature is said to be made, none is archived or handed in.
    void keyOfAgreeingNumbersSignsNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("failure"); // the line before the key's reason
        QTest::newRow("three primes as p = p1·p2, q = p3")
            << int(BadRsaKey::CompositeFirstPrime) << "Ошибка формирования подписи для файла: <package>/ON_tiny_v1.xml";
        QTest::newRow("coefficient left unreduced")
            << int(BadRsaKey::UnreducedCoefficient) << "Ошибка подготовки сертификата для подписывания";
    }
    void keyOfAgreeingNumbersSignsNothing()
    {
        QFETCH(int, kind);
        QFETCH(QString, failure);
        QTemporaryDir store;
        const QString folder = store.path() + "/0";
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(BadRsaKey::makeIdentity(
            BadRsaKey::Kind(kind), "/CN=Подписант Пакета", folder + "/signer.key", folder + "/signer.crt"));
        qputenv("SEALKIT_STORE_DIR", QFile::encodeName(store.path()));
        mutableGst[Key::certHash] = fingerprint(folder + "/signer.crt");
        const auto restore = qScopeGuard([this] {
            qputenv("SEALKIT_STORE_DIR", QFile::encodeName(m_store.path()));
            mutableGst[Key::certHash] = fingerprint(certFile());
        });
        writeFile(path("docs/a.pdf"), "%PDF a");
        openTiny({ "docs/a.pdf" });
        switchOn({ Key::transformXml, Key::signFiles, Key::zipFiles, Key::moveZip, Key::stopOnError });
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        const QStringList lines = StatusCollector::instance().takeLines();
        const QString reason = "Закрытый ключ " + folder
            + "/signer.key не используется: ключ повреждён, его закрытая часть не соответствует сертификату";
        QCOMPARE(lines.mid(lines.indexOf(reason) - 1, 2),
            QStringList({ failure.replace("<package>", m_dir->path()), reason }));
        QVERIFY(!lines.join('\n').contains("подписаны успешно"));
        QCOMPARE(QDir(m_dir->path()).entryList({ "*.sig", "*.zip" }, QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(!QFile::exists(path("docs/a.pdf.sig")));
        QVERIFY(!QFile::exists(path("сдача")));
    }

    void everyRunsSignaturesVerify_data()
    {
        BadRsaKey::addSomeMessagesRows();
    }
    // Runs of a package with thirty attachments, one after another while the program stays
    // open, with the signing steps as they are set by default: whatever signature a run leaves
    // beside its file or hands in verifies with openssl. A key whose signatures are right for
    // some messages only is caught at the first that is not, told with its reason, and refused
    // by every later run; no run says its files are signed, and nothing is handed in.
    void everyRunsSignaturesVerify()
    {
        QFETCH(QString, kind);
        QFETCH(bool, someMessages);
        if (kind == "gost" && !gostAvailable())
            QSKIP("the GOST engine is not installed");
        QTemporaryDir store;
        const QString folder = store.path() + "/0";
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString key = folder + "/signer.key";
        if (someMessages) {
            QVERIFY(
                BadRsaKey::makeIdentity(BadRsaKey::SomeMessages, "/CN=Подписант Пакета", key, folder + "/signer.crt"));
        } else {
            QVERIFY(makeKey(kind, key));
            QVERIFY(makeCertificate(kind, "/CN=Подписант Пакета", key, folder + "/signer.crt"));
        }
        qputenv("SEALKIT_STORE_DIR", QFile::encodeName(store.path()));
        mutableGst[Key::certHash] = fingerprint(folder + "/signer.crt");
        const auto restore = qScopeGuard([this] {
            qputenv("SEALKIT_STORE_DIR", QFile::encodeName(m_store.path()));
            mutableGst[Key::certHash] = fingerprint(certFile());
        });
        QStringList attachments;
        for (int i = 1; i <= 30; ++i) {
            attachments << QString("docs/скан %1.pdf").arg(i, 2, 10, QChar('0'));
            writeFile(path(attachments.last()), "%PDF-1.4 лист " + QByteArray::number(i));
        }
        openTiny(attachments);
        switchOn({ Key::transformXml, Key::signFiles, Key::skipExistSigFiles, Key::zipFiles, Key::deleteSigFiles,
            Key::moveZip, Key::stopOnError });
        const QString zip = path("сдача/ON_tiny_v1.zip");
        const auto verifies = [&](const QString& dataFile, const QString& sigFile) {
            const Run run = openssl(QStringList { "cms", "-verify" } + engine(kind)
                + QStringList { "-binary", "-inform", "DER", "-in", sigFile, "-content", dataFile, "-noverify", "-out",
                    "/dev/null" });
            return run.exitCode == 0;
        };
        const QString damagedLine = "Закрытый ключ " + key
            + " не используется: ключ повреждён, его закрытая часть не соответствует сертификату";
        bool refused = false;
        for (int run = 0; run < 3; ++run) {
            PackTransformer transformer(m_holder.get(), m_root.get());
            transformer.transform();
            const QStringList lines = StatusCollector::instance().takeLines();
            const bool signedOk = lines.contains("Все файлы подписаны успешно")
                || lines.contains("Все файлы подписаны успешно, кроме тех, которые уже имели корректные подписи");
            QCOMPARE(signedOk, !someMessages);
            QCOMPARE(QFile::exists(zip), !someMessages);
            if (someMessages) {
                QVERIFY2(lines.contains(damagedLine), qPrintable(lines.join('\n')));
                // Refused by its signature once, by the preparation of every run after.
                const int failure = lines.indexOf(damagedLine) - 1;
                const QString failureLine = failure >= 0 ? lines.at(failure) : QString();
                QVERIFY2(refused ? failureLine == "Ошибка подготовки сертификата для подписывания"
                                 : failureLine.startsWith("Ошибка формирования подписи для файла: " + m_dir->path()),
                    qPrintable(lines.join('\n')));
                refused = true;
            }
            for (const QString& file : QStringList { "ON_tiny_v1.xml" } + attachments) {
                if (QFile::exists(path(file + ".sig")))
                    QVERIFY2(verifies(path(file), path(file + ".sig")),
                        qPrintable(QString("run %1: %2").arg(run).arg(file)));
            }
            if (!QFile::exists(zip))
                continue;
            QDir(path("out")).removeRecursively();
            // Unpacked by Python, which reads the names in the DOS Cyrillic code page they are stored in.
            QCOMPARE(runTool("python3",
                         { "-c",
                             "import sys, zipfile\n"
                             "archive = zipfile.ZipFile(sys.argv[1])\n"
                             "for entry in archive.infolist():\n"
                             "    entry.filename = entry.orig_filename.encode('cp437').decode('cp866')\n"
                             "    archive.extract(entry, sys.argv[2])\n",
                             zip, path("out") }),
                QByteArray());
            for (const QString& file : QStringList { "ON_tiny_v1.xml" } + attachments)
                QVERIFY2(verifies(path("out/" + file), path("out/" + file + ".sig")),
                    qPrintable(QString("run %1, handed in: %2").arg(run).arg(file)));
            QVERIFY(QFile::remove(zip));
        }
    }

    // The hand-in folder is made one level deep, beside the package whatever the current folder.
    void handInFolderTwoLevels()
    {
        openTiny({});
        QDir::setCurrent(QDir::tempPath());
        switchOn({ Key::transformXml, Key::zipFiles, Key::moveZip });
        mutableGst[Key::zipFolder] = QString("нет/сдача");
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        QCOMPARE(StatusCollector::instance().takeLines().last(),
            QString("Ошибка создания папки: нет/сдача, куда следует переместить результирующий пакет ZIP - папка "
                    "не существует"));
        QVERIFY(QFile::exists(path("ON_tiny_v1.zip")));

        QVERIFY(QDir().mkpath(path("нет")));
        transformer.transform();
        mutableGst[Key::zipFolder] = QString("сдача");
        QCOMPARE(StatusCollector::instance().takeLines().last(),
            "Результирующий архив пакета с именем: ON_tiny_v1.zip успешно перемещен в папку: " + path("нет/сдача"));
        QVERIFY(QFile::exists(path("нет/сдача/ON_tiny_v1.zip")));
    }

    // A hand-in folder that cannot be made or used says why, and the archive stays beside the target.
    void handInFolderRefusalsTellTheCause_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("planted"); // what lies at the setting's name
        QTest::addColumn<QString>("line");
        QTest::newRow("parent missing")
            << "нет/сдача"
            << ""
            << "Ошибка создания папки: нет/сдача, куда следует переместить результирующий пакет ZIP - папка не "
               "существует";
        QTest::newRow("dangling link")
            << "сдача"
            << "dangling"
            << "Ошибка создания папки: сдача, куда следует переместить результирующий пакет ZIP - символическая "
               "ссылка ведет к несуществующей папке";
        QTest::newRow("regular file")
            << "сдача"
            << "file"
            << "Ошибка перемещения(переименования) файла с именем <package>/ON_tiny_v1.zip в файл с именем "
               "<package>/сдача/ON_tiny_v1.zip - на месте папки находится файл";
    }
    void handInFolderRefusalsTellTheCause()
    {
        QFETCH(QString, setting);
        QFETCH(QString, planted);
        QFETCH(QString, line);
        if (planted == "dangling")
            QVERIFY(makeLink(m_outside->filePath("absent"), path(setting)));
        else if (planted == "file")
            writeFile(path(setting), "not a folder");
        QCOMPARE(archiveToHandIn(setting).last(), line.replace("<package>", m_dir->path()));
        QVERIFY(QFile::exists(path("ON_tiny_v1.zip")));
        QVERIFY(snapshot(m_outside->path()).isEmpty());
    }

    // The hand-in folder is a link the user made to another disk: the archive is copied there,
    // replaces the older one, signatures and all, and goes from the package folder.
    void handInToAnotherFileSystem()
    {
        const QString other = otherFileSystemFolder();
        if (other.isEmpty())
            QSKIP("no second file system here");
        QTemporaryDir disk(other + "/handin-XXXXXX");
        QVERIFY(disk.isValid());
        QVERIFY(makeLink(disk.path(), path("сдача")));
        writeFile(disk.filePath("ON_tiny_v1.zip"), "older archive");
        openSignedHandIn();
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        QCOMPARE(StatusCollector::instance().takeLines().last(),
            "Результирующий архив пакета с именем: ON_tiny_v1.zip успешно перемещен в папку: " + path("сдача"));
        const QString zip = disk.filePath("ON_tiny_v1.zip");
        QCOMPARE(
            entryNames(zip), QStringList({ "ON_tiny_v1.xml", "ON_tiny_v1.xml.sig", "docs/a.pdf", "docs/a.pdf.sig" }));
        QCOMPARE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { "ON_tiny_v1.zip" });
        QVERIFY(!QFile::exists(path("ON_tiny_v1.zip")));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).filter(".part"), QStringList());
        signedEntriesVerify(zip);
    }

    // An older archive in the hand-in folder survives every refused hand-in, on this disk and
    // on another, on both ways of opening beneath the package folder.
    void olderArchiveSurvivesRefusal_data()
    {
        QTest::addColumn<bool>("walk");
        QTest::addColumn<bool>("across");
        QTest::addColumn<QString>("refusal");
        for (const bool walk : { false, true }) {
            for (const bool across : { false, true }) {
                const QString road = QString(walk ? "walk" : "openat2") + (across ? ", another disk" : ", same disk");
                QTest::addRow("%s, archive swapped before the hand-in", qPrintable(road)) << walk << across << "before";
                QTest::addRow("%s, archive swapped at the move", qPrintable(road)) << walk << across << "at the move";
                QTest::addRow("%s, archive swapped for a link at the move", qPrintable(road))
                    << walk << across << "link";
                if (across)
                    QTest::addRow("%s, copy spoilt before it replaces anything", qPrintable(road))
                        << walk << across << "spoilt copy";
                QTest::addRow("%s, swapped at the rename", qPrintable(road)) << walk << across << "at the rename";
                QTest::addRow("%s, without rename flags, swapped at the rename", qPrintable(road))
                    << walk << across << "no flags, at the rename";
                QTest::addRow("%s, without rename flags, swapped at the move", qPrintable(road))
                    << walk << across << "no flags, at the move";
            }
        }
    }
    void olderArchiveSurvivesRefusal()
    {
        QFETCH(bool, walk);
        QFETCH(bool, across);
        QFETCH(QString, refusal);
        std::unique_ptr<QTemporaryDir> disk;
        if (across) {
            const QString other = otherFileSystemFolder();
            if (other.isEmpty())
                QSKIP("no second file system here");
            disk.reset(new QTemporaryDir(other + "/handin-XXXXXX"));
            QVERIFY(makeLink(disk->path(), path("сдача")));
        } else {
            QVERIFY(QDir().mkpath(path("сдача")));
        }
        const QString older = path("сдача/ON_tiny_v1.zip");
        writeFile(older, "older archive");
        writeFile(m_outside->filePath("victim.txt"), "victim");
        writeFile(path("ON_tiny_v1.xml"), "<Tiny/>");
        PackageFolder::walkOnly = walk;
        openTiny({});
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.sourceFiles = QStringList { path("ON_tiny_v1.xml") };
        QVERIFY(transformer.zipFiles(false));
        const auto swap = [&] {
            const QString planted = path("planted");
            if (refusal == "link")
                QVERIFY(makeLink(m_outside->filePath("victim.txt"), planted));
            else
                writeFile(planted, "not the archive");
            QCOMPARE(
                ::rename(QFile::encodeName(planted).constData(), QFile::encodeName(path("ON_tiny_v1.zip")).constData()),
                0);
        };
        static std::function<void(HeldMoveStage, int, const char*)> spoil;
        spoil = [&](HeldMoveStage stage, int folderFd, const char* name) {
            if (stage != HeldMoveStage::Copied)
                return;
            const int fd = ::openat(folderFd, name, O_WRONLY | O_CLOEXEC);
            QVERIFY(fd >= 0);
            QCOMPARE(::pwrite(fd, "XX", 2, 0), ssize_t(2));
            ::close(fd);
        };
        // A file put in place of what is renamed, after the last check before the rename.
        static std::function<void(HeldMoveStage, int, const char*)> swapAtRename;
        swapAtRename = [&](HeldMoveStage stage, int folderFd, const char* name) {
            // The rename into the hand-in folder: across disks, that of the copy.
            if (stage != HeldMoveStage::Renaming || isOwnTemporaryName(name) != across)
                return;
            QCOMPARE(::unlinkat(folderFd, name, 0), 0);
            const int fd = ::openat(folderFd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, "not the archive", 15), ssize_t(15));
            ::close(fd);
        };
        renameFlagsUnsupported = refusal.startsWith("no flags");
        if (refusal == "before")
            swap();
        else if (refusal == "spoilt copy")
            heldMoveHook = [](HeldMoveStage stage, int folderFd, const char* name) { spoil(stage, folderFd, name); };
        else if (refusal.endsWith("at the rename"))
            heldMoveHook
                = [](HeldMoveStage stage, int folderFd, const char* name) { swapAtRename(stage, folderFd, name); };
        else
            PackTransformer::handInHook = [&](const QString&) { swap(); };
        const auto restore = qScopeGuard([] {
            PackTransformer::handInHook = nullptr;
            heldMoveHook = nullptr;
            renameFlagsUnsupported = false;
            PackageFolder::walkOnly = false;
        });
        StatusCollector::instance().clear();
        QVERIFY(!transformer.moveZip());
        const QString line = refusal == "spoilt copy"
            ? "Ошибка перемещения(переименования) файла с именем " + path("ON_tiny_v1.zip") + " в файл с именем "
                + older + " - копия архива не совпала с созданным архивом"
            : "Ошибка! Архив пакета " + path("ON_tiny_v1.zip")
                + " заменен после создания и не перемещается в папку: " + path("сдача");
        QCOMPARE(StatusCollector::instance().takeLines(), QStringList { line });
        QCOMPARE(readFile(older), QByteArray("older archive"));
        // Only the file the test put in place of the copy may stay beside it.
        QStringList left
            = QDir(path("сдача")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : QStringList(left)) {
            if (isOwnTemporaryName(QFile::encodeName(name).constData())
                && readFile(path("сдача/" + name)) == "not the archive")
                left.removeOne(name);
        }
        QCOMPARE(left, QStringList { "ON_tiny_v1.zip" });
        QCOMPARE(readFile(m_outside->filePath("victim.txt")), QByteArray("victim"));
    }

    // A hand-in to another disk killed after its copy was written: the copy waits under its
    // temporary name (closed to others where the disk keeps modes), and the next hand-in there
    // removes it, on a disk mounted for everyone too, where every file shows another owner;
    // what is not this program's, though named like it, stays.
    void killedHandInTidiedNextTime_data()
    {
        QTest::addColumn<bool>("forEveryone");
        QTest::newRow("another disk") << false;
        QTest::newRow("a disk mounted for everyone") << true;
    }
    void killedHandInTidiedNextTime()
    {
        QFETCH(bool, forEveryone);
        std::unique_ptr<MountedForEveryone> stick(forEveryone ? new MountedForEveryone : nullptr);
        if (stick && !stick->cannot().isEmpty())
            QSKIP(qPrintable(stick->cannot()));
        const QString other = stick ? stick->path() : otherFileSystemFolder();
        if (other.isEmpty())
            QSKIP("no second file system here");
        QTemporaryDir disk(other + "/handin-XXXXXX");
        QVERIFY(disk.isValid());
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VERDANO_KILLED_HANDIN_CHILD", disk.path() + "|" + path("copied"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), { "killedHandInChild" });
        const auto stopChild = qScopeGuard([&] {
            child.kill();
            child.waitForFinished(hangCeilingMs);
        });
        VERDANO_TRY_VERIFY(QFile::exists(path("copied")));
        const QString childPackage = QString::fromUtf8(readFile(path("copied")));
        const auto removeChildPackage = qScopeGuard([&] { QDir(childPackage).removeRecursively(); });
        QVERIFY(::kill(pid_t(child.processId()), SIGKILL) == 0);
        QVERIFY(child.waitForFinished(hangCeilingMs));

        const QStringList copies = QDir(disk.path()).entryList({ ".*.part" }, QDir::Files | QDir::Hidden);
        QCOMPARE(copies.size(), 1);
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(disk.filePath(copies.first())).constData(), &info), 0);
        QStringList kept;
        if (stick) {
            // Neither modes nor owners of its own, no pipes nor links either.
            QCOMPARE(info.st_mode & 0777, mode_t(0777));
            QVERIFY(info.st_uid != ::geteuid());
        } else {
            QCOMPARE(info.st_mode & 0777, mode_t(0600));
            QCOMPARE(::mkfifo(QFile::encodeName(disk.filePath(".0badf00d.part")).constData(), 0600), 0);
            writeFile(m_outside->filePath("victim.txt"), "victim");
            QVERIFY(makeLink(m_outside->filePath("victim.txt"), disk.filePath(".deadbeef.part")));
            kept = QStringList { ".0badf00d.part", ".deadbeef.part" };
        }

        QVERIFY(makeLink(disk.path(), path("сдача")));
        openTiny({});
        switchOn({ Key::transformXml, Key::zipFiles, Key::moveZip, Key::stopOnError });
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        QCOMPARE(StatusCollector::instance().takeLines().last(),
            "Результирующий архив пакета с именем: ON_tiny_v1.zip успешно перемещен в папку: " + path("сдача"));
        QCOMPARE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            kept + QStringList { "ON_tiny_v1.zip" });
        if (!stick)
            QCOMPARE(readFile(m_outside->filePath("victim.txt")), QByteArray("victim"));
    }
    void killedHandInChild()
    {
        const QString given = qEnvironmentVariable("VERDANO_KILLED_HANDIN_CHILD");
        if (given.isEmpty())
            QSKIP("run by killedHandInTidiedNextTime");
        static QString marker;
        static QByteArray package;
        marker = given.section('|', 1);
        package = m_dir->path().toUtf8();
        QVERIFY(makeLink(given.section('|', 0, 0), path("сдача")));
        // Stopped for good once the copy is written, until the test kills it.
        heldMoveHook = [](HeldMoveStage stage, int, const char*) {
            if (stage != HeldMoveStage::Copied)
                return;
            writeFile(marker + ".tmp", package);
            QFile::rename(marker + ".tmp", marker);
            for (;;)
                ::pause();
        };
        openTiny({});
        switchOn({ Key::transformXml, Key::zipFiles, Key::moveZip, Key::stopOnError });
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
    }

    // Descriptors run out just as each signature is put at its name: the signature written is
    // still the one archived, and nothing is told wrongly for it.
    void descriptorsRunOutAtEachSignature()
    {
        writeFile(path("docs/a.pdf"), "%PDF a");
        openTiny({ "docs/a.pdf" });
        switchOn({ Key::transformXml, Key::signFiles, Key::zipFiles, Key::stopOnError });
        // The sanitizer checks each virtual call's object once, through a pipe: a run with
        // descriptors to spare comes first.
        PackTransformer warmUp(m_holder.get(), m_root.get());
        warmUp.transform();
        StatusCollector::instance().clear();

        rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_NOFILE, &saved), 0);
        QList<int> fillers;
        const auto release = [&] {
            for (const int fd : qAsConst(fillers))
                ::close(fd);
            fillers.clear();
            setrlimit(RLIMIT_NOFILE, &saved);
        };
        // Every free descriptor taken until the run's events are next let through.
        LinkSafeSaveFile::commitHook = [&](const QString& file) {
            if (!file.endsWith(".sig"))
                return;
            int last = -1;
            for (int i = 0; i < 4096; ++i) {
                last = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                fillers << last;
                if (::fcntl(last + 1, F_GETFD) < 0)
                    break;
            }
            rlimit limit = saved;
            limit.rlim_cur = rlim_t(last + 1);
            setrlimit(RLIMIT_NOFILE, &limit);
            QMetaObject::invokeMethod(QCoreApplication::instance(), release, Qt::QueuedConnection);
        };
        const auto unhook = qScopeGuard([&] {
            LinkSafeSaveFile::commitHook = nullptr;
            release();
        });
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        const QStringList lines = StatusCollector::instance().takeLines();
        QVERIFY2(lines.size() >= 2, qPrintable(lines.join('\n')));
        QCOMPARE(lines.mid(lines.size() - 2),
            QStringList(
                { "Все файлы подписаны успешно", "Все файлы успешно добавлены в архив: " + path("ON_tiny_v1.zip") }));
        QCOMPARE(entryNames(path("ON_tiny_v1.zip")),
            QStringList({ "ON_tiny_v1.xml", "ON_tiny_v1.xml.sig", "docs/a.pdf", "docs/a.pdf.sig" }));
    }

    // The package folder renamed away while the run goes on, with a link of its name to another
    // package folder of the user's: every later step still acts in the folder the run began in.
    void packageFolderHeldForTheWholeRun_data()
    {
        QTest::addColumn<bool>("walk");
        QTest::addColumn<QString>("moment");
        for (const bool walk : { false, true }) {
            const char* road = walk ? "walk" : "openat2";
            for (const char* moment : { "target written", "files checked", "archive written", "hand-in" })
                QTest::addRow("%s, %s", road, moment) << walk << QString(moment);
        }
    }
    void packageFolderHeldForTheWholeRun()
    {
        QFETCH(bool, walk);
        QFETCH(QString, moment);
        // The other package: an old target of its own, a signature and a handed-in archive.
        writeFile(m_outside->filePath("ON_other_v1.xml"), "other target");
        writeFile(m_outside->filePath("ON_tiny_v1.xml"), "other's file of this name");
        writeFile(m_outside->filePath("ON_tiny_v1.xml.sig"), "other signature");
        writeFile(m_outside->filePath("docs/a.pdf"), "other attachment");
        writeFile(m_outside->filePath("сдача/ON_tiny_v1.zip"), "other archive");
        const QMap<QString, QByteArray> before = snapshot(m_outside->path());
        writeFile(path("docs/a.pdf"), "%PDF a");
        writeFile(path("ON_old_v1.xml"), "old target");
        openTiny({ "docs/a.pdf" });
        const QString package = m_dir->path();
        const QString moved = package + "-moved";
        bool swapped = false;
        const auto swap = [&] {
            if (swapped)
                return;
            swapped = true;
            QVERIFY(QDir().rename(package, moved));
            QVERIFY(QFile::link(m_outside->path(), package));
        };
        PackageFolder::walkOnly = walk;
        if (moment == "target written")
            LinkSafeSaveFile::commitHook = [&](const QString& file) {
                if (file.endsWith(".xml"))
                    swap();
            };
        else if (moment == "files checked")
            PackageFolder::checkedHook = [&](const QString&) { swap(); };
        else if (moment == "archive written")
            LinkSafeSaveFile::commitHook = [&](const QString& file) {
                if (file.endsWith(".zip"))
                    swap();
            };
        else
            PackTransformer::handInHook = [&](const QString&) { swap(); };
        const auto restore = qScopeGuard([&] {
            LinkSafeSaveFile::commitHook = nullptr;
            PackageFolder::checkedHook = nullptr;
            PackTransformer::handInHook = nullptr;
            PackageFolder::walkOnly = false;
            if (QFileInfo(package).isSymLink()) {
                QFile::remove(package);
                QDir().rename(moved, package);
            }
        });
        switchOn(
            { Key::transformXml, Key::deleteOldXml, Key::signFiles, Key::zipFiles, Key::moveZip, Key::stopOnError });
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        QVERIFY(swapped);
        QCOMPARE(StatusCollector::instance().takeLines().last(),
            "Результирующий архив пакета с именем: ON_tiny_v1.zip успешно перемещен в папку: " + package + "/сдача");
        QCOMPARE(snapshot(m_outside->path()), before);
        QVERIFY(!QFile::exists(moved + "/ON_old_v1.xml"));
        QCOMPARE(entryNames(moved + "/сдача/ON_tiny_v1.zip"),
            QStringList({ "ON_tiny_v1.xml", "ON_tiny_v1.xml.sig", "docs/a.pdf", "docs/a.pdf.sig" }));
        QVERIFY(opensslVerifies(moved + "/ON_tiny_v1.xml", moved + "/ON_tiny_v1.xml.sig"));
        QVERIFY(opensslVerifies(moved + "/docs/a.pdf", moved + "/docs/a.pdf.sig"));
    }

    // A killed run's temporary files go at the next run, in the folders it works in: only
    // this program's own names, and only regular files of the user's.
    void staleTemporariesRemoved_data()
    {
        QTest::addColumn<bool>("walk");
        QTest::newRow("openat2") << false;
        QTest::newRow("walk") << true;
    }
    void staleTemporariesRemoved()
    {
        QFETCH(bool, walk);
        PackageFolder::walkOnly = walk;
        const auto restoreRoad = qScopeGuard([] { PackageFolder::walkOnly = false; });
        const QStringList own = { ".0123abcd.part", "docs/.89abcdef.part" };
        const QStringList kept = { ".0123ABCD.part", ".0123abc.part", "x.0123abcd.part", ".0123abcd.partial",
            "docs/.01234567.part/inside", ".fedcba98.part", ".76543210.part" };
        for (const QString& name : own + kept.mid(0, 5))
            writeFile(path(name), "stale");
        QVERIFY(makeLink(m_outside->filePath("victim.txt"), path(".fedcba98.part")));
        writeFile(m_outside->filePath("victim.txt"), "victim");
        writeFile(path(".76543210.part"), "someone else's");
        QCOMPARE(::chown(QFile::encodeName(path(".76543210.part")).constData(), 65534, 65534), 0);
        writeFile(path("docs/a.pdf"), "%PDF a");
        // Named like ours, but no regular file: the user's pipes stay.
        const QStringList pipes = { ".0badf00d.part", "docs/.00c0ffee.part" };
        for (const QString& name : pipes)
            QCOMPARE(::mkfifo(QFile::encodeName(path(name)).constData(), 0600), 0);
        // Another instance at work in the same folders: a package being saved, and a
        // temporary file of its own held open. Theirs have this program's names too.
        const auto hidden = [this] { return QDir(m_dir->path()).entryList({ ".*.part" }, QDir::Files | QDir::Hidden); };
        const QStringList before = hidden();
        LinkSafeSaveFile save(path("other.vdp"));
        QVERIFY(save.open(QIODevice::WriteOnly));
        QStringList saving = hidden();
        for (const QString& name : before)
            saving.removeOne(name);
        QCOMPARE(saving.size(), 1);
        QVERIFY(save.write("<Pack/>") == 7);
        const int docsFd = ::open(QFile::encodeName(path("docs")).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(docsFd >= 0);
        char live[32] = {};
        const int liveFd = createTemporaryAt(docsFd, live, 0600);
        auto closeLive = qScopeGuard([&] {
            ::close(liveFd);
            ::close(docsFd);
        });
        QVERIFY(liveFd >= 0);
        const QStringList busy = { saving.first(), "docs/" + QString::fromLatin1(live) };

        openTiny({ "docs/a.pdf" });
        switchOn({ Key::transformXml, Key::zipFiles, Key::stopOnError });
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        QCOMPARE(StatusCollector::instance().takeLines().last(),
            "Все файлы успешно добавлены в архив: " + path("ON_tiny_v1.zip"));
        for (const QString& name : own)
            QVERIFY2(!QFile::exists(path(name)), qPrintable(name));
        for (const QString& name : kept + busy)
            QVERIFY2(QFileInfo(path(name)).isFile(), qPrintable(name));
        for (const QString& name : pipes) {
            struct stat info = {};
            QVERIFY2(::lstat(QFile::encodeName(path(name)).constData(), &info) == 0 && S_ISFIFO(info.st_mode),
                qPrintable(name));
        }
        QCOMPARE(readFile(m_outside->filePath("victim.txt")), QByteArray("victim"));
        QVERIFY2(save.commit(), strerror(save.errorNumber()));
        QCOMPARE(readFile(path("other.vdp")), QByteArray("<Pack/>"));

        // Once their writers are gone, they are a killed run's: the next run removes them.
        ::close(liveFd);
        ::close(docsFd);
        closeLive.dismiss();
        PackTransformer next(m_holder.get(), m_root.get());
        next.transform();
        QVERIFY2(!QFile::exists(path(busy.last())), qPrintable(busy.last()));
    }

    // Out of descriptors, every file after the first would say the same: it is told once.
    void outOfDescriptorsToldOnce()
    {
        QStringList files { path("tiny.vdp") };
        for (int i = 0; i < 6; ++i) {
            files << path(QString("docs/%1.pdf").arg(i));
            writeFile(files.last(), "x");
        }
        openTiny({});
        // The sanitizer checks each virtual call's object once, through a pipe: a run with
        // descriptors to spare comes first.
        PackTransformer warmUp(m_holder.get(), m_root.get());
        warmUp.sourceFiles = files;
        QVERIFY(warmUp.zipFiles(false));
        QVERIFY(QFile::remove(path("tiny.zip")));
        StatusCollector::instance().clear();
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.sourceFiles = files;
        // Every free descriptor below the limit taken but one: the package folder gets it, no file does.
        QList<int> fillers;
        int last = -1;
        for (int i = 0; i < 4096; ++i) {
            last = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            fillers << last;
            if (::fcntl(last + 1, F_GETFD) < 0)
                break;
        }
        rlimit limit {};
        QCOMPARE(getrlimit(RLIMIT_NOFILE, &limit), 0);
        const rlimit saved = limit;
        ::close(fillers.takeLast());
        limit.rlim_cur = rlim_t(last + 1);
        QCOMPARE(setrlimit(RLIMIT_NOFILE, &limit), 0);
        const bool zipped = transformer.zipFiles(false);
        setrlimit(RLIMIT_NOFILE, &saved);
        for (const int fd : fillers)
            ::close(fd);
        QVERIFY(!zipped);
        const QStringList lines = StatusCollector::instance().takeLines();
        QCOMPARE(lines.filter("открыто слишком много файлов").size(), 1);
        QCOMPARE(lines.last(), "Ошибка создания архива: " + path("tiny.zip"));
    }

    // Every temporary output is synced before it takes its name: the target, the signatures,
    // the archive and its copy on another disk.
    void outputsSyncedBeforeTheirRename()
    {
        const QString other = otherFileSystemFolder();
        std::unique_ptr<QTemporaryDir> disk;
        if (!other.isEmpty()) {
            disk.reset(new QTemporaryDir(other + "/handin-XXXXXX"));
            QVERIFY(makeLink(disk->path(), path("сдача")));
        }
        openSignedHandIn();
        outputCounts.synced = 0;
        outputCounts.renamed = 0;
        clearSyncedFiles();
        recordSyncs = true;
        const auto stopRecording = qScopeGuard([] { recordSyncs = false; });
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        recordSyncs = false;
        QVERIFY(QFile::exists(path("сдача/ON_tiny_v1.zip")));
        // Each sync reached the file that takes the name, and the hand-in folder after the move.
        const std::vector<SyncedFile> synced = syncedFiles();
        for (const QString file : { "ON_tiny_v1.xml", "сдача/ON_tiny_v1.zip", "сдача" })
            QVERIFY2(wasSynced(synced, path(file)), qPrintable(file));
        // The target, two signatures, the archive and, across disks, its copy.
        QCOMPARE(outputCounts.renamed.load(), other.isEmpty() ? 4u : 5u);
        QCOMPARE(outputCounts.synced.load(), outputCounts.renamed.load());
    }

    void emptyHandInFolder()
    {
        openTiny({});
        switchOn({ Key::transformXml, Key::zipFiles, Key::moveZip });
        mutableGst[Key::zipFolder] = QString();
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.transform();
        mutableGst[Key::zipFolder] = QString("сдача");
        QCOMPARE(StatusCollector::instance().takeLines().last(),
            QString("Ошибка. Не задана папка, в которою перемещать результирующий пакет ZIP"));
        QVERIFY(QFile::exists(path("ON_tiny_v1.zip")));
    }

    // A stick mounted for everyone (FAT, exFAT) lets the user write but not change modes: the
    // archive is handed in there, signatures and all. A mode change refused otherwise fails the
    // hand-in with its cause, and the older archive stays.
    void handInToDiskForEveryone_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("foreignFiles");
        QTest::addColumn<QString>("cause"); // none when it is handed in
        QTest::newRow("a real exFAT stick for everyone") << 0 << true << "";
        QTest::newRow("a stick for everyone") << EPERM << true << "";
        QTest::newRow("own file refused") << EPERM << false << "нет прав доступа";
        QTest::newRow("read-only file system") << EROFS << false << "файловая система доступна только для чтения";
        QTest::newRow("input-output error") << EIO << false << "ошибка ввода-вывода";
    }
    void handInToDiskForEveryone()
    {
        QFETCH(int, error);
        QFETCH(bool, foreignFiles);
        QFETCH(QString, cause);
        // Error 0: the disk is a real one, which refuses by itself.
        std::unique_ptr<MountedForEveryone> real(error == 0 ? new MountedForEveryone : nullptr);
        if (real && !real->cannot().isEmpty())
            QSKIP(qPrintable(real->cannot()));
        if (const QString cannot = ModeChangeRefused::cannot(foreignFiles); !cannot.isEmpty())
            QSKIP(qPrintable(cannot));
        const QString other = real ? real->path() : otherFileSystemFolder();
        if (other.isEmpty())
            QSKIP("no second file system here");
        QTemporaryDir disk(other + "/handin-XXXXXX");
        QVERIFY(disk.isValid());
        QVERIFY(makeLink(disk.path(), path("сдача")));
        writeFile(disk.filePath("ON_tiny_v1.zip"), "older archive");
        openSignedHandIn();
        if (real) {
            PackTransformer transformer(m_holder.get(), m_root.get());
            transformer.transform();
        } else {
            const ModeChangeRefused stick(error, foreignFiles);
            PackTransformer transformer(m_holder.get(), m_root.get());
            transformer.transform();
            QCOMPARE(ModeChangeRefused::calls(), 1);
        }
        QCOMPARE(StatusCollector::instance().takeLines().last(),
            cause.isEmpty()
                ? "Результирующий архив пакета с именем: ON_tiny_v1.zip успешно перемещен в папку: " + path("сдача")
                : "Ошибка перемещения(переименования) файла с именем " + path("ON_tiny_v1.zip") + " в файл с именем "
                    + path("сдача/ON_tiny_v1.zip") + " - " + cause);
        QCOMPARE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { "ON_tiny_v1.zip" });
        const QString zip = disk.filePath("ON_tiny_v1.zip");
        if (!cause.isEmpty()) {
            QCOMPARE(readFile(zip), QByteArray("older archive"));
            QVERIFY(QFile::exists(path("ON_tiny_v1.zip")));
            return;
        }
        QVERIFY(!QFile::exists(path("ON_tiny_v1.zip")));
        signedEntriesVerify(zip);
    }
};

VERDANO_TEST_MAIN(TestPackArchive)
#include "tst_packarchive.moc"
