#include "globalsettings.h"
#include "globalsettingsreset.h"
#include "internalqueryexecutor.h"
#include "names.h"
#include "packholder.h"
#include "packtransformer.h"
#include "samplepack.h"
#include "settingsdefaults.h"
#include "statuscollector.h"
#include "testenvironment.h"
#include "testfiles.h"
#include "treeitem.h"

#include <QCoreApplication>
#include <QXmlStreamReader>

#include <memory>

// The sample structure's own queries over the sample package: the forming run
// names and writes the target, and the load query brings the same package back.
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
};

VERDANO_TEST_MAIN(TestSampleQueries)
#include "tst_samplequeries.moc"
