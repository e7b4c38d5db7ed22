/*
 * Checks that the name constants hold their expected string values. A list built before main runs
 * must already see them filled in. Each sampled constant must equal its spelled-out text. A copy
 * of a tag constant must point at the same character data as the original.
 */
#include "names.h"
#include "testenvironment.h"

extern const QStringList g_earlyNames;

class TestNames : public QObject
{
    Q_OBJECT
private slots:
    void usableDuringStaticInitialisation()
    {
        // Order and spelling both matter here, because QStringList comparison is element by
        // element.
        QCOMPARE(g_earlyNames, (QStringList{"Packs", "GUID", "Name", "PackStructs", "zipFolder", "ImageSettings"}));
    }

    void valuesFollowTheNamingRule_data()
    {
        QTest::addColumn<QString>("constant");
        QTest::addColumn<QString>("expected");
        QTest::newRow("scText") << InputName::scText << "Text";
        QTest::newRow("scNumber") << InputName::scNumber << "Number";
        QTest::newRow("scXQuery") << InputName::scXQuery << "XQuery";
        QTest::newRow("PackTag") << TagName::PackTag << "Pack";
        QTest::newRow("CellTag") << TagName::CellTag << "Cell";
        QTest::newRow("TabLabelParentColumnAttr") << AttrName::TabLabelParentColumnAttr << "TabLabelParentColumn";
        QTest::newRow("UpdateAttr") << AttrName::UpdateAttr << "Update";
        // The identifier and its value differ in case, so this row pins the value and not the
        // name.
        QTest::newRow("Formtables") << Pref::Formtables << "FormTables";
        QTest::newRow("Schemas") << Pref::Schemas << "Schemas";
        QTest::newRow("DisplaySettings") << Key::DisplaySettings << "DisplaySettings";
        QTest::newRow("behavStoreGuidRegeneration") << Key::behavStoreGuidRegeneration << "behavStoreGuidRegeneration";
        QTest::newRow("imgCurrentColor") << Key::imgCurrentColor << "imgCurrentColor";
    }
    void valuesFollowTheNamingRule()
    {
        QFETCH(QString, constant);
        QFETCH(QString, expected);
        QCOMPARE(constant, expected);
    }

    void copiesShareTheLiteral()
    {
        const QString copy = TagName::FormTableTag;
        // This compares pointers rather than text, so it passes only when the copy refers to the
        // original's buffer.
        QCOMPARE(copy.constData(), TagName::FormTableTag.constData());
    }
};

VERDANO_TEST_MAIN(TestNames)
#include "tst_names.moc"
