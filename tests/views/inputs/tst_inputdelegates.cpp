/*
 * Tests the grid delegates against a NestTable shown through MyTableModel. An editor must show the
 * stored value, writing back an untouched editor must emit no dataChanged and keep the value, and
 * one edit must come back as the intended value and type. definition builds one shared table with
 * a column per Column enumerator. delegateFor picks the delegate for a column, and edit makes a
 * user-like change in the open editor.
 */
#include "../core/tabletrees.h"
#include "testenvironment.h"
#include "viewsettings.h"

#include "mydateedit.h"
#include "mydateeditdelegate.h"
#include "mylineeditdelegate.h"
#include "myspinbox.h"
#include "myspindelegate.h"
#include "mytablemodel.h"
#include "mytexteditdelegate.h"
#include "nesttable.h"
#include "onelineeditdelegate.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>

#include <memory>

using namespace TableTrees;
using Type = InputControl::InputType;

namespace {

// Enumerator values are used as column indexes, so the order must match the inputs added in
// definition.
enum Column { DateCol, FloatCol, IntegerCol, TextCol, OneLineCol, MultiCol };

FormTableControl* definition()
{
    // Built once in a static and shared by every test and row; each NestTable is made from this
    // one definition.
    static FormTableControl* table = [] {
        PackControl* root = pack();
        FormTableControl* t = formTable(root, QStringLiteral("T"));
        input(t, QStringLiteral("D"), Type::Date);
        // Two decimals, matching MySpinDelegate(2) in delegateFor.
        input(t, QStringLiteral("F"), Type::Float)->decimals = 2;
        input(t, QStringLiteral("N"), Type::Integer);
        input(t, QStringLiteral("S"));
        input(t, QStringLiteral("O"));
        input(t, QStringLiteral("M"), Type::MultiText);
        initTree(root);
        return t;
    }();
    return table;
}

QAbstractItemDelegate* delegateFor(int column)
{
    switch (column) {
    case DateCol:
        return new MyDateEditDelegate;
    case FloatCol:
        return new MySpinDelegate(2);
    case IntegerCol:
        return new MySpinDelegate(0);
    case TextCol:
        // An empty QRegExp gives a line edit with no pattern.
        return new MyLineEditDelegate(QRegExp());
    case OneLineCol:
        return new OneLineEditDelegate;
    // Covers MultiCol.
    default:
        return new MyTextEditDelegate;
    }
}

// What a person does in the open editor before leaving the cell.
void edit(QWidget* editor, int column)
{
    switch (column) {
    case DateCol: {
        auto* date = static_cast<MyDateEdit*>(editor);
        // Putting the cursor at the end selects the last section, so Up steps that section instead
        // of the first.
        date->setCursorPosition(date->text().size());
        QTest::keyClick(date, Qt::Key_Up);
        break;
    }
    case FloatCol:
    case IntegerCol:
        QTest::keyClick(editor, Qt::Key_Up);
        break;
    case TextCol:
        // Two spaces between the words, while roundTrip expects one back, so the write path
        // collapses the doubled space.
        static_cast<QLineEdit*>(editor)->setText("новый  текст");
        break;
    default:
        // OneLineCol and MultiCol both take plain text here.
        static_cast<QPlainTextEdit*>(editor)->setPlainText("новый текст");
        break;
    }
}

} // namespace

// The editors write through the grid model into the table, which normalises:
// what comes back must be the value meant, and an untouched editor changes nothing.
class TestInputDelegates : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        ViewSettings::reset();
    }

    void roundTrip_data()
    {
        // userForm sets the display setting; shown is the editor's user-property text; edited is
        // the value after one edit step.
        QTest::addColumn<bool>("userForm");
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QVariant>("edited");
        QTest::newRow("date, user form") << true << int(DateCol) << QVariant(QDate(2026, 12, 14)) << "14.12.2026"
                                         << QVariant(QDate(2027, 12, 14));
        QTest::newRow("date, stored form") << false << int(DateCol) << QVariant(QDate(2026, 12, 14)) << "2026-12-14"
                                           << QVariant(QDate(2026, 12, 15)); // the last section is the day
        // 1234.5 shows with two decimals and the locale's group separator; Up adds 0.01, giving
        // 1234.51.
        QTest::newRow("float, user form") << true << int(FloatCol) << QVariant(1234.5)
                                          << QStringList({ "1", "234,50" }).join(QLocale().groupSeparator())
                                          << QVariant(1234.51);
        // The stored form uses a dot; 0.29 plus one step of 0.01 must compare equal to 0.3.
        QTest::newRow("float, stored form") << false << int(FloatCol) << QVariant(0.29) << "0.29" << QVariant(0.3);
        // qlonglong matters because the value's type is compared as well as its value.
        QTest::newRow("integer") << true << int(IntegerCol) << QVariant(41LL) << "41" << QVariant(42LL);
        QTest::newRow("text") << true << int(TextCol) << QVariant("было") << "было" << QVariant("новый текст");
        QTest::newRow("one line") << true << int(OneLineCol) << QVariant("было") << "было" << QVariant("новый текст");
        QTest::newRow("multi line") << true << int(MultiCol) << QVariant("было\nи есть") << "было\nи есть"
                                    << QVariant("новый текст");
    }

    void roundTrip()
    {
        QFETCH(bool, userForm);
        QFETCH(int, column);
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        QFETCH(QVariant, edited);
        // Global display setting; init resets it for the next row.
        mutableGst[Key::behavDisplayUserData] = userForm;
        QObject owner;
        // owner parents the table so it is deleted at the end of the row.
        auto* table = new NestTable(definition(), &owner);
        table->insertRows(0, 1);
        table->setData(0, column, stored);
        MyTableModel model(table, nullptr);
        const QModelIndex index = model.index(0, column);
        // The edit role returns the stored value unchanged, type included.
        QCOMPARE(model.data(index, Qt::EditRole), stored);
        std::unique_ptr<QAbstractItemDelegate> delegate(delegateFor(column));

        QWidget parent;
        std::unique_ptr<QWidget> editor(delegate->createEditor(&parent, QStyleOptionViewItem(), index));
        delegate->setEditorData(editor.get(), index);
        // The user property is what the delegate loads, so its text is compared with the expected
        // shown form.
        const QByteArray user = editor->metaObject()->userProperty().name();
        QCOMPARE(editor->property(user).toString(), shown);

        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        delegate->setModelData(editor.get(), &model, index);
        // An untouched editor must emit no dataChanged and leave the stored value.
        QCOMPARE(changes.count(), 0);
        QCOMPARE(model.data(index, Qt::EditRole), stored);

        edit(editor.get(), column);
        delegate->setModelData(editor.get(), &model, index);
        const QVariant now = model.data(index, Qt::EditRole);
        // The type is compared first, so an int, double or string coming back in place of the
        // intended type fails even when the value looks equal.
        QCOMPARE(now.userType(), edited.userType());
        QCOMPARE(now, edited);
        QVERIFY(changes.count() > 0);

        // Stepping back down lands on the very value the cell held.
        if (column == FloatCol || column == IntegerCol) {
            // One step down after one step up must give back exactly the stored value, with no
            // rounding drift.
            QTest::keyClick(editor.get(), Qt::Key_Down);
            delegate->setModelData(editor.get(), &model, index);
            QCOMPARE(model.data(index, Qt::EditRole), stored);
        }
    }

    // A number or date cell can hold text that is no number or date (a file written by another
    // program, an import): leaving its editor untouched must not wipe that text.
    void untouchedEditorKeepsInvalidText_data()
    {
        QTest::addColumn<int>("column");
        QTest::newRow("date") << int(DateCol);
        QTest::newRow("float") << int(FloatCol);
        QTest::newRow("integer") << int(IntegerCol);
    }

    void untouchedEditorKeepsInvalidText()
    {
        QFETCH(int, column);
        QObject owner;
        auto* table = new NestTable(definition(), &owner);
        table->insertRows(0, 1);
        // Text that is no number or date; the next check confirms the table keeps it instead of
        // clearing it.
        table->setData(0, column, QVariant(QStringLiteral("12 штук")));
        MyTableModel model(table, nullptr);
        const QModelIndex index = model.index(0, column);
        const QVariant before = model.data(index, Qt::EditRole);
        QVERIFY(!before.toString().isEmpty());
        std::unique_ptr<QAbstractItemDelegate> delegate(delegateFor(column));
        QWidget parent;
        std::unique_ptr<QWidget> editor(delegate->createEditor(&parent, QStyleOptionViewItem(), index));
        delegate->setEditorData(editor.get(), index);
        // Written back without any edit, so the cell must still hold the original text.
        delegate->setModelData(editor.get(), &model, index);
        QCOMPARE(model.data(index, Qt::EditRole), before);
    }
};

VERDANO_TEST_MAIN(TestInputDelegates)
#include "tst_inputdelegates.moc"
