/*
 * Renders every custom editor with a correct and a faulty value, first as rows of a form and then
 * as persistent editors in table cells, checks a few layout rules and saves each grab as a PNG.
 * initTestCase must run first: it registers the display and behaviour settings the editors read,
 * and it starts the spell checker with the ru_RU dictionary so the misspelled texts have something
 * to be checked against. Both picture slots write through shotPath, so the temporary folder must
 * live as long as the test object.
 */
#include "globalsettings.h"
#include "mydateedit.h"
#include "mydateeditdelegate.h"
#include "mylineedit.h"
#include "myspinbox.h"
#include "myspindelegate.h"
#include "mytextedit.h"
#include "names.h"
#include "onelineedit.h"
#include "settingsgroup.h"
#include "spellchecker.h"
#include "testenvironment.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

// What a person sees of every editor, with a good and a bad value each. The
// picture lands in the test's folder, or in VERDANO_SHOT_DIR when that is set.
class TestInputLook : public QObject
{
    Q_OBJECT

private:
    // Holds the user dictionary and, unless the environment variable is set, the saved pictures.
    // QTemporaryDir removes it when the test object is destroyed, so pictures that must outlast
    // the run need the variable.
    QTemporaryDir m_dir;

    QString shotPath(const QString& name)
    {
        // qEnvironmentVariable returns the second argument only when the variable is not set at
        // all.
        const QString folder = qEnvironmentVariable("VERDANO_SHOT_DIR", m_dir.path());
        return folder + '/' + name;
    }

private slots:
    void initTestCase()
    {
        SettingsGroup display(Key::DisplaySettings);
        // Three lines is the height the multi-line editor is checked against in formEditors.
        display.addKey(Key::sizeMultiLines, 3);
        mutableGst.addGroup(display);
        SettingsGroup behaviour(Key::BehaviourSettings);
        // With the user form on, dates show day first, which cellEditors compares against as
        // 14.12.2026.
        behaviour.addKey(Key::behavDisplayUserData, true);
        mutableGst.addGroup(behaviour);
        SpellChecker::setDefaultDictionaryPath(QCoreApplication::applicationDirPath() + "/ru_RU");
        SpellChecker::setDefaultUserDictionary(m_dir.filePath("userdict.dic"));
        // The matching warning must appear while the checker starts, or QtTest fails the test for
        // an expected message that never came.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be opened"));
        g_spellChecker.startWorking();
        VERDANO_TRY_VERIFY(g_spellChecker.isWorking());
    }

    void formEditors()
    {
        QWidget page;
        // The editors are made without a parent; addRow reparents each one to page, so the page on
        // the stack deletes them all.
        auto* form = new QFormLayout(&page);
        auto* line = new MyLineEdit(QRegExp("\\d{6}"));
        line->setText("123456");
        // Three digits against a six-digit pattern shows the look of an incomplete entry.
        auto* badLine = new MyLineEdit(QRegExp("\\d{6}"));
        badLine->setText("123");
        auto* one = new OneLineEdit;
        one->setPlainText("Кадастровый номер участка");
        auto* badOne = new OneLineEdit;
        // Misspelled words, for the spell checker to mark in the picture.
        badOne->setPlainText("Кадастравый номир учаcтка");
        auto* multi = new MyTextEdit;
        multi->setPlainText("Первая строка описания\nвторая строка с ашибкой");
        auto* spin = new MySpinBox(2);
        spin->setValue(1234567.5);
        auto* badSpin = new MySpinBox(0);
        // 99 as a qlonglong gives a whole-number bound for the 0-decimal box; 150 lies above it.
        badSpin->setMaximum(99LL);
        badSpin->setText("150");
        auto* date = new MyDateEdit;
        date->setDate(QDate(2026, 12, 14));
        auto* badDate = new MyDateEdit;
        // There is no 31 February, so this shows the look of an invalid date.
        badDate->setText("31.02.2026");
        form->addRow("Строка:", line);
        form->addRow("Строка, неполная:", badLine);
        form->addRow("Одна строка:", one);
        form->addRow("Одна строка, ошибки:", badOne);
        form->addRow("Текст:", multi);
        form->addRow("Число:", spin);
        form->addRow("Число вне границ:", badSpin);
        form->addRow("Дата:", date);
        form->addRow("Дата неверная:", badDate);
        // The width is fixed at 460 pixels while the height is whatever the nine rows ask for.
        page.resize(460, page.sizeHint().height());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page, hangCeilingMs));

        // The date's text stays clear of its button.
        const QRect button = date->button()->geometry();
        // The button reaches at least the field's right edge: with x = width - 1 - 3w + 4 and a
        // width of 3w, as buttonGeometry expects, its right lies at width + 2.
        QVERIFY(button.right() >= date->width());
        // At least 8 pixels must stay between the end of the date text and the button's left edge.
        QVERIFY(date->fontMetrics().horizontalAdvance(date->text()) + 8 < button.left());
        // A one-line text editor must line up in height with an ordinary line edit in the same
        // form.
        QCOMPARE(one->height(), line->height());
        // Follows from sizeMultiLines = 3 set in initTestCase.
        QVERIFY(multi->height() >= 3 * multi->fontMetrics().lineSpacing());

        // grab renders the widget into a pixmap; a null image means nothing was drawn, and the
        // check stops before saving.
        const QImage shot = page.grab().toImage();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(shotPath("form-editors.png")));
    }

    void cellEditors()
    {
        // Row 2 stays empty and cell (1, 1) gets no editor, so the picture also shows plain cells
        // beside open editors.
        QStandardItemModel model(3, 2);
        model.setHorizontalHeaderLabels({ "Дата", "Площадь" });
        model.setData(model.index(0, 0), QDate(2026, 12, 14));
        // Text rather than a QDate, to show the date delegate holding an invalid value.
        model.setData(model.index(1, 0), "31.02.2026");
        model.setData(model.index(0, 1), 1520.25);
        model.setData(model.index(1, 1), 12.5);
        QTableView view;
        view.setModel(&model);
        // Both delegates are parented to the view, which deletes them.
        view.setItemDelegateForColumn(0, new MyDateEditDelegate(&view));
        view.setItemDelegateForColumn(1, new MySpinDelegate(2, &view));
        view.horizontalHeader()->setDefaultSectionSize(160);
        view.resize(400, 160);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, hangCeilingMs));
        // Persistent editors stay shown without a click, so they appear in the grab.
        view.openPersistentEditor(model.index(0, 0));
        view.openPersistentEditor(model.index(1, 0));
        view.openPersistentEditor(model.index(0, 1));
        // indexWidget returns the editor placed on the cell; the cast gives null if the delegate
        // made some other widget.
        auto* date = qobject_cast<MyDateEdit*>(view.indexWidget(model.index(0, 0)));
        QVERIFY(date);
        QCOMPARE(date->text(), QString("14.12.2026"));
        QVERIFY(date->button()->isVisible());
        const QImage shot = view.grab().toImage();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(shotPath("cell-editors.png")));
    }
};

VERDANO_TEST_MAIN(TestInputLook)
#include "tst_inputlook.moc"
