/*
 * Checks the settings groups that addDefaultSettingsGroups registers: their order and sizes, the
 * default value and type of every key when nothing is stored, and that a stored value replaces its
 * default. Each test starts from init, which empties the settings in memory and the QSettings
 * store, registers the default groups and reads them, so every default comes from an empty store.
 * Rows of the data-driven test are tagged with the key name, and the test reads that tag back to
 * know which key to look up.
 */
#include "globalsettingsreset.h"
#include "names.h"
#include "settingsdefaults.h"
#include "testenvironment.h"

#include <QColor>
#include <QSettings>

class TestSettingsDefaults : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test, so no value left in memory or in the store by an earlier test
    // reaches the next one.
    void init()
    {
        clearGlobalSettings();
        QSettings().clear();
        addDefaultSettingsGroups(mutableGst);
        mutableGst.readSettings();
    }

    void groupsInOrder()
    {
        const QStringList names = {"DisplaySettings", "AnnexSettings",     "PackSettings", "SpatialSettings",
                                   "BehaviourSettings", "TipSettings", "ImageSettings"};
        // Each size counts the keys listed for that group in defaultOnEmptyStore_data, 77 in all;
        // for example the Pack group has ten flags set true in a loop plus five other keys, 15.
        const QList<int> sizes = {21, 7, 15, 8, 8, 10, 8};
        QCOMPARE(gst.groupCount(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(gst.groupAt(i).name, names.at(i));
            // Both keys and values must have one entry per key of the group.
            QCOMPARE(gst.groupAt(i).keys.size(), sizes.at(i));
            QCOMPARE(gst.groupAt(i).values.size(), sizes.at(i));
        }
    }

    void defaultOnEmptyStore_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QVariant>("value");
        auto row = [](const char* group, const char* key, const QVariant& value) {
            // The key doubles as the row tag, so each key may appear only once in this table.
            QTest::newRow(key) << QString(group) << value;
        };
        const char* d = "DisplaySettings";
        row(d, "modifiedBackColor", QColor(225, 255, 245, 255));
        row(d, "modifiedBackColorUse", false);
        row(d, "modifiedTextColor", QColor(0, 0, 255, 255));
        row(d, "modifiedTextColorUse", true);
        row(d, "modifiedTextBold", false);
        row(d, "modifiedTextItalic", false);
        row(d, "invalidBackColor", QColor(255, 220, 220, 255));
        row(d, "invalidBackColorUse", true);
        row(d, "invalidTextColor", QColor(128, 0, 128, 255));
        row(d, "invalidTextColorUse", false);
        row(d, "invalidTextBold", true);
        row(d, "invalidTextItalic", false);
        row(d, "emptyBackColor", QColor(255, 255, 220, 255));
        row(d, "emptyBackColorUse", true);
        row(d, "emptyTextColor", QColor(0, 204, 204, 255));
        row(d, "emptyTextColorUse", false);
        row(d, "emptyTextBold", false);
        row(d, "emptyTextItalic", true);
        row(d, "sizeMultiLines", 8);
        row(d, "sizeComboLines", 12);
        row(d, "sizeMaxColWidth", 400);
        const char* a = "AnnexSettings";
        row(a, "annexMove", false);
        row(a, "annexFolder", QString("AddFiles"));
        row(a, "annexRename", false);
        row(a, "annexTemplate", QString("file####"));
        row(a, "annexExcept", true);
        row(a, "annexExcMask", QString("TerritoryToGKN_*.xml;MapPlan_*.xml"));
        row(a, "annexNotWatch", false);
        const char* p = "PackSettings";
        // These ten Pack flags all default to true.
        for (const char* key : {"preChecks", "transformXml", "renameXml", "validateXml", "detectValidateError",
                                "signFiles", "skipExistSigFiles", "zipFiles", "deleteSigFiles", "stopOnError"})
            row(p, key, true);
        row(p, "procNum", 0);
        // An empty QByteArray rather than an invalid QVariant, so the type check in
        // defaultOnEmptyStore requires a byte-array value even when nothing is stored.
        row(p, "certHash", QByteArray());
        row(p, "deleteOldXml", false);
        row(p, "moveZip", true);
        row(p, "zipFolder", QString("сдача"));
        const char* s = "SpatialSettings";
        // Alpha 64 is what the settings dialog shows as 25 percent opacity (64 / 255 ≈ 0.25).
        row(s, "polygonColor", QColor(255, 0, 0, 64));
        row(s, "lineColor", QColor(255, 0, 0, 255));
        row(s, "lineWidth", 3);
        row(s, "pointColor", QColor(0, 0, 127, 128));
        row(s, "pointRadius", 10);
        row(s, "labelSizeAdd", 3);
        row(s, "showArea", true);
        row(s, "showLength", true);
        const char* b = "BehaviourSettings";
        row(b, "behavStatusDateTime", false);
        row(b, "behavDisplayUserData", true);
        row(b, "behavCopyUserData", false);
        row(b, "behavOmitGroupSeparator", false);
        row(b, "behavAutoSpellCheck", true);
        row(b, "behavStoreCurrentXPath", true);
        row(b, "behavStoreGuidRegeneration", true);
        row(b, "behavToggleRightViewOnly", true);
        const char* t = "TipSettings";
        for (const char* key : {"tipInputControl", "tipCellUserValue", "tipCellSystemValue", "tipUserPath",
                                "tipNativePath", "tipTargetPaths", "tipUserPathSkipFirst", "tipCellRelativePath"})
            row(t, key, true);
        row(t, "tipStatus", false);
        row(t, "tipNativePathUseName", false);
        const char* i = "ImageSettings";
        row(i, "thumbWidth", 300);
        row(i, "thumbHeight", 300);
        row(i, "pdfRendering", true);
        row(i, "pdfDpi", 300);
        row(i, "showListInfo", true);
        row(i, "showImageInfo", true);
        row(i, "imgSelectedColor", QColor(255, 128, 128, 255));
        row(i, "imgCurrentColor", QColor(255, 0, 0, 255));
    }

    void defaultOnEmptyStore()
    {
        QFETCH(QString, group);
        QFETCH(QVariant, value);
        // The data tag is the key, so the fetched columns need not repeat it.
        const QString key = QString::fromLatin1(QTest::currentDataTag());
        // Checks that the key belongs to the named group before its value is read, so a key
        // registered in the wrong group fails here.
        QVERIFY(gst.group(group).keys.contains(key));
        const QVariant actual = gst[key];
        // The type decides which widget shows the key and how a stored value is converted.
        QCOMPARE(actual.userType(), value.userType());
        if (value.userType() == QMetaType::QColor)
            QCOMPARE(actual.value<QColor>().rgba(), value.value<QColor>().rgba());
        else
            QCOMPARE(actual, value);
    }

    void storedValueWins()
    {
        // init has already read the defaults; clearing again lets the values written below be in
        // the store before the groups are registered and read.
        clearGlobalSettings();
        QSettings().setValue("SpatialSettings/pointColor", QColor(1, 2, 3, 4));
        // Stored as the string "true", yet read back as bool true below: the stored text is
        // converted to the type of the key's default.
        QSettings().setValue("TipSettings/tipStatus", "true");
        addDefaultSettingsGroups(mutableGst);
        mutableGst.readSettings();
        QCOMPARE(gst[Key::pointColor].value<QColor>().rgba(), QColor(1, 2, 3, 4).rgba());
        QCOMPARE(gst[Key::tipStatus], QVariant(true));
        // A key with nothing stored keeps its default even when other keys of the store are set.
        QCOMPARE(gst[Key::pointRadius], QVariant(10));
    }
};

VERDANO_TEST_MAIN(TestSettingsDefaults)
#include "tst_settingsdefaults.moc"
