/*
 * Tests load three test import plug-ins from the testimports directory beside the test binary. For
 * each one they check the JSON metadata, which of the two import interfaces it answers to through
 * qobject_cast and qt_metacast, and what its operations return and report. The geometry test
 * passes collectPluginStatus as the status function and reads the collected lines back through
 * pluginStatusLines, which it clears first. A last test runs nm on the program binary to check
 * that none of the program's own names are offered to the dynamic linker.
 */
#include "importgeometryinterface.h"
#include "importinterface.h"
#include "pluginharness.h"
#include "testenvironment.h"

#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <type_traits>

// The build fails if GeometryInfo gains a member, padding or a non-standard layout.
static_assert(std::is_standard_layout<GeometryInfo>::value && sizeof(GeometryInfo) == 4 * sizeof(qint32),
    "GeometryInfo crosses the plug-in boundary as four 32-bit ints");

namespace {

QString testImport(const QString& baseName)
{
    // Maps a library base name to its file, e.g. libtestplainfeed becomes the application
    // directory plus /testimports/libtestplainfeed.so.
    return QCoreApplication::applicationDirPath() + "/testimports/" + baseName + ".so";
}

// The symbols a binary offers the dynamic linker, demangled.
QStringList exportedSymbols(const QString& file)
{
    QProcess nm;
    // -D reads the dynamic symbol table and -C demangles. --defined-only leaves out symbols the
    // binary merely imports, and just-symbols prints one name per line.
    nm.start("nm", { "-D", "-C", "--format=just-symbols", "--defined-only", file });
    // On a timeout or a non-zero exit the list holds only a marker string, which the caller
    // checks, so a failed run cannot pass as a binary that exports nothing.
    if (!nm.waitForFinished(hangCeilingMs) || nm.exitCode() != 0) {
        qWarning() << nm.readAllStandardError();
        return { "nm failed" };
    }
    // SkipEmptyParts drops the empty piece after the final line end.
    return QString::fromUtf8(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class TestImportInterfaces : public QObject
{
    Q_OBJECT

private slots:
    void metadata_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("iid");
        QTest::newRow("plain") << "libtestplainfeed"
                               << "ru.talvik.Verdano.ImportInterface";
        QTest::newRow("geometry") << "libtestgeometryfeed"
                                  << "ru.talvik.Verdano.ImportGeometryInterface";
    }

    void metadata()
    {
        QFETCH(QString, library);
        QFETCH(QString, iid);
        // metaData() reads the metadata without instantiating the plug-in, so the IID and class
        // name are checked before any instance exists.
        QPluginLoader loader(testImport(library));
        const QJsonObject meta = loader.metaData();
        QCOMPARE(meta.value("IID").toString(), iid);
        QCOMPARE(meta.value("className").toString(), QString("ImportPlugin"));
        // An empty MetaData object means the plug-in declares no extra JSON of its own.
        QVERIFY(meta.value("MetaData").toObject().isEmpty());
    }

    void plainCasts()
    {
        QPluginLoader loader(testImport("libtestplainfeed"));
        QObject* plugin = loader.instance();
        QVERIFY2(plugin, qPrintable(loader.errorString()));
        // A second loader on the same file must hand back the same root instance, not a new
        // object.
        QCOMPARE(QPluginLoader(testImport("libtestplainfeed")).instance(), plugin);

        auto* plain = qobject_cast<ImportInterface*>(plugin);
        QVERIFY(plain);
        QVERIFY(!qobject_cast<ImportGeometryInterface*>(plugin));
        // The object answers to its class name, its interface name, the IID with version, and
        // QObject. The interface pointer is compared apart from the QObject pointer because under
        // multiple inheritance the two addresses can differ.
        QCOMPARE(plugin->qt_metacast("ImportPlugin"), static_cast<void*>(plugin));
        QCOMPARE(plugin->qt_metacast("ImportInterface"), static_cast<void*>(plain));
        QCOMPARE(plugin->qt_metacast("ru.talvik.Verdano.ImportInterface/1.0"), static_cast<void*>(plain));
        QCOMPARE(plugin->qt_metacast("QObject"), static_cast<void*>(plugin));
        QVERIFY(!plugin->qt_metacast("ru.talvik.Verdano.ImportGeometryInterface/1.0"));
        QCOMPARE(plain->operations(), QStringList({ "Тестовые строки", "Тестовые ячейки" }));
        // An unknown operation returns nothing, before any dialog.
        QCOMPARE(plain->operation("Нет такой", "Pack", "Table"), QString());
    }

    void geometryCastsAndStatusFunction()
    {
        QPluginLoader loader(testImport("libtestgeometryfeed"));
        QObject* plugin = loader.instance();
        QVERIFY2(plugin, qPrintable(loader.errorString()));
        auto* geometry = qobject_cast<ImportGeometryInterface*>(plugin);
        QVERIFY(geometry);
        QVERIFY(!qobject_cast<ImportInterface*>(plugin));
        QCOMPARE(plugin->qt_metacast("ImportGeometryInterface"), static_cast<void*>(geometry));
        QCOMPARE(plugin->qt_metacast("ru.talvik.Verdano.ImportGeometryInterface/1.0"), static_cast<void*>(geometry));
        QCOMPARE(geometry->operations(), QStringList({ "Тестовые объекты" }));

        // Cleared first so that only the lines from the call below are compared.
        pluginStatusLines().clear();
        // Sets the text the call below is expected to return.
        plugin->setProperty("result", "<FormTable/>");
        GeometryInfo info;
        info.nCol = 3;
        info.xCol = 1;
        info.yCol = 2;
        info.leadingEmptyCells = 1;
        QCOMPARE(
            geometry->operation("Тестовые объекты", "P", "T", "C", info, collectPluginStatus), QString("<FormTable/>"));
        QCOMPARE(pluginStatusLines(), QStringList({ "Тестовый импорт: Тестовые объекты" }));
        // The values arrive in the order nCol, xCol, yCol, leadingEmptyCells, so a field read from
        // the wrong place across the plug-in boundary shows up as a wrong number.
        QCOMPARE(plugin->property("lastInfo").toList(), QVariantList({ 3, 1, 2, 1 }));
        QCOMPARE(plugin->property("lastCall").toStringList(), QStringList({ "Тестовые объекты", "P", "T", "C" }));
        // Without a status function the plug-in reports nothing and still answers.
        QCOMPARE(geometry->operation("Нет такой", "P", "T", "C", info, nullptr), QString());
    }

    void neitherInterface()
    {
        // This plug-in loads as a QObject but implements neither interface, so both casts must
        // fail.
        QPluginLoader loader(testImport("libtestnofeed"));
        QObject* plugin = loader.instance();
        QVERIFY2(plugin, qPrintable(loader.errorString()));
        QVERIFY(!qobject_cast<ImportInterface*>(plugin));
        QVERIFY(!qobject_cast<ImportGeometryInterface*>(plugin));
    }

    // The program exports none of its own functions: a plug-in's showStatus can never bind to
    // the program's, nor the program's to a plug-in's.
    void programExportsNothingOfItsOwn()
    {
        const QStringList exported = exportedSymbols(QCoreApplication::applicationDirPath() + "/Verdano");
        // A failed nm run must fail the test rather than produce an empty list that passes.
        QVERIFY(!exported.contains("nm failed"));
        for (const QString& name : exported) {
            // Names are matched by substring, so demangled members such as methods of MainWindow
            // are caught as well as the bare names.
            for (const char* own : { "showStatus", "MainWindow", "PackHolder", "NestTable", "setStatusFunc" })
                QVERIFY2(!name.contains(own), qPrintable(name));
        }
    }
};

VERDANO_TEST_MAIN(TestImportInterfaces)
#include "tst_importinterfaces.moc"
