#include "dictionarymodel.h"
#include "statuscollector.h"
#include "testenvironment.h"
#include "typing.h"
#include "viewsettings.h"

#include "mycombobox.h"
#include "mycombodelegate.h"
#include "suggestcompletion.h"
#include "suggestproxymodel.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

namespace {

enum DictColumn { KeyCol, NameCol, RegionCol };

QStandardItemModel* regions(QObject* parent)
{
    return dictionaryModel(parent, QStringLiteral("Регионы"),
        { { "77", "Москва", "ЦФО" }, { "50", "Подмосковье", "ЦФО" }, { "63", "Самара", "ПФО" } });
}

// The grid's side: a table of cells holding region keys, and the district in
// column 1 that an extended select may filter by.
QStandardItemModel* cells(QObject* parent, const QStringList& keys, const QString& district = QString())
{
    auto* model = new QStandardItemModel(0, 2, parent);
    for (const QString& key : keys)
        model->appendRow({ new QStandardItem(key), new QStandardItem(district) });
    return model;
}

// A second dictionary of as many rows, whose texts share nothing with the regions'.
QStandardItemModel* rivers(QObject* parent)
{
    return dictionaryModel(
        parent, QStringLiteral("Реки"), { { "1", "Волга", "ПФО" }, { "2", "Ока", "ЦФО" }, { "3", "Кама", "ПФО" } });
}

// A dictionary whose names share their first word, as land categories do.
QStandardItemModel* categories(QObject* parent)
{
    return dictionaryModel(parent, QStringLiteral("Категории"),
        { { "01", "Земли сельскохозяйственного назначения" }, { "02", "Земли населенных пунктов" },
            { "03", "Земли промышленности" }, { "05", "Земли лесного фонда" }, { "06", "Земли водного фонда" },
            { "10", "Прочие" } });
}

// Types the groups of keys into the widget: the keys of a group 10 ms apart,
// the groups a second apart, each key stamped with its time as the window
// system stamps it.
void typeTimed(QWidget* widget, const QStringList& groups)
{
    ulong time = 100000;
    for (const QString& group : groups) {
        time += 1000;
        for (const QChar c : group) {
            for (const QEvent::Type type : { QEvent::KeyPress, QEvent::KeyRelease }) {
                QKeyEvent key(type, c == QLatin1Char(' ') ? Qt::Key_Space : 0, Qt::NoModifier, QString(c));
                key.setTimestamp(time);
                QApplication::sendEvent(widget, &key);
            }
            time += 10;
        }
    }
}

} // namespace

class TestSelectInput : public QObject
{
    Q_OBJECT

private slots:
    void init() { ViewSettings::reset(); }

    // The texts one select read of its dictionary serve later selects over that
    // dictionary only: a select over another one filters by its own texts.
    void eachDictionaryFiltersByItsOwnTexts()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        QStandardItemModel* first = regions(&window);
        QStandardItemModel* second = rivers(&window);
        const auto openOver = [&window, layout](QStandardItemModel* dictionary) {
            auto* combo = new MyComboBox(&window);
            layout->addWidget(combo);
            combo->setModel(dictionary);
            combo->setKeyColumn(KeyCol);
            combo->setModelColumn(NameCol);
            auto* completion = new SuggestCompletion(combo);
            combo->show();
            return completion;
        };
        const auto offered = [](SuggestCompletion* completion, const QString& typed) {
            auto* combo = static_cast<MyComboBox*>(completion->parent());
            combo->setFocus();
            combo->lineEdit()->clear();
            typeText(combo, typed);
            QStringList texts;
            for (int row = 0; row < completion->popupModel()->rowCount(); ++row)
                texts << completion->popupModel()->index(row, NameCol).data().toString();
            completion->popupView()->hide();
            return texts;
        };
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window, hangCeilingMs));

        SuggestCompletion* overRegions = openOver(first);
        QCOMPARE(offered(overRegions, QStringLiteral("ма")), QStringList({ "Самара" }));
        VERDANO_TRY_VERIFY(overRegions->popupModel()->textsReady());
        SuggestCompletion* overRivers = openOver(second);
        QCOMPARE(offered(overRivers, QStringLiteral("ма")), QStringList({ "Кама" }));
        QCOMPARE(offered(overRivers, QStringLiteral("мос")), QStringList());
        // Opened after both were read, each list again takes its own dictionary's texts.
        delete overRegions->parent();
        delete overRivers->parent();
        QCOMPARE(offered(openOver(second), QStringLiteral("ок")), QStringList({ "Ока" }));
        QCOMPARE(offered(openOver(first), QStringLiteral("моск")), QStringList({ "Москва", "Подмосковье" }));
        QCOMPARE(offered(openOver(first), QStringLiteral("вол")), QStringList());
    }

    void keyRoundTrip_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("shown");
        QTest::newRow("first") << "77" << 0 << "Москва";
        QTest::newRow("last") << "63" << 2 << "Самара";
        QTest::newRow("not in the dictionary") << "99" << -1 << "";
        QTest::newRow("a display text is no key") << "Самара" << -1 << "";
        QTest::newRow("empty") << "" << -1 << "";
    }

    void keyRoundTrip()
    {
        QFETCH(QString, key);
        QFETCH(int, row);
        QFETCH(QString, shown);
        QWidget window;
        auto* combo = new MyComboBox(&window);
        combo->setModel(regions(&window));
        combo->setKeyColumn(KeyCol);
        combo->setModelColumn(NameCol);
        QSignalSpy changes(combo, &MyComboBox::keyTextChanged);
        combo->setKeyText(key);
        QCOMPARE(combo->currentIndex(), row);
        QCOMPARE(combo->currentText(), shown);
        // A key the dictionary does not hold is kept, not reported empty.
        QCOMPARE(combo->keyText(), key);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().first().toString(), key);

        combo->setCurrentIndex(1);
        emit combo->activated(1);
        QCOMPARE(combo->keyText(), QStringLiteral("50"));
    }

    void newModelClearsTheChoice()
    {
        QWidget window;
        auto* combo = new MyComboBox(&window);
        combo->setKeyColumn(KeyCol);
        combo->setModel(regions(&window));
        combo->setKeyText(QStringLiteral("63"));
        QSignalSpy changes(combo, &MyComboBox::keyTextChanged);
        combo->setModel(regions(&window));
        QCOMPARE(combo->currentIndex(), -1);
        QCOMPARE(combo->keyText(), QString());
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().first().toString(), QString());
    }

    void wheelNeverChangesTheChoice()
    {
        QWidget window;
        auto* combo = new MyComboBox(&window);
        combo->setModel(regions(&window));
        combo->setKeyColumn(KeyCol);
        combo->setKeyText(QStringLiteral("50"));
        window.show();
        for (int delta : { 120, -120, -120 }) {
            QWheelEvent wheel(QPointF(5, 5), QPointF(combo->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, delta),
                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(combo, &wheel);
            QVERIFY(!wheel.isAccepted());
        }
        QCOMPARE(combo->currentIndex(), 1);
        QCOMPARE(combo->keyText(), QStringLiteral("50"));
    }

    void listsAtMostTheSetLines()
    {
        mutableGst[Key::sizeComboLines] = 8;
        MyComboBox combo;
        QCOMPARE(combo.maxVisibleItems(), 7);
        QCOMPARE(combo.focusPolicy(), Qt::StrongFocus);
    }

    void delegateRoundTrip_data()
    {
        QTest::addColumn<bool>("userForm");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<QString>("shown");
        QTest::newRow("names") << true << false << "Москва";
        QTest::newRow("keys") << false << false << "77";
        QTest::newRow("extended") << true << true << "Москва";
    }

    void delegateRoundTrip()
    {
        QFETCH(bool, userForm);
        QFETCH(bool, extended);
        QFETCH(QString, shown);
        mutableGst[Key::behavDisplayUserData] = userForm;
        QObject owner;
        QStandardItemModel* grid = cells(&owner, { "77" });
        MyComboDelegate delegate(regions(&owner), KeyCol, NameCol, &owner);
        delegate.extended = extended;
        const QModelIndex index = grid->index(0, 0);
        QWidget parent;
        std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), index));
        auto* combo = qobject_cast<MyComboBox*>(editor.get());
        QVERIFY(combo);
        QCOMPARE(combo->isEditable(), extended);
        delegate.setEditorData(combo, index);
        QCOMPARE(combo->currentText(), shown);
        QCOMPARE(combo->property(combo->metaObject()->userProperty().name()).toString(), QStringLiteral("77"));

        QSignalSpy writes(grid, &QAbstractItemModel::dataChanged);
        delegate.setModelData(combo, grid, index);
        QCOMPARE(writes.count(), 0);

        combo->setCurrentIndex(2);
        emit combo->activated(2);
        delegate.setModelData(combo, grid, index);
        QCOMPARE(grid->data(index).toString(), QStringLiteral("63"));
    }

    // Tabbing through a cell must not erase a key the editor cannot show.
    void keyItCannotShowSurvivesFocus_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("not in the dictionary") << "unknown";
        QTest::newRow("dictionary unbound") << "unbound";
        QTest::newRow("hidden by the external filter") << "filtered";
        QTest::newRow("extended, not in the dictionary") << "extended";
    }

    void keyItCannotShowSurvivesFocus()
    {
        QFETCH(QString, kind);
        QObject owner;
        const QString key = kind == QLatin1String("unknown") || kind == QLatin1String("extended")
            ? QStringLiteral("99")
            : QStringLiteral("77");
        QStandardItemModel* grid = cells(&owner, { key }, QStringLiteral("ПФО"));
        MyComboDelegate delegate(&owner);
        delegate.keyColumn = KeyCol;
        delegate.displayColumn = NameCol;
        if (kind != QLatin1String("unbound"))
            delegate.dictionaryModel = regions(&owner);
        if (kind == QLatin1String("filtered") || kind == QLatin1String("extended"))
            delegate.extended = true;
        if (kind == QLatin1String("filtered")) {
            delegate.externalColumn = 1;
            delegate.filterColumn = RegionCol;
        }

        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* other = new QLineEdit(&window);
        layout->addWidget(other);
        const QModelIndex index = grid->index(0, 0);
        QWidget* editor = delegate.createEditor(&window, QStyleOptionViewItem(), index);
        layout->addWidget(editor);
        delegate.setEditorData(editor, index);
        window.show();
        window.activateWindow();
        editor->setFocus();
        VERDANO_TRY_VERIFY(editor->hasFocus());
        other->setFocus();
        VERDANO_TRY_VERIFY(!editor->hasFocus());
        QCOMPARE(editor->property("keyText").toString(), key);
        delegate.setModelData(editor, grid, index);
        QCOMPARE(grid->data(index).toString(), key);
    }

    // What an editable select commits is what the user sees.
    void extendedCommitsTheVisibleText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("marked");
        QTest::newRow("emptied") << ""
                                 << "" << false;
        QTest::newRow("a display text") << "Самара"
                                        << "63" << false;
        QTest::newRow("a key") << "50"
                               << "50" << false;
        // Text that names no entry goes to the cell as typed, marked.
        QTest::newRow("anything else") << "Самарканд"
                                       << "Самарканд" << true;
    }

    void extendedCommitsTheVisibleText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, marked);
        QObject owner;
        QStandardItemModel* grid = cells(&owner, { "77" });
        MyComboDelegate delegate(regions(&owner), KeyCol, NameCol, &owner);
        delegate.extended = true;
        QWidget window;
        const QModelIndex index = grid->index(0, 0);
        auto* combo = static_cast<MyComboBox*>(delegate.createEditor(&window, QStyleOptionViewItem(), index));
        delegate.setEditorData(combo, index);
        QCOMPARE(combo->currentText(), QStringLiteral("Москва"));
        combo->lineEdit()->setText(typed);
        delegate.setModelData(combo, grid, index);
        QCOMPARE(grid->data(index).toString(), stored);
        QCOMPARE(combo->isTextUnmatched(), marked);
        QCOMPARE(combo->lineEdit()->palette().color(QPalette::Text) == QColor(Qt::red), marked);
    }

    // A pick in one row's pop-up never reaches the next row's editor.
    void pickBelongsToItsRow()
    {
        QObject owner;
        QStandardItemModel* grid = cells(&owner, { "63", "77" });
        MyComboDelegate delegate(regions(&owner), KeyCol, NameCol, &owner);
        delegate.extended = true;
        QSignalSpy commits(&delegate, &QAbstractItemDelegate::commitData);
        QSignalSpy closes(&delegate, &QAbstractItemDelegate::closeEditor);

        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        const QModelIndex first = grid->index(0, 0);
        auto* combo = static_cast<MyComboBox*>(delegate.createEditor(&window, QStyleOptionViewItem(), first));
        layout->addWidget(combo);
        delegate.setEditorData(combo, first);
        window.show();
        window.activateWindow();
        combo->setFocus();
        auto* completion = combo->findChild<SuggestCompletion*>();
        QVERIFY(completion);
        combo->lineEdit()->clear();
        typeText(combo, QStringLiteral("моск"));
        QVERIFY(completion->popupView()->isVisible());
        QTest::keyClick(completion->popupView(), Qt::Key_Down);
        QTest::keyClick(completion->popupView(), Qt::Key_Down);
        QTest::keyClick(completion->popupView(), Qt::Key_Return);
        QCOMPARE(commits.count(), 1);
        QCOMPARE(closes.count(), 1);
        QCOMPARE(combo->keyText(), QStringLiteral("50"));
        delegate.setModelData(combo, grid, first);
        QCOMPARE(grid->data(first).toString(), QStringLiteral("50"));
        QVERIFY(!completion->isSelectedInFiltered());

        // The same editor reused for the next row shows that row's key.
        const QModelIndex second = grid->index(1, 0);
        delegate.setEditorData(combo, second);
        QVERIFY(!completion->isSelectedInFiltered());
        QCOMPARE(combo->keyText(), QStringLiteral("77"));
        delegate.setModelData(combo, grid, second);
        QCOMPARE(grid->data(second).toString(), QStringLiteral("77"));

        // Typing in the pop-up after the pick moves its rows; the key stays.
        delegate.setEditorData(combo, first);
        combo->lineEdit()->clear();
        typeText(combo, QStringLiteral("моск"));
        QTest::keyClick(completion->popupView(), Qt::Key_Down);
        QTest::keyClick(completion->popupView(), Qt::Key_Return);
        QCOMPARE(combo->keyText(), QStringLiteral("77"));
        completion->popupModel()->setFilterText(QStringLiteral("подм"));
        QCOMPARE(combo->keyText(), QStringLiteral("77"));
    }

    void externalValueFromTheEditedRow()
    {
        QObject owner;
        QStandardItemModel* grid = cells(&owner, { "63" }, QStringLiteral("ПФО"));
        MyComboDelegate delegate(regions(&owner), KeyCol, NameCol, &owner);
        delegate.extended = true;
        delegate.externalColumn = 1;
        delegate.filterColumn = RegionCol;
        QWidget window;
        const QModelIndex index = grid->index(0, 0);
        auto* combo = static_cast<MyComboBox*>(delegate.createEditor(&window, QStyleOptionViewItem(), index));
        QCOMPARE(combo->count(), 1);
        delegate.setEditorData(combo, index);
        QCOMPARE(combo->currentText(), QStringLiteral("Самара"));

        // A fixed external model: its first row decides.
        QStandardItemModel* header = cells(&owner, { "x" }, QStringLiteral("ЦФО"));
        delegate.externalModel = header;
        auto* second = static_cast<MyComboBox*>(delegate.createEditor(&window, QStyleOptionViewItem(), index));
        QCOMPARE(second->count(), 2);
    }

    // A plain select goes to the first entry whose name begins with the keys
    // typed together, a space included; a key that begins no entry changes
    // nothing and says so.
    void typingChoosesByTheNamesBeginning_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("told");
        const QString none = QStringLiteral("В справочнике нет значения, начинающегося с «%1»");
        QTest::newRow("a Latin letter") << QStringList { "x" } << "02" << none.arg("x");
        QTest::newRow("a Cyrillic letter no name begins") << QStringList { "ы" } << "02" << none.arg("ы");
        QTest::newRow("the code, names shown") << QStringList { "03" } << "02" << none.arg("03");
        QTest::newRow("the digit of the code") << QStringList { "3" } << "02" << none.arg("3");
        QTest::newRow("a later word") << QStringList { "насел" } << "02" << none.arg("насел");
        QTest::newRow("a later word after a pause") << QStringList { "Земли", "лесн" } << "03" << none.arg("лесн");
        QTest::newRow("first word and a letter") << QStringList { "Земли л" } << "05" << QString();
        QTest::newRow("in lower case") << QStringList { "земли в" } << "06" << QString();
        QTest::newRow("the whole name") << QStringList { "Земли водного фонда" } << "06" << QString();
        QTest::newRow("back to an entry above") << QStringList { "Земли с" } << "01" << QString();
        QTest::newRow("the entry held") << QStringList { "Земли н" } << "02" << QString();
        // The first letters found an entry; the rest leave it.
        QTest::newRow("letters after no match") << QStringList { "Земли x" } << "03" << none.arg("Земли x");
        QTest::newRow("a first letter steps past the entry held") << QStringList { "З" } << "03" << QString();
        QTest::newRow("the same letter twice begins no name") << QStringList { "ЗЗ" } << "03" << none.arg("ЗЗ");
        QTest::newRow("the same letter after a pause steps on") << QStringList { "З", "З" } << "05" << QString();
        QTest::newRow("a new search after a pause") << QStringList { "Земли л", "П" } << "10" << QString();
        QTest::newRow("no match after a pause") << QStringList { "Земли л", "в" } << "05" << none.arg("в");
    }

    void typingChoosesByTheNamesBeginning()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, stored);
        QFETCH(QString, told);
        QObject owner;
        QStandardItemModel* grid = cells(&owner, { "02" });
        MyComboDelegate delegate(categories(&owner), KeyCol, NameCol, &owner);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        const QModelIndex index = grid->index(0, 0);
        auto* combo = static_cast<MyComboBox*>(delegate.createEditor(&window, QStyleOptionViewItem(), index));
        layout->addWidget(combo);
        delegate.setEditorData(combo, index);
        window.show();
        window.activateWindow();
        combo->setFocus();
        VERDANO_TRY_VERIFY(combo->hasFocus());
        StatusCollector::instance().clear();

        typeTimed(combo, typed);
        QVERIFY(!combo->view()->isVisible());
        delegate.setModelData(combo, grid, index);
        QCOMPARE(grid->data(index).toString(), stored);
        QCOMPARE(combo->keyText(), stored);
        const QStringList lines = StatusCollector::instance().lines();
        QCOMPARE(lines.isEmpty() ? QString() : lines.last(), told);
    }

    // A space opens the list only as the first key of a search; within one it
    // is part of the name, and the keys after it go on searching.
    void spaceOpensTheListOnlyFirst_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("a first space") << QStringList { " " } << true << "05";
        QTest::newRow("a space after a pause") << QStringList { "Земли", " " } << true << "06";
        QTest::newRow("a space within a search") << QStringList { "Земли " } << false << "06";
    }

    void spaceOpensTheListOnlyFirst()
    {
        QFETCH(QStringList, typed);
        QFETCH(bool, open);
        QFETCH(QString, chosen);
        QWidget window;
        auto* combo = new MyComboBox(&window);
        combo->setModel(categories(&window));
        combo->setKeyColumn(KeyCol);
        combo->setModelColumn(NameCol);
        combo->setKeyText(QStringLiteral("05"));
        window.show();
        window.activateWindow();
        combo->setFocus();
        VERDANO_TRY_VERIFY(combo->hasFocus());
        typeTimed(combo, typed);
        QCOMPARE(combo->view()->isVisible(), open);
        combo->hidePopup();
        QCOMPARE(combo->keyText(), chosen);
    }

    // A commit, a new record and the focus coming back each start a new
    // search: the next letter is not added to the letters typed before.
    void searchStartsAfreshAfter_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("a commit") << "commit";
        QTest::newRow("a new record") << "record";
        QTest::newRow("the focus coming back") << "focus";
    }

    void searchStartsAfreshAfter()
    {
        QFETCH(QString, step);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* combo = new MyComboBox(&window);
        auto* other = new QLineEdit(&window);
        layout->addWidget(combo);
        layout->addWidget(other);
        combo->setModel(categories(&window));
        combo->setKeyColumn(KeyCol);
        combo->setModelColumn(NameCol);
        combo->setKeyText(QStringLiteral("02"));
        window.show();
        window.activateWindow();
        combo->setFocus();
        VERDANO_TRY_VERIFY(combo->hasFocus());
        typeText(combo, QStringLiteral("П"));
        QCOMPARE(combo->keyText(), QStringLiteral("10"));
        if (step == QLatin1String("commit")) {
            combo->markCommitted();
        } else if (step == QLatin1String("record")) {
            combo->setKeyText(QStringLiteral("10"));
        } else {
            other->setFocus();
            VERDANO_TRY_VERIFY(other->hasFocus());
            combo->setFocus();
            VERDANO_TRY_VERIFY(combo->hasFocus());
        }
        // Added to the П typed before, the letter would find nothing.
        typeText(combo, QStringLiteral("З"));
        QCOMPARE(combo->keyText(), QStringLiteral("01"));
    }
};

VERDANO_TEST_MAIN(TestSelectInput)
#include "tst_selectinput.moc"
