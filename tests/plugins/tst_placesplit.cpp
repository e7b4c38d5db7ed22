/*
 * Tests the place-split import: a dialog that reads a chosen XML address extract into fourteen
 * named cells, and the plug-in that wraps that dialog. Most tests build a placesplit::Dialog,
 * queue an answer to its file question through the harness hook, click its button and parse
 * stringResult() into ordered name/value pairs, which are compared with expectedCells. cleanup
 * checks that every queued answer was taken, so each queued answer must be followed by a click
 * that asks the question. Fixtures are read from the source tree; altered copies go into one
 * temporary directory shared by all tests. The plug-in tests call operation() and drive the modal
 * dialog through whenModalShown.
 */
#include "dialog.h"
#include "filequestion.h"
#include "importinterface.h"
#include "importplugin.h"
#include "pluginharness.h"
#include "testenvironment.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// The order matters: results are compared as ordered lists, and tests index into them by position
// (0 Region, 1 District, 2 City, 5 Street).
const QStringList cellNames = {"Region", "District", "City",   "UrbanDistrict", "Locality",
                               "Street", "Level1",   "Level2", "Level3",        "Other",
                               "Note",   "KLADR",    "OKATO",  "OKTMO"};
// The one operation the plug-in must list and accept; any other name gives an empty result.
const QString operationName = QStringLiteral("Адрес из выписки");

// All fourteen cells, empty but for the given ones.
Cells expectedCells(const QHash<QString, QString>& filled)
{
    Cells cells;
    // Follows cellNames order; a name missing from filled gets the empty QString that QHash::value
    // returns.
    for (const QString& name : cellNames)
        cells.append({name, filled.value(name)});
    return cells;
}

QString fixture(const QString& name)
{
    // Fixtures are read in place; tests that need other bytes write copies into m_dir instead.
    return TestEnvironment::sourcePath(QStringLiteral("tests/fixtures/placesplit/") + name);
}

QString writeFile(const QString& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir + QLatin1Char('/') + name;
    QFile file(path);
    // An empty path makes readExtract answer with an empty choice, which the dialog treats as a
    // cancel, so a failed write shows up as unchanged cells rather than as an open error.
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    // The QFile closes when it leaves scope, so the bytes are on disk before the dialog opens the
    // path.
    file.write(content);
    return path;
}

// The line the dialog shows under the file, empty when it shows none.
QString statusLine(const placesplit::Dialog& dialog)
{
    const auto* label = dialog.findChild<QLabel*>(QStringLiteral("statusLine"));
    // A missing or hidden label both count as no line, so tests can compare with an empty QString.
    return label && !label->isHidden() ? label->text() : QString();
}

// Reads `path` as the extract the user chose.
Cells readExtract(placesplit::Dialog& dialog, const QString& path)
{
    // The answer is queued before the click, because the click asks the question and takes the
    // answer then.
    answerNextFileQuestion(path);
    dialog.findChild<QPushButton*>(QStringLiteral("pushButton"))->click();
    // The result holds every cell, not only the ones this read filled.
    return parseCells(dialog.stringResult());
}

} // namespace

class TestPlaceSplit : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Stored lastPath and size would leak between tests: remembersSizeAndLastPath expects the
        // default 400×600, and the plug-in test expects an empty start directory.
        QSettings().clear();
        // QtTest runs every test on one object, so this directory and its files are shared; rows
        // reuse file names and overwrite each other.
        QVERIFY(m_dir.isValid());
        answerFileQuestions();
    }
    void cleanup()
    {
        // Leaves the written files on disk when the current test failed.
        m_dir.setAutoRemove(!QTest::currentTestFailed());
        // Each answer was asked for: the dialog asks through the hook, never a window of its own.
        QVERIFY(fileAnswers().isEmpty());
    }

    void readsNewerExtract()
    {
        placesplit::Dialog dialog;
        QCOMPARE(readExtract(dialog, fixture(QStringLiteral("extract_new.xml"))),
                 expectedCells({{"Region", "77"},
                                {"District", "р-н Тверской"},
                                {"City", "г Москва"},
                                {"Street", "ул Тверская"},
                                {"Level1", "д 7"},
                                {"Note", "г. Москва, ул. Тверская, д. 7"},
                                {"KLADR", "77000000000713400"},
                                {"OKATO", "45286585000"},
                                {"OKTMO", "45382000"}}));
        // The cell holds the region code, while the combo shows the region's name.
        QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("Region"))->currentText(), QStringLiteral("Г. Москва"));
        // The chosen path is shown with native separators.
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("fileLineEdit"))->text(),
                 QDir::toNativeSeparators(fixture(QStringLiteral("extract_new.xml"))));
    }

    void readsOlderExtract()
    {
        // The second block fills what it names; the first block's other values stay.
        placesplit::Dialog dialog;
        // Street comes from the second block while Note keeps the first block's text, which names
        // another street.
        QCOMPARE(readExtract(dialog, fixture(QStringLiteral("extract_old.xml"))),
                 expectedCells({{"Region", "16"},
                                {"District", "р-н Лаишевский"},
                                {"Locality", "с Сокуры"},
                                {"Street", "пер Садовый"},
                                {"Level1", "д 5"},
                                {"Level2", "корп 2"},
                                {"Note", "Республика Татарстан, р-н Лаишевский, с Сокуры, ул Ленина, д 5"},
                                {"KLADR", "1602400012300"},
                                {"OKATO", "92236000000"},
                                {"OKTMO", "92636000"}}));
    }

    // Each row gives the bytes written, the cells expected, and the status line expected, where an
    // empty line means none is shown. A read with no region code found in the table leaves Region
    // at "01", the combo's first entry.
    void readsExtractEdgeCases_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<Cells>("expected");
        QTest::addColumn<QString>("line");
        const QString noAddress = QStringLiteral("В выписке не найден адрес: поля не заполнены");

        // Type and name are joined with one space even when both are missing, so an element with
        // neither gives a single blank.
        QTest::newRow("level element without type and name gives one blank")
            << QByteArray("<extract_x><address><street><kind>x</kind></street></address></extract_x>")
            << expectedCells({{"Region", "01"}, {"Street", " "}})
            << QString();
        // The type "корп" with no name gives "корп" plus the joining space.
        QTest::newRow("type without name")
            << QByteArray("<extract_x><address><level2><type_level2>корп</type_level2></level2></address></extract_x>")
            << expectedCells({{"Region", "01"}, {"Level2", "корп "}})
            << QString();
        // Code 98 is not in the region table, so the selection stays on the first entry, "01".
        QTest::newRow("region code not in the table keeps the selection")
            << QByteArray("<extract_x><address><region><code>98</code></region><Other>у реки</Other></address>"
                          "</extract_x>")
            << expectedCells({{"Region", "01"}, {"Other", "у реки"}})
            << QString();
        // The prefix and namespace are ignored, elements are matched by local name, and code 99 is
        // in the table.
        QTest::newRow("newer root read with a prefix and a namespace")
            << QByteArray("<e:extract_base xmlns:e=\"urn:e\"><e:address><e:region><e:code>99</e:code></e:region>"
                          "<e:oktmo>55000000</e:oktmo></e:address></e:extract_base>")
            << expectedCells({{"Region", "99"}, {"OKTMO", "55000000"}})
            << QString();
        // "Extract" does not start with lowercase "extract", so it is read as the older
        // generation, whose names are case-sensitive; the lowercase address block is not found.
        QTest::newRow("root not starting with extract is read as the older generation")
            << QByteArray("<Extract><address><city><type_city>г</type_city><name_city>Тула</name_city></city>"
                          "</address></Extract>")
            << expectedCells({{"Region", "01"}})
            << noAddress;
        // Older components use attributes; a missing Type still gives the joining space, so Name
        // "Левобережный" becomes " Левобережный", and Level3's Value is joined the same way.
        QTest::newRow("older block inside an unrelated root")
            << QByteArray("<Doc><Address><Region>50</Region><City Type=\"г\" Name=\"Химки\"/>"
                          "<UrbanDistrict Name=\"Левобережный\"/><Level3 Value=\"1\"/></Address></Doc>")
            << expectedCells({{"Region", "50"}, {"City", "г Химки"}, {"UrbanDistrict", " Левобережный"},
                              {"Level3", " 1"}})
            << QString();
        // Matching older names outside Address are ignored; only the Address block fills cells.
        QTest::newRow("older components outside Address fill nothing")
            << QByteArray("<Doc><City Type=\"г\" Name=\"Тула\"/><Note>вне</Note><Address><Other>x</Other></Address>"
                          "</Doc>")
            << expectedCells({{"Region", "01"}, {"Other", "x"}})
            << QString();
        // The mismatched closing tag stops the read; OKTMO and KLADR read before it stay, OKATO is
        // not filled, and the line names the error's line.
        QTest::newRow("malformed XML keeps what was read before the error")
            << QByteArray("<extract_x><address><oktmo>1</oktmo><kladr>2</kladr><okato>3</oka></address>")
            << expectedCells({{"Region", "01"}, {"OKTMO", "1"}, {"KLADR", "2"}})
            << "Выписка прочитана только до ошибки в строке 1: проверьте поля адреса";
        // Entities are decoded and the text goes into the cell unescaped.
        QTest::newRow("text with markup characters")
            << QByteArray("<Doc><Address><Other>&lt;&amp;&quot;&gt;</Other></Address></Doc>")
            << expectedCells({{"Region", "01"}, {"Other", "<&\">"}})
            << QString();
        // A text the reader meets in pieces is one text.
        QTest::newRow("a newer name broken by a comment")
            << QByteArray("<extract_x><address><city><type_city>г</type_city><name_city>Мо<!-- x -->сква</name_city>"
                          "</city></address></extract_x>")
            << expectedCells({{"Region", "01"}, {"City", "г Москва"}})
            << QString();
        // The pieces before, inside and after the CDATA section form one text.
        QTest::newRow("an older text around a CDATA section")
            << QByteArray("<Doc><Address><Other>у <![CDATA[реки & леса]]> за мостом</Other></Address></Doc>")
            << expectedCells({{"Region", "01"}, {"Other", "у реки & леса за мостом"}})
            << QString();
        // A document with an internal subset fails as a whole with the not-XML line, so nothing is
        // filled and &b; is never expanded.
        QTest::newRow("document type declaration refused before any entity expands")
            << QByteArray("<!DOCTYPE Doc [<!ENTITY a \"AAAAAAAAAA\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                          "<Doc><Address><Other>&b;</Other></Address></Doc>")
            << expectedCells({{"Region", "01"}})
            << "Файл не прочитан как XML (ошибка в строке 1): адрес не заполнен";
        // An address-like block under another element is not the address block.
        QTest::newRow("no address block")
            << QByteArray("<extract_x><details><city><type_city>г</type_city></city></details></extract_x>")
            << expectedCells({{"Region", "01"}}) << noAddress;
        QTest::newRow("empty file") << QByteArray() << expectedCells({{"Region", "01"}})
                                    << "Файл не прочитан как XML (ошибка в строке 1): адрес не заполнен";
    }

    void readsExtractEdgeCases()
    {
        QFETCH(QByteArray, xml);
        QFETCH(Cells, expected);
        QFETCH(QString, line);
        placesplit::Dialog dialog;
        // Each row writes to the same name, overwriting the previous row's file.
        QCOMPARE(readExtract(dialog, writeFile(m_dir.path(), QStringLiteral("extract.xml"), xml)), expected);
        QCOMPARE(statusLine(dialog), line);
    }

    // For each fixture: three encodings times two line ends, two UTF-16 files with a byte order
    // mark that still declare UTF-8, and one UTF-8 file with a mark that declares windows-1251.
    // That is 6 + 2 + 1 = 9 rows per fixture and 18 in all. The declared column replaces the
    // declaration's encoding.
    void encodingsAndLineEndsFillTheSameFields_data()
    {
        QTest::addColumn<QString>("fixtureName");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("lineEnd");
        QTest::addColumn<QString>("declared");
        for (const QString name : {"extract_new.xml", "extract_old.xml"}) {
            for (const QString codec : {"UTF-8", "UTF-16LE", "UTF-16BE"}) {
                for (const QString lineEnd : {"\n", "\r\n"}) {
                    // A one-character line end is named LF and a two-character one CR LF.
                    QTest::addRow("%s, %s, %s", qPrintable(name), qPrintable(codec),
                                  lineEnd.size() == 1 ? "LF" : "CR LF")
                        << name << codec << lineEnd << (codec == "UTF-8" ? "UTF-8" : "UTF-16");
                }
            }
            // Saved again with a byte order mark by an editor that kept the declaration: the mark
            // tells the encoding, as XML readers take it.
            for (const QString codec : {"UTF-16LE", "UTF-16BE"})
                QTest::addRow("%s, %s, declared UTF-8", qPrintable(name), qPrintable(codec)) << name << codec << "\r\n" << "UTF-8";
            // Here the mark must win over a declaration naming a single-byte encoding.
            QTest::addRow("%s, UTF-8 with a mark, declared windows-1251", qPrintable(name))
                << name << "UTF-8 with a mark" << "\n" << "windows-1251";
        }
    }

    void encodingsAndLineEndsFillTheSameFields()
    {
        QFETCH(QString, fixtureName);
        QFETCH(QString, codec);
        QFETCH(QString, lineEnd);
        QFETCH(QString, declared);
        QFile original(fixture(fixtureName));
        QVERIFY(original.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(original.readAll());
        // CR LF is first turned into LF, so turning LF into CR LF afterwards cannot yield CR CR
        // LF.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1String("\n"), lineEnd);
        // Without the declaration, the replacement below would do nothing and the row would not
        // test the declared encoding.
        QVERIFY(text.contains(QLatin1String("encoding=\"UTF-8\"")));
        text.replace(QLatin1String("encoding=\"UTF-8\""), "encoding=\"" + declared + "\"");
        QByteArray bytes;
        if (codec.startsWith(QLatin1String("UTF-8"))) {
            // startsWith matches both "UTF-8" and "UTF-8 with a mark"; only the latter gets the
            // three mark bytes.
            bytes = (codec == QLatin1String("UTF-8") ? QByteArray() : QByteArray("\xef\xbb\xbf")) + text.toUtf8();
        } else {
            // As a Windows editor saves it: a byte order mark leads.
            const bool little = codec.endsWith(QLatin1String("LE"));
            // Each QChar is one 16-bit unit, written low byte first for LE; for example, U+0410
            // becomes 10 04 in LE and 04 10 in BE.
            bytes = little ? QByteArray("\xff\xfe") : QByteArray("\xfe\xff");
            for (const QChar c : qAsConst(text)) {
                const char high = char(c.unicode() >> 8);
                const char low = char(c.unicode() & 0xff);
                bytes.append(little ? low : high).append(little ? high : low);
            }
        }
        placesplit::Dialog expectedDialog;
        // The expectation is whatever the dialog reads from the untouched fixture, so the two
        // reads must agree rather than match a fixed list.
        const Cells expected = readExtract(expectedDialog, fixture(fixtureName));
        // District or City must be filled, so a reference read that filled nothing cannot pass
        // vacuously.
        QVERIFY(expected.at(1).second.size() > 0 || expected.at(2).second.size() > 0);
        placesplit::Dialog dialog;
        QCOMPARE(readExtract(dialog, writeFile(m_dir.path(), QStringLiteral("saved.xml"), bytes)), expected);
        // No status line means the re-encoded file was read whole.
        QCOMPARE(statusLine(dialog), QString());
    }

    void fileThatIsNoXmlFillsNothing()
    {
        placesplit::Dialog dialog;
        // Only the region selection, at its first entry, comes through.
        QCOMPARE(readExtract(dialog, fixture(QStringLiteral("not_xml.xml"))), expectedCells({{"Region", "01"}}));
    }

    void newFileClearsTheFieldsFirst()
    {
        placesplit::Dialog dialog;
        // This first read fills the fields and selects region 77.
        readExtract(dialog, fixture(QStringLiteral("extract_new.xml")));
        // A file that does not open leaves cleared fields, the path shown and the region kept.
        const QString missing = m_dir.filePath(QStringLiteral("gone.xml"));
        // The failed open clears every cell but keeps the selected region instead of resetting it
        // to the first entry.
        QCOMPARE(readExtract(dialog, missing), expectedCells({{"Region", "77"}}));
        // The detail between the parentheses varies, so only the prefix and suffix are checked; on
        // failure the actual line is printed.
        QVERIFY2(statusLine(dialog).startsWith(QStringLiteral("Файл выписки не открывается (")), qPrintable(statusLine(dialog)));
        QVERIFY(statusLine(dialog).endsWith(QStringLiteral("): адрес не заполнен")));
        // The path is shown even though it did not open.
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("fileLineEdit"))->text(),
                 QDir::toNativeSeparators(missing));
        // The next extract read whole takes the line away.
        readExtract(dialog, fixture(QStringLiteral("extract_old.xml")));
        // A read with no error hides the line again.
        QCOMPARE(statusLine(dialog), QString());
    }

    void cancelledFileChoiceChangesNothing()
    {
        placesplit::Dialog dialog;
        const Cells read = readExtract(dialog, fixture(QStringLiteral("extract_new.xml")));
        // An empty answer is a cancel: the cells and the shown path stay as the earlier read left
        // them.
        QCOMPARE(readExtract(dialog, QString()), read);
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("fileLineEdit"))->text(),
                 QDir::toNativeSeparators(fixture(QStringLiteral("extract_new.xml"))));
    }

    void withoutFileGivesFourteenEmptyCells()
    {
        placesplit::Dialog dialog;
        QCOMPARE(parseCells(dialog.stringResult()), expectedCells({}));
        // The region list stays empty until a file is read, so the Region cell is empty too.
        QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("Region"))->count(), 0);
    }

    void typedTextGoesIntoTheResultUnchanged()
    {
        placesplit::Dialog dialog;
        readExtract(dialog, fixture(QStringLiteral("extract_new.xml")));
        auto* street = dialog.findChild<QLineEdit*>(QStringLiteral("Street"));
        street->selectAll();
        // insert replaces the selected text; the spaces and markup characters must come back with
        // no trimming or escaping.
        street->insert(QStringLiteral("  пр-т <Мира> & \"1\" "));
        // Index 0 is the "01" entry.
        dialog.findChild<QComboBox*>(QStringLiteral("Region"))->setCurrentIndex(0);
        const Cells cells = parseCells(dialog.stringResult());
        QCOMPARE(cells.at(0), qMakePair(QStringLiteral("Region"), QStringLiteral("01")));
        QCOMPARE(cells.at(5), qMakePair(QStringLiteral("Street"), QStringLiteral("  пр-т <Мира> & \"1\" ")));
    }

    void remembersSizeAndLastPath()
    {
        const QString path = fixture(QStringLiteral("extract_old.xml"));
        {
            placesplit::Dialog dialog;
            QCOMPARE(dialog.size(), QSize(400, 600));
            readExtract(dialog, path);
            dialog.resize(500, 610);
        }
        QSettings settings;
        // The stored path is the one chosen, not the native-separator form shown in the line edit.
        QCOMPARE(settings.value(QStringLiteral("placesplit/lastPath")).toString(), path);
        QCOMPARE(settings.value(QStringLiteral("placesplit/size")).toSize(), QSize(500, 610));

        placesplit::Dialog dialog;
        QCOMPARE(dialog.size(), QSize(500, 610));
        QStringList seen;
        // The empty answer cancels, and seen records the question's caption, start path and
        // filter.
        answerNextFileQuestion(QString(), &seen);
        dialog.findChild<QPushButton*>(QStringLiteral("pushButton"))->click();
        QCOMPARE(seen,
                 QStringList({QStringLiteral("Выбрать файл"), path, QStringLiteral("Файлы XML (*.xml)")}));
    }

    void pluginOffersItsOperation()
    {
        QObject* plugin = loadImportPlugin(QStringLiteral("libplacesplit"));
        QVERIFY(plugin);
        // Both the class name and the interface id must be recognised.
        QVERIFY(plugin->qt_metacast("ImportPlugin"));
        QVERIFY(plugin->qt_metacast(ImportInterface_iid));
        auto* import = qobject_cast<ImportInterface*>(plugin);
        QVERIFY(import);
        QCOMPARE(import->operations(), QStringList{operationName});
        // An unknown operation must log this debug message and return an empty string.
        QTest::ignoreMessage(QtDebugMsg, "Unsupported operation");
        QCOMPARE(import->operation(QStringLiteral("Адрес по подсказкам DaData"), QString(), QString()), QString());
    }

    void pluginCancelReturnsNothing()
    {
        auto* import = qobject_cast<ImportInterface*>(loadImportPlugin(QStringLiteral("libplacesplit")));
        QVERIFY(import);
        bool shown = false;
        // Runs once the dialog is shown modally: it edits a field, then rejects.
        whenModalShown([&shown](QDialog* dialog) {
            shown = dialog->windowTitle() == QStringLiteral("Импорт адреса из выписки");
            dialog->findChild<QLineEdit*>(QStringLiteral("City"))->setText(QStringLiteral("г Тула"));
            dialog->reject();
        });
        // The edit made before the reject does not reach the result.
        QCOMPARE(import->operation(operationName, QStringLiteral("pack"), QStringLiteral("table")), QString());
        QVERIFY(shown);
        // Settings were cleared in init, so the size was stored by this cancelled dialog.
        QVERIFY(QSettings().contains(QStringLiteral("placesplit/size")));
    }

    void pluginReadsTheChosenExtract()
    {
        // The whole road from the plug-in's entry: its dialog, the file question, the read and the
        // result. The entry runs in-process, where the test answers the chooser hook; the loaded
        // module keeps a copy of the hook of its own.
        const QString path = fixture(QStringLiteral("extract_new.xml"));
        QStringList asked;
        bool shown = false;
        whenModalShown([&](QDialog* dialog) {
            shown = dialog->windowTitle() == QStringLiteral("Импорт адреса из выписки");
            // The answer is queued inside the callback, right before the click that asks for it.
            answerNextFileQuestion(path, &asked);
            dialog->findChild<QPushButton*>(QStringLiteral("pushButton"))->click();
            dialog->findChild<QLineEdit*>(QStringLiteral("Level3"))->setText(QStringLiteral("стр 2"));
            dialog->accept();
        });
        const QString result = m_plugin.operation(operationName, QString(), QString());
        QVERIFY(shown);
        QCOMPARE(asked,
                 QStringList({QStringLiteral("Выбрать файл"), QString(), QStringLiteral("Файлы XML (*.xml)")}));
        // Level3 typed after the read is in the result next to the values read from the extract.
        QCOMPARE(parseCells(result), expectedCells({{"Region", "77"},
                                                    {"District", "р-н Тверской"},
                                                    {"City", "г Москва"},
                                                    {"Street", "ул Тверская"},
                                                    {"Level1", "д 7"},
                                                    {"Level3", "стр 2"},
                                                    {"Note", "г. Москва, ул. Тверская, д. 7"},
                                                    {"KLADR", "77000000000713400"},
                                                    {"OKATO", "45286585000"},
                                                    {"OKTMO", "45382000"}}));
        // The result is the cell text, not an XML document.
        QVERIFY(!result.startsWith(QLatin1String("<?xml")));
        QCOMPARE(QSettings().value(QStringLiteral("placesplit/lastPath")).toString(), path);
    }

private:
    QTemporaryDir m_dir;
    // An in-process instance, unlike the module that loadImportPlugin loads.
    ImportPlugin m_plugin;
};

VERDANO_TEST_MAIN(TestPlaceSplit)
#include "tst_placesplit.moc"
