/*
 * Reads pack lists, pack structures and form table files from resource folders, then checks the
 * control trees and the status lines the reader emits. Each test starts from the default search
 * path with an empty status collector. Tests needing their own files write them into a temporary
 * folder, point the resourcepath setting at it and rebuild the global resource paths before
 * reading. Sample tests check the structures on the default path field by field, and the fixture
 * test checks every error message in order. Data-driven tests cover attribute parsing,
 * containment, nesting depth, self-nesting and paths leaving the resource folder.
 */
#include "formtablecontrol.h"
#include "groupcontrol.h"
#include "inputcontrol.h"
#include "internalqueryexecutor.h"
#include "keepalive.h"
#include "packcontrol.h"
#include "packlistcontrol.h"
#include "resourcepaths.h"
#include "statuscollector.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QDate>
#include <QDir>
#include <QRegExp>
#include <QSettings>
#include <QTextStream>
#include <QXmlStreamReader>

using Type = InputControl::InputType;
using Kind = AbstractControl::ControlType;

Q_DECLARE_METATYPE(InputControl::InputType)

namespace {

const QString kNotAllowed = "Ошибка! Недопустимый тип вложенного контрола: %1 для типа %2";
const QString kNestsItself = "Ошибка! Таблица формы %1 вложена сама в себя и пропущена: %2";
const QString kBadPath = "Ошибка! Атрибут %1 содержит недопустимый путь и не учитывается: %2";

// An empty folder leaves only the copies beside the test executable on the search path.
void useResourceFolder(const QString& folder)
{
    QSettings settings;
    if (folder.isEmpty())
        settings.remove("resourcepath");
    else
        settings.setValue("resourcepath", folder);
    // Written out before the global paths are cleared and rebuilt, so the new list reflects the
    // setting just changed.
    settings.sync();
    globalResourcePaths().clear();
    initGlobalResourcePaths();
}

PackListControl* readPackList()
{
    auto* list = keepAlive(new PackListControl(nullptr));
    list->readFromXmlFile("Verdano");
    return list;
}

FormTableControl* table(const AbstractControl* root, const QString& name)
{
    // Searches below root by type and name; a miss passes null through the cast.
    return static_cast<FormTableControl*>(root->findChild(Kind::FormTable, name));
}

InputControl* column(const AbstractControl* formTable, const QString& name)
{
    const int i = formTable->indexByNameReal(name);
    // Looks the name up among real children, so columns inside groups are found too; -1 becomes
    // null.
    return i < 0 ? nullptr : static_cast<InputControl*>(formTable->realChildren.at(i));
}

QStringList names(const QList<AbstractControl*>& nodes)
{
    QStringList result;
    for (const AbstractControl* node : nodes)
        result.append(node->name);
    return result;
}

// The node and everything under it as name(child,child,...), following `children`.
QString shape(const AbstractControl* node)
{
    QStringList parts;
    for (const AbstractControl* child : node->children)
        parts.append(shape(child));
    // A leaf prints its bare name, and an empty name prints as nothing, so C() means one unnamed
    // child rather than none.
    return parts.isEmpty() ? node->name : node->name + "(" + parts.join(",") + ")";
}

void readElement(AbstractControl* node, const QString& xml)
{
    QXmlStreamReader reader(xml);
    // Skips the document start and anything before the first element, so readFromXml begins
    // positioned on it.
    while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::StartElement) { }
    node->readFromXml(&reader);
}

// A one-pack resource folder: pack list with pack "C", its structure and one definition file "T".
void writeStructure(const QString& root, const QString& packXml, const QString& tableXml)
{
    // Fixed layout: the pack list in Settings, pack C's structure in PackStructs, and table T in
    // the folder named after the pack under FormTables.
    writeFile(root + "/Settings/Verdano.xml", "<Packs><Pack Name=\"C\" Label=\"Пакет\"/></Packs>");
    writeFile(root + "/PackStructs/C.xml", packXml.toUtf8());
    writeFile(root + "/FormTables/C/T.xml", tableXml.toUtf8());
}

} // namespace

class TestStructureReader : public QObject
{
    Q_OBJECT
private:
    QString m_fixtures = TestEnvironment::sourcePath("tests/fixtures/brokenstructure");

private slots:
    void init()
    {
        // Each test starts from the default search path and an empty collector, so message lists
        // compare exactly.
        useResourceFolder(QString());
        StatusCollector::instance().clear();
    }

    void samplePackListAndStructuresReadCleanly()
    {
        PackListControl* list = readPackList();
        QCOMPARE(names(list->realChildren), (QStringList { "MezhevoiPlan", "AktObsledovaniya" }));
        QCOMPARE(list->realChildren.at(0)->label, QString("Межевой план"));
        QVERIFY(list->setCurrentPack("MezhevoiPlan"));
        QVERIFY(list->setCurrentPack("AktObsledovaniya"));
        // No status lines means both structures were read without warnings or errors.
        QCOMPARE(StatusCollector::instance().takeLines(), QStringList());
    }

    void sampleBoundaryPlanTree()
    {
        PackControl* pack = readPackList()->setCurrentPack("MezhevoiPlan");
        QVERIFY(pack);
        QCOMPARE(pack->xpath, QString("MP"));
        QCOMPARE(pack->xmlNamespace, QString("urn:verdano:mezhevoi-plan:1"));
        QCOMPARE(pack->schema, QString("MP_v01.xsd"));
        QCOMPARE(pack->pref, QString("GKUZU_"));
        QCOMPARE(pack->suf, QString("_MP"));
        QCOMPARE(pack->ext, QString("xml"));
        QCOMPARE(pack->encoding, QString("UTF-8"));
        QCOMPARE(pack->transformQuery, QString("MP_transform.xq"));
        QCOMPARE(pack->loadQuery, QString("MP_load.xq"));
        QCOMPARE(pack->nameQuery, QString("MP_name.xq"));
        QCOMPARE(pack->queryPath, QString("MezhevoiPlan"));
        QCOMPARE(pack->formTablePath, QString("MezhevoiPlan"));
        QCOMPARE(pack->schemaPath, QString("MezhevoiPlan"));

        QCOMPARE(names(pack->realChildren),
            (QStringList { "dLandCategories", "dLandUse", "GeneralInfo", "Plots", "Documents" }));
        // children differs from realChildren where the group Parcels stands in place of Plots.
        QCOMPARE(names(pack->children),
            (QStringList { "dLandCategories", "dLandUse", "GeneralInfo", "Parcels", "Documents" }));
        QList<bool> refs;
        for (const AbstractControl* t : pack->realChildren)
            refs.append(static_cast<const FormTableControl*>(t)->ref);
        // Only the first two tables are dictionaries.
        QCOMPARE(refs, (QList<bool> { true, true, false, false, false }));
        QCOMPARE(names(table(pack, "dLandCategories")->realChildren), (QStringList { "Code", "Title" }));
        QCOMPARE(names(table(pack, "dLandUse")->realChildren), (QStringList { "Code", "Title", "Category" }));

        // The one-row table with its required, exclusive and conditionally required groups.
        FormTableControl* general = table(pack, "GeneralInfo");
        QVERIFY(general->onlyOne && general->required);
        QCOMPARE(general->defaultView, 0);
        QCOMPARE(names(general->realChildren),
            (QStringList { "GUID", "DateCadastral", "Reason", "Sheets", "PlotCount", "FamilyName", "FirstName",
                "Patronymic", "SNILS", "Email", "PersonFamilyName", "PersonFirstName", "PersonPatronymic", "OrgName",
                "INN", "Conclusion" }));
        QCOMPARE(names(general->children),
            (QStringList {
                "GUID", "DateCadastral", "Reason", "Sheets", "PlotCount", "Contractor", "Client", "Conclusion" }));
        const AbstractControl* contractor = general->findChild(Kind::Group, "Contractor");
        const AbstractControl* client = general->findChild(Kind::Group, "Client");
        QCOMPARE(contractor->labelText(true), QString("Кадастровый инженер*"));
        QCOMPARE(client->labelText(true), QString("Заказчик кадастровых работ^"));
        QCOMPARE(names(client->children), (QStringList { "Person", "Organization" }));
        QVERIFY(column(general, "SNILS")->absolutelyRequired());
        QVERIFY(column(general, "OrgName")->required);
        // OrgName is required, yet the Client group above it shows no * and so is not required,
        // making the requirement conditional.
        QVERIFY(!column(general, "OrgName")->absolutelyRequired());
        QVERIFY(!column(general, "PersonFamilyName")->absolutelyRequired());
        QVERIFY(general->hasConditionalRequiredChildren());
        QVERIFY(general->hasExclusiveChildren());
        // The validator must match the whole text, dashes and space included.
        QVERIFY(column(general, "SNILS")->validator->exactMatch("123-456-789 01"));
        QVERIFY(!column(general, "SNILS")->validator->exactMatch("12345678901"));
        QCOMPARE(column(general, "DateCadastral")->minValue, QVariant(QDate(2010, 1, 1)));
        QCOMPARE(column(general, "Sheets")->maxValue.toLongLong(), 999LL);
        QCOMPARE(column(general, "PlotCount")->source, QString("MP_plotcount.xq"));
        QCOMPARE(column(general, "OrgName")->fullXPathList(),
            QStringList { "MP/GeneralCadastralWorks/Clients/Client/Organization/Name" });

        // The object table: select first, nested usage table, then the nested coordinate table.
        FormTableControl* plots = table(pack, "Plots");
        QCOMPARE(plots->parent->name, QString("Parcels"));
        QCOMPARE(
            names(plots->realChildren), (QStringList { "Category", "Definition", "Area", "Inaccuracy", "Address" }));
        QCOMPARE(names(plots->nestedFormTables), (QStringList { "Usage", "Contours" }));
        // Plots is not spatial itself but holds a spatial table; spatialChildIndex 1 points at
        // Contours among its nested tables.
        QVERIFY(!plots->spatial && plots->hasSpatial);
        QCOMPARE(plots->spatialChildIndex, 1);
        QCOMPARE(plots->nCol, 1);
        QCOMPARE(plots->defaultView, 1);
        QVERIFY(plots->absolutelyRequired());
        QVERIFY(column(plots, "Area")->absolutelyRequired());
        QVERIFY(plots->hasInputControlType(Type::Guid, true) == false);
        QVERIFY(plots->hasInputControlType(Type::Float, false));
        InputControl* category = column(plots, "Category");
        QCOMPARE(category->inputType, Type::Select);
        QCOMPARE(category->foreignFormTable, QString("dLandCategories"));
        QCOMPARE(category->foreignKeyColumn, 0);
        QCOMPARE(category->foreignDisplayColumn, 1);
        QCOMPARE(plots->fullXPathList(), QStringList { "MP/Package/FormParcels/NewParcel" });
        QCOMPARE(column(plots, "Area")->fullXPathList(), QStringList { "MP/Package/FormParcels/NewParcel/Area/Area" });

        auto* usage = static_cast<FormTableControl*>(plots->nestedFormTables.at(0));
        InputControl* landUse = column(usage, "LandUse");
        QCOMPARE(landUse->foreignFormTable, QString("dLandUse"));
        QVERIFY(landUse->extended);
        QCOMPARE(landUse->externalFormTable, QString("Plots"));
        QCOMPARE(landUse->externalColumn, 0);
        QCOMPARE(landUse->filterColumn, 2);
        QCOMPARE(usage->tabLabelParentColumn, 1);

        auto* contours = static_cast<FormTableControl*>(plots->nestedFormTables.at(1));
        QCOMPARE(contours->realParent, static_cast<AbstractControl*>(plots));
        QVERIFY(contours->spatial && contours->alwaysClosed && contours->hasSpatial && contours->required);
        QCOMPARE(contours->spatialChildIndex, -1);
        // Column roles are 0-based: the point number at 0, X and Y at 1 and 2, and the radius at
        // 4, with Delta at 3 in no role.
        QCOMPARE((QList<int> { contours->nCol, contours->xCol, contours->yCol, contours->rCol }),
            (QList<int> { 0, 1, 2, 4 }));
        QCOMPARE(contours->tabLabelParentColumn, 1);
        QCOMPARE(names(contours->realChildren), (QStringList { "NumGeopoint", "X", "Y", "Delta", "Radius" }));
        // All four numeric columns are Float, and the point number is not.
        QCOMPARE(contours->inputControlsByType(Type::Float), (QList<int> { 1, 2, 3, 4 }));
        QCOMPARE(column(contours, "X")->fullXPathList(),
            QStringList { "MP/Package/FormParcels/NewParcel/EntitySpatial/SpatialElement/SpelementUnit/Ordinate/@X" });

        QCOMPARE(table(pack, "Documents")->defaultView, 1);
    }

    void sampleNodesCarryTipsHeadersAndPaths()
    {
        PackControl* pack = readPackList()->setCurrentPack("MezhevoiPlan");
        // Walks breadth first through children, so groups are checked as nodes too.
        QList<const AbstractControl*> pending { pack };
        int count = 0;
        while (!pending.isEmpty()) {
            const AbstractControl* node = pending.takeFirst();
            ++count;
            auto isDictionary = [](const AbstractControl* n) {
                return n && n->controlType() == Kind::FormTable && static_cast<const FormTableControl*>(n)->ref;
            };
            QVERIFY2(!node->tip.isEmpty() && !node->header.isEmpty() && !node->label.isEmpty(), qPrintable(node->name));
            // Dictionaries never reach the target document, so they have no paths.
            if (!isDictionary(node) && !isDictionary(node->realParent))
                QVERIFY2(!node->xpath.isEmpty(), qPrintable(node->name));
            for (const AbstractControl* child : node->children)
                pending.append(child);
        }
        // 51 is the number of nodes reached through children, the pack included.
        QCOMPARE(count, 51);
    }

    void sampleInputKinds_data()
    {
        QTest::addColumn<QString>("tableName");
        QTest::addColumn<QString>("columnName");
        QTest::addColumn<Type>("type");
        QTest::addColumn<int>("decimals");
        QTest::newRow("Text") << "GeneralInfo"
                              << "Reason" << Type::Text << 0;
        QTest::newRow("Number") << "GeneralInfo"
                                << "Sheets" << Type::Integer << 0;
        // Row names give the source attribute, not the result: a number with decimals reads as
        // Float, and a Float without decimals gets 2.
        QTest::newRow("Integer with decimals") << "Plots"
                                               << "Area" << Type::Float << 2;
        QTest::newRow("Float without decimals") << "Plots"
                                                << "Inaccuracy" << Type::Float << 2;
        QTest::newRow("Float with decimals") << "Contours"
                                             << "Delta" << Type::Float << 2;
        QTest::newRow("Date") << "GeneralInfo"
                              << "DateCadastral" << Type::Date << 0;
        QTest::newRow("GUID") << "GeneralInfo"
                              << "GUID" << Type::Guid << 0;
        QTest::newRow("Select") << "Plots"
                                << "Category" << Type::Select << 0;
        QTest::newRow("FileRef") << "Documents"
                                 << "DocFile" << Type::FileRef << 0;
        QTest::newRow("MultiText") << "GeneralInfo"
                                   << "Conclusion" << Type::MultiText << 0;
        QTest::newRow("XQuery") << "GeneralInfo"
                                << "PlotCount" << Type::XQuery << 0;
    }

    void sampleInputKinds()
    {
        QFETCH(QString, tableName);
        QFETCH(QString, columnName);
        QFETCH(Type, type);
        QFETCH(int, decimals);
        const FormTableControl* formTable = table(readPackList()->setCurrentPack("MezhevoiPlan"), tableName);
        InputControl* input = column(formTable, columnName);
        QVERIFY(input);
        QCOMPARE(input->inputType, type);
        QCOMPARE(input->decimals, decimals);
        // Reading a column also records its type in its table's inputTypes set.
        QVERIFY(formTable->inputTypes.contains(type));
        QVERIFY(input->normalizer);
        QCOMPARE(input->parentFormTableControl(), formTable);
    }

    void sampleDictionaries()
    {
        PackControl* pack = readPackList()->setCurrentPack("MezhevoiPlan");
        const QString folder = "Queries/" + pack->queryPath;

        // Text file: key and display text per line, keys as the dictionary's own pattern wants.
        QFile text(locateInResource(folder, "dLandCategories.txt"));
        QVERIFY(text.open(QIODevice::ReadOnly | QIODevice::Text));
        QTextStream in(&text);
        in.setCodec("UTF-8");
        const QRegExp categoryCode = *column(table(pack, "dLandCategories"), "Code")->validator;
        QSet<QString> categories;
        while (!in.atEnd()) {
            const QStringList parts = in.readLine().split('\t');
            QCOMPARE(parts.size(), 2);
            // Each key must pass the Code column's own validator.
            QVERIFY2(categoryCode.exactMatch(parts.at(0)), qPrintable(parts.at(0)));
            QVERIFY(!parts.at(1).isEmpty());
            categories.insert(parts.at(0));
        }
        QCOMPARE(categories.size(), 7);
        QVERIFY(categories.contains("02"));

        // Query: run as the package document runs it, without a source document; three columns,
        // categories from the text file.
        QTemporaryDir dir;
        dir.setAutoRemove(!QTest::currentTestFailed());
        const QString produced = dir.filePath("dLandUse.txt");
        // An empty source path runs the query with no input document.
        QVERIFY(
            InternalQueryExecutor::executeTextQuery(QString(), locateInResource(folder, "dLandUse.xq"), produced, {}));
        InternalQueryExecutor::clearQueryHash(); // while the application object still lives
        QFile output(produced);
        QVERIFY(output.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(output.readAll()).split('\n');
        // Ten items after split means no trailing newline, which would add an empty last item and
        // fail the three-part check.
        QCOMPARE(lines.size(), 10);
        const QRegExp useCode = *column(table(pack, "dLandUse"), "Code")->validator;
        for (const QString& line : lines) {
            const QStringList parts = line.split('\t');
            QCOMPARE(parts.size(), 3);
            QVERIFY2(useCode.exactMatch(parts.at(0)), qPrintable(line));
            // The third part must be a category key read from the text file.
            QVERIFY2(categories.contains(parts.at(2)), qPrintable(line));
        }
        QVERIFY(lines.contains("201\tДля индивидуального жилищного строительства\t02"));
    }

    // The query input's query ships with the structure and counts the saved plots.
    void sampleQueryInputRuns()
    {
        PackControl* pack = readPackList()->setCurrentPack("MezhevoiPlan");
        const InputControl* plotCount = column(table(pack, "GeneralInfo"), "PlotCount");
        const QString query = locateInResource("Queries/" + pack->queryPath, plotCount->source);
        QVERIFY2(!query.isEmpty(), qPrintable(plotCount->source));
        // The sample package is the source document, and the two external variables name the table
        // and the row.
        const QString result = InternalQueryExecutor::executeQuery(
            TestEnvironment::sourcePath("resources/samples/MezhevoiPlan_obrazec.vdp"), query,
            { { "inputFormTable", "GeneralInfo" }, { "inputRow", 1 } });
        InternalQueryExecutor::clearQueryHash(); // while the application object still lives
        QCOMPARE(result, QString("3"));
        QCOMPARE(StatusCollector::instance().takeLines(), QStringList());
    }

    void sampleSmallStructure()
    {
        PackControl* pack = readPackList()->setCurrentPack("AktObsledovaniya");
        QCOMPARE(names(pack->realChildren), (QStringList { "ActInfo", "Photos" }));
        QVERIFY(table(pack, "ActInfo")->onlyOne);
        QCOMPARE(column(table(pack, "Photos"), "PhotoFile")->inputType, Type::FileRef);
        QCOMPARE(pack->pref, QString("Act_"));
    }

    void packIsReadOnce()
    {
        PackListControl* list = readPackList();
        // Indexes out of range and unknown names give null.
        QVERIFY(!list->setCurrentPack(-1));
        QVERIFY(!list->setCurrentPack(list->realChildren.size()));
        QVERIFY(!list->setCurrentPack("Unknown"));
        PackControl* pack = list->setCurrentPack(0);
        const QString first = shape(pack);
        // Selecting the same pack again by name returns the same object and leaves its tree
        // unchanged.
        QCOMPARE(list->setCurrentPack("MezhevoiPlan"), pack);
        QCOMPARE(shape(pack), first);
        // Only the selected pack gets loaded.
        QVERIFY(!static_cast<PackControl*>(list->realChildren.at(1))->loaded);
    }

    void brokenStructureReportsEveryFailure()
    {
        useResourceFolder(m_fixtures);
        PackListControl* list = readPackList();
        QCOMPARE(names(list->realChildren), QStringList { "Broken" });
        // The pack list itself reads without messages; the errors come when the pack is selected
        // and its structure read.
        QCOMPARE(StatusCollector::instance().takeLines(), QStringList());

        PackControl* pack = list->setCurrentPack("Broken");
        const QString tables = m_fixtures + "/FormTables/Broken/";
        // Compared as a full ordered list, so any new, lost or reordered message fails the test.
        const QStringList expected {
            kBadPath.arg("QueryPath", "../../etc"),
            "Предупреждение. Элемент: Broken - Испорченная структура содержит недопустимые атрибуты: Color",
            kNotAllowed.arg("Input").arg(3),
            "Ошибка! Невозможно найти файл для загрузки: Missing",
            "Ошибка! Невозможно открыть файл: " + tables + "Unopenable.xml",
            "Ошибка! Неправильная структура файла: " + tables + "Malformed.xml",
            "Предупреждение. Элемент: Code - Код содержит недопустимые атрибуты: ParentColumn",
            "Ошибка в регулярном выражении для контрола: Code - Код",
            "Ошибка. Не распознанный элемент ввода:Money",
            kBadPath.arg("Name", "../Escape"),
            kNotAllowed.arg("Hint").arg(1),
            kNotAllowed.arg("Column").arg(2),
            kNotAllowed.arg("Pack").arg(0),
            kNestsItself.arg("Main", "Main - Основная"),
            kNestsItself.arg("Main", "Loop - Петля"),
            kNestsItself.arg("Loop", "Loop - Петля"),
            "Ошибка! Неправильная структура XML для контрола: I - Поле",
            "Ошибка! Неправильная структура XML для контрола: G - Группа",
            "Ошибка! Неправильная структура XML для контрола: Truncated - Оборванный",
        };
        QCOMPARE(StatusCollector::instance().takeLines(), expected);

        // What could be read stays; what was refused is not in the tree.
        QCOMPARE(pack->queryPath, QString("Broken"));
        // Tables whose file is missing, unopenable or malformed stay in the pack by name; refused
        // elements leave no node.
        QCOMPARE(
            names(pack->realChildren), (QStringList { "Missing", "Unopenable", "Malformed", "Main", "Truncated" }));
        FormTableControl* main = table(pack, "Main");
        // A column with no name stays, listed with an empty name.
        QCOMPARE(names(main->realChildren), (QStringList { "Code", "Sum", "", "Note", "InGroup" }));
        QCOMPARE(names(main->nestedFormTables), QStringList { "Loop" });
        QCOMPARE(shape(main->nestedFormTables.at(0)), QString("Loop(LoopValue)"));
        // The unknown Money type falls back to Text.
        QCOMPARE(column(main, "Sum")->inputType, Type::Text);
        // A bad RegExp still leaves a validator, only an invalid one.
        QVERIFY(!column(main, "Code")->validator->isValid());
        // A truncated file keeps what was read before it broke off.
        QCOMPARE(shape(table(pack, "Truncated")), QString("Truncated(G(I))"));
    }

    void inputAttributes_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<Type>("type");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QList<int>>("columns"); // key, display, external, filter
        QTest::addColumn<QStringList>("messages");
        // Defaults: key 0, display 0, external -1, filter -1.
        const QList<int> none { 0, 0, -1, -1 };
        QTest::newRow("no attributes") << "<Input/>" << Type::Text << 0 << none << QStringList();
        QTest::newRow("empty type") << "<Input Type=''/>" << Type::Text << 0 << none << QStringList();
        QTest::newRow("unknown type") << "<Input Type='text'/>" << Type::Text << 0 << none
                                      << QStringList { "Ошибка. Не распознанный элемент ввода:text" };
        QTest::newRow("Number") << "<Input Type='Number'/>" << Type::Integer << 0 << none << QStringList();
        QTest::newRow("Number with decimals")
            << "<Input Type='Number' Decimals='2'/>" << Type::Float << 2 << none << QStringList();
        // Negative decimals give 0.
        QTest::newRow("Integer with negative decimals")
            << "<Input Type='Integer' Decimals='-3'/>" << Type::Integer << 0 << none << QStringList();
        QTest::newRow("Float") << "<Input Type='Float'/>" << Type::Float << 2 << none << QStringList();
        // For Float, 0 decimals is treated like none and gives 2.
        QTest::newRow("Float with 0 decimals")
            << "<Input Type='Float' Decimals='0'/>" << Type::Float << 2 << none << QStringList();
        QTest::newRow("Float with 4 decimals")
            << "<Input Type='Float' Decimals='4'/>" << Type::Float << 4 << none << QStringList();
        const QString tooMany
            = "Предупреждение. Элемент: d - Доля: число знаков после запятой %1 больше 15, принято 15";
        QTest::newRow("Float with 15 decimals") << "<Input Name='d' Label='Доля' Type='Float' Decimals='15'/>"
                                                << Type::Float << 15 << none << QStringList();
        // Above 15 the count is clamped to 15 with one warning, which quotes the given value.
        QTest::newRow("Float with 16 decimals clamped")
            << "<Input Name='d' Label='Доля' Type='Float' Decimals='16'/>" << Type::Float << 15 << none
            << QStringList { tooMany.arg("16") };
        // A Number with decimals becomes Float, so the same clamp applies to it.
        QTest::newRow("Number with 200000000 decimals clamped")
            << "<Input Name='d' Label='Доля' Type='Number' Decimals='200000000'/>" << Type::Float << 15 << none
            << QStringList { tooMany.arg("200000000") };
        // Decimals are kept on a Text input too.
        QTest::newRow("Text keeps decimals")
            << "<Input Type='Text' Decimals='3'/>" << Type::Text << 3 << none << QStringList();
        // Column attributes are 1-based in the file and 0-based in memory, so 2, 3, 4, 5 become 1,
        // 2, 3, 4. A value of 0 leaves the defaults.
        QTest::newRow("columns zero") << "<Input Type='Select' ForeignKeyColumn='0' ForeignDisplayColumn='0' "
                                         "ExternalColumn='0' FilterColumn='0'/>"
                                      << Type::Select << 0 << QList<int> { 0, 0, -1, -1 } << QStringList();
        QTest::newRow("columns given") << "<Input Type='Select' ForeignKeyColumn='2' ForeignDisplayColumn='3' "
                                          "ExternalColumn='4' FilterColumn='5'/>"
                                       << Type::Select << 0 << QList<int> { 1, 2, 3, 4 } << QStringList();
        // Values that are not numbers leave the defaults, with no message.
        QTest::newRow("columns not numbers") << "<Input Type='Select' ForeignKeyColumn='x' ExternalColumn='x'/>"
                                             << Type::Select << 0 << none << QStringList();
    }

    void inputAttributes()
    {
        QFETCH(QString, xml);
        QFETCH(Type, type);
        QFETCH(int, decimals);
        QFETCH(QList<int>, columns);
        QFETCH(QStringList, messages);
        // The input is created under a table wrapped in keepAlive.
        auto* formTable = keepAlive(new FormTableControl(nullptr));
        auto* input = new InputControl(formTable);
        readElement(input, xml);
        QCOMPARE(input->inputType, type);
        QCOMPARE(input->decimals, decimals);
        QCOMPARE((QList<int> { input->foreignKeyColumn, input->foreignDisplayColumn, input->externalColumn,
                     input->filterColumn }),
            columns);
        QCOMPARE(StatusCollector::instance().takeLines(), messages);
    }

    void inputFlagsAndValidator()
    {
        auto* formTable = keepAlive(new FormTableControl(nullptr));
        auto* guid = new InputControl(formTable);
        readElement(guid,
            "<Input Name='g' Label='L' Type='GUID' RegExp='.*' SpellCheck='false' Extended='1' "
            "Min='' Source='q.xq'/>");
        // A GUID input gets this fixed lowercase pattern, case-sensitive, in place of its RegExp
        // attribute.
        QCOMPARE(guid->validator->pattern(), QString("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"));
        QCOMPARE(guid->validator->caseSensitivity(), Qt::CaseSensitive);
        QVERIFY(!guid->spellCheck && guid->extended);
        QCOMPARE(guid->source, QString("q.xq"));
        // Without a Header attribute the header takes the label.
        QCOMPARE(guid->header, QString("L"));
        // An empty Min leaves no usable minimum.
        QVERIFY(!guid->minValue.isValid() || guid->minValue.isNull());

        auto* text = new InputControl(formTable);
        readElement(text, "<Input Name='t'><Other/></Input>");
        // A Text input without RegExp gets no validator; its unknown child element is refused and
        // reported.
        QVERIFY(!text->validator);
        QCOMPARE(StatusCollector::instance().takeLines(), QStringList { kNotAllowed.arg("Other").arg(1) });
    }

    void formTableAttributes_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QList<int>>("values"); // defaultView, tabLabelParentColumn, nCol, xCol, yCol, rCol
        // Defaults: view 0, no tab label column, point number, X and Y at 0, 1 and 2, and no
        // radius column.
        QTest::newRow("none") << "<FormTable/>" << QList<int> { 0, -1, 0, 1, 2, -1 };
        // A view above 0 becomes 1, and a negative one gives 0.
        QTest::newRow("view 5") << "<FormTable DefaultView='5'/>" << QList<int> { 1, -1, 0, 1, 2, -1 };
        QTest::newRow("view -1") << "<FormTable DefaultView='-1'/>" << QList<int> { 0, -1, 0, 1, 2, -1 };
        // 1-based in the file, so 2, 1, 3, 4, 5 become 1, 0, 2, 3, 4.
        QTest::newRow("columns") << "<FormTable TabLabelParentColumn='2' NCol='1' XCol='3' YCol='4' RCol='5'/>"
                                 << QList<int> { 0, 1, 0, 2, 3, 4 };
        // 0 and junk both give -1, unlike an empty attribute, which keeps the default.
        QTest::newRow("zero and junk") << "<FormTable TabLabelParentColumn='0' NCol='x' XCol='0'/>"
                                       << QList<int> { 0, -1, -1, -1, 2, -1 };
        QTest::newRow("empty is absent") << "<FormTable DefaultView='' NCol='' XCol=''/>"
                                         << QList<int> { 0, -1, 0, 1, 2, -1 };
    }

    void formTableAttributes()
    {
        QFETCH(QString, xml);
        QFETCH(QList<int>, values);
        auto* formTable = keepAlive(new FormTableControl(nullptr));
        formTable->loaded = true;
        readElement(formTable, xml);
        QCOMPARE((QList<int> { formTable->defaultView, formTable->tabLabelParentColumn, formTable->nCol,
                     formTable->xCol, formTable->yCol, formTable->rCol }),
            values);
        QCOMPARE(StatusCollector::instance().takeLines(), QStringList());
    }

    void secondReadKeepsWhatItDoesNotGive()
    {
        auto* formTable = keepAlive(new FormTableControl(nullptr));
        formTable->loaded = true;
        readElement(formTable, "<FormTable Name='T' Label='First' Required='1' Spatial='1' NCol='3' Ref='true'/>");
        readElement(formTable,
            "<FormTable Name='' Label='Second' Header='' Required='' Spatial='' NCol='' "
            "Ref='0'/>");
        // Empty attributes on the second read keep the earlier values, while Label and Ref given
        // again replace them.
        QCOMPARE(formTable->name, QString("T"));
        QCOMPARE(formTable->label, QString("Second"));
        QCOMPARE(formTable->header, QString("First"));
        QVERIFY(formTable->required && formTable->spatial && !formTable->ref);
        // NCol 3 from the first read is 2 in memory.
        QCOMPARE(formTable->nCol, 2);
        QVERIFY(formTable->hasSpatial);
    }

    void containment_data()
    {
        QTest::addColumn<QString>("packXml");
        QTest::addColumn<QString>("tableXml");
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QStringList>("messages");
        const QString plainPack = "<Pack Name='C'><FormTable Name='T'/></Pack>";
        // An input directly in a pack is refused together with what it contains, and the table
        // after it is still read.
        QTest::newRow("input in pack, skipped with its content")
            << "<Pack Name='C'><Input Name='I'><Input Name='J'/></Input><FormTable Name='T'/></Pack>"
            << "<FormTable Name='T'/>"
            << "C(T)" << QStringList { kNotAllowed.arg("Input").arg(3) };
        // A pack in a table is refused with its own table, and reading goes on with the following
        // input.
        QTest::newRow("pack in form table")
            << plainPack
            << "<FormTable Name='T'><Pack Name='P'><FormTable Name='U'/></Pack><Input Name='a'/></FormTable>"
            << "C(T(a))" << QStringList { kNotAllowed.arg("Pack").arg(2) };
        // A group in a pack may hold groups and tables but not inputs.
        QTest::newRow("group in pack holds what a pack holds")
            << "<Pack Name='C'><Group Name='g'><Input Name='x'/><Group Name='h'><FormTable Name='T'/></Group></Group>"
               "</Pack>"
            << "<FormTable Name='T'/>"
            << "C(g(h(T)))" << QStringList { kNotAllowed.arg("Input").arg(0) };
        // Groups in a table may hold inputs and further groups, but not a pack.
        QTest::newRow("groups in table hold inputs and tables")
            << plainPack
            << "<FormTable Name='T'><Group Name='g'><Input Name='x'/><Group Name='h'><Input Name='y'/>"
               "<Pack Name='p'/></Group></Group><Input Name='z'/></FormTable>"
            << "C(T(g(x,h(y)),z))" << QStringList { kNotAllowed.arg("Pack").arg(0) };
        // An unknown element hides its children, yet its following siblings are read.
        QTest::newRow("unknown element and following siblings")
            << plainPack << "<FormTable Name='T'><Foo><Input Name='hidden'/></Foo><Input Name='after'/></FormTable>"
            << "C(T(after))" << QStringList { kNotAllowed.arg("Foo").arg(2) };
        QTest::newRow("content of an input")
            << plainPack << "<FormTable Name='T'><Input Name='a'><Input Name='b'/></Input><Input Name='c'/></FormTable>"
            << "C(T(a,c))" << QStringList { kNotAllowed.arg("Input").arg(1) };
        // Text, comments and processing instructions give no node and no message.
        QTest::newRow("text and comments are skipped")
            << plainPack << "<FormTable Name='T'>text<!-- note --><?pi x?><Input Name='a'/></FormTable>"
            << "C(T(a))" << QStringList();
    }

    void tooDeepNestingIsSkippedAndReadingGoesOn_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("refused");
        // The pack list, the pack and the table take three levels.
        QTest::newRow("at the limit") << AbstractControl::maxNesting - 3 << false;
        QTest::newRow("one beyond") << AbstractControl::maxNesting - 2 << true;
        // Deep enough to overflow the stack of a recursive reader.
        QTest::newRow("twenty thousand") << 20000 << true;
    }

    void tooDeepNestingIsSkippedAndReadingGoesOn()
    {
        QFETCH(int, depth);
        QFETCH(bool, refused);
        // depth nested groups around the deep input, with a sibling input after all of them.
        QString groups;
        for (int i = 0; i < depth; ++i)
            groups += "<Group Name='g'>";
        groups += "<Input Name='deep'/>";
        for (int i = 0; i < depth; ++i)
            groups += "</Group>";
        QTemporaryDir dir;
        dir.setAutoRemove(!QTest::currentTestFailed());
        writeStructure(dir.path(), "<Pack Name='C'><FormTable Name='T'/></Pack>",
            "<FormTable Name='T' Label='Т'>" + groups + "<Input Name='after'/></FormTable>");
        useResourceFolder(dir.path());
        PackControl* pack = readPackList()->setCurrentPack("C");
        FormTableControl* t = table(pack, "T");
        QVERIFY(t);
        const QStringList lines = StatusCollector::instance().takeLines();
        // Whatever comes after the refused element is still read.
        QCOMPARE(t->realChildren.last()->name, QString("after"));
        QCOMPARE(t->indexByNameReal("deep") >= 0, !refused);
        if (refused) {
            // One message however deep the nesting goes.
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().startsWith("Ошибка! Вложенность контролов глубже 64 уровней: элемент "),
                qPrintable(lines.first()));
        } else {
            QCOMPARE(lines, QStringList());
        }
    }

    void containment()
    {
        QFETCH(QString, packXml);
        QFETCH(QString, tableXml);
        QFETCH(QString, tree);
        QFETCH(QStringList, messages);
        QTemporaryDir dir;
        dir.setAutoRemove(!QTest::currentTestFailed());
        writeStructure(dir.path(), packXml, tableXml);
        useResourceFolder(dir.path());
        PackControl* pack = readPackList()->setCurrentPack("C");
        QCOMPARE(shape(pack), tree);
        QCOMPARE(StatusCollector::instance().takeLines(), messages);
    }

    void selfNesting_data()
    {
        QTest::addColumn<QString>("packXml");
        QTest::addColumn<QString>("tableXml");
        QTest::addColumn<QString>("otherXml"); // FormTables/C/U.xml
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QStringList>("messages");
        const QString plainPack = "<Pack Name='C'><FormTable Name='T' Label='Т'/></Pack>";
        QTest::newRow("directly") << plainPack
                                  << "<FormTable Name='T'><Input Name='a'/><FormTable Name='T'/></FormTable>"
                                  << QString() << "C(T(a))" << QStringList { kNestsItself.arg("T", "T - Т") };
        // A name with the .xml extension is the same table.
        QTest::newRow("with extension") << plainPack << "<FormTable Name='T'><FormTable Name='T.xml'/></FormTable>"
                                        << QString() << "C(T)" << QStringList { kNestsItself.arg("T.xml", "T - Т") };
        // The cycle is caught one table down: U keeps its input but not the T inside it.
        QTest::newRow("through another")
            << plainPack << "<FormTable Name='T'><Group Name='g'><FormTable Name='U'/></Group></FormTable>"
            << "<FormTable Name='U' Label='У'><Input Name='u'/><FormTable Name='T'/></FormTable>"
            << "C(T(g(U(u))))" << QStringList { kNestsItself.arg("T", "U - У") };
        // Renamed R by its own file, the table still refuses a nested T, the file being read.
        QTest::newRow("renamed by its own file")
            << plainPack << "<FormTable Name='R' Label='Р'><FormTable Name='T'/><Input Name='a'/></FormTable>"
            << QString() << "C(R(a))" << QStringList { kNestsItself.arg("T", "R - Р") };
        QTest::newRow("inline in the pack structure")
            << "<Pack Name='C'><FormTable Name='T' Label='Т'><FormTable Name='T'/></FormTable></Pack>"
            << "<FormTable Name='T'/>" << QString() << "C(T)" << QStringList { kNestsItself.arg("T", "T - Т") };
        // The same table reached on two branches is no cycle, and both copies are read in full.
        QTest::newRow("same table twice is no cycle")
            << plainPack
            << "<FormTable Name='T'><FormTable Name='U'/><Group Name='g'><FormTable Name='U'/></Group>"
               "</FormTable>"
            << "<FormTable Name='U'><Input Name='u'/></FormTable>"
            << "C(T(U(u),g(U(u))))" << QStringList();
    }

    void selfNesting()
    {
        QFETCH(QString, packXml);
        QFETCH(QString, tableXml);
        QFETCH(QString, otherXml);
        QFETCH(QString, tree);
        QFETCH(QStringList, messages);
        QTemporaryDir dir;
        dir.setAutoRemove(!QTest::currentTestFailed());
        writeStructure(dir.path(), packXml, tableXml);
        if (!otherXml.isEmpty())
            writeFile(dir.path() + "/FormTables/C/U.xml", otherXml.toUtf8());
        useResourceFolder(dir.path());
        PackControl* pack = readPackList()->setCurrentPack("C");
        QCOMPARE(shape(pack), tree);
        const QStringList lines = StatusCollector::instance().takeLines();
        QCOMPARE(lines, messages);
        // Every self-nesting message is an error.
        for (const QString& line : lines)
            QVERIFY(line.startsWith("Ошибка!"));
    }

    void formTableOutsidePackReadsNoFile()
    {
        auto* lonely = keepAlive(new FormTableControl(nullptr));
        lonely->name = "Lonely";
        lonely->label = "Одинокая";
        // A table not under a pack, or one directly under the pack list, refuses to read a file
        // and reports it; a group is only marked loaded, with no message.
        lonely->readFromXmlFile(QString());
        QVERIFY(lonely->loaded);
        auto* list = keepAlive(new PackListControl(nullptr));
        auto* underList = new FormTableControl(list);
        underList->name = "UnderList";
        underList->readFromXmlFile("UnderList");
        auto* group = keepAlive(new GroupControl(nullptr));
        group->readFromXmlFile("Anything");
        QVERIFY(group->loaded);
        QCOMPARE(StatusCollector::instance().takeLines(),
            (QStringList { "Ошибка! Таблица формы Lonely - Одинокая не входит в пакет, файл её описания не загружается",
                "Ошибка! Таблица формы UnderList -  не входит в пакет, файл её описания не загружается" }));
    }

    void resourcePathsStayInside_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("tableFolder");
        QTest::addColumn<QStringList>("paths"); // query, form table, schema
        QTest::addColumn<QStringList>("messages");
        // Without attributes all three folders default to the pack name.
        QTest::newRow("defaults") << ""
                                  << "C" << QStringList { "C", "C", "C" } << QStringList();
        QTest::newRow("sub-folders") << "QueryPath='q/sub' FormTablePath='Shared/Common' SchemaPath='s'"
                                     << "Shared/Common" << QStringList { "q/sub", "Shared/Common", "s" }
                                     << QStringList();
        // Each refused path falls back to the pack name with one message, and the table is still
        // read from the default folder.
        QTest::newRow("parent folder") << "QueryPath='../x'"
                                       << "C" << QStringList { "C", "C", "C" }
                                       << QStringList { kBadPath.arg("QueryPath", "../x") };
        QTest::newRow("absolute") << "FormTablePath='/tmp'"
                                  << "C" << QStringList { "C", "C", "C" }
                                  << QStringList { kBadPath.arg("FormTablePath", "/tmp") };
        // Refused even though it starts with a step inside the folder.
        QTest::newRow("climbing out") << "SchemaPath='a/../../b'"
                                      << "C" << QStringList { "C", "C", "C" }
                                      << QStringList { kBadPath.arg("SchemaPath", "a/../../b") };
    }

    void resourcePathsStayInside()
    {
        QFETCH(QString, attributes);
        QFETCH(QString, tableFolder);
        QFETCH(QStringList, paths);
        QFETCH(QStringList, messages);
        QTemporaryDir dir;
        dir.setAutoRemove(!QTest::currentTestFailed());
        writeFile(dir.path() + "/Settings/Verdano.xml", "<Packs><Pack Name='C'/></Packs>");
        writeFile(dir.path() + "/PackStructs/C.xml",
            QString("<Pack Name='C' %1><FormTable Name='T'/></Pack>").arg(attributes).toUtf8());
        writeFile(
            dir.path() + "/FormTables/" + tableFolder + "/T.xml", "<FormTable Name='T'><Input Name='a'/></FormTable>");
        useResourceFolder(dir.path());
        PackControl* pack = readPackList()->setCurrentPack("C");
        QCOMPARE((QStringList { pack->queryPath, pack->formTablePath, pack->schemaPath }), paths);
        QCOMPARE(shape(pack), QString("C(T(a))"));
        QCOMPARE(StatusCollector::instance().takeLines(), messages);
    }

    void refusedNameReadsNothingOutside()
    {
        QTemporaryDir dir;
        dir.setAutoRemove(!QTest::currentTestFailed());
        writeStructure(
            dir.path(), "<Pack Name='C'><FormTable Name='../../Settings/Verdano' Label='Л'/></Pack>", "<FormTable/>");
        useResourceFolder(dir.path());
        PackControl* pack = readPackList()->setCurrentPack("C");
        // The refused table stays in the tree with an empty name, and its file lookup then fails
        // with no name in the message.
        QCOMPARE(shape(pack), QString("C()"));
        QCOMPARE(StatusCollector::instance().takeLines(),
            (QStringList {
                kBadPath.arg("Name", "../../Settings/Verdano"), "Ошибка! Невозможно найти файл для загрузки: " }));
    }

    void packListFile()
    {
        QTemporaryDir dir;
        dir.setAutoRemove(!QTest::currentTestFailed());
        useResourceFolder(dir.path() + "/empty");
        // Drops the last search folder too, so no pack list is found anywhere.
        globalResourcePaths().removeLast(); // not even the samples beside the executable
        PackListControl* missing = readPackList();
        QVERIFY(missing->realChildren.isEmpty());
        QCOMPARE(StatusCollector::instance().takeLines(),
            QStringList { "Ошибка! Невозможно найти файл для загрузки: Verdano" });

        // Only the first Packs element is read; a table and a group inside it are refused, and the
        // pack inside the group goes with it.
        writeFile(dir.path() + "/Settings/Verdano.xml",
            "<?xml version='1.0'?><Wrapper><Note/><Packs Name='Verdano'><Pack Name='A' QueryPath='qa'/>"
            "<FormTable Name='X'/><Group Name='g'><Pack Name='Q'/></Group><Pack Name='B'/></Packs>"
            "<Packs><Pack Name='Second'/></Packs></Wrapper>");
        useResourceFolder(dir.path());
        PackListControl* list = readPackList();
        QCOMPARE(shape(list), QString("Verdano(A,B)"));
        QCOMPARE(static_cast<PackControl*>(list->realChildren.at(0))->queryPath, QString("qa"));
        QCOMPARE(StatusCollector::instance().takeLines(),
            (QStringList { kNotAllowed.arg("FormTable").arg(4), kNotAllowed.arg("Group").arg(4) }));
    }

    void packStructureRenamesThePack()
    {
        QTemporaryDir dir;
        dir.setAutoRemove(!QTest::currentTestFailed());
        writeFile(dir.path() + "/Settings/Verdano.xml", "<Packs><Pack Name='A' Label='Первый'/></Packs>");
        writeFile(dir.path() + "/PackStructs/A.xml",
            "<Pack Name='B' Label='Второй'><FormTable Name='T' Label='Таблица'/></Pack>");
        writeFile(dir.path() + "/FormTables/A/T.xml", "<FormTable Label='Новая'><Input Name='a'/></FormTable>");
        useResourceFolder(dir.path());
        PackControl* pack = readPackList()->setCurrentPack("A");
        // The structure file's Name replaces the list's, but the header keeps the list's label and
        // the three folders keep the list's name A.
        QCOMPARE(pack->name, QString("B"));
        QCOMPARE(pack->header, QString("Первый"));
        QCOMPARE(
            (QStringList { pack->queryPath, pack->formTablePath, pack->schemaPath }), (QStringList { "A", "A", "A" }));
        QCOMPARE(shape(pack), QString("B(T(a))"));
        // The table file's Label replaces the label, while the header stays the one from the pack
        // structure.
        QCOMPARE(table(pack, "T")->label, QString("Новая"));
        QCOMPARE(table(pack, "T")->header, QString("Таблица"));
        QCOMPARE(StatusCollector::instance().takeLines(), QStringList());
    }
};

VERDANO_TEST_MAIN(TestStructureReader)
#include "tst_structurereader.moc"
