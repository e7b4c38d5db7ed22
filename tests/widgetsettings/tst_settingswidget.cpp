/*
 * Tests SettingsWidget::writeWidget and readWidget, which, as these tests expect, move a
 * SettingsGroup's values to and from widgets under a root whose object names are the key plus a
 * suffix such as Box, Combo, Spin, Edit or ColorAlphaSpin. Page builds such a widget tree and
 * makeGroup a matching group. Each test writes, sometimes changes the widgets, reads back and
 * compares. A message handler installed in init gathers Qt warnings into g_warnings, so tests can
 * check that keys left unbound are reported once on write and once on read, and that nothing is
 * reported otherwise.
 */
#include "settingsgroup.h"
#include "settingswidget.h"
#include "testenvironment.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

namespace {

// Filled by collectWarning while it is the installed handler, and cleared in init so each test
// function sees only its own warnings.
QStringList g_warnings;

void collectWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Other message types are dropped, not printed, while this handler is installed.
    if (type == QtWarningMsg)
        g_warnings << message;
}

// A settings page as the dialogs build it: widgets named after keys, some
// nested deeper than others.
struct Page
{
    // Owns the whole tree: the group box is a child of root and the layout moves each added widget
    // into the group box, so the raw pointers below stay valid for the Page's lifetime.
    std::unique_ptr<QWidget> root { new QWidget };
    QCheckBox* box;
    QComboBox* combo;
    QSpinBox* spin;
    QComboBox* onlyCombo;
    QLineEdit* textEdit;
    QLineEdit* colorEdit;
    QSpinBox* alphaSpin;
    QLineEdit* decoy;

    Page()
    {
        auto* group = new QGroupBox(root.get());
        auto* layout = new QVBoxLayout(group);
        box = add<QCheckBox>(layout, "boldTextBox");
        combo = add<QComboBox>(layout, "linesCombo");
        // Three items, so the group's lines value 2 selects the last one.
        combo->addItems({ "one", "two", "three" });
        spin = add<QSpinBox>(layout, "linesSpin");
        // The range takes both the written 2 and the 17 set by readTakesValues.
        spin->setRange(0, 50);
        onlyCombo = add<QComboBox>(layout, "modeCombo");
        onlyCombo->addItems({ "a", "b", "c" });
        textEdit = add<QLineEdit>(layout, "zipFolderEdit");
        colorEdit = add<QLineEdit>(layout, "fillColorEdit");
        alphaSpin = add<QSpinBox>(layout, "fillColorAlphaSpin");
        // The alpha is shown in percent, so 0 to 100.
        alphaSpin->setRange(0, 100);
        // Right name, wrong class: not the widget of the key.
        decoy = add<QLineEdit>(layout, "lonelyFlagBox");
    }
    // Creates an unparented widget, names it after a key, and lets the layout give it the group
    // box as parent.
    template <typename T> T* add(QVBoxLayout* layout, const QString& name)
    {
        auto* w = new T;
        w->setObjectName(name);
        layout->addWidget(w);
        return w;
    }
};

// The keys cover a bool with its check box, an int with both a combo and a spin box, an int with
// only a combo, a string, a colour with alpha, a double and a bool without a matching check box;
// tests must skip the last two or expect them in the warnings.
SettingsGroup makeGroup()
{
    SettingsGroup group("Display");
    group.addKey("boldText", true);
    group.addKey("lines", 2);
    group.addKey("mode", 1);
    group.addKey("zipFolder", QString("/tmp/hand-in"));
    group.addKey("fillColor", QColor(10, 20, 30, 64));
    group.addKey("ratio", 0.5);
    group.addKey("lonelyFlag", false);
    return group;
}

} // namespace

class TestSettingsWidget : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        g_warnings.clear();
        // Installed per test so the warnings of one test function cannot reach another.
        qInstallMessageHandler(collectWarning);
    }
    // Passing nullptr restores Qt's default message handler.
    void cleanup() { qInstallMessageHandler(nullptr); }

    void writeShowsValues()
    {
        Page page;
        // A red text colour on the root checks that writing the colour changes only the edit's
        // Base role and leaves the inherited roles alone.
        QPalette rootPalette = page.root->palette();
        rootPalette.setColor(QPalette::Text, Qt::red);
        page.root->setPalette(rootPalette);
        // ratio and lonelyFlag have no widget of their own, so they are skipped to keep the
        // warnings empty.
        SettingsWidget::writeWidget(makeGroup(), page.root.get(), { "ratio", "lonelyFlag" });
        QVERIFY(page.box->isChecked());
        // lines is 2, so the combo index and the spin value both become 2.
        QCOMPARE(page.combo->currentIndex(), 2);
        QCOMPARE(page.spin->value(), 2);
        QCOMPARE(page.onlyCombo->currentIndex(), 1);
        QCOMPARE(page.textEdit->text(), QString("/tmp/hand-in"));
        // The decoy has the right name but the wrong class, so the write leaves it empty.
        QCOMPARE(page.decoy->text(), QString());
        // 64 of 255 is 25 %.
        QCOMPARE(page.alphaSpin->value(), 25);
        // The fill colour must be set in all three colour groups, not only the active one.
        const QPalette palette = page.colorEdit->palette();
        for (auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
            QCOMPARE(palette.color(group, QPalette::Base), QColor(10, 20, 30, 64));
        // Only the base colour is the edit's own; the rest follows the widget's.
        QCOMPARE(palette.color(QPalette::Text), QColor(Qt::red));
        QVERIFY(g_warnings.isEmpty());
    }

    void readTakesValues()
    {
        Page page;
        SettingsGroup group = makeGroup();
        SettingsWidget::writeWidget(group, page.root.get(), { "ratio", "lonelyFlag" });

        // Every widget gets a value that differs from makeGroup's, so each comparison below proves
        // the read happened.
        page.box->setChecked(false);
        page.combo->setCurrentIndex(0);
        page.spin->setValue(17);
        page.onlyCombo->setCurrentIndex(2);
        page.textEdit->setText("/srv/out");
        // As the dialog's opacity control does it: a new palette with the new colour.
        QPalette palette;
        palette.setBrush(QPalette::Base, QColor(200, 100, 50, 128));
        page.colorEdit->setPalette(palette);
        // The edit's text plays no part; the colour is taken from its Base brush.
        page.colorEdit->setText("ignored");

        SettingsWidget::readWidget(group, page.root.get(), { "ratio", "lonelyFlag" });
        QCOMPARE(group["boldText"], QVariant(false));
        // With both a combo and a spin box the spin box wins.
        QCOMPARE(group["lines"], QVariant(17));
        QCOMPARE(group["mode"], QVariant(2));
        QCOMPARE(group["zipFolder"], QVariant(QString("/srv/out")));
        QCOMPARE(group["fillColor"], QVariant(QColor(200, 100, 50, 128)));
        // Skipped keys keep the values they had before the read.
        QCOMPARE(group["ratio"], QVariant(0.5));
        QCOMPARE(group["lonelyFlag"], QVariant(false));
        QVERIFY(g_warnings.isEmpty());

        // Reading back what was written changes nothing.
        SettingsGroup again = makeGroup();
        SettingsWidget::writeWidget(again, page.root.get(), { "ratio", "lonelyFlag" });
        SettingsWidget::readWidget(again, page.root.get(), { "ratio", "lonelyFlag" });
        // A write followed by a read must leave every value unchanged.
        QCOMPARE(again.values, makeGroup().values);
    }

    // value is stored under mode, items is the combo's item count, index is the expected current
    // index: values are clamped to 0 through items minus 1, and an empty combo stays at -1.
    void comboIndexIsLimited_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("index");
        QTest::newRow("above the range") << 7 << 3 << 2;
        QTest::newRow("last") << 2 << 3 << 2;
        QTest::newRow("first") << 0 << 3 << 0;
        QTest::newRow("negative") << -1 << 3 << 0;
        QTest::newRow("empty combo") << 4 << 0 << -1;
    }
    void comboIndexIsLimited()
    {
        QFETCH(int, value);
        QFETCH(int, items);
        QFETCH(int, index);
        QWidget root;
        auto* combo = new QComboBox(&root);
        combo->setObjectName("modeCombo");
        for (int i = 0; i < items; ++i)
            combo->addItem(QString::number(i));
        // Starting at 1, or -1 when empty, makes rows that expect 0 or 2 show a real change.
        combo->setCurrentIndex(items > 0 ? 1 : -1);
        SettingsGroup group("G");
        group.addKey("mode", value);
        // mode is the only key and has its combo, so nothing needs to be skipped.
        SettingsWidget::writeWidget(group, &root, {});
        QCOMPARE(combo->currentIndex(), index);
    }

    void alphaRoundsHalfUp_data()
    {
        QTest::addColumn<int>("alpha");
        QTest::addColumn<int>("percent");
        // 128 of 255 is 50.2 % and gives 50; 64 is 25.1 % and gives 25.
        QTest::newRow("128") << 128 << 50;
        QTest::newRow("64") << 64 << 25;
        QTest::newRow("opaque") << 255 << 100;
        QTest::newRow("transparent") << 0 << 0;
    }
    void alphaRoundsHalfUp()
    {
        QFETCH(int, alpha);
        QFETCH(int, percent);
        Page page;
        SettingsGroup group("G");
        group.addKey("fillColor", QColor(1, 2, 3, alpha));
        SettingsWidget::writeWidget(group, page.root.get(), {});
        QCOMPARE(page.alphaSpin->value(), percent);
    }

    // A colour kept in the store as the text of a colour name is shown as that colour:
    // reading the group turns the text into the key's colour type before the binding sees it.
    void storedColourNameIsShownAsColour_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QColor>("shown");
        QTest::newRow("colour name") << "red" << QColor(Qt::red);
        QTest::newRow("hex") << "#336699" << QColor(0x33, 0x66, 0x99);
        // Text that names no colour becomes an invalid QColor, which is both shown and read back.
        QTest::newRow("names no colour") << "no such colour" << QColor();
    }
    void storedColourNameIsShownAsColour()
    {
        QFETCH(QString, stored);
        QFETCH(QColor, shown);
        QSettings settings;
        settings.setValue("Display/fillColor", stored);
        // Flushes the stored text before readSettings reads it.
        settings.sync();
        SettingsGroup group("Display");
        group.addKey("fillColor", QColor(10, 20, 30, 64));
        group.readSettings();
        Page page;
        SettingsWidget::writeWidget(group, page.root.get(), {});
        QCOMPARE(page.colorEdit->palette().color(QPalette::Base), shown);
        SettingsWidget::readWidget(group, page.root.get(), {});
        QCOMPARE(group["fillColor"], QVariant(shown));
        QVERIFY(g_warnings.isEmpty());
    }

    void unboundKeysAreReported_data()
    {
        QTest::addColumn<QStringList>("skip");
        QTest::addColumn<QString>("remaining");
        // Each row skips one of the two unbound keys, so the other is named, in the form QDebug
        // prints a QSet with one string.
        QTest::newRow("bool without its check box") << QStringList { "ratio" } << "QSet(\"lonelyFlag\")";
        QTest::newRow("double is never bound") << QStringList { "lonelyFlag" } << "QSet(\"ratio\")";
        QTest::newRow("both skipped") << QStringList { "ratio", "lonelyFlag" } << "";
    }
    void unboundKeysAreReported()
    {
        QFETCH(QStringList, skip);
        QFETCH(QString, remaining);
        const QSet<QString> skipSet(skip.begin(), skip.end());
        Page page;
        SettingsGroup group = makeGroup();
        SettingsWidget::writeWidget(group, page.root.get(), skipSet);
        SettingsWidget::readWidget(group, page.root.get(), skipSet);
        // With both keys skipped every key is bound, so no warning may appear.
        if (remaining.isEmpty()) {
            QVERIFY(g_warnings.isEmpty());
            return;
        }
        // One warning from the write and one from the read, each naming the group and ending with
        // the keys left over.
        QCOMPARE(g_warnings,
            QStringList({ "\"При записи на виджет для группы:\" \"Display\" \"остались необработанные настройки:\" "
                    + remaining,
                "\"При чтении с виджета для группы:\" \"Display\" \"остались необработанные настройки:\" "
                    + remaining }));
    }

    // A list value gets no widget even when a spin box and a line edit carry its name: both keep
    // their initial state, the read leaves the list as it was, and each of the two calls warns
    // about it.
    void listValueIsNeverBound()
    {
        QWidget root;
        auto* spin = new QSpinBox(&root);
        spin->setObjectName("sizesSpin");
        auto* edit = new QLineEdit(&root);
        edit->setObjectName("sizesEdit");
        SettingsGroup group("G");
        group.addKey("sizes", QVariantList { 7, 8 });
        SettingsWidget::writeWidget(group, &root, {});
        QCOMPARE(spin->value(), 0);
        QCOMPARE(edit->text(), QString());
        SettingsWidget::readWidget(group, &root, {});
        QCOMPARE(group["sizes"], QVariant(QVariantList { 7, 8 }));
        QCOMPARE(g_warnings.size(), 2);
        // The warning ends with the unbound key, printed the way QDebug prints a set.
        QVERIFY(g_warnings.first().endsWith("QSet(\"sizes\")"));
    }
};

VERDANO_TEST_MAIN(TestSettingsWidget)
#include "tst_settingswidget.moc"
