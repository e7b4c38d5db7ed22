/*
 * Qt tests for the form view, which edits one row of a table instance at a time through a widget
 * mapper and keeps that row and the focused column in step with a selection model. Most tests
 * build a PackHolder over one shared definition tree, wrap one of its tables in an Instance, bind
 * the view with setModel then setSelectionModel, and then act on the editors that widgets()
 * returns by column. They check several things: status colours, rebinding to another instance,
 * number and date editors under different locales and display modes, file choosers that append
 * rows, query buttons, read-only dictionary forms and dependent selects. Global settings are reset
 * before each test, because several tests write display flags into them.
 */
#include "../core/tabletrees.h"
#include "annexfixture.h"
#include "samplepack.h"
#include "testenvironment.h"
#include "testfiles.h"
#include "viewsettings.h"

#include "mycombobox.h"
#include "mycombodelegate.h"
#include "mydateedit.h"
#include "myfilerefedit.h"
#include "myformview.h"
#include "myspinbox.h"
#include "mylineeditxquery.h"
#include "mytablemodel.h"
#include "mytableview.h"
#include "packholder.h"
#include "suggestcompletion.h"
#include "suggestproxymodel.h"

#include <QAbstractItemModelTester>
#include <QCalendarWidget>
#include <QDataWidgetMapper>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace TableTrees;
using Type = InputControl::InputType;

namespace {

// Indices of the editors in view.widgets() for table T, in the order definitions() adds its
// inputs: a is 0, n is 1 and so on up to x at 7.
enum Column { TextCol, NumberCol, File1Col, File2Col, Query1Col, Query2Col, DateCol, FloatCol };

// Builds the definition tree once per process, with the pack P, the form table T and the
// dictionary Dict, and hands every test the same pointer.
PackControl* definitions()
{
    // The static lambda runs only on the first call, so later PackHolders and views all share one
    // tree and must not change it.
    static PackControl* root = [] {
        PackControl* root = pack(QStringLiteral("P"));
        FormTableControl* t = formTable(root, QStringLiteral("T"));
        input(t, QStringLiteral("a"));
        input(t, QStringLiteral("n"), Type::Integer);
        input(t, QStringLiteral("f1"), Type::FileRef);
        input(t, QStringLiteral("f2"), Type::FileRef);
        // These sources name no query file that exists, so a run from these editors fails;
        // queryButtonRunsItsOwnQuery relies on that to see the field emptied.
        input(t, QStringLiteral("q1"), Type::XQuery)->source = QStringLiteral("none1");
        input(t, QStringLiteral("q2"), Type::XQuery)->source = QStringLiteral("none2");
        input(t, QStringLiteral("d"), Type::Date);
        // Two decimals make 1200.0 show as "1200.00" in stored form, and make a typed third
        // decimal be refused.
        input(t, QStringLiteral("x"), Type::Float)->decimals = 2;
        FormTableControl* d = formTable(root, QStringLiteral("Dict"));
        // Marks Dict with ref; the dictionary tests below expect its form to write nothing and to
        // add no rows.
        d->ref = true;
        input(d, QStringLiteral("K"));
        input(d, QStringLiteral("V"));
        input(d, QStringLiteral("F"), Type::FileRef);
        // initTree is called only after every child has been added.
        initTree(root);
        return root;
    }();
    return root;
}

FormTableControl* kindT()
{
    // Relies on T being the first real child added to the root in definitions().
    return static_cast<FormTableControl*>(definitions()->realChildren.at(0));
}

// An instance of T with its model and selection model, as the cache keeps them.
struct Instance
{
    // Members are built in declaration order, so the model exists before the selection model takes
    // its address; reordering the fields would hand it an unbuilt model.
    explicit Instance(NestTable* t)
        : table(t)
        , model(t, nullptr)
        , selection(&model)
    { }
    NestTable* table;
    MyTableModel model;
    QItemSelectionModel selection;
};

// Binds the view to the instance, shows it and waits until it is the active window.
bool showBound(MyFormView& view, Instance& a)
{
    // The model is set before the selection model, the same order every test keeps.
    view.setModel(&a.model);
    view.setSelectionModel(&a.selection);
    view.show();
    QApplication::setActiveWindow(&view);
    // Focus tests need the view to be the active window, because setFocus only takes effect there;
    // this returns false if activation does not come within hangCeilingMs.
    return QTest::qWaitForWindowActive(&view, hangCeilingMs);
}

QColor baseOf(QWidget* w)
{
    // The Base palette role is where the view shows a cell's status as a background colour.
    return w->palette().color(QPalette::Base);
}

QColor setting(const QString& key)
{
    // Reads a colour from the global settings; init() resets them before each test, so the value
    // is the default one.
    return gst[key].value<QColor>();
}

} // namespace

// Each private slot is one test case; QtTest calls init() before each of them.
class TestMyFormView : public QObject
{
    Q_OBJECT

private slots:
    // Undoes the writes other tests make through mutableGst, such as the display mode flag.
    void init() { ViewSettings::reset(); }

    // Checks that the view and the selection agree both ways: a current-row change moves the
    // mapper, and focusing an editor moves the current column.
    void focusMovesTheCurrentCell()
    {
        PackHolder holder(definitions(), nullptr);
        Instance a(holder.realChild(0));
        a.table->appendRows(2);
        MyFormView view(kindT());
        QLineEdit outside;
        view.setModel(&a.model);
        view.setSelectionModel(&a.selection);
        view.show();
        outside.show();
        // Binding alone leaves the current index at row 0, column 0.
        QCOMPARE(a.selection.currentIndex(), a.model.index(0, 0));
        a.selection.setCurrentIndex(a.model.index(1, 0), QItemSelectionModel::SelectCurrent);
        // Making row 1 current moves the mapper to row 1.
        QCOMPARE(view.mapper()->currentIndex(), 1);

        QApplication::setActiveWindow(&view);
        // The focused editor's column becomes the current column of the same row, here (1,
        // File2Col).
        view.widgets().at(File2Col)->setFocus();
        VERDANO_TRY_COMPARE(a.selection.currentIndex(), a.model.index(1, File2Col));
        outside.activateWindow();
        QApplication::setActiveWindow(&outside);
        outside.setFocus();
        VERDANO_TRY_VERIFY(outside.hasFocus());
        // Focus passing to another window does not reset the current index.
        QCOMPARE(a.selection.currentIndex(), a.model.index(1, File2Col));
    }

    // The editors wear the status of their cells as soon as the model reports it.
    void editorsShowCellStatus()
    {
        // Binds without showing, since only palettes are read here and no focus is needed.
        PackHolder holder(definitions(), nullptr);
        Instance a(holder.realChild(0));
        a.table->appendRows(1);
        MyFormView view(kindT());
        view.setModel(&a.model);
        view.setSelectionModel(&a.selection);
        // An empty row: only the background changes.
        for (QWidget* w : view.widgets())
            QCOMPARE(baseOf(w), setting(Key::emptyBackColor));
        QCOMPARE(
            view.widgets().at(TextCol)->palette().color(QPalette::Text), QApplication::palette().color(QPalette::Text));

        // Writes a word into the integer column, which records the column in invalidCells and
        // turns that editor's background to the invalid colour.
        a.model.setData(a.model.index(0, NumberCol), QStringLiteral("много"), Qt::EditRole);
        QVERIFY(a.table->invalidCells.contains(NumberCol));
        QCOMPARE(baseOf(view.widgets().at(NumberCol)), setting(Key::invalidBackColor));
        // The row is no longer empty; the untouched text editor is plain again.
        QCOMPARE(baseOf(view.widgets().at(TextCol)), QApplication::palette().color(QPalette::Base));

        // A text cell changed after loading shows in the modified text colour, and the editor also
        // shows the new value.
        a.model.setData(a.model.index(0, TextCol), QStringLiteral("слово"), Qt::EditRole);
        QCOMPARE(view.widgets().at(TextCol)->palette().color(QPalette::Text), setting(Key::modifiedTextColor));
        QCOMPARE(static_cast<QLineEdit*>(view.widgets().at(TextCol))->text(), QStringLiteral("слово"));
    }

    // Bound to another instance, the form shows that instance's row and its
    // colours at once, not those of the instance shown before.
    void rebindingShowsTheNewInstance()
    {
        PackHolder holder(definitions(), nullptr);
        Instance a(holder.realChild(0));
        // The second instance is parented to the holder, so the holder frees it.
        auto* other = new NestTable(kindT(), &holder);
        Instance b(other);
        a.table->appendRows(1);
        a.table->setData(0, TextCol, QStringLiteral("первый"));
        b.table->appendRows(3);
        b.table->setData(2, NumberCol, QStringLiteral("плохо"));
        b.table->setData(2, TextCol, QStringLiteral("третий"));
        // Row 2 of b is made current before the view ever sees b, so rebinding must read the
        // current row from the selection model.
        b.selection.setCurrentIndex(b.model.index(2, 0), QItemSelectionModel::SelectCurrent);

        MyFormView view(kindT());
        view.setModel(&a.model);
        view.setSelectionModel(&a.selection);
        // Row 0 of a holds only valid text, so the number editor has the plain background.
        QCOMPARE(baseOf(view.widgets().at(NumberCol)), QApplication::palette().color(QPalette::Base));

        view.setModel(&b.model);
        view.setSelectionModel(&b.selection);
        // The mapper jumps to b's current row 2, and the row's invalid number shows at once.
        QCOMPARE(view.mapper()->currentIndex(), 2);
        QCOMPARE(static_cast<QLineEdit*>(view.widgets().at(TextCol))->text(), QStringLiteral("третий"));
        QCOMPARE(baseOf(view.widgets().at(NumberCol)), setting(Key::invalidBackColor));

        // Back to the first: its row, its (plain) colours; row changes of the
        // other instance no longer reach the form.
        view.setModel(&a.model);
        view.setSelectionModel(&a.selection);
        QCOMPARE(static_cast<QLineEdit*>(view.widgets().at(TextCol))->text(), QStringLiteral("первый"));
        QCOMPARE(baseOf(view.widgets().at(NumberCol)), QApplication::palette().color(QPalette::Base));
        // Moving b's current row after rebinding to a must leave the mapper on a's row 0, so the
        // view has dropped its links to b's selection.
        b.selection.setCurrentIndex(b.model.index(1, 0), QItemSelectionModel::SelectCurrent);
        QCOMPARE(view.mapper()->currentIndex(), 0);
    }

    // A number cell holding text that is no number keeps it when its box is
    // only passed through; what the user types there is written.
    void numberBoxPassedThroughKeepsTheCellText_data()
    {
        // The third row has 24 digits, more than a 64-bit integer can hold, so its text cannot be
        // read as an integer either.
        QTest::addColumn<QString>("text");
        QTest::newRow("word") << QStringLiteral("много");
        QTest::newRow("number with a unit") << QStringLiteral("12 м");
        QTest::newRow("24 digits") << QStringLiteral("123456789012345678901234");
    }

    void numberBoxPassedThroughKeepsTheCellText()
    {
        QFETCH(QString, text);
        PackHolder holder(definitions(), nullptr);
        Instance a(holder.realChild(0));
        a.table->appendRows(1);
        // setNotModified clears the flag after seeding, so modified later reflects only what the
        // editor wrote.
        a.table->setData(0, NumberCol, text);
        a.table->setNotModified();
        MyFormView view(kindT());
        QVERIFY(showBound(view, a));
        QWidget* number = view.widgets().at(NumberCol);
        QWidget* other = view.widgets().at(TextCol);
        // Focus enters and leaves the box without any typing; the cell must keep its original text
        // and stay unmodified.
        number->setFocus();
        VERDANO_TRY_VERIFY(number->hasFocus());
        other->setFocus();
        VERDANO_TRY_VERIFY(other->hasFocus());
        QCOMPARE(a.table->data(0, NumberCol).toString(), text);
        QVERIFY(!a.table->modified);
        // The box shows what the cell holds.
        QCOMPARE(static_cast<QAbstractSpinBox*>(number)->text(), text);

        number->setFocus();
        VERDANO_TRY_VERIFY(number->hasFocus());
        // Ctrl+A selects the box's text so that the typed digits replace it instead of being
        // added.
        QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(number, QStringLiteral("42"));
        other->setFocus();
        VERDANO_TRY_VERIFY(other->hasFocus());
        // The typed digits are stored as a qlonglong, not as text.
        QCOMPARE(a.table->data(0, NumberCol), QVariant(qlonglong(42)));
        QVERIFY(a.table->modified);
    }

    // The form's number field shows a cell as the grid does, grouped as the
    // locale writes numbers; typed digits beyond the column's decimals are refused.
    void numberFieldShowsTheCellAsTheGrid_data()
    {
        // Each row gives the display flag, the double stored in FloatCol and the text expected in
        // both the spin box and the grid's DisplayRole.
        QTest::addColumn<bool>("userForm");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        // The group separator is read from the Russian locale rather than written out, so the
        // expected text uses whatever character that locale defines.
        const QString sep = QLocale(QLocale::Russian, QLocale::Russia).groupSeparator();
        QTest::newRow("thousands") << true << 1200.0 << "1" + sep + "200,00";
        // Worked case: 1234567.5 with two decimals and user form shows as 1, separator, 234,
        // separator, 567,50.
        QTest::newRow("millions") << true << 1234567.5 << "1" + sep + "234" + sep + "567,50";
        QTest::newRow("below a thousand") << true << 999.5 << "999,50";
        QTest::newRow("negative") << true << -1200.25 << "-1" + sep + "200,25";
        // In stored form the number keeps a dot and no grouping, so 1200.0 shows as "1200.00".
        QTest::newRow("stored form") << false << 1200.0 << "1200.00";
    }

    void numberFieldShowsTheCellAsTheGrid()
    {
        QFETCH(bool, userForm);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // Chooses between user form (true) and stored form (false) for this data row; init()
        // resets it afterwards.
        mutableGst[Key::behavDisplayUserData] = userForm;
        PackHolder holder(definitions(), nullptr);
        Instance a(holder.realChild(0));
        a.table->appendRows(1);
        a.table->setData(0, FloatCol, stored);
        a.table->setNotModified();
        MyFormView view(kindT());
        // Gives the grabbed picture a fixed size.
        view.resize(480, 420);
        QVERIFY(showBound(view, a));
        auto* spin = qobject_cast<MySpinBox*>(view.widgets().at(FloatCol));
        QVERIFY(spin);
        QCOMPARE(spin->text(), shown);
        QCOMPARE(a.model.index(0, FloatCol).data(Qt::DisplayRole).toString(), shown);

        QTemporaryDir dir;
        // The picture is kept on disk only if the test has already failed by this point.
        dir.setAutoRemove(!QTest::currentTestFailed());
        const QImage picture = view.grab().toImage();
        QVERIFY(picture.save(dir.filePath(QStringLiteral("form-number.png"))));
        // When VERDANO_GRAB_DIR is set, a copy is also saved there, named after the data tag.
        const QString folder = qEnvironmentVariable("VERDANO_GRAB_DIR");
        if (!folder.isEmpty())
            picture.save(QStringLiteral("%1/form-number-%2.png").arg(folder, QTest::currentDataTag()));

        // Passing through the field changes nothing; a third decimal is refused.
        spin->setFocus();
        VERDANO_TRY_VERIFY(spin->hasFocus());
        // End moves the cursor behind the two decimals, and the 7 typed there would be a third
        // decimal; the text must stay as shown.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_7);
        QCOMPARE(spin->text(), shown);
        view.widgets().at(TextCol)->setFocus();
        VERDANO_TRY_VERIFY(!spin->hasFocus());
        QCOMPARE(spin->text(), shown);
        // Entering and leaving the field without a change must not mark the table modified.
        QVERIFY(!a.table->modified);

        // A typed number is stored as typed and shown grouped again.
        spin->setFocus();
        VERDANO_TRY_VERIFY(spin->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        // Types the number with a dot in both display modes; the stored double is 2500.5.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2500.5"));
        view.widgets().at(TextCol)->setFocus();
        VERDANO_TRY_VERIFY(!spin->hasFocus());
        QCOMPARE(a.table->data(0, FloatCol), QVariant(2500.5));
        // After the edit the box and the grid still show the same text.
        QCOMPARE(spin->text(), a.model.index(0, FloatCol).data(Qt::DisplayRole).toString());
        QCOMPARE(spin->text(), userForm ? QStringLiteral("2") + QLocale().groupSeparator() + QStringLiteral("500,50") : QStringLiteral("2500.50"));
    }

    // Whatever the system locale, a stored date shows as itself, the calendar
    // opens on it, a picked day is stored, and so is a date typed as shown.
    void datesUnderAnyLocale_data()
    {
        // Each row sets a different default locale, including the C locale, before the form is
        // built.
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("C") << QLocale::c();
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany);
        QTest::newRow("ru_RU") << QLocale(QLocale::Russian, QLocale::Russia);
    }

    void datesUnderAnyLocale()
    {
        QFETCH(QLocale, locale);
        // Restores the previous default locale when the test function returns, including when a
        // failed QVERIFY returns early.
        struct RestoreLocale
        {
            QLocale saved;
            ~RestoreLocale() { QLocale::setDefault(saved); }
        } restore { QLocale() };
        QLocale::setDefault(locale);
        mutableGst[Key::behavDisplayUserData] = true;
        PackHolder holder(definitions(), nullptr);
        Instance a(holder.realChild(0));
        a.table->appendRows(1);
        // Seeds the cell with a date as text, so the editor has to parse the stored form itself.
        a.table->setData(0, DateCol, QStringLiteral("2026-05-20")); // as the file holds it
        a.table->setNotModified();
        MyFormView view(kindT());
        QVERIFY(showBound(view, a));
        auto* date = qobject_cast<MyDateEdit*>(view.widgets().at(DateCol));
        QWidget* other = view.widgets().at(TextCol);
        QVERIFY(date->hasAcceptableInput());
        // Reading the shown text back with the editor's own format under the current locale must
        // give the stored date.
        QCOMPARE(QLocale().toDate(date->text(), date->dateFormat()), QDate(2026, 5, 20));

        date->setFocus();
        VERDANO_TRY_VERIFY(date->hasFocus());
        // Clicking the editor's button opens the calendar, which must select the stored date.
        QTest::mouseClick(date->button(), Qt::LeftButton);
        QVERIFY(date->calendar()->isVisible());
        QCOMPARE(date->calendar()->selectedDate(), QDate(2026, 5, 20));
        // Emitting clicked stands for the user picking a day; focus must come back to the date
        // editor.
        emit date->calendar()->clicked(QDate(2026, 12, 17));
        VERDANO_TRY_VERIFY(date->hasFocus());
        other->setFocus();
        VERDANO_TRY_VERIFY(other->hasFocus());
        // Leaving the editor stores the picked day as a QDate and marks the table modified.
        QCOMPARE(a.table->data(0, DateCol), QVariant(QDate(2026, 12, 17)));
        QVERIFY(a.table->modified);

        // The text to type is built from the current locale and the editor's format, so each
        // locale types its own spelling of the date.
        const QString typed = QLocale().toString(QDate(2027, 1, 2), date->dateFormat());
        date->setFocus();
        VERDANO_TRY_VERIFY(date->hasFocus());
        date->selectAll();
        QTest::keyClicks(date, typed);
        QCOMPARE(date->text(), typed);
        other->setFocus();
        VERDANO_TRY_VERIFY(other->hasFocus());
        QCOMPARE(a.table->data(0, DateCol), QVariant(QDate(2027, 1, 2)));
    }

    // A change of the display mode reaches the form's selects and dates.
    void displayModeSwitchesSelectColumnAndDateFormat()
    {
        // Builds its own small tree instead of the shared one, with one select and one date.
        mutableGst[Key::behavDisplayUserData] = true;
        PackControl* root = pack(QStringLiteral("P"));
        FormTableControl* t = formTable(root, QStringLiteral("S"));
        select(t, QStringLiteral("s"), QStringLiteral("Dict"), 0, 1);
        input(t, QStringLiteral("d"), Type::Date);
        initTree(root);
        MyFormView view(t);
        auto* combo = qobject_cast<MyComboBox*>(view.widgets().at(0));
        auto* date = qobject_cast<MyDateEdit*>(view.widgets().at(1));
        QVERIFY(combo && date);
        // In user form the combo shows model column 1 and dates use "dd.MM.yyyy".
        QCOMPARE(combo->modelColumn(), 1);
        QCOMPARE(date->dateFormat(), QStringLiteral("dd.MM.yyyy"));
        mutableGst[Key::behavDisplayUserData] = false;
        // The test calls updateWidgetsBehaviour after changing the setting so the editors take it
        // up; the combo then shows column 0 and dates "yyyy-MM-dd".
        view.updateWidgetsBehaviour();
        QCOMPARE(combo->modelColumn(), 0);
        QCOMPARE(date->dateFormat(), QStringLiteral("yyyy-MM-dd"));
    }

    // Files chosen beyond the first become rows, once, in the chooser's own column.
    void extraFilesAppendedOnceInTheirColumn()
    {
        // Two instances of T, each given one row.
        PackHolder holder(definitions(), nullptr);
        Instance a(holder.realChild(0));
        Instance b(new NestTable(kindT(), &holder));
        a.table->appendRows(1);
        b.table->appendRows(1);
        MyFormView view(kindT());
        // Binds a, then b, then a again; the signal below must act once and only on a, even after
        // earlier bindings.
        for (Instance* i : { &a, &b, &a }) {
            view.setModel(&i->model);
            view.setSelectionModel(&i->selection);
        }
        auto* second = qobject_cast<MyFileRefEdit*>(view.widgets().at(File2Col));
        QVERIFY(second);
        // Stands for a chooser that returned two files beyond the first.
        emit second->hasExtraFiles({ QStringLiteral("b.pdf"), QStringLiteral("c.pdf") });
        // Two names on top of a's one row give three rows, while b keeps its single row.
        QCOMPARE(a.table->rowCount, 3);
        QCOMPARE(b.table->rowCount, 1);
        QCOMPARE(a.table->data(1, File2Col).toString(), QStringLiteral("b.pdf"));
        QCOMPARE(a.table->data(2, File2Col).toString(), QStringLiteral("c.pdf"));
        // The new rows fill only the chooser's own column, File2Col, and leave File1Col empty.
        QVERIFY(a.table->data(1, File1Col).isNull());
        // Dirty cells are keyed as row times colCount plus column; this key is row 2 of File2Col.
        QVERIFY(a.table->dirtyCells.contains(2 * a.table->colCount + File2Col));
    }

    // Several files chosen with "..": the first goes into the current row even
    // when the window has not got the focus back from the chooser yet, the
    // others become new rows.
    void severalChosenFilesKeepTheFirstInTheCurrentRow()
    {
        // Two files are written outside the package folder; the chooser stub returns both paths.
        PackageFolder package;
        // The chooser lambda captures nothing, so it reaches the file list and the window through
        // these statics.
        static QStringList chosen;
        chosen.clear();
        for (const char* name : { "план.pdf", "схема.png" }) {
            chosen << package.outside(QString::fromUtf8(name));
            writeFile(chosen.last(), QByteArray(name));
        }
        static QWidget* chooserWindow = nullptr;
        QWidget chooser;
        chooserWindow = &chooser;
        // The previous chooser is saved so it can be put back after the click.
        const MyFileRefEdit::ChooseFiles saved = MyFileRefEdit::s_chooseFiles;
        // A modal chooser holds the activation; it comes back to the form only later.
        MyFileRefEdit::s_chooseFiles = [](QWidget*, const QString&, const QString&, const QString&, bool) {
            // Shows and activates another window before returning, so the form has not yet got
            // activation back when the files arrive.
            chooserWindow->show();
            QApplication::setActiveWindow(chooserWindow);
            return chosen;
        };
        PackHolder holder(definitions(), nullptr);
        Instance a(holder.realChild(0));
        a.table->appendRows(1);
        MyFormView view(kindT());
        QVERIFY(showBound(view, a));
        auto* file = qobject_cast<MyFileRefEdit*>(view.widgets().at(File1Col));
        // The click opens the chooser stub synchronously; the stub is restored at once, before any
        // check can return early.
        file->button()->click();
        MyFileRefEdit::s_chooseFiles = saved;
        QCOMPARE(a.table->rowCount, 2);
        // The first file goes into the current row 0 by its name alone, and the second becomes row
        // 1 with a path whose file name is the second one.
        QCOMPARE(a.table->data(0, File1Col).toString(), QStringLiteral("план.pdf"));
        QCOMPARE(QFileInfo(a.table->data(1, File1Col).toString()).fileName(), QStringLiteral("схема.png"));
        QCOMPARE(file->text(), QStringLiteral("план.pdf"));
    }

    // The "Q" button runs the query of its own editor only.
    void queryButtonRunsItsOwnQuery()
    {
        // Two rows, with row 1 made current before the button is clicked.
        PackHolder holder(definitions(), nullptr);
        Instance a(holder.realChild(0));
        a.table->appendRows(2);
        MyFormView view(kindT());
        // Binds the same instance twice; the single emission checked below shows that the second
        // binding adds no duplicate reaction to the button.
        view.setModel(&a.model);
        view.setSelectionModel(&a.selection);
        view.setModel(&a.model);
        view.setSelectionModel(&a.selection);
        a.selection.setCurrentIndex(a.model.index(1, 0), QItemSelectionModel::SelectCurrent);
        auto* q1 = qobject_cast<MyLineEditXQuery*>(view.widgets().at(Query1Col));
        auto* q2 = qobject_cast<MyLineEditXQuery*>(view.widgets().at(Query2Col));
        q1->setText(QStringLiteral("было1"));
        q2->setText(QStringLiteral("было2"));
        // The spy records every emission of xqueryParamsReady.
        QSignalSpy ready(&view, &MyFormView::xqueryParamsReady);
        q2->button()->click();
        QCOMPARE(ready.count(), 1);
        // The third argument is the table name T, and the fourth is 2 while the current row index
        // is 1.
        QCOMPARE(ready.at(0).at(2).toString(), QStringLiteral("T"));
        QCOMPARE(ready.at(0).at(3).toInt(), 2);
        // Only q2's query runs, so q1 keeps its text.
        QCOMPARE(q1->text(), QStringLiteral("было1"));
        // The query file does not exist: the failed run empties its field.
        QCOMPARE(q2->text(), QString());
    }

    // Checks that the query button emits nothing when the table does not belong to a loaded pack.
    void noQueryWithoutCurrentCellOrDocument()
    {
        // The table is owned by a plain QObject rather than a PackHolder.
        QObject owner;
        Instance loose(new NestTable(kindT(), &owner));
        loose.table->appendRows(1);
        MyFormView view(kindT());
        view.setModel(&loose.model);
        view.setSelectionModel(&loose.selection);
        QSignalSpy ready(&view, &MyFormView::xqueryParamsReady);
        qobject_cast<MyLineEditXQuery*>(view.widgets().at(Query1Col))->button()->click();
        QCOMPARE(ready.count(), 0);
    }

    // Nothing typed into a dictionary's form reaches the dictionary.
    void dictionaryFormWritesNothing()
    {
        // Uses the second real child, Dict, seeded with one key and marked unmodified.
        PackHolder holder(definitions(), nullptr);
        Instance d(holder.realChild(1));
        d.table->appendRows(1);
        d.table->setData(0, 0, QStringLiteral("01"));
        d.table->setNotModified();
        MyFormView view(static_cast<FormTableControl*>(definitions()->realChildren.at(1)));
        view.setModel(&d.model);
        view.setSelectionModel(&d.selection);
        auto* key = qobject_cast<QLineEdit*>(view.widgets().at(0));
        // The key editor is read-only, but setText below still changes its text, so the commit has
        // to be refused by the view.
        QVERIFY(key->isReadOnly());
        key->setText(QStringLiteral("02"));
        // What leaving the editor does.
        emit view.mapper()->itemDelegate()->commitData(key);
        QCOMPARE(d.table->data(0, 0).toString(), QStringLiteral("01"));
        QVERIFY(!d.table->modified);
    }

    // No road of the file editor adds rows to a dictionary: not the arrow key
    // in an empty field, not files handed on by a chooser.
    void dictionaryFileEditorAddsNoRows()
    {
        // The stub only counts calls; the counter is static because the lambda captures nothing,
        // and it is zeroed here in case of an earlier run.
        static int chooserCalls = 0;
        chooserCalls = 0;
        const MyFileRefEdit::ChooseFiles saved = MyFileRefEdit::s_chooseFiles;
        MyFileRefEdit::s_chooseFiles = [](QWidget*, const QString&, const QString&, const QString&, bool) {
            ++chooserCalls;
            return QStringList { QStringLiteral("a.pdf"), QStringLiteral("b.pdf") };
        };
        PackHolder holder(definitions(), nullptr);
        Instance d(holder.realChild(1));
        d.table->appendRows(1);
        d.table->setNotModified();
        MyFormView view(static_cast<FormTableControl*>(definitions()->realChildren.at(1)));
        view.setModel(&d.model);
        view.setSelectionModel(&d.selection);
        auto* file = qobject_cast<MyFileRefEdit*>(view.widgets().at(2));
        QVERIFY(file && file->text().isEmpty());
        // The Down key in the empty file field of the dictionary must not open the chooser.
        QTest::keyClick(file, Qt::Key_Down);
        // The chooser is restored before the checks, so a failing check cannot leave the stub in
        // place.
        MyFileRefEdit::s_chooseFiles = saved;
        QCOMPARE(chooserCalls, 0);
        // Files handed on as extra must not reach the dictionary either: the table keeps one row
        // and stays unmodified.
        emit file->hasExtraFiles({ QStringLiteral("c.pdf") });
        QCOMPARE(d.table->rowCount, 1);
        QVERIFY(!d.table->modified);
    }

    // A dependent select offers the entries of the category of the plot that
    // owns the edited usage table, in the form and in the grid, whatever row
    // the plots' own form shows.
    void dependentSelectFiltersByOwningRow()
    {
        // Uses the sample pack and a sample document that has at least two plots.
        PackHolder holder(samplePack(), nullptr);
        QVERIFY(holder.load(TestEnvironment::sourcePath("resources/samples/MezhevoiPlan_obrazec.vdp")));
        NestTable* plots = holder.realChild(QStringLiteral("Plots"));
        NestTable* dict = holder.realChild(QStringLiteral("dLandUse"));
        QVERIFY(plots->rowCount >= 2);
        const int usageKind = plots->control->indexByNameNested(QStringLiteral("Usage"));
        // Give the second plot its own category, unlike the first.
        plots->setData(
            1, 0, plots->data(0, 0).toString() == QStringLiteral("01") ? QStringLiteral("02") : QStringLiteral("01"));
        // The usage table of plot 1, whose first external table must be the plots table itself.
        NestTable* usage = plots->nestedChild(1, usageKind);
        QVERIFY(usage->externalTables.value(0) == plots);

        MyTableModel plotsModel(plots, nullptr);
        MyTableModel dictModel(dict, nullptr);
        MyTableModel usageModel(usage, nullptr);
        QItemSelectionModel plotsSelection(&plotsModel);
        QItemSelectionModel usageSelection(&usageModel);
        MyFormView plotsForm(plots->control);
        plotsForm.setModel(&plotsModel);
        // The plots' form shows row 0, not row 1, which owns the edited usage table.
        plotsForm.setSelectionModel(&plotsSelection); // shows row 0

        MyFormView form(usage->control);
        // Column 0 of the usage form draws its entries from the dictionary and its filter value
        // from the plots' form.
        form.bindComboWidgets({ { 0, &dictModel } }, { { 0, &plotsForm } });
        form.setModel(&usageModel);
        form.setSelectionModel(&usageSelection);
        auto* completion = form.widgets().at(0)->findChild<SuggestCompletion*>();
        QVERIFY(completion);
        int expected = 0;
        // Counts dictionary rows whose column 2 equals plot 1's category.
        for (int r = 0; r < dict->rowCount; ++r)
            expected += dict->data(r, 2) == plots->data(1, 0);
        // The count must be above zero and below all rows, so the filter is actually applied and
        // not trivially all or nothing.
        QVERIFY(expected > 0);
        QVERIFY(expected < dict->rowCount);
        QCOMPARE(completion->comboProxyModel()->rowCount(), expected);

        // The owning plot changes its category: the list follows.
        plots->setData(1, 0, QStringLiteral("99"));
        int now = 0;
        for (int r = 0; r < dict->rowCount; ++r)
            now += dict->data(r, 2) == plots->data(1, 0);
        QCOMPARE(now, 0);
        QCOMPARE(completion->comboProxyModel()->rowCount(), now);

        MyTableView grid(usage->control);
        // In the grid, column 0 filters through the plots' model instead of a form.
        grid.bindComboDelegates({ { 0, &dictModel } }, { { 0, &plotsModel } });
        grid.setModel(&usageModel);
        auto* delegate = qobject_cast<MyComboDelegate*>(grid.itemDelegateForColumn(0));
        QVERIFY(delegate && delegate->externalModel);
        // The delegate's external model shows the owning row: its cell (0, 0) holds plot 1's
        // category.
        QCOMPARE(delegate->externalModel->index(0, 0).data(Qt::EditRole), plots->data(1, 0));
        // Checks that the external model follows the item model rules while its source changes
        // below.
        QAbstractItemModelTester tester(
            delegate->externalModel, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Another plot's usage table: the same view reads that plot's row.
        MyTableModel firstUsage(plots->nestedChild(0, usageKind), nullptr);
        // Plot 0 gets category "07"; after the grid is switched to plot 0's usage table, the
        // external model must read plot 0's row.
        plots->setData(0, 0, QStringLiteral("07"));
        grid.setModel(&firstUsage);
        QCOMPARE(delegate->externalModel->index(0, 0).data(Qt::EditRole).toString(), QStringLiteral("07"));
    }
};

VERDANO_TEST_MAIN(TestMyFormView)
#include "tst_myformview.moc"
