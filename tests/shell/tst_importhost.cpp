#include "globalsettingsreset.h"
#include "importgeometryinterface.h"
#include "importinterface.h"
#include "mainwindow.h"
#include "screenshot.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QString builtTestImport(const QString& baseName)
{
    return QCoreApplication::applicationDirPath() + "/testimports/" + baseName + ".so";
}

QStringList actionTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text();
    return texts;
}

QAction* actionNamed(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

class TestImportHost : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_imports;

    // Puts a built test plug-in into this test's imports folder, under its own or another name.
    void addPlugin(const QString& baseName, const QString& asName = QString())
    {
        const QString target = m_imports + "/" + (asName.isEmpty() ? baseName : asName) + ".so";
        QVERIFY2(QFile::copy(builtTestImport(baseName), target), qPrintable(target));
    }

private slots:
    void init()
    {
        clearGlobalSettings();
        QSettings().clear();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_imports = m_dir->filePath("imports");
        QVERIFY(QDir().mkpath(m_imports));
        MainWindow::setImportsFolder(m_imports);
    }

    void cleanup()
    {
        MainWindow::setImportsFolder(QString());
        m_dir->setAutoRemove(!QTest::currentTestFailed());
        m_dir.reset();
    }

    void operationsInTheMenu()
    {
        addPlugin("libtestplainfeed");
        addPlugin("libtestgeometryfeed");
        addPlugin("libtestnofeed");
        QByteArray junk(8192, '\0');
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(junk.data()), junk.size() / 4);
        writeFile(m_imports + "/libjunk.so", junk);
        writeFile(m_imports + "/libempty.so", QByteArray());
        writeFile(m_imports + "/readme.txt", "not a library");

        MainWindow window;
        const QStringList texts = actionTexts(window.importMenu);
        QCOMPARE(texts.size(), 3);
        // The folder's order decides between plug-ins; each plug-in's own order holds.
        const int rows = texts.indexOf("Тестовые строки");
        QVERIFY(rows >= 0);
        QCOMPARE(texts.value(rows + 1), QString("Тестовые ячейки"));
        QVERIFY(texts.contains("Тестовые объекты"));

        QObject* plain = actionNamed(window.importMenu, "Тестовые строки")->parent();
        QVERIFY(qobject_cast<ImportInterface*>(plain));
        QCOMPARE(actionNamed(window.importMenu, "Тестовые ячейки")->parent(), plain);
        QVERIFY(qobject_cast<ImportGeometryInterface*>(actionNamed(window.importMenu, "Тестовые объекты")->parent()));
        window.importMenu->adjustSize();
        saveScreenshot(window.importMenu, "importmenu");

        // Nothing about loading is reported, and no supports file means no restriction.
        QCoreApplication::processEvents();
        QCOMPARE(window.statusEdit->toPlainText(), QString());
        QVERIFY(window.supports.isEmpty());
        QVERIFY(window.pluginOperationSupported("Тестовые строки", "MezhevoiPlan", "Plots"));
    }

    void noImportsFolder()
    {
        MainWindow::setImportsFolder(m_dir->filePath("missing"));
        MainWindow window;
        QVERIFY(window.importMenu->actions().isEmpty());
        QVERIFY(window.supports.isEmpty());
    }

    void supportsFilesBesideThePlugins()
    {
        addPlugin("libtestplainfeed");
        addPlugin("libtestgeometryfeed");
        writeFile(m_imports + "/libtestplainfeed-supports.txt", "MezhevoiPlan: Plots, Docu*\n");
        writeFile(m_imports + "/libtestgeometryfeed-supports.txt", "AktObsledovaniya:\n");

        MainWindow window;
        const PluginSupports::PackTables plainPacks { { "MezhevoiPlan", { "Plots", "Docu*" } } };
        QCOMPARE(window.supports.value("Тестовые строки"), plainPacks);
        QCOMPARE(window.supports.value("Тестовые ячейки"), plainPacks);
        // Geometry operations read their file too (only plain ones consult it).
        QCOMPARE(window.supports.value("Тестовые объекты").keys(), QStringList({ "AktObsledovaniya" }));

        QVERIFY(window.pluginOperationSupported("Тестовые строки", "MezhevoiPlan", "plots"));
        QVERIFY(window.pluginOperationSupported("Тестовые ячейки", "MezhevoiPlan", "Documents"));
        QVERIFY(!window.pluginOperationSupported("Тестовые строки", "MezhevoiPlan", "GeneralInfo"));
        QVERIFY(!window.pluginOperationSupported("Тестовые строки", "AktObsledovaniya", "Plots"));
    }

    // Two plug-ins with an operation of one name give two actions, both filtered by the one entry.
    void sameOperationFromTwoPlugins()
    {
        addPlugin("libtestplainfeed");
        addPlugin("libtestplainfeed", "libtestplainfeedcopy");
        writeFile(m_imports + "/libtestplainfeedcopy-supports.txt", "MezhevoiPlan:Plots\n");

        MainWindow window;
        QStringList texts = actionTexts(window.importMenu);
        texts.sort();
        QCOMPARE(texts, QStringList({ "Тестовые строки", "Тестовые строки", "Тестовые ячейки", "Тестовые ячейки" }));
        QSet<QObject*> parents;
        for (QAction* action : window.importMenu->actions())
            parents << action->parent();
        QCOMPARE(parents.size(), 2);
        QVERIFY(window.pluginOperationSupported("Тестовые строки", "MezhevoiPlan", "Plots"));
        QVERIFY(!window.pluginOperationSupported("Тестовые строки", "MezhevoiPlan", "Documents"));
    }
};

VERDANO_TEST_MAIN(TestImportHost)
#include "tst_importhost.moc"
