#include "dictionarymodel.h"
#include "testenvironment.h"
#include "typing.h"
#include "viewsettings.h"

#include "dictionarykeyindex.h"
#include "helpers.h"
#include "mycombobox.h"
#include "suggestcompletion.h"
#include "suggestdelegate.h"
#include "suggestproxymodel.h"
#include "tablecolumns.h"

#include <QAbstractItemModelTester>
#include <QAbstractTableModel>
#include <QDataWidgetMapper>
#include <QScreen>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

namespace {

enum Column { KeyCol, NameCol, RegionCol };

// Regions with the code of their federal district, which a dependent select
// filters by.
QStandardItemModel* regions(QObject* parent)
{
    return dictionaryModel(parent, QStringLiteral("Регионы"),
        { { "77", "Москва", "ЦФО" }, { "50", "Подмосковье", "ЦФО" }, { "63", "Самара", "ПФО" },
            { "16", "Татарстан", "ПФО" } });
}

// A shown window holding one extended select over the regions.
struct Form
{
    Form()
        : model(regions(&window))
        , combo(new MyComboBox(&window))
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(combo);
        combo->setModel(model);
        combo->setKeyColumn(KeyCol);
        combo->setModelColumn(NameCol);
        completion = new SuggestCompletion(combo);
        window.resize(400, 80);
        window.show();
        window.activateWindow();
        combo->setFocus();
    }

    QTreeView* popup() const { return completion->popupView(); }
    int popupRows() const { return completion->popupModel()->rowCount(); }
    QStringList popupTexts() const
    {
        QStringList texts;
        for (int row = 0; row < popupRows(); ++row)
            texts << completion->popupModel()->index(row, NameCol).data().toString();
        return texts;
    }

    QWidget window;
    QStandardItemModel* model;
    MyComboBox* combo;
    SuggestCompletion* completion = nullptr;
};

// A large dictionary that counts how often its texts are read.
class CountingDictionary : public QAbstractTableModel
{
public:
    explicit CountingDictionary(int rows)
        : m_rows(rows)
    {
        setObjectName(QStringLiteral("Пункты"));
    }

    static QString textOf(int row)
    {
        return row == 40000 ? QStringLiteral("Ёлкино") : QStringLiteral("Пункт %1").arg(row);
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return QVariant();
        if (role == Qt::DisplayRole)
            ++reads;
        else
            ++valueReads;
        return index.column() == KeyCol ? QString::number(index.row()) : textOf(index.row());
    }

    mutable int reads = 0;
    // Values read for the external filter.
    mutable int valueReads = 0;

private:
    int m_rows;
};

// An extended select over a large dictionary, shown in its window.
struct LargeForm
{
    explicit LargeForm(int rows)
        : dictionary(rows)
        , combo(new MyComboBox(&window))
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(combo);
        combo->setModel(&dictionary);
        combo->setKeyColumn(KeyCol);
        combo->setModelColumn(NameCol);
        completion = new SuggestCompletion(combo);
        window.resize(400, 80);
    }

    bool show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        combo->setFocus();
        return QTest::qWaitForWindowActive(&window, hangCeilingMs);
    }

    CountingDictionary dictionary;
    QWidget window;
    MyComboBox* combo;
    SuggestCompletion* completion = nullptr;
};

} // namespace

class TestSuggestCompletion : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        ViewSettings::reset();
        g_curPackName = QStringLiteral("Тест");
    }

    void modelsKeepContract()
    {
        Form form;
        QAbstractItemModelTester popupTester(form.completion->popupModel());
        QAbstractItemModelTester comboTester(form.completion->comboProxyModel());
        typeText(form.combo, QStringLiteral("ар"));
        form.model->appendRow({ new QStandardItem(QStringLiteral("99")), new QStandardItem(QStringLiteral("Арзамас")),
            new QStandardItem(QStringLiteral("ПФО")) });
        form.model->setData(form.model->index(0, NameCol), QStringLiteral("Марьино"));
        QCOMPARE(form.popupTexts(), QStringList({ "Марьино", "Самара", "Татарстан", "Арзамас" }));
        form.model->removeRow(2);
        QCOMPARE(form.popupTexts(), QStringList({ "Марьино", "Татарстан", "Арзамас" }));
    }

    // The texts are read while the editor waits for its first key, a slice at
    // a time; a change of the dictionary, also during the reading, is read anew.
    void textsReadWhileIdle()
    {
        Form form;
        for (int row = 0; row < 9000; ++row) {
            form.model->appendRow({ new QStandardItem(QString::number(row)),
                new QStandardItem(QStringLiteral("Пункт %1").arg(row)), new QStandardItem(QStringLiteral("ПФО")) });
        }
        QVERIFY(!form.completion->popupModel()->textsReady());
        QCoreApplication::processEvents();
        form.model->setData(form.model->index(2, NameCol), QStringLiteral("Сосновка"));
        VERDANO_TRY_VERIFY(form.completion->popupModel()->textsReady());
        form.model->setData(form.model->index(9003, NameCol), QStringLiteral("Сосновый Бор"));
        QVERIFY(!form.completion->popupModel()->textsReady());
        VERDANO_TRY_VERIFY(form.completion->popupModel()->textsReady());
        typeText(form.combo, QStringLiteral("сосн"));
        QCOMPARE(form.popupTexts(), QStringList({ "Сосновка", "Сосновый Бор" }));
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(form.combo, Qt::Key_Backspace);
        typeText(form.combo, QStringLiteral("кт 8998"));
        QCOMPARE(form.popupTexts(), QStringList({ "Пункт 8998" }));
    }

    // Opening and showing the field must not measure every entry of the
    // dictionary: it is as wide as its 30 characters.
    void openingMeasuresNoEntry()
    {
        LargeForm form(20000);
        form.window.show();
        const QSize hint = form.combo->sizeHint();
        form.combo->minimumSizeHint();
        QVERIFY(form.dictionary.reads < 1000);
        QVERIFY(hint.width() >= 30 * form.combo->fontMetrics().horizontalAdvance(QLatin1Char('X')));
    }

    // The first key over a large dictionary reads only a slice of its texts at
    // once and shows the matches found there; the others come in when the rest
    // is read, and a match found only then opens the pop-up.
    void firstKeyReadsASliceAndTheRestFollows()
    {
        const int rows = 50000;
        LargeForm form(rows);
        QVERIFY(form.show());
        QAbstractItemModelTester tester(form.completion->popupModel());
        form.dictionary.reads = 0;
        typeText(form.combo, QStringLiteral("9"));
        QVERIFY(form.dictionary.reads < rows / 2);
        QVERIFY(form.completion->popupView()->isVisible());
        QVERIFY(form.completion->popupModel()->rowCount() > 0);
        int nines = 0;
        for (int row = 0; row < rows; ++row)
            nines += CountingDictionary::textOf(row).contains(QLatin1Char('9'));
        VERDANO_TRY_COMPARE(form.completion->popupModel()->rowCount(), nines);
        QVERIFY(!form.completion->popupModel()->filteringAhead());
        QVERIFY(form.completion->popupView()->isVisible());

        LargeForm late(rows);
        QVERIFY(late.show());
        typeText(late.combo, QStringLiteral("ё"));
        QVERIFY(!late.completion->popupView()->isVisible());
        VERDANO_TRY_VERIFY(late.completion->popupView()->isVisible());
        QCOMPARE(late.completion->popupModel()->rowCount(), 1);
        QCOMPARE(late.completion->popupModel()->index(0, NameCol).data().toString(), QStringLiteral("Ёлкино"));
    }

    // Without an external filter the combo box's own list passes every row: the
    // editor's opening and its first key put none of them through a filter, yet
    // the list holds them all and a pick lands on the dictionary's row.
    void firstKeyFiltersNoRowOfTheComboList()
    {
        const int rows = 50000;
        LargeForm form(rows);
        QVERIFY(form.show());
        form.combo->setKeyText(QString::number(rows / 2));
        QCOMPARE(form.combo->currentIndex(), rows / 2);
        form.combo->lineEdit()->selectAll();
        // A row of the first slice: found whether the rest is read yet or not.
        typeText(form.combo, QStringLiteral("Пункт 3999"));
        QVERIFY(form.completion->popupView()->isVisible());
        QCOMPARE(form.completion->comboProxyModel()->rowsTested(), qint64(0));
        QCOMPARE(form.combo->count(), rows);

        QSignalSpy picked(form.completion, &SuggestCompletion::picked);
        QTest::keyClick(form.completion->popupView(), Qt::Key_Down);
        QTest::keyClick(form.completion->popupView(), Qt::Key_Return);
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.at(0).at(0).toInt(), 3999);
        QCOMPARE(form.combo->currentIndex(), 3999);
        QCOMPARE(form.combo->currentText(), QStringLiteral("Пункт 3999"));
    }

    // A pop-up the user closed while the rest of a large dictionary was still
    // being read stays closed when the rest comes in; the next key opens it.
    void closedPopupStaysClosedWhenTheRestIsRead_data()
    {
        QTest::addColumn<bool>("byClick"); // outside the pop-up, else by Escape
        QTest::newRow("Escape") << false;
        QTest::newRow("click outside") << true;
    }

    void closedPopupStaysClosedWhenTheRestIsRead()
    {
        QFETCH(bool, byClick);
        const int rows = 50000;
        LargeForm form(rows);
        QVERIFY(form.show());
        typeText(form.combo, QStringLiteral("9"));
        QTreeView* popup = form.completion->popupView();
        QVERIFY(popup->isVisible());
        QVERIFY(form.completion->popupModel()->filteringAhead());
        if (byClick)
            QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, QPoint(-10, -10));
        else
            QTest::keyClick(popup, Qt::Key_Escape);
        QVERIFY(!popup->isVisible());
        QCOMPARE(form.combo->currentText(), QStringLiteral("9"));
        VERDANO_TRY_VERIFY(!form.completion->popupModel()->filteringAhead());
        QCoreApplication::processEvents();
        QVERIFY(!popup->isVisible());

        typeText(form.combo, QStringLiteral("9"));
        QVERIFY(popup->isVisible());
        QCOMPARE(form.completion->popupModel()->index(0, NameCol).data().toString(), QStringLiteral("Пункт 99"));
    }

    // A list that starts from the texts another list read still answers its
    // first key from the first rows, and the others follow while idle.
    void listWithKeptTextsFiltersTheFirstRowsFirst()
    {
        const int rows = 50000;
        LargeForm form(rows);
        QVERIFY(form.show());
        typeText(form.combo, QStringLiteral("9"));
        VERDANO_TRY_VERIFY(form.completion->popupModel()->textsReady());
        VERDANO_TRY_VERIFY(!form.completion->popupModel()->filteringAhead());
        const int nines = form.completion->popupModel()->rowCount();
        form.completion->popupView()->hide();

        auto* later = new MyComboBox(&form.window);
        later->setModel(&form.dictionary);
        later->setKeyColumn(KeyCol);
        later->setModelColumn(NameCol);
        auto* completion = new SuggestCompletion(later);
        QVERIFY(completion->popupModel()->textsReady());
        later->show();
        later->setFocus();
        form.dictionary.reads = 0;
        typeText(later, QStringLiteral("9"));
        QVERIFY(completion->popupView()->isVisible());
        QVERIFY(completion->popupModel()->filteringAhead());
        QVERIFY(completion->popupModel()->rowCount() < nines);
        VERDANO_TRY_COMPARE(completion->popupModel()->rowCount(), nines);
        QVERIFY2(form.dictionary.reads < 1000, qPrintable(QString::number(form.dictionary.reads)));
    }

    // The texts one list read serve the next list over the same dictionary, until
    // the dictionary changes: the next list then reads them again.
    void keptTextsServeTheNextListUntilTheDictionaryChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("renamed") << "renamed" << "лука" << QStringList { "Самарская Лука" };
        QTest::newRow("inserted") << "inserted" << "лук" << QStringList { "Лукино" };
        QTest::newRow("removed") << "removed" << "моск" << QStringList { "Подмосковье" };
    }

    void keptTextsServeTheNextListUntilTheDictionaryChanges()
    {
        QFETCH(QString, change);
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        Form form;
        typeText(form.combo, QStringLiteral("моск"));
        VERDANO_TRY_VERIFY(form.completion->popupModel()->textsReady());
        const auto openOver = [&form] {
            auto* combo = new MyComboBox(&form.window);
            combo->setModel(form.model);
            combo->setKeyColumn(KeyCol);
            combo->setModelColumn(NameCol);
            auto* completion = new SuggestCompletion(combo);
            combo->show();
            return completion;
        };
        delete openOver()->parent();
        // Kept when every list over the dictionary is gone.
        delete form.combo;
        QVERIFY(openOver()->popupModel()->textsReady());

        if (change == "renamed")
            form.model->setData(form.model->index(2, NameCol), QStringLiteral("Самарская Лука"));
        else if (change == "inserted")
            form.model->insertRow(0, { new QStandardItem(QStringLiteral("01")), new QStandardItem(QStringLiteral("Лукино")),
                                         new QStandardItem(QStringLiteral("ЦФО")) });
        else
            form.model->removeRow(0);
        SuggestCompletion* completion = openOver();
        auto* later = static_cast<MyComboBox*>(completion->parent());
        later->setFocus();
        typeText(later, typed);
        VERDANO_TRY_VERIFY(completion->popupModel()->textsReady());
        QStringList texts;
        for (int row = 0; row < completion->popupModel()->rowCount(); ++row)
            texts << completion->popupModel()->index(row, NameCol).data().toString();
        QCOMPARE(texts, found);
    }

    // Once the dictionary's keys are read while idle, a key is found without
    // walking the rows, also by an editor opened later over the same dictionary.
    void keyFoundWithoutWalkingOnceRead()
    {
        const int rows = 50000;
        LargeForm form(rows);
        form.combo->setKeyText(QStringLiteral("40000"));
        QCOMPARE(form.combo->currentText(), QStringLiteral("Ёлкино"));
        const DictionaryKeyIndex* index = DictionaryKeyIndex::of(&form.dictionary, KeyCol);
        VERDANO_TRY_VERIFY(index->isReady());

        auto* later = new MyComboBox(&form.window);
        later->setModel(&form.dictionary);
        later->setKeyColumn(KeyCol);
        later->setModelColumn(NameCol);
        new SuggestCompletion(later);
        QCOMPARE(DictionaryKeyIndex::of(&form.dictionary, KeyCol), index);
        form.dictionary.valueReads = 0;
        later->setKeyText(QStringLiteral("30000"));
        QCOMPARE(later->currentText(), QStringLiteral("Пункт 30000"));
        later->setKeyText(QStringLiteral("нет такого"));
        QCOMPARE(later->currentIndex(), -1);
        QCOMPARE(later->keyText(), QStringLiteral("нет такого"));
        QVERIFY2(form.dictionary.valueReads < 100, qPrintable(QString::number(form.dictionary.valueReads)));
    }

    // A change of the dictionary drops the keys read; until they are read
    // again the rows are walked, and the first row holding a key is taken.
    void keyIndexFollowsTheDictionary()
    {
        Form form;
        const DictionaryKeyIndex* index = DictionaryKeyIndex::of(form.model, KeyCol);
        VERDANO_TRY_VERIFY(index->isReady());
        QCOMPARE(index->rowOf(QStringLiteral("63")), 2);
        form.model->setData(form.model->index(2, KeyCol), QStringLiteral("64"));
        QVERIFY(!index->isReady());
        form.combo->setKeyText(QStringLiteral("64"));
        QCOMPARE(form.combo->currentText(), QStringLiteral("Самара"));
        VERDANO_TRY_VERIFY(index->isReady());
        QCOMPARE(index->rowOf(QStringLiteral("64")), 2);
        QCOMPARE(index->rowOf(QStringLiteral("63")), -1);

        form.model->insertRow(0, { new QStandardItem(QStringLiteral("64")), new QStandardItem(QStringLiteral("Сызрань")),
                                     new QStandardItem(QStringLiteral("ПФО")) });
        QVERIFY(!index->isReady());
        VERDANO_TRY_VERIFY(index->isReady());
        form.combo->setKeyText(QStringLiteral("64"));
        QCOMPARE(form.combo->currentText(), QStringLiteral("Сызрань"));
        form.model->removeRow(0);
        VERDANO_TRY_VERIFY(index->isReady());
        form.combo->setKeyText(QStringLiteral("64"));
        QCOMPARE(form.combo->currentText(), QStringLiteral("Самара"));
        // A name column changing leaves the keys read.
        form.model->setData(form.model->index(1, NameCol), QStringLiteral("Область"));
        QVERIFY(index->isReady());
    }

    // Opening the editor filters a large dictionary by the external value for
    // the combo box's list only; the pop-up's rows are filtered at the first key.
    void openingFiltersTheDictionaryOnce()
    {
        const int rows = 20000;
        LargeForm form(rows);
        form.completion->setFilterColumn(KeyCol);
        form.dictionary.valueReads = 0;
        form.completion->setExternalValue(QStringLiteral("7"));
        QVERIFY(form.show());
        QCOMPARE(form.combo->count(), 1);
        // Beside the one walk, the combo box reads the first row it takes with the filtered list.
        QVERIFY2(form.dictionary.valueReads <= rows + 10, qPrintable(QString::number(form.dictionary.valueReads)));

        QAbstractItemModelTester tester(form.completion->popupModel());
        typeText(form.combo, QStringLiteral("кт"));
        QVERIFY(form.completion->popupView()->isVisible());
        QCOMPARE(form.completion->popupView()->model(), form.completion->popupModel());
        QCOMPARE(form.completion->popupModel()->rowCount(), 1);
        QCOMPARE(form.completion->popupModel()->index(0, NameCol).data().toString(), QStringLiteral("Пункт 7"));
    }

    // Filtering again while the texts are still being read (the external value
    // changed) reads the rest at once and leaves out no row.
    void refilterWhileReadingTakesEveryRow()
    {
        const int rows = 20000;
        LargeForm form(rows);
        QAbstractItemModelTester tester(form.completion->popupModel());
        // No idle step has run yet: the text finds only the first slice read.
        form.completion->popupModel()->setFilterText(QStringLiteral("99"));
        QVERIFY(form.completion->popupModel()->filteringAhead());
        form.completion->popupModel()->updateFiltered();
        int matches = 0;
        for (int row = 0; row < rows; ++row)
            matches += CountingDictionary::textOf(row).contains(QStringLiteral("99"));
        QCOMPARE(form.completion->popupModel()->rowCount(), matches);
        QVERIFY(form.completion->popupModel()->textsReady());
    }

    void typingOpensNarrowsEmptiesAndHides()
    {
        Form form;
        QVERIFY(form.combo->isEditable());
        typeText(form.combo, QStringLiteral("моск"));
        QVERIFY(form.popup()->isVisible());
        QCOMPARE(form.popupTexts(), QStringList({ "Москва", "Подмосковье" }));
        QCOMPARE(form.popup()->width(), form.combo->width());

        typeText(form.combo, QStringLiteral("ж"));
        QVERIFY(form.popup()->isVisible());
        QCOMPARE(form.popupRows(), 0);

        // Widening again brings back the rows the narrower text left out.
        QTest::keyClick(form.combo, Qt::Key_Backspace);
        QCOMPARE(form.popupTexts(), QStringList({"Москва", "Подмосковье"}));
        QTest::keyClick(form.combo, Qt::Key_Backspace);
        QCOMPARE(form.popupTexts(), QStringList({"Москва", "Подмосковье"}));
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(form.combo, Qt::Key_Backspace);
        QVERIFY(form.combo->currentText().isEmpty());
        QVERIFY(!form.popup()->isVisible());
    }

    void matchSegments_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("segments");
        QTest::newRow("at the start") << "Москва"
                                      << "моск" << QStringList({ "", "Моск", "ва" });
        QTest::newRow("inside, own case") << "Подмосковье"
                                          << "МОСК" << QStringList({ "Под", "моск", "овье" });
        QTest::newRow("at the end") << "Самара"
                                    << "ара" << QStringList({ "Сам", "ара", "" });
        QTest::newRow("no match") << "Самара"
                                  << "моск" << QStringList({ "Самара", "", "" });
        QTest::newRow("nothing typed") << "Самара"
                                       << "" << QStringList({ "Самара", "", "" });
    }

    void matchSegments()
    {
        QFETCH(QString, text);
        QFETCH(QString, typed);
        QFETCH(QStringList, segments);
        QCOMPARE(SuggestDelegate::segments(text, typed), segments);
    }

    void arrowKeysOpenThePopupAndAreConsumed()
    {
        Form form;
        QTest::keyClick(form.combo, Qt::Key_Down);
        QVERIFY(!form.popup()->isVisible());
        QCOMPARE(form.combo->currentIndex(), -1); // not stepped through the list

        form.combo->lineEdit()->setText(QStringLiteral("сама"));
        form.popup()->hide();
        QTest::keyClick(form.combo, Qt::Key_PageDown);
        QVERIFY(form.popup()->isVisible());
        QCOMPARE(form.combo->currentText(), QStringLiteral("сама"));
    }

    void returnTakesTheRowAndCommits()
    {
        Form form;
        QSignalSpy returns(form.combo->lineEdit(), &QLineEdit::returnPressed);
        QSignalSpy picks(form.completion, &SuggestCompletion::picked);
        typeText(form.combo, QStringLiteral("моск"));
        QTest::keyClick(form.popup(), Qt::Key_Down);
        QTest::keyClick(form.popup(), Qt::Key_Down);
        QCOMPARE(form.popup()->currentIndex().row(), 1);
        QTest::keyClick(form.popup(), Qt::Key_Return);

        QVERIFY(!form.popup()->isVisible());
        QCOMPARE(form.combo->currentText(), QStringLiteral("Подмосковье"));
        QCOMPARE(returns.count(), 1);
        QCOMPARE(picks.count(), 1);
        QVERIFY(form.completion->isSelectedInFiltered());
        QCOMPARE(form.combo->currentIndex(), 1); // the combo's own row of the pick
        QCOMPARE(form.combo->keyText(), QStringLiteral("50"));

        // The taken text opens no pop-up, and the next key is typing again.
        QTest::keyClick(form.combo, Qt::Key_Backspace);
        QVERIFY(form.popup()->isVisible());
    }

    void clickTakesTheRow()
    {
        Form form;
        typeText(form.combo, QStringLiteral("сам"));
        QCOMPARE(form.popupTexts(), QStringList({ "Самара" }));
        const QModelIndex first = form.completion->popupModel()->index(0, NameCol);
        form.popup()->setCurrentIndex(first);
        QTest::mouseClick(form.popup()->viewport(), Qt::LeftButton, {}, form.popup()->visualRect(first).center());
        QVERIFY(!form.popup()->isVisible());
        QCOMPARE(form.combo->currentText(), QStringLiteral("Самара"));
        QCOMPARE(form.combo->keyText(), QStringLiteral("63"));
    }

    void escapeKeepsTheTypedText()
    {
        Form form;
        typeText(form.combo, QStringLiteral("моск"));
        QTest::keyClick(form.popup(), Qt::Key_Down);
        QTest::keyClick(form.popup(), Qt::Key_Escape);
        QVERIFY(!form.popup()->isVisible());
        QCOMPARE(form.combo->currentText(), QStringLiteral("моск"));
        QVERIFY(!form.completion->isSelectedInFiltered());
    }

    void typingGoesOnWhileThePopupIsOpen()
    {
        Form form;
        typeText(form.combo, QStringLiteral("мос"));
        typeText(form.popup(), QStringLiteral("кв"));
        QCOMPARE(form.combo->currentText(), QStringLiteral("москв"));
        QCOMPARE(form.popupTexts(), QStringList({ "Москва" }));
        QVERIFY(form.popup()->isVisible());
    }

    // The pop-up takes the focus only for show: the edit goes on and ends only
    // when the focus really leaves the field.
    void openingThePopupDoesNotEndTheEdit()
    {
        Form form;
        auto* other = new QLineEdit(&form.window);
        form.window.layout()->addWidget(other);
        QVERIFY(QTest::qWaitForWindowActive(&form.window, hangCeilingMs));
        form.combo->setFocus();
        QSignalSpy finished(form.combo->lineEdit(), &QLineEdit::editingFinished);
        typeText(form.combo, QStringLiteral("мос"));
        QVERIFY(form.popup()->isVisible());
        QCOMPARE(finished.count(), 0);
        QTest::keyClick(form.popup(), Qt::Key_Escape);
        QVERIFY(!form.popup()->isVisible());
        QCOMPARE(finished.count(), 0);
        QCOMPARE(form.combo->currentText(), QStringLiteral("мос"));
        other->setFocus();
        QCOMPARE(QApplication::focusWidget(), other);
        QCOMPARE(finished.count(), 1);
    }

    void fixedExternalValueFiltersBothLists()
    {
        Form form;
        form.combo->setKeyText(QStringLiteral("77"));
        QCOMPARE(form.combo->currentText(), QStringLiteral("Москва"));
        form.completion->setFilterColumn(RegionCol);
        form.completion->setExternalValue(QStringLiteral("ПФО"));
        QCOMPARE(form.combo->count(), 2);
        QCOMPARE(form.combo->currentIndex(), -1);
        QVERIFY(!form.popup()->isVisible()); // the cleared text is no typing

        typeText(form.combo, QStringLiteral("а"));
        QCOMPARE(form.popupTexts(), QStringList({ "Самара", "Татарстан" }));

        // A pick lands on the filtered list's own row.
        QSignalSpy picks(form.completion, &SuggestCompletion::picked);
        QTest::keyClick(form.popup(), Qt::Key_Down);
        QTest::keyClick(form.popup(), Qt::Key_Down);
        QTest::keyClick(form.popup(), Qt::Key_Return);
        QCOMPARE(picks.count(), 1);
        QCOMPARE(picks.at(0).at(0).toInt(), 1);
        QCOMPARE(form.combo->currentIndex(), 1);
        QCOMPARE(form.combo->currentText(), QStringLiteral("Татарстан"));
        QCOMPARE(form.combo->keyText(), QStringLiteral("16"));
    }

    void externalComboGivesDependentSelects()
    {
        Form form;
        auto* districts = new QStandardItemModel(0, 1, &form.window);
        districts->appendRow(new QStandardItem(QStringLiteral("ЦФО")));
        districts->appendRow(new QStandardItem(QStringLiteral("ПФО")));
        auto* district = new QComboBox(&form.window);
        district->setModel(districts);
        district->setCurrentIndex(-1);
        form.completion->setExternalColumn(0);
        form.completion->setFilterColumn(RegionCol);
        form.completion->setExternalCombo(district);
        QCOMPARE(form.combo->count(), 0); // nothing chosen there, nothing here

        district->setCurrentIndex(0);
        QCOMPARE(form.combo->count(), 2);
        form.combo->setCurrentIndex(1);
        QCOMPARE(form.combo->currentText(), QStringLiteral("Подмосковье"));

        district->setCurrentIndex(1);
        QCOMPARE(form.combo->currentIndex(), -1);
        QVERIFY(form.combo->currentText().isEmpty());
        QVERIFY(!form.popup()->isVisible());
        typeText(form.combo, QStringLiteral("с"));
        QCOMPARE(form.popupTexts(), QStringList({ "Самара", "Татарстан" }));
    }

    // Whichever entry the box holds, the first of the list included, typing
    // over it offers the matches.
    void typingOverAnyEntryOffersTheMatches_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("row");
        QTest::newRow("first entry") << "77" << 0;
        QTest::newRow("second entry") << "50" << 1;
        QTest::newRow("last entry") << "16" << 3;
    }

    void typingOverAnyEntryOffersTheMatches()
    {
        QFETCH(QString, key);
        QFETCH(int, row);
        Form form;
        form.combo->setKeyText(key);
        QCOMPARE(form.combo->currentIndex(), row);
        QVERIFY(!form.popup()->isVisible());
        form.combo->lineEdit()->selectAll();
        typeText(form.combo, QStringLiteral("са"));
        QVERIFY(form.popup()->isVisible());
        QCOMPARE(form.popupTexts(), QStringList({ "Самара" }));
    }

    void noPopupForTheTextAlreadyHeld()
    {
        Form form;
        QStandardItemModel work(1, 3);
        work.setData(work.index(0, 2), QStringLiteral("Самара"));
        auto* mapper = new QDataWidgetMapper(&form.window);
        mapper->setModel(&work);
        mapper->toFirst();
        form.completion->setWorkColumn(2);
        QCOMPARE(form.completion->valueInWorkModel(Qt::DisplayRole).toString(), QStringLiteral("Самара"));
        form.combo->lineEdit()->setText(QStringLiteral("Самар"));
        QVERIFY(form.popup()->isVisible());
        form.popup()->hide();
        typeText(form.combo, QStringLiteral("а"));
        QVERIFY(!form.popup()->isVisible());
    }

    // After the display setting switches the select to the codes, the pop-up
    // filters and highlights the codes, not the names it was made with.
    void popupFollowsTheShownColumn()
    {
        Form form;
        typeText(form.combo, QStringLiteral("мо"));
        QCOMPARE(form.popupTexts(), QStringList({ "Москва", "Подмосковье" }));
        form.combo->lineEdit()->clear();
        form.combo->setModelColumn(KeyCol);
        typeText(form.combo, QStringLiteral("7"));
        QCOMPARE(form.popupTexts(), QStringList({ "Москва" }));
        QVERIFY(qobject_cast<SuggestDelegate*>(form.popup()->itemDelegateForColumn(KeyCol)));
        QVERIFY(!qobject_cast<SuggestDelegate*>(form.popup()->itemDelegateForColumn(NameCol)));
        QVERIFY(qobject_cast<SuggestDelegate*>(form.completion->comboListView()->itemDelegateForColumn(KeyCol)));
    }

    void columnWidthsStoredOnceAndShared()
    {
        Form form;
        typeText(form.combo, QStringLiteral("моск"));
        QVERIFY(form.popup()->isVisible());
        QHeaderView* header = form.popup()->header();
        for (int width : { 60, 80, 120 })
            header->resizeSection(NameCol, width);
        QVERIFY(readStoredColumnWidths(QStringLiteral("Регионы"), g_curPackName).isEmpty());
        VERDANO_TRY_COMPARE(readStoredColumnWidths(QStringLiteral("Регионы"), g_curPackName).value(NameCol), 120);
        QCOMPARE(form.completion->comboListView()->columnWidth(NameCol), 120);

        // A new select over the same dictionary opens its lists with them.
        Form other;
        typeText(other.combo, QStringLiteral("моск"));
        QVERIFY(other.popup()->isVisible());
        QCOMPARE(other.popup()->columnWidth(NameCol), 120);
        QCOMPARE(other.completion->comboListView()->columnWidth(NameCol), 120);
    }

    void screenshotOfTheOpenPopup()
    {
        Form form;
        typeText(form.combo, QStringLiteral("моск"));
        QVERIFY(form.popup()->isVisible());
        const QString dir = qEnvironmentVariable("VERDANO_SHOT_DIR");
        if (dir.isEmpty())
            return;
        QVERIFY(QTest::qWaitForWindowExposed(form.popup(), hangCeilingMs));
        QTest::qWait(200); // let the window manager-less screen settle before the grab
        QVERIFY(form.window.grab().save(dir + QStringLiteral("/suggest-combo.png")));
        QVERIFY(form.popup()->grab().save(dir + QStringLiteral("/suggest-popup.png")));
        // Under Xvfb: the whole screen, the pop-up window over the form.
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QStringLiteral("/suggest-screen.png")));
    }
};

VERDANO_TEST_MAIN(TestSuggestCompletion)
#include "tst_suggestcompletion.moc"
