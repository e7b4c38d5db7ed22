/*
 * Tests the InputControlWidget factories that turn InputControl definitions into form editors,
 * grid delegates, labels and whole form-table pages. Definition trees are built with the
 * TableTrees helpers and finished with initTree before any factory reads them. The checks cover
 * meta-object class names, read-only state, and settings carried into delegates and the editors
 * they open. They also cover status lines for refused keys and grid layout positions. init resets
 * ViewSettings before every test, which undoes mutableGst changes made by a previous test.
 */
#include "../core/tabletrees.h"
#include "statuscollector.h"
#include "testenvironment.h"
#include "viewsettings.h"

#include "groupcontrol.h"
#include "inputcontrolwidget.h"
#include "mycombobox.h"
#include "myfilerefedit.h"
#include "myfilerefeditdelegate.h"
#include "mylineedit.h"
#include "myspinbox.h"

#include <QAbstractItemDelegate>
#include <QAbstractSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>

#include <memory>

using namespace TableTrees;
using Type = InputControl::InputType;

namespace {

GroupControl* group(AbstractControl* parent, const QString& name)
{
    // Name, label and header are all set to the same text; the page test expects the title to
    // start with it.
    auto* node = new GroupControl(parent);
    node->name = name;
    node->label = node->header = name;
    return node;
}

// One input of every kind in a table; a dictionary when ref.
FormTableControl* everyKind(bool ref)
{
    PackControl* root = pack();
    FormTableControl* t = formTable(root, ref ? QStringLiteral("D") : QStringLiteral("T"));
    t->ref = ref;
    // Kinds 0 to 8 become columns 0 to 8, the spell-checked text is column 9 and kind 42 is column
    // 10. These are the column numbers editorAndDelegateByKind_data uses.
    for (int kind = 0; kind <= 8; ++kind)
        input(t, QStringLiteral("i%1").arg(kind), Type(kind));
    input(t, QStringLiteral("spell"))->spellCheck = true;
    // 42 matches no enumerator, to exercise the factories' fallback.
    input(t, QStringLiteral("unknown"), Type(42));
    // initTree must run before realChildren is read or a factory is called.
    initTree(root);
    return t;
}

InputControl* inputAt(FormTableControl* t, int c)
{
    // static_cast assumes child c is an InputControl, which holds for the tables built here.
    return static_cast<InputControl*>(t->realChildren.at(c));
}

// Reads the read-only flag of the three editor families that have one; any other widget, such as a
// combo box, counts as read-only only when disabled.
bool isReadOnly(QWidget* editor)
{
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        return line->isReadOnly();
    if (auto* text = qobject_cast<QPlainTextEdit*>(editor))
        return text->isReadOnly();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor))
        return spin->isReadOnly();
    return !editor->isEnabled();
}

} // namespace

class TestInputControlWidget : public QObject
{
    Q_OBJECT

private slots:
    void init() { ViewSettings::reset(); }

    void editorAndDelegateByKind_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("delegate");
        QTest::newRow("text") << 0 << "MyLineEdit"
                              << "MyLineEditDelegate";
        QTest::newRow("integer") << 1 << "MySpinBox"
                                 << "MySpinDelegate";
        QTest::newRow("float") << 2 << "MySpinBox"
                               << "MySpinDelegate";
        QTest::newRow("date") << 3 << "MyDateEdit"
                              << "MyDateEditDelegate";
        QTest::newRow("guid") << 4 << "MyGuidEdit"
                              << "MyGuidDelegate";
        QTest::newRow("select") << 5 << "MyComboBox"
                                << "MyComboDelegate";
        QTest::newRow("file") << 6 << "MyFileRefEdit"
                              << "MyFileRefEditDelegate";
        QTest::newRow("multi-line") << 7 << "MyTextEdit"
                                    << "MyTextEditDelegate";
        QTest::newRow("query") << 8 << "MyLineEditXQuery"
                               << "MyLineEditXQueryDelegate";
        QTest::newRow("text, spell checked") << 9 << "OneLineEdit"
                                             << "OneLineEditDelegate";
        // An unknown kind falls back to the plain line edit and its delegate.
        QTest::newRow("unknown kind") << 10 << "MyLineEdit"
                                      << "MyLineEditDelegate";
    }

    void editorAndDelegateByKind()
    {
        QFETCH(int, column);
        QFETCH(QString, editor);
        QFETCH(QString, delegate);
        // The table is not a dictionary, so every editor must come out writable.
        InputControl* in = inputAt(everyKind(false), column);
        in->tip = QStringLiteral("подсказка");
        std::unique_ptr<QWidget> widget(InputControlWidget::createInputWidget(in));
        QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), editor);
        // The object name comes from the input's name; the page test collects editors by it.
        QCOMPARE(widget->objectName(), in->name);
        QCOMPARE(widget->toolTip(), in->tip);
        // The factory returns a parentless widget, so the unique_ptr is its only owner.
        QVERIFY(!widget->parent());
        QVERIFY(!isReadOnly(widget.get()));
        std::unique_ptr<QAbstractItemDelegate> d(InputControlWidget::createInputDelegate(in));
        QCOMPARE(QString::fromLatin1(d->metaObject()->className()), delegate);
    }

    // A dictionary is never saved: every editor of its form is read-only, the
    // GUID, select, file and query editors and their buttons included.
    void dictionaryEditorsAreReadOnly()
    {
        FormTableControl* t = everyKind(true);
        // Every column, including the spell-checked and unknown kinds, must be read-only.
        for (int c = 0; c < t->realChildren.size(); ++c) {
            std::unique_ptr<QWidget> widget(InputControlWidget::createInputWidget(inputAt(t, c)));
            QVERIFY2(isReadOnly(widget.get()), qPrintable(inputAt(t, c)->name));
            for (QPushButton* button : widget->findChildren<QPushButton*>())
                QVERIFY2(!button->isEnabled(), qPrintable(inputAt(t, c)->name));
        }
    }

    // The grid's delegates carry what the input says: one file at a time in a
    // one-row table, the number bounds in every editor they open.
    void delegatesTakeTheInputSettings()
    {
        PackControl* root = pack();
        FormTableControl* one = formTable(root, QStringLiteral("One"));
        // onlyOne marks a one-row table; its file delegate must hand single-file mode to its
        // editors.
        one->onlyOne = true;
        InputControl* oneFile = input(one, QStringLiteral("f"), Type::FileRef);
        InputControl* number = input(one, QStringLiteral("n"), Type::Integer);
        number->min = QStringLiteral("10");
        number->max = QStringLiteral("99");
        FormTableControl* many = formTable(root, QStringLiteral("Many"));
        InputControl* manyFiles = input(many, QStringLiteral("f"), Type::FileRef);
        initTree(root);

        QWidget parent;
        QStandardItemModel model(1, 1);
        for (InputControl* in : { oneFile, manyFiles }) {
            std::unique_ptr<QAbstractItemDelegate> d(InputControlWidget::createInputDelegate(in));
            auto* file = qobject_cast<MyFileRefEditDelegate*>(d.get());
            QVERIFY(file);
            QCOMPARE(file->singleFile, in == oneFile);
            // The editor is parented to parent and is deleted with it.
            auto* editor = qobject_cast<MyFileRefEdit*>(file->createEditor(&parent, {}, model.index(0, 0)));
            QVERIFY(editor);
            QCOMPARE(editor->singleFile, in == oneFile);
        }
        std::unique_ptr<QAbstractItemDelegate> d(InputControlWidget::createInputDelegate(number));
        auto* spin = qobject_cast<MySpinBox*>(d->createEditor(&parent, {}, model.index(0, 0)));
        QVERIFY(spin);
        // The "10" and "99" strings from the definition arrive as qlonglong bounds on the spin box
        // the delegate opens.
        QCOMPARE(spin->minimum(), QVariant(qlonglong(10)));
        QCOMPARE(spin->maximum(), QVariant(qlonglong(99)));
    }

    // Every editor with a pattern the factory makes, for the form and for the grid, tells a
    // refused key with the field's own hint from its definition instead of the pattern.
    void patternEditorsTellTheHint()
    {
        PackControl* root = pack();
        FormTableControl* t = formTable(root, QStringLiteral("T"));
        for (int kind = 0; kind <= 8; ++kind) {
            InputControl* in = input(t, QStringLiteral("i%1").arg(kind), Type(kind));
            // Every kind gets the same pattern and tip, but only the line-edit editors are
            // expected to use them.
            in->regExp = QStringLiteral("\\d{2}:\\d{2}");
            in->tip = QStringLiteral("Например 77:01");
        }
        initTree(root);
        QWidget parent;
        QStandardItemModel model(1, 1);
        int told = 0;
        for (AbstractControl* c : t->realChildren) {
            auto* in = static_cast<InputControl*>(c);
            std::unique_ptr<QWidget> field(InputControlWidget::createInputWidget(in));
            std::unique_ptr<QAbstractItemDelegate> d(InputControlWidget::createInputDelegate(in));
            QWidget* cell = d->createEditor(&parent, {}, model.index(0, 0));
            for (QWidget* editor : { field.get(), cell }) {
                // Editors that are not MyLineEdit are skipped, so told counts only line-edit
                // editors.
                auto* line = qobject_cast<MyLineEdit*>(editor);
                if (!line)
                    continue;
                StatusCollector::instance().clear();
                // '7' fits the start of the pattern and is kept; 'x' is refused, and the status
                // line uses the tip rather than the pattern.
                QTest::keyClicks(line, QStringLiteral("7x"));
                QCOMPARE(line->text(), QStringLiteral("7"));
                QCOMPARE(StatusCollector::instance().lines(), QStringList("Символ «x» не принят. Например 77:01"));
                ++told;
            }
        }
        // The plain text and the query, each in the form and in the grid.
        QCOMPARE(told, 4);
    }

    void selectShowsDisplayOrKeyColumn_data()
    {
        QTest::addColumn<bool>("userData");
        QTest::addColumn<int>("shown");
        // With user data shown, the combo displays column 2; with stored data it displays the key
        // column 1.
        QTest::newRow("user data") << true << 2;
        QTest::newRow("stored data") << false << 1;
    }

    void selectShowsDisplayOrKeyColumn()
    {
        QFETCH(bool, userData);
        QFETCH(int, shown);
        // Global setting read by createInputWidget; init restores it before the next test.
        mutableGst[Key::behavDisplayUserData] = userData;
        PackControl* root = pack();
        FormTableControl* t = formTable(root, QStringLiteral("T"));
        // Key column 1 and display column 2, as the checks below confirm.
        InputControl* in = select(t, QStringLiteral("S"), QStringLiteral("Dict"), 1, 2);
        initTree(root);
        std::unique_ptr<QWidget> widget(InputControlWidget::createInputWidget(in));
        auto* combo = qobject_cast<MyComboBox*>(widget.get());
        QVERIFY(combo);
        // The key column stays 1 whichever column is displayed.
        QCOMPARE(combo->keyColumnIndex(), 1);
        QCOMPARE(combo->modelColumn(), shown);
    }

    void labelCarriesMarksAndBuddy_data()
    {
        QTest::addColumn<bool>("required");
        QTest::addColumn<bool>("exclusive");
        QTest::addColumn<QString>("text");
        // Marks go in the order '*' for required, then '^' for exclusive, before the colon.
        QTest::newRow("plain") << false << false << "Площадь:";
        QTest::newRow("required") << true << false << "Площадь*:";
        QTest::newRow("exclusive") << false << true << "Площадь^:";
        QTest::newRow("required exclusive") << true << true << "Площадь*^:";
    }

    void labelCarriesMarksAndBuddy()
    {
        QFETCH(bool, required);
        QFETCH(bool, exclusive);
        QFETCH(QString, text);
        PackControl* root = pack();
        FormTableControl* t = formTable(root, QStringLiteral("T"));
        InputControl* in = input(t, QStringLiteral("A"), Type::Text, required);
        in->label = QStringLiteral("Площадь");
        in->exclusive = exclusive;
        initTree(root);
        QLineEdit buddy;
        std::unique_ptr<QWidget> widget(InputControlWidget::createInputLabel(in, &buddy));
        auto* label = qobject_cast<QLabel*>(widget.get());
        QVERIFY(label);
        QCOMPARE(label->text(), text);
        // The label's buddy is the widget passed in.
        QCOMPARE(label->buddy(), &buddy);
    }

    // Rows go by child position: the skipped nested table leaves row 1 empty,
    // and the editors come in column order through the groups.
    void pageRowsSpansAndWidgetOrder()
    {
        PackControl* root = pack();
        FormTableControl* t = formTable(root, QStringLiteral("T"));
        GroupControl* g = group(t, QStringLiteral("G"));
        g->required = true;
        g->tip = QStringLiteral("группа");
        input(g, QStringLiteral("a"));
        GroupControl* inner = group(g, QStringLiteral("H"));
        input(inner, QStringLiteral("b"), Type::Integer);
        // The nested table still counts in realChildren, which is why c lands in row 2.
        formTable(t, QStringLiteral("Nested"));
        input(t, QStringLiteral("c"), Type::Date);
        initTree(root);
        QCOMPARE(t->realChildren.size(), 3);

        QList<QWidget*> widgets;
        // widgets is filled with the editors in visit order, descending into groups.
        std::unique_ptr<QWidget> page(InputControlWidget::createFormTableWidget(t, widgets));
        QStringList names;
        for (QWidget* w : widgets)
            names.append(w->objectName());
        QCOMPARE(names, QStringList({ "a", "b", "c" }));

        auto* grid = qobject_cast<QGridLayout*>(page->layout());
        QVERIFY(grid);
        int row, col, rowSpan, colSpan;
        auto* box = qobject_cast<QGroupBox*>(grid->itemAtPosition(0, 0)->widget());
        QVERIFY(box);
        // A required group's title carries '*' but no colon.
        QCOMPARE(box->title(), QStringLiteral("G*"));
        QCOMPARE(box->toolTip(), QStringLiteral("группа"));
        grid->getItemPosition(grid->indexOf(box), &row, &col, &rowSpan, &colSpan);
        // The group spans both the label and the editor columns.
        QCOMPARE(colSpan, 2);
        QCOMPARE(rowSpan, 1);
        QVERIFY(!grid->itemAtPosition(1, 0));
        QVERIFY(!grid->itemAtPosition(1, 1));
        QCOMPARE(qobject_cast<QLabel*>(grid->itemAtPosition(2, 0)->widget())->text(), QStringLiteral("c:"));
        QCOMPARE(grid->itemAtPosition(2, 1)->widget(), widgets.at(2));
        // The stretch goes on the row after the last one used (c in row 2), pushing the content
        // up.
        QCOMPARE(grid->rowStretch(3), 1);
        QCOMPARE(grid->rowStretch(2), 0);

        // Inside the group: the input in row 0, the inner group in row 1.
        auto* groupGrid = qobject_cast<QGridLayout*>(box->layout());
        // Inside the group the input's editor sits in column 1, in row 0.
        QCOMPARE(groupGrid->itemAtPosition(0, 1)->widget(), widgets.at(0));
        QVERIFY(qobject_cast<QGroupBox*>(groupGrid->itemAtPosition(1, 0)->widget()));
    }
};

VERDANO_TEST_MAIN(TestInputControlWidget)
#include "tst_inputcontrolwidget.moc"
