#include "externalqueryexecutor.h"
#include "globalsettings.h"
#include "globalsettingsreset.h"
#include "hangceiling.h"
#include "helpers.h"
#include "internalqueryexecutor.h"
#include "names.h"
#include "packholder.h"
#include "packtransformer.h"
#include "resourcepaths.h"
#include "samplepack.h"
#include "settingsdefaults.h"
#include "statuscollector.h"
#include "testenvironment.h"
#include "testfiles.h"
#include "treeitem.h"

#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <memory>

namespace {

const QString saxonJar = "/usr/share/java/Saxon-HE.jar";

// A tool's standard output, or a line saying why it failed.
QByteArray runTool(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(hangCeilingMs) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return "<" + program.toUtf8() + " failed: " + tool.readAllStandardError() + ">";
    return tool.readAllStandardOutput();
}

} // namespace

// The shipped structures' own queries over their packages: the forming run names, writes
// and validates the target and hands in its archive, and the load query brings the same
// package back.
class TestSampleQueries : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        clearGlobalSettings();
        addDefaultSettingsGroups(mutableGst);
    }

    void transformNameAndLoadBack()
    {
        QTemporaryDir dir;
        const QString native = dir.filePath("obrazec.vdp");
        // With its attached documents, which its file cells must find.
        const QDir samples(QCoreApplication::applicationDirPath() + "/samples");
        for (const QString& name : QStringList { "skhema_raspolozheniya.pdf", "vypiska_egrn.pdf" })
            QVERIFY(QFile::copy(samples.filePath(name), dir.filePath(name)));
        QVERIFY(QFile::copy(samples.filePath("MezhevoiPlan_obrazec.vdp"), native));
        PackHolder holder(samplePack(), nullptr);
        QVERIFY(holder.load(native));
        std::unique_ptr<TreeItem> root(TreeItem::createPackNodeItem(&holder));
        StatusCollector::instance().clear();

        for (const QString& key : { Key::validateXml, Key::signFiles, Key::zipFiles, Key::deleteOldXml })
            mutableGst[key] = false;
        for (const QString& key : { Key::preChecks, Key::renameXml, Key::transformXml, Key::stopOnError })
            mutableGst[key] = true;
        mutableGst[Key::procNum] = 0;
        PackTransformer transformer(&holder, root.get());
        transformer.transform();
        const QString target = dir.filePath("GKUZU_3f2b8c1e-7d4a-4e9b-9c61-0a5d2e8f4b17_MP.xml");
        QCOMPARE(StatusCollector::instance().takeLines(),
            QStringList({ "Формируемый XML файл будет переименован в: " + QFileInfo(target).fileName(),
                "Преобразование выполнено успешно в файл: " + target }));

        const QByteArray xml = readFile(target);
        QVERIFY(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        QXmlStreamReader reader(xml);
        reader.readNextStartElement();
        QCOMPARE(reader.name().toString(), QString("MP"));
        QCOMPARE(reader.namespaceUri().toString(), QString("urn:verdano:mezhevoi-plan:1"));
        int spatialElements = 0;
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("SpatialElement"))
                ++spatialElements;
        }
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        QCOMPARE(spatialElements, 4); // three plots, one of them with a hole

        const QString loaded = dir.filePath("loaded.vdp");
        QVERIFY(InternalQueryExecutor::executeQuery(target,
            locateInResource("Queries/MezhevoiPlan", samplePack()->loadQuery), loaded, "UTF-8", true, true, false, {}));
        PackHolder back(samplePack(), nullptr);
        QVERIFY(back.load(loaded));
        QVERIFY(holder.save(dir.filePath("original-saved.vdp")));
        QVERIFY(back.save(dir.filePath("loaded-saved.vdp")));
        QCOMPARE(readFile(dir.filePath("loaded-saved.vdp")), readFile(dir.filePath("original-saved.vdp")));
        QVERIFY(StatusCollector::instance().lines().isEmpty());
    }

    // Every structure offered for a new package can be formed: its queries and schema ship with it.
    void everyShippedStructureCanBeFormed()
    {
        PackListControl* list = samplePackList();
        QVERIFY(list->children.size() >= 2);
        for (int i = 0; i < list->children.size(); ++i) {
            const PackControl* pack = list->setCurrentPack(i);
            QVERIFY(pack);
            const QString queries = "Queries/" + pack->queryPath;
            QStringList named = { pack->transformQuery, pack->loadQuery };
            if (!pack->nameQuery.isEmpty()) // the one a structure may leave out
                named << pack->nameQuery;
            for (const QString& query : named) {
                QVERIFY2(!locateInResource(queries, checkExt(query, "xq")).isEmpty(),
                    qPrintable(pack->name + ": " + query));
            }
            QVERIFY2(!locateInResource("Schemas/" + pack->schemaPath, checkExt(pack->schema, "xsd")).isEmpty(),
                qPrintable(pack->name + ": " + pack->schema));
        }
    }

    // The survey act formed end to end in a folder of Cyrillic and spaced names, with its
    // photographs: named, written, validated, archived and handed in, by the built-in engine
    // and by Saxon-HE; the target passes xmllint against the shipped schema, the archive
    // unzip's test, and the load query brings the package back.
    void surveyActFormedEndToEnd_data()
    {
        QTest::addColumn<bool>("saxon");
        QTest::newRow("built-in engine") << false;
        QTest::newRow("Saxon-HE") << true;
    }
    void surveyActFormedEndToEnd()
    {
        QFETCH(bool, saxon);
        QTemporaryDir dir;
        const QString folder = dir.filePath("акт обследования/папка 1");
        QVERIFY(QDir().mkpath(folder + "/фото"));
        const QByteArray jpeg("\xFF\xD8\xFF\xE0 not much of a picture \xFF\xD9", 30);
        writeFile(folder + "/фото/фасад 1.jpg", jpeg);
        writeFile(folder + "/крыша.JPG", jpeg);
        const QString guid = "5d0c7a52-1f3e-4b8a-9e27-6c4b1a2f9d03";
        const QString native = folder + "/акт.vdp";
        writeFile(native,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Pack Name=\"AktObsledovaniya\">"
            "<FormTable Name=\"ActInfo\"><Row><Cell Name=\"GUID\">" + guid.toUtf8() + "</Cell>"
            "<Cell Name=\"ActDate\">2024-06-03</Cell><Cell Name=\"CadastralNumber\">77:01:0001001:1234</Cell>"
            "<Cell Name=\"Findings\">Кровля требует ремонта &amp; \"срочно\".\nВторая строка.</Cell></Row></FormTable>"
            "<FormTable Name=\"Photos\"><Row><Cell Name=\"PhotoFile\">фото/фасад 1.jpg</Cell>"
            "<Cell Name=\"Caption\">Фасад</Cell></Row><Row><Cell Name=\"PhotoFile\">крыша.JPG</Cell></Row>"
            "</FormTable></Pack>\n");
        PackControl* pack = samplePack("AktObsledovaniya");
        QVERIFY(pack);
        PackHolder holder(pack, nullptr);
        QVERIFY(holder.load(native));
        std::unique_ptr<TreeItem> root(TreeItem::createPackNodeItem(&holder));
        StatusCollector::instance().clear();

        QSettings().remove("ExtProcs");
        const auto forgetProcessors = qScopeGuard([] { QSettings().remove("ExtProcs"); });
        mutableGst[Key::procNum] = saxon ? 1 : 0;
        if (saxon) {
            const QString java = QStandardPaths::findExecutable("java");
            QVERIFY2(!java.isEmpty() && QFile::exists(saxonJar), "java and Saxon-HE must be installed");
            ExternalQueryExecutor::setSearchPath(QFileInfo(java).absolutePath());
            QSettings().setValue("ExtProcs/ExtProc0/label", "Saxon-HE");
            QSettings().setValue("ExtProcs/ExtProc0/xmlCommand",
                "java -cp " + saxonJar + " net.sf.saxon.Query -q:%1 -o:%3 !encoding=%4 !indent=yes inputDocument=%2");
        }
        for (const QString& key : { Key::signFiles, Key::deleteOldXml, Key::deleteSigFiles, Key::skipExistSigFiles })
            mutableGst[key] = false;
        for (const QString& key : { Key::preChecks, Key::renameXml, Key::transformXml, Key::validateXml,
                 Key::detectValidateError, Key::zipFiles, Key::moveZip, Key::stopOnError })
            mutableGst[key] = true;
        mutableGst[Key::zipFolder] = QString("сдача");
        PackTransformer transformer(&holder, root.get());
        transformer.transform();

        const QString target = folder + "/Act_" + guid + ".xml";
        const QStringList lines = StatusCollector::instance().takeLines();
        for (const QString& line : lines)
            QVERIFY2(!line.startsWith("Ошибка"), qPrintable(lines.join('\n')));
        QVERIFY2(lines.contains("Преобразование выполнено успешно в файл: " + target), qPrintable(lines.join('\n')));
        QVERIFY(lines.contains("Валидация прошла успешно"));
        QCOMPARE(lines.last(),
            "Результирующий архив пакета с именем: Act_" + guid + ".zip успешно перемещен в папку: " + folder
                + "/сдача");
        const QString schema = locateInResource("Schemas/AktObsledovaniya", "Act_v01.xsd");
        QCOMPARE(runTool("xmllint", { "--noout", "--schema", schema, target }), QByteArray());
        const QString zip = folder + "/сдача/Act_" + guid + ".zip";
        QVERIFY(runTool("unzip", { "-tq", zip }).startsWith("No errors detected"));
        QCOMPARE(runTool("unzip", { "-Z1", zip }).split('\n').size(), 4); // three entries and the last line end

        const QString loaded = dir.filePath("loaded.vdp");
        QVERIFY(InternalQueryExecutor::executeQuery(target,
            locateInResource("Queries/AktObsledovaniya", pack->loadQuery), loaded, "UTF-8", true, true, false, {}));
        PackHolder back(pack, nullptr);
        QVERIFY(back.load(loaded));
        QVERIFY(holder.save(dir.filePath("original-saved.vdp")));
        QVERIFY(back.save(dir.filePath("loaded-saved.vdp")));
        QCOMPARE(readFile(dir.filePath("loaded-saved.vdp")), readFile(dir.filePath("original-saved.vdp")));
    }
};

VERDANO_TEST_MAIN(TestSampleQueries)
#include "tst_samplequeries.moc"
