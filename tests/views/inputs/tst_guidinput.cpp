/*
 * Tests the GUID input pieces. It covers how the validator classifies and rewrites typed or pasted
 * text and moves the cursor, and how the edit handles typing, loading, arrow-key and button
 * generation. It checks the status lines the edit reports through the shared StatusCollector
 * singleton and the delegate's round trip through a QStandardItemModel. Each test builds its own
 * widgets, and tests that compare status lines clear the collector first because it keeps lines
 * from earlier tests.
 */
#include "statuscollector.h"
#include "testenvironment.h"

#include "myguiddelegate.h"
#include "myguidedit.h"
#include "myguidvalidator.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <memory>

namespace {

// Lower-case canonical form expected back from every normalisation; its 36 characters are the
// cursor positions used in the validate rows.
const QString sample = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// Accepts only the lower-case hyphenated 8-4-4-4-12 form, so a generated GUID with capitals or
// braces fails the check.
bool isGuid(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return form.match(text).hasMatch();
}

} // namespace

class TestGuidInput : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the text and cursor before validate, the expected state, then the text and
    // cursor after validate, which may rewrite both in place.
    void validate_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("resultPos");
        // An empty field is Acceptable, so the field may be left blank.
        QTest::newRow("empty") << "" << 0 << int(QValidator::Acceptable) << "" << 0;
        QTest::newRow("whole") << sample << 36 << int(QValidator::Acceptable) << sample << 36;
        QTest::newRow("prefix") << "0f8fad5b-d9" << 11 << int(QValidator::Intermediate) << "0f8fad5b-d9" << 11;
        // Lowering keeps the length, so the cursor stays at 36.
        QTest::newRow("capitals lowered") << sample.toUpper() << 36 << int(QValidator::Acceptable) << sample << 36;
        // Spaces are dropped and the cursor follows. Position 12 sits after "0f8fad5b - d", and
        // the two spaces before it (at 8 and 10) are removed, giving 10; the trailing space goes
        // too.
        QTest::newRow("pasted with spaces")
            << "0f8fad5b - d9cb-469f-a165-70867728950e " << 12 << int(QValidator::Acceptable) << sample << 10;
        // Invalid rows expect the input and cursor untouched: refused text is never rewritten.
        QTest::newRow("brace refused") << "{0f8f" << 5 << int(QValidator::Invalid) << "{0f8f" << 5;
        QTest::newRow("not hexadecimal") << "0f8g" << 4 << int(QValidator::Invalid) << "0f8g" << 4;
        QTest::newRow("too long") << sample + QStringLiteral("0") << 37 << int(QValidator::Invalid)
                                  << sample + QStringLiteral("0") << 37;
    }

    // validate takes both the text and the position by reference, so the row checks the returned
    // state and the in-place edits.
    void validate()
    {
        QFETCH(QString, input);
        QFETCH(int, pos);
        QFETCH(int, state);
        QFETCH(QString, result);
        QFETCH(int, resultPos);
        MyGuidValidator validator;
        // The state column holds an int, so the enum is cast before comparing.
        QCOMPARE(int(validator.validate(input, pos)), state);
        QCOMPARE(input, result);
        QCOMPARE(pos, resultPos);
    }

    // A character no GUID holds is told with the form of one; Return over a
    // half-typed GUID says it is none yet.
    void refusedCharacterTold_data()
    {
        // typed holds the characters sent one by one, with '\r' standing for Return; shown is the
        // text left; told is the expected status lines.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("told");
        // Explanation of the GUID form appended after each refused-character sentence.
        const QString form = "GUID имеет вид xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx, где x - цифра или латинская буква "
                             "от a до f";
        QTest::newRow("not hexadecimal") << "3f2g" << "3f2" << QStringList("Символ «g» не принят. " + form);
        QTest::newRow("brace") << "{3f" << "3f" << QStringList("Символ «{» не принят. " + form);
        // One character past the full 36 is refused, and the text stays the whole sample.
        QTest::newRow("past the end") << sample + "0" << sample << QStringList("Символ «0» не принят. " + form);
        QTest::newRow("half typed, Return") << "3f2b8c1e-7d4a\r" << "3f2b8c1e-7d4a"
                                            << QStringList("«3f2b8c1e-7d4a» не GUID вида "
                                                           "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx: допишите или исправьте");
        // Capitals are taken silently and lowered, so nothing is told.
        QTest::newRow("capitals taken") << "3F2B" << "3f2b" << QStringList();
        QTest::newRow("whole, Return") << sample + "\r" << sample << QStringList();
    }

    // Each character goes as a key event carrying only its text with Key_unknown, so the edit
    // judges it by the text, while '\r' becomes a real Return press.
    void refusedCharacterTold()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QStringList, told);
        MyGuidEdit edit;
        // Cleared before typing so only lines from this row are compared.
        StatusCollector::instance().clear();
        for (const QChar c : typed) {
            if (c == QLatin1Char('\r'))
                QTest::keyClick(&edit, Qt::Key_Return);
            else
                QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        QCOMPARE(edit.text(), shown);
        QCOMPARE(StatusCollector::instance().lines(), told);
    }

    void typingUpperCaseShowsLowerCase()
    {
        MyGuidEdit edit;
        QTest::keyClicks(&edit, sample.toUpper());
        QCOMPARE(edit.text(), sample);
        // A brace typed after a complete GUID is refused and the text stays as it was.
        QTest::keyClicks(&edit, QStringLiteral("{"));
        QCOMPARE(edit.text(), sample);
    }

    void bracesRemovedOnLoad_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("braces") << QStringLiteral("{%1}").arg(sample);
        QTest::newRow("none") << sample;
    }

    // setText strips surrounding braces, and the user property reports the same stripped form.
    void bracesRemovedOnLoad()
    {
        QFETCH(QString, stored);
        MyGuidEdit edit;
        edit.setText(stored);
        QCOMPARE(edit.text(), sample);
        // The meta-object's user property is the one item delegates read and write, so it must
        // agree with text().
        QCOMPARE(edit.property(edit.metaObject()->userProperty().name()).toString(), sample);
    }

    // Down in an empty field generates a GUID; Up once the field holds text leaves it as it is.
    void arrowsGenerateOnlyIntoAnEmptyField()
    {
        MyGuidEdit edit;
        QTest::keyClick(&edit, Qt::Key_Down);
        const QString generated = edit.text();
        QVERIFY(isGuid(generated));
        QTest::keyClick(&edit, Qt::Key_Up);
        QCOMPARE(edit.text(), generated);
    }

    void buttonReplaces()
    {
        MyGuidEdit edit;
        edit.resize(300, 24);
        // Shown with a size so the button gets real geometry and a width for the margin check.
        edit.show();
        edit.setText(sample);
        QCOMPARE(edit.button()->text(), QStringLiteral("G"));
        QCOMPARE(edit.button()->focusPolicy(), Qt::NoFocus);
        // The button replaces even a full, valid GUID with a new one.
        QTest::mouseClick(edit.button(), Qt::LeftButton);
        QVERIFY(isGuid(edit.text()));
        QVERIFY(edit.text() != sample);
        // The right text margin equals the button width, which keeps text from running under the
        // button.
        QCOMPARE(edit.textMargins().right(), edit.button()->width());
        // A screenshot is saved only when the environment variable names a directory.
        const QString dir = qEnvironmentVariable("VERDANO_SHOT_DIR");
        if (!dir.isEmpty())
            QVERIFY(edit.grab().save(dir + QStringLiteral("/guid-edit.png")));
    }

    void delegateRoundTrip()
    {
        QStandardItemModel model(2, 1);
        // Stored with braces, to check that loading strips them and an unchanged write keeps them.
        model.setData(model.index(0, 0), QStringLiteral("{%1}").arg(sample));
        MyGuidDelegate delegate;
        QWidget parent;
        const QModelIndex index = model.index(0, 0);
        // unique_ptr deletes the editor before the parent goes; a deleted QObject leaves its
        // parent's children, so it is not deleted twice.
        std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), index));
        auto* edit = qobject_cast<MyGuidEdit*>(editor.get());
        QVERIFY(edit);
        delegate.setEditorData(edit, index);
        QCOMPARE(edit->text(), sample);
        // Passing through keeps the stored form.
        QSignalSpy writes(&model, &QAbstractItemModel::dataChanged);
        // The GUID is unchanged, so no dataChanged is emitted and the braced stored value stays.
        delegate.setModelData(edit, &model, index);
        QCOMPARE(writes.count(), 0);

        edit->generateGuid();
        const QString generated = edit->text();
        delegate.setModelData(edit, &model, index);
        QCOMPARE(model.data(index).toString(), generated);

        // An empty cell gets what was typed.
        const QModelIndex empty = model.index(1, 0);
        // Loading the empty cell clears the reused editor. Otherwise the typed sample would be
        // refused after the generated GUID, and the cell would get that GUID instead.
        delegate.setEditorData(edit, empty);
        QTest::keyClicks(edit, sample);
        delegate.setModelData(edit, &model, empty);
        QCOMPARE(model.data(empty).toString(), sample);
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp.
VERDANO_TEST_MAIN(TestGuidInput)
#include "tst_guidinput.moc"
