/*
 * Tests the line edit that runs a query file and shows its result, and the item delegate that
 * wraps it. initTestCase makes a temporary folder the only resource path. It writes three queries
 * into that folder's "Запросы" subfolder and a package with three Row elements into a work folder.
 * init empties the query cache and the collected status lines before each test. A run replaces the
 * edit's text with the query result, or empties it and leaves a status line when the query cannot
 * run.
 */
#include "statuscollector.h"
#include "testenvironment.h"
#include "testfiles.h"
#include "viewsettings.h"

#include "internalqueryexecutor.h"
#include "mylineeditxquery.h"
#include "mylineeditxquerydelegate.h"
#include "resourcepaths.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <memory>

// The query input over a temporary resource folder holding its queries.
class TestXQueryInput : public QObject
{
    Q_OBJECT

    QTemporaryDir m_resources;
    QTemporaryDir m_work;

private slots:
    void initTestCase()
    {
        ViewSettings::reset();
        globalResourcePaths() = QStringList { m_resources.path() };
        const QString folder = m_resources.path() + QStringLiteral("/Запросы/");
        // With table "Участки" and row 2 this yields "Участки / 20".
        writeFile(folder + QStringLiteral("адрес.xq"),
            "declare variable $inputFormTable external;\n"
            "declare variable $inputRow external;\n"
            "concat($inputFormTable, ' / ', $inputRow * 10)");
        // Counts the Row elements in the package and adds the row: 3 + 2 gives "5", and 3 + 1
        // gives "4".
        writeFile(folder + QStringLiteral("счёт.xq"),
            "declare variable $inputDocument external;\n"
            "declare variable $inputRow external;\n"
            "string(count(doc($inputDocument)//Row) + $inputRow)");
        // An unclosed call, so this query cannot compile.
        writeFile(folder + QStringLiteral("сломан.xq"), "concat(");
        writeFile(m_work.filePath(QStringLiteral("пакет.vdp")), "<Pack><Row/><Row/><Row/></Pack>");
        StatusCollector::instance();
    }

    void init()
    {
        // Without this, a query compiled in one test would stay cached for the next.
        InternalQueryExecutor::clearQueryHash();
        StatusCollector::instance().clear();
    }

    void buttonAndArrowsAskForParameters()
    {
        MyLineEditXQuery edit(QStringLiteral("адрес"), QRegExp());
        QSignalSpy asks(&edit, &MyLineEditXQuery::needXQueryParams);
        QCOMPARE(edit.button()->text(), QStringLiteral("Q"));
        // With the field empty, both the button and the Down key emit the request.
        QTest::mouseClick(edit.button(), Qt::LeftButton);
        QTest::keyClick(&edit, Qt::Key_Down);
        QCOMPARE(asks.count(), 2);
        edit.setText(QStringLiteral("есть"));
        // Once the field holds text, the Up key asks for nothing, so the count stays at 2.
        QTest::keyClick(&edit, Qt::Key_Up);
        QCOMPARE(asks.count(), 2);
    }

    void run_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("result");
        QTest::newRow("variables, extension added") << "адрес" << true << "Участки / 20";
        QTest::newRow("extension already there") << "адрес.xq" << false << "Участки / 20";
        QTest::newRow("reads the saved package") << "счёт" << true << "5";
        QTest::newRow("package never saved") << "счёт" << false << "";
        QTest::newRow("broken query") << "сломан" << true << "";
        QTest::newRow("no such query") << "нет" << true << "";
        // Leaving the query folder through ".." gives no result.
        QTest::newRow("outside the resource folder") << "../адрес" << true << "";
    }

    void run()
    {
        QFETCH(QString, source);
        QFETCH(bool, saved);
        QFETCH(QString, result);
        // The pattern "\\d*" does not keep a non-numeric query result out of the field, as the
        // first rows expect.
        MyLineEditXQuery edit(source, QRegExp(QStringLiteral("\\d*")));
        // Starting text, so an empty result shows that a failed run cleared the field.
        edit.setText(QStringLiteral("было"));
        // An empty path means a package that was never saved.
        const QString package = saved ? m_work.filePath(QStringLiteral("пакет.vdp")) : QString();
        edit.executeXQuery(QStringLiteral("Запросы"), package, QStringLiteral("Участки"), 2);
        QCOMPARE(edit.text(), result);
        // A failed run has to leave at least one status line behind.
        if (result.isEmpty())
            QVERIFY(!StatusCollector::instance().lines().isEmpty());
    }

    // A package never saved has no input document; the cached query must not
    // answer from the document of an earlier run.
    void unsavedRunSeesNoEarlierDocument()
    {
        MyLineEditXQuery edit(QStringLiteral("счёт"), QRegExp());
        edit.executeXQuery(
            QStringLiteral("Запросы"), m_work.filePath(QStringLiteral("пакет.vdp")), QStringLiteral("Участки"), 1);
        QCOMPARE(edit.text(), QStringLiteral("4"));
        edit.executeXQuery(QStringLiteral("Запросы"), QString(), QStringLiteral("Участки"), 1);
        QCOMPARE(edit.text(), QString());
    }

    void delegateRelaysTheRun()
    {
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), QStringLiteral("было"));
        MyLineEditXQueryDelegate delegate(QStringLiteral("адрес"), QRegExp());
        QSignalSpy asks(&delegate, &MyLineEditXQueryDelegate::needXQueryParams);
        const QModelIndex index = model.index(0, 0);
        QWidget parent;
        // Declared after parent, this pointer deletes the editor before parent goes out of scope.
        std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), index));
        auto* edit = qobject_cast<MyLineEditXQuery*>(editor.get());
        QVERIFY(edit);
        QCOMPARE(edit->source, QStringLiteral("адрес"));
        delegate.setEditorData(edit, index);
        QCOMPARE(edit->text(), QStringLiteral("было"));
        // The editor's request reaches the test through the delegate's own signal.
        QTest::mouseClick(edit->button(), Qt::LeftButton);
        QCOMPARE(asks.count(), 1);
        // Emitting the delegate's signal runs the query in the open editor: "Здания" and row 3
        // give "Здания / 30".
        emit delegate.executeXQuery(QStringLiteral("Запросы"), QString(), QStringLiteral("Здания"), 3);
        QCOMPARE(edit->text(), QStringLiteral("Здания / 30"));
        // It reaches the cell only when the editor is committed.
        QCOMPARE(model.data(index).toString(), QStringLiteral("было"));
        delegate.setModelData(edit, &model, index);
        QCOMPARE(model.data(index).toString(), QStringLiteral("Здания / 30"));
    }
};

VERDANO_TEST_MAIN(TestXQueryInput)
#include "tst_xqueryinput.moc"
