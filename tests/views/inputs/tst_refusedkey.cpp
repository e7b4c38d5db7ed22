#include "statuscollector.h"
#include "testenvironment.h"

#include "helpers.h"
#include "mycombobox.h"
#include "mydateedit.h"
#include "myguidedit.h"
#include "mylineedit.h"
#include "myspinbox.h"

#include <QStandardItemModel>

#include <memory>

namespace {

// An editor of each kind that refuses keys, over a dictionary for the select.
struct Field
{
    explicit Field(const QString& kind)
    {
        if (kind == QLatin1String("pattern")) {
            editor.reset(new MyLineEdit(QRegExp(QStringLiteral("\\d+"))));
        } else if (kind == QLatin1String("guid")) {
            editor.reset(new MyGuidEdit);
        } else if (kind == QLatin1String("date")) {
            editor.reset(new MyDateEdit);
        } else if (kind == QLatin1String("number")) {
            editor.reset(new MySpinBox(0));
        } else {
            dictionary.setColumnCount(2);
            for (const char* name : { "Москва", "Самара" }) {
                dictionary.appendRow({ new QStandardItem(QString::number(dictionary.rowCount() + 1)),
                    new QStandardItem(QString::fromUtf8(name)) });
            }
            auto* combo = new MyComboBox;
            combo->setModelColumn(1);
            combo->setModel(&dictionary);
            editor.reset(combo);
        }
    }

    QStandardItemModel dictionary;
    std::unique_ptr<QWidget> editor;
};

// Types each character; "|" stands for another line written on the status line meanwhile.
void type(QWidget* editor, const QString& keys)
{
    for (const QChar c : keys) {
        if (c == QLatin1Char('|'))
            showStatus(QStringLiteral("Другое сообщение"));
        else
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

// Keys a field refuses one after another make one status line, updated to name
// them all, in every kind of field that refuses keys: a burst of wrong keys or a
// wrong keyboard layout does not flood the status line.
class TestRefusedKey : public QObject
{
    Q_OBJECT

private slots:
    void init() { StatusCollector::instance().clear(); }

    void runOfRefusedKeysIsOneLine_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("told");
        const QString pattern = QStringLiteral(". Шаблон поля: \\d+");
        QTest::newRow("pattern") << "pattern" << "qwerty" << QStringList("Символы «qwerty» не приняты" + pattern);
        QTest::newRow("pattern, one key") << "pattern" << "q" << QStringList("Символ «q» не принят" + pattern);
        // A key taken between ends the run: the next refusal is a line of its own.
        QTest::newRow("pattern, a key taken between")
            << "pattern" << "qw1er" << QStringList({ "Символы «qw» не приняты" + pattern, "Символы «er» не приняты" + pattern });
        QTest::newRow("pattern, another line between")
            << "pattern" << "qw|er"
            << QStringList({ "Символы «qw» не приняты" + pattern, "Другое сообщение", "Символы «er» не приняты" + pattern });
        QTest::newRow("guid") << "guid" << "xyz"
                              << QStringList("Символы «xyz» не приняты. GUID имеет вид "
                                             "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx, где x - цифра или латинская буква от a до f");
        // Without the user's form shown, dates are typed in the stored form.
        QTest::newRow("date") << "date" << "ab"
                              << QStringList("Символы «ab» не приняты. Дата набирается цифрами: ГГГГ-ММ-ДД");
        QTest::newRow("number") << "number" << "abc"
                                << QStringList("Символы «abc» не приняты. Число набирается цифрами, с запятой или точкой "
                                               "и порядком после «e»");
        // A search of the list grows by each key that begins no entry: one line, the last search.
        QTest::newRow("select") << "select" << "zx"
                                << QStringList("В справочнике нет значения, начинающегося с «zx»");
    }

    void runOfRefusedKeysIsOneLine()
    {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(QStringList, told);
        Field field(kind);
        type(field.editor.get(), typed);
        QCOMPARE(StatusCollector::instance().lines(), told);
    }

    // A refusal in another field starts a line of its own.
    void otherFieldOtherLine()
    {
        Field first(QStringLiteral("pattern"));
        Field second(QStringLiteral("pattern"));
        type(first.editor.get(), QStringLiteral("q"));
        type(second.editor.get(), QStringLiteral("w"));
        type(first.editor.get(), QStringLiteral("e"));
        const QString pattern = QStringLiteral(" не принят. Шаблон поля: \\d+");
        QCOMPARE(StatusCollector::instance().lines(),
            QStringList({ "Символ «q»" + pattern, "Символ «w»" + pattern, "Символ «e»" + pattern }));
    }
};

VERDANO_TEST_MAIN(TestRefusedKey)
#include "tst_refusedkey.moc"
