/*
 * Runs a sample package through PackTransformer and checks the status lines, the chosen error cell
 * and the on-disk target's verdict against its schema, using xmllint as a second judge. Each test
 * first calls openSample, which copies the sample's native file into a fresh temporary folder
 * (optionally with one planted edit), loads it into a PackHolder and builds the tree root from it.
 * Then it builds a transformer on the holder and root and reads its status lines through run.
 * Stage switches, the validation hook, resource paths, the pack schema and the default locale are
 * process-wide, so each test that changes them restores them afterwards.
 */
#include "../shell/screenshot.h"
#include "globalsettings.h"
#include "globalsettingsreset.h"
#include "names.h"
#include "nesttable.h"
#include "packagefolder.h"
#include "packholder.h"
#include "packtransformer.h"
#include "resourcepaths.h"
#include "samplepack.h"
#include "settingsdefaults.h"
#include "statuscollector.h"
#include "testfiles.h"
#include "treeitem.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProcess>
#include <QScopeGuard>

#include <memory>

namespace {

// The second line every case in failures expects, after the line naming what could not be opened
// or read.
const QString noPath = "Не удалось определить путь в целевом файле, по которому расположена ошибка";
// The file name the target has in the package folder once renaming is on; sampleIsValid and the
// planted-error tests look for it there.
const QString targetName = "GKUZU_3f2b8c1e-7d4a-4e9b-9c61-0a5d2e8f4b17_MP.xml";

QString schemaFile()
{
    // Resolved through the resource paths; initTestCase requires it to be found, so an empty
    // result stops the whole run.
    return locateInResource("Schemas/MezhevoiPlan", "MP_v01.xsd");
}

// The verdict of libxml2 on the same target and schema.
bool xmllintValid(const QString& target)
{
    // Any failure to finish, including a timeout or xmllint not starting, reads as invalid here,
    // so callers expecting false cannot tell that from a schema error.
    QProcess xmllint;
    xmllint.start("xmllint", { "--noout", "--schema", schemaFile(), target });
    return xmllint.waitForFinished(hangCeilingMs) && xmllint.exitStatus() == QProcess::NormalExit && xmllint.exitCode() == 0;
}

} // namespace

// The sample package's target against its schema, and an error in it traced back to its cell.
class TestValidation : public QObject
{
    Q_OBJECT
private:
    // A fresh folder per test from init; cleanup keeps it on disk when the test failed.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PackHolder> m_holder;
    std::unique_ptr<TreeItem> m_root;

    // The sample package in the test's folder, with line `line` (1-based) of its
    // native file changed from `from` to `to` when given.
    void openSample(int line = 0, const QString& from = QString(), const QString& to = QString())
    {
        // The samples folder is looked up next to the test executable, not in the working
        // directory.
        const QDir samples(QCoreApplication::applicationDirPath() + "/samples");
        // Splitting on '\n' and joining back the same way keeps every other line byte-for-byte, so
        // `line` counts file lines from 1.
        QStringList lines = QString::fromUtf8(readFile(samples.filePath("MezhevoiPlan_obrazec.vdp"))).split('\n');
        if (line > 0) {
            // The planted edit must hit the intended text, so a shifted sample fails here rather
            // than producing a misleading verdict.
            QVERIFY2(lines.at(line - 1).contains(from), qPrintable(lines.at(line - 1)));
            lines[line - 1].replace(from, to);
        }
        writeFile(m_dir->filePath("obrazec.vdp"), lines.join('\n').toUtf8());
        // The root was created from the holder, so it is dropped before the holder is replaced.
        m_root.reset();
        m_holder.reset(new PackHolder(samplePack(), nullptr));
        QVERIFY(m_holder->load(m_dir->filePath("obrazec.vdp")));
        m_root.reset(TreeItem::createPackNodeItem(m_holder.get()));
        // Cleared so run sees only the lines of the transform about to happen.
        StatusCollector::instance().clear();
    }

    QStringList run(PackTransformer& transformer)
    {
        // Runs whichever stages switchOn left enabled, then the collected lines are taken out of
        // the collector.
        transformer.transform();
        QStringList lines = StatusCollector::instance().takeLines();
        // The naming and transform lines are the business of other tests.
        while (!lines.isEmpty()
            && (lines.first().startsWith("Формируемый XML") || lines.first().startsWith("Преобразование")))
            lines.removeFirst();
        // Only leading lines are dropped; the loop stops at the first line that starts with
        // neither prefix.
        return lines;
    }

    static void switchOn(const QStringList& keys)
    {
        // Each of these eleven keys is set, so every stage not named in `keys` is switched off,
        // not left as a previous test had it.
        for (const QString& key :
            { Key::preChecks, Key::transformXml, Key::renameXml, Key::validateXml, Key::detectValidateError,
                Key::signFiles, Key::zipFiles, Key::deleteSigFiles, Key::stopOnError, Key::deleteOldXml, Key::moveZip })
            mutableGst[key] = keys.contains(key);
    }

private slots:
    void initTestCase()
    {
        installQtRussian();
        clearGlobalSettings();
        addDefaultSettingsGroups(mutableGst);
        // The process-wide setting is zeroed once here, before the sample pack is built and any
        // test runs.
        mutableGst[Key::procNum] = 0;
        samplePack();
        // Stops the run early when the schema cannot be found, since every validation below needs
        // it.
        QVERIFY(!schemaFile().isEmpty());
    }
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        // The default for each test: transform, rename, validate and trace the error, with
        // signing, zipping and the rest off.
        switchOn({ Key::renameXml, Key::transformXml, Key::validateXml, Key::detectValidateError });
    }
    void cleanup()
    {
        m_root.reset();
        m_holder.reset();
        // A failed test leaves its folder behind for inspection.
        m_dir->setAutoRemove(!QTest::currentTestFailed());
    }

    void sampleIsValid()
    {
        openSample();
        PackTransformer transformer(m_holder.get(), m_root.get());
        // With tracing on and no error, the success line is the only line left after run.
        QCOMPARE(run(transformer), QStringList { "Валидация прошла успешно" });
        QVERIFY(xmllintValid(m_dir->filePath(targetName)));
        // -1 is the row value that means no cell was chosen.
        QCOMPARE(transformer.errorRow, -1);
    }

    void plantedError_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("path");
        // The expected table line shows rows counted from 1, while row and nestedRow are 0-based:
        // row 1 with nestedRow 2 is shown as rows 2 and 3.
        QTest::addColumn<QString>("tableLine");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("table"); // top-level table, then the nested one's name when nested
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("nestedRow");
        QTest::addColumn<int>("column");
        QTest::newRow("letter in a nested coordinate")
            << 109 << "472360.00"
            << "47236O.00"
            << "MP/Package[1]/FormParcels[1]/NewParcel[2]/EntitySpatial[1]/SpatialElement[1]/SpelementUnit[3]/"
               "Ordinate[1]/@X"
            << "Форма-таблица, которой соответствует ошибка: Земельные участки/Образуемые участки, Ряд 2, "
               "вложенная форма-таблица: Координаты контуров, Ряд 3"
            << "Координата X, м"
            << "Plots/Contours" << 1 << 2 << 1;
        // The empty row before the second contour is written as no element of the target.
        QTest::newRow("letter in a coordinate of a second contour")
            << 138 << "472345.00"
            << "47234S.00"
            << "MP/Package[1]/FormParcels[1]/NewParcel[2]/EntitySpatial[1]/SpatialElement[2]/SpelementUnit[2]/"
               "Ordinate[1]/@X"
            << "Форма-таблица, которой соответствует ошибка: Земельные участки/Образуемые участки, Ряд 2, "
               "вложенная форма-таблица: Координаты контуров, Ряд 8"
            << "Координата X, м"
            << "Plots/Contours" << 1 << 7 << 1;
        // A top-level table has no nested row, so nestedRow is -1 and errorRow is compared with
        // row 0 instead; column 3 is that table's sheet-count field.
        QTest::newRow("top-level attribute") << 8 << ">4<"
                                             << ">четыре<"
                                             << "MP/GeneralCadastralWorks[1]/@Sheets"
                                             << "Форма-таблица, которой соответствует ошибка: Общие сведения, Ряд 1"
                                             << "Количество листов"
                                             << "GeneralInfo" << 0 << -1 << 3;
    }
    void plantedError()
    {
        QFETCH(int, line);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, path);
        QFETCH(QString, tableLine);
        QFETCH(QString, field);
        QFETCH(QString, table);
        QFETCH(int, row);
        QFETCH(int, nestedRow);
        QFETCH(int, column);
        openSample(line, from, to);
        PackTransformer transformer(m_holder.get(), m_root.get());
        const QStringList lines = run(transformer);
        // Five lines: the error header with its line number, the validator's message, then the
        // path, the table and the field.
        QCOMPARE(lines.size(), 5);
        QVERIFY2(lines.at(0).startsWith("Ошибка валидации, строка: ") && lines.at(0).endsWith(" - "),
            qPrintable(lines.at(0)));
        // The planted text appears in the validator's message without the angle brackets of the
        // native file: ">четыре<" must show up as "четыре".
        QVERIFY2(lines.at(1).contains(QString(to).remove(QLatin1Char('<')).remove(QLatin1Char('>'))),
            qPrintable(lines.at(1)));
        QCOMPARE(lines.mid(2),
            QStringList({ "Путь, по которому в целевом файле выявлена ошибка: " + path, tableLine,
                "Поле формы-таблицы, которому соответствует ошибка: " + field }));
        // xmllint must also reject the target, so the planted edit really breaks the schema and is
        // not only caught by PackTransformer.
        QVERIFY(!xmllintValid(m_dir->filePath(targetName)));

        NestTable* top = m_holder->realChild(table.section('/', 0, 0));
        // For nested cases the expected table is the nested table named by the part after '/',
        // taken from the top table's row `row`.
        NestTable* expected = nestedRow < 0 ? top : top->nestedChild(row, table.section('/', 1, 1));
        QVERIFY(expected);
        QCOMPARE(transformer.errorTable, expected);
        // A nested error reports its row inside the nested table; a top-level one reports the top
        // table's row.
        QCOMPARE(transformer.errorRow, nestedRow < 0 ? row : nestedRow);
        QCOMPARE(transformer.errorColumn, column);
    }

    // The package folder renamed away just before the validation, with a link of its name to
    // another folder holding a target of that name: the target this run wrote is validated and
    // traced, on both ways of opening beneath the folder.
    void validatesTheTargetOfTheHeldFolder_data()
    {
        // Selects one of the two ways PackageFolder opens paths inside the folder, through
        // PackageFolder::walkOnly.
        QTest::addColumn<bool>("walk");
        QTest::addColumn<bool>("valid");
        for (const bool walk : { false, true }) {
            const char* road = walk ? "walk" : "openat2";
            QTest::addRow("%s, valid target, a broken one elsewhere", road) << walk << true;
            QTest::addRow("%s, planted error, a valid target elsewhere", road) << walk << false;
        }
    }
    void validatesTheTargetOfTheHeldFolder()
    {
        // Each row puts the opposite verdict in the other folder, so reading the target through
        // the link would give the wrong result.
        QFETCH(bool, walk);
        QFETCH(bool, valid);
        QTemporaryDir other;
        if (valid) {
            // Unparsable on purpose: a success can only come from the target in the renamed
            // folder.
            writeFile(other.filePath(targetName), "<broken");
            openSample();
        } else {
            openSample();
            // A first clean run gives a valid target to copy aside before the planted error is
            // written.
            PackTransformer first(m_holder.get(), m_root.get());
            QCOMPARE(run(first), QStringList { "Валидация прошла успешно" });
            QVERIFY(QFile::copy(m_dir->filePath(targetName), other.filePath(targetName)));
            openSample(8, ">4<", ">четыре<");
        }
        const QString package = m_dir->path();
        PackageFolder::walkOnly = walk;
        // Runs just before validation: the package folder is moved aside and a link with its old
        // name now points at the other folder.
        PackTransformer::setValidationHook([&] {
            QDir().rename(package, package + "-moved");
            QFile::link(other.path(), package);
        });
        // Undoes the swap even when a check fails, so cleanup removes the real folder and later
        // tests see no hook or walk-only mode.
        const auto restore = qScopeGuard([&] {
            PackTransformer::setValidationHook(nullptr);
            PackageFolder::walkOnly = false;
            if (QFileInfo(package).isSymLink()) {
                QFile::remove(package);
                QDir().rename(package + "-moved", package);
            }
        });
        PackTransformer transformer(m_holder.get(), m_root.get());
        const QStringList lines = run(transformer);
        // Confirms the hook ran, so the verdicts below were reached with the link in place.
        QVERIFY(QFileInfo(package).isSymLink());
        if (valid) {
            QCOMPARE(lines, QStringList { "Валидация прошла успешно" });
        } else {
            QCOMPARE(lines.size(), 5);
            QCOMPARE(lines.at(2),
                QString("Путь, по которому в целевом файле выявлена ошибка: MP/GeneralCadastralWorks[1]/@Sheets"));
            QCOMPARE(transformer.errorColumn, 3);
        }
    }

    // The target holds an object the table has no row for (a query may add,
    // leave out or reorder them): the lines are written, but no cell is chosen.
    void tracedRowOutsideTable()
    {
        openSample();
        switchOn({ Key::renameXml, Key::transformXml });
        PackTransformer transformer(m_holder.get(), m_root.get());
        run(transformer);
        // Only transform and rename are on, so the target exists but has not been validated yet.
        const QString target = transformer.targetFileName();
        QString text = QString::fromUtf8(readFile(target));
        const int from = text.lastIndexOf("<NewParcel");
        // When the closing tag is missing, indexOf gives -1 and `to` becomes 11, so the check
        // below still catches it as long as the opening tag is past index 11.
        const int to = text.indexOf("</NewParcel>", from) + int(strlen("</NewParcel>"));
        QVERIFY(from > 0 && to > from);
        QString extra = text.mid(from, to - from);
        const int x = extra.indexOf(" X=\"");
        QVERIFY(x > 0);
        // Puts 'Z' right after the opening quote of X, so the copied value stops being a number.
        extra.insert(x + 4, 'Z');
        // The copy is appended after the last NewParcel; with three in the sample it becomes
        // NewParcel[4], a row the table does not have.
        text.insert(to, "\n" + extra);
        writeFile(target, text.toUtf8());

        int line = -1;
        int column = -1;
        QString message;
        QVERIFY(!transformer.validateTarget(line, column, message));
        // validateTarget may have added lines of its own; clearing leaves only the tracing's
        // lines.
        StatusCollector::instance().clear();
        transformer.detectValidateError(line, column, message);
        const QStringList lines = StatusCollector::instance().takeLines();
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines.at(0).contains("/NewParcel[4]/"), qPrintable(lines.at(0)));
        QVERIFY2(lines.at(1).startsWith("Форма-таблица, которой соответствует ошибка: Земельные участки/Образуемые "
                                        "участки, Ряд 4"),
            qPrintable(lines.at(1)));
        // The table line still names row 4, but no table or row is chosen for a row that does not
        // exist.
        QCOMPARE(transformer.errorTable, nullptr);
        QCOMPARE(transformer.errorRow, -1);
    }

    // The schema or the target cannot be read: one line, and no guessed location.
    void failures_data()
    {
        QTest::addColumn<QString>("schema"); // the structure's schema name, or a broken schema's text
        QTest::addColumn<bool>("transform");
        QTest::addColumn<QString>("line");
        QTest::newRow("no schema file") << "absent.xsd" << true << "Ошибка открытия файла схемы";
        QTest::newRow("schema with an error")
            << "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element" << true << "Ошибка в схеме";
        // An empty schema leaves the pack's schema as it is; with transform off no target is
        // written, so opening it fails.
        QTest::newRow("no target") << "" << false << "Ошибка открытия файла для валидации";
    }
    void failures()
    {
        QFETCH(QString, schema);
        QFETCH(bool, transform);
        QFETCH(QString, line);
        openSample();
        PackControl* pack = samplePack();
        const QString savedSchema = pack->schema;
        QStringList& paths = globalResourcePaths();
        const QStringList savedPaths = paths;
        if (schema.startsWith('<')) {
            // The broken schema goes under the temporary folder's res, and that folder is put
            // ahead of the resource paths so it wins.
            writeFile(m_dir->filePath("res/Schemas/MezhevoiPlan/MP_v01.xsd"), schema.toUtf8());
            paths.prepend(m_dir->filePath("res"));
        } else if (!schema.isEmpty()) {
            pack->schema = schema;
        }
        // Renaming is off in every case here, so the target keeps the name the transformer picks.
        switchOn({ Key::transformXml, Key::validateXml, Key::detectValidateError });
        // Turns transform off and keeps validation and tracing, so only the missing target can
        // fail.
        if (!transform)
            switchOn({ Key::validateXml, Key::detectValidateError });
        PackTransformer transformer(m_holder.get(), m_root.get());
        transformer.errorRow = 5;
        const QStringList lines = run(transformer);
        // Restored before the checks, so a failing comparison does not leave the pack or the
        // resource paths changed for later tests.
        pack->schema = savedSchema;
        paths = savedPaths;
        QCOMPARE(lines, QStringList({ line, noPath }));
        QCOMPARE(transformer.errorTable, nullptr);
    }

    // The user's number options outlive a validation.
    void localeKept()
    {
        QLocale russian(QLocale::Russian, QLocale::Russia);
        // OmitGroupSeparator is a user number option that must survive the run, not just the
        // locale's name.
        russian.setNumberOptions(QLocale::OmitGroupSeparator);
        QLocale::setDefault(russian);
        openSample();
        PackTransformer transformer(m_holder.get(), m_root.get());
        QCOMPARE(run(transformer), QStringList { "Валидация прошла успешно" });
        QCOMPARE(QLocale().name(), QString("ru_RU"));
        QCOMPARE(QLocale().numberOptions(), QLocale::NumberOptions(QLocale::OmitGroupSeparator));
        // With the option kept, 1234567 prints with no group separators.
        QCOMPARE(QLocale().toString(1234567), QString("1234567"));
    }

    // The window paints while the validator works: its numbers keep the user's form meanwhile.
    void viewsKeepTheirLocaleDuringValidation()
    {
        const QLocale saved;
        const auto restore = qScopeGuard([&] { QLocale::setDefault(saved); });
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        openSample();
        QString name;
        QString number;
        // Asked of the GUI thread from the worker, while the validation waits for the answer.
        PackTransformer::setValidationHook([&] {
            // Blocks the worker until the lambda has run on the application's thread, reading that
            // thread's default locale mid-validation.
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    name = QLocale().name();
                    number = QLocale().toString(1234.5, 'f', 2);
                },
                Qt::BlockingQueuedConnection);
        });
        // Removes the hook even when a check fails, so later tests run without it.
        const auto unhook = qScopeGuard([] { PackTransformer::setValidationHook({}); });
        PackTransformer transformer(m_holder.get(), m_root.get());
        QCOMPARE(run(transformer), QStringList { "Валидация прошла успешно" });
        QCOMPARE(name, QString("ru_RU"));
        // The Russian form groups thousands with a no-break space and uses a comma: 1234.5 gives
        // "1 234,50".
        QCOMPARE(number, QString("1\u00a0234,50"));
    }

    // Numbers and dates in the target are judged by the schema's forms whatever the user's
    // locale; libxml2 gives the same verdicts.
    void verdictApartFromLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("valid");
        for (const QString locale : { "C", "ru_RU", "de_DE", "en_US" }) {
            const QByteArray name = locale.toLatin1();
            // Rows where `to` equals `from` leave the sample untouched and must stay valid in
            // every locale.
            QTest::newRow(name + " point") << locale << 109 << "472360.00" << "472360.00" << true;
            QTest::newRow(name + " comma") << locale << 109 << "472360.00" << "472360,00" << false;
            QTest::newRow(name + " grouped") << locale << 109 << "472360.00" << "472,360.00" << false;
            QTest::newRow(name + " date") << locale << 6 << "2024-05-14" << "2024-05-14" << true;
            QTest::newRow(name + " local date") << locale << 6 << "2024-05-14" << "14.05.2024" << false;
        }
    }
    void verdictApartFromLocale()
    {
        QFETCH(QString, locale);
        QFETCH(int, line);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, valid);
        const QLocale saved;
        const auto restore = qScopeGuard([&] { QLocale::setDefault(saved); });
        QLocale::setDefault(QLocale(locale));
        openSample(line, from, to);
        // Error tracing is off, so the first line is either the success line or the validator's
        // error header.
        switchOn({ Key::renameXml, Key::transformXml, Key::validateXml });
        PackTransformer transformer(m_holder.get(), m_root.get());
        const QStringList lines = run(transformer);
        QVERIFY(!lines.isEmpty());
        QCOMPARE(lines.first() == "Валидация прошла успешно", valid);
        // The transformer's verdict must match xmllint's on the same file in each locale.
        QCOMPARE(xmllintValid(m_dir->filePath(targetName)), valid);
        // The validation must leave the default locale as the test set it.
        QCOMPARE(QLocale().name(), QLocale(locale).name());
    }
};

// A macro not shown here supplies the test executable's main for this class.
VERDANO_TEST_MAIN(TestValidation)
#include "tst_validation.moc"
