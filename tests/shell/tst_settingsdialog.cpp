/*
 * Drives SettingsDialog and checks its pages and group boxes, which page opens, the values and
 * hints its widgets show, what OK and Cancel write to QSettings and to the settings in memory, the
 * colour buttons with their opacity boxes, and screenshots of each page. Widgets are looked up by
 * object name, built from the key plus a suffix such as Edit, Box, Spin, AlphaSpin or Button. The
 * constructor's second argument is the page to open, with -1 taking the stored one, and the third
 * shows only that page. init resets the settings and the colour chooser before every test, and
 * initTestCase installs a handler that drops one expected warning.
 */
#include "globalsettingsreset.h"
#include "names.h"
#include "screenshot.h"
#include "settingsdefaults.h"
#include "settingsdialog.h"
#include "testenvironment.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>

namespace {

// Warnings gathered by collectWarning while it is the installed handler; tests clear it before
// use.
QStringList g_warnings;

void collectWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Only warnings are kept; other messages are dropped, not forwarded.
    if (type == QtWarningMsg)
        g_warnings << message;
}

QtMessageHandler g_defaultHandler = nullptr;

// The two image colours have no widget by design; their report would bury real warnings.
void quietExpectedReport(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The text after the first "QSet(" holds the quoted key names, so counting quotes counts keys:
    // two keys give four quotes.
    const QString keys = message.section("QSet(", 1);
    // Drops the report only when it names ImageSettings and exactly those two keys; a report that
    // also names a third key reaches the default handler.
    if (type == QtWarningMsg && message.contains("\"ImageSettings\"") && keys.count('"') == 4
        && keys.contains("\"imgCurrentColor\"") && keys.contains("\"imgSelectedColor\""))
        return;
    // Everything else goes to the handler that was in place before initTestCase installed this
    // one, so g_defaultHandler must be set before any message arrives.
    g_defaultHandler(type, context, message);
}

QListWidget* pageList(SettingsDialog& dialog)
{
    return dialog.findChild<QListWidget*>("listWidget");
}

QStackedWidget* pages(SettingsDialog& dialog)
{
    return dialog.findChild<QStackedWidget*>("stackedWidget");
}

template <typename T> T* widget(SettingsDialog& dialog, const QString& name)
{
    // Logs the name and returns null when no child has it, so a failing test shows which object
    // name it looked for.
    T* w = dialog.findChild<T*>(name);
    if (!w)
        qWarning() << "no widget" << name;
    return w;
}

QColor fieldColor(SettingsDialog& dialog, const QString& key)
{
    // A colour key is shown as the base (background) colour of its read-only line edit, named key
    // plus Edit.
    return widget<QLineEdit>(dialog, key + "Edit")->palette().color(QPalette::Base);
}

void press(SettingsDialog& dialog, QDialogButtonBox::StandardButton which)
{
    // Takes the dialog's first QDialogButtonBox child and clicks its button, running the same
    // slots as a user's click.
    dialog.findChild<QDialogButtonBox*>()->button(which)->click();
}

QStringList storedKeys()
{
    // Sorted so the result can be compared with a literal list whatever order QSettings reports.
    QStringList keys = QSettings().allKeys();
    keys.sort();
    return keys;
}

} // namespace

class TestSettingsDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        installQtRussian();
        // The handler returned here is the one quietExpectedReport forwards to.
        g_defaultHandler = qInstallMessageHandler(quietExpectedReport);
    }

    void init()
    {
        clearGlobalSettings();
        QSettings().clear();
        addDefaultSettingsGroups(mutableGst);
        mutableGst.readSettings();
        // An earlier test may have installed a chooser lambda capturing its own locals by
        // reference; resetting it here keeps that lambda from running after those locals are gone.
        SettingsDialog::setColorChooser({});
    }

    void pagesInOrder()
    {
        // No parent, page -1 so the stored page is used (none is stored here, giving the first),
        // and all pages shown.
        SettingsDialog dialog(nullptr, -1, false);
        QCOMPARE(dialog.windowTitle(), QString("Настройки"));
        const QStringList titles = {"Отображение элементов", "Файлы приложений", "Формирование пакета",
                                    "Пространственный вид",  "Поведение",        "Подсказки",
                                    "Виды приложений"};
        const QList<QStringList> boxes = {
            {"Отображение модифицированных", "Отображение ошибочных", "Отображение пустых", "Размер элементов"},
            {"Файлы приложений"},
            {"Формирование пакета"},
            {"Свойства элементов пространственного вида"},
            {"Поведение"},
            {"Подсказки"},
            {"Виды приложений"}};
        const QStringList sampleWidgets = {"modifiedBackColorEdit", "annexMoveBox", "renameXmlBox", "lineWidthSpin",
                                           "behavStatusDateTimeBox", "tipStatusBox", "thumbWidthSpin"};
        // The page list and the stacked pages must both hold one entry per settings group, seven
        // here.
        QCOMPARE(pageList(dialog)->count(), titles.size());
        QCOMPARE(pages(dialog)->count(), titles.size());
        for (int i = 0; i < titles.size(); ++i) {
            QCOMPARE(pageList(dialog)->item(i)->text(), titles.at(i));
            QStringList shown;
            // Titles of all group boxes on page i, nested ones included, in the order findChildren
            // returns them.
            for (QGroupBox* box : pages(dialog)->widget(i)->findChildren<QGroupBox*>())
                shown << box->title();
            QCOMPARE(shown, boxes.at(i));
            // Page i shows group i.
            QVERIFY2(pages(dialog)->widget(i)->findChild<QWidget*>(sampleWidgets.at(i)), qPrintable(sampleWidgets.at(i)));
        }
        // Selecting a row in the list must switch the stacked widget to the same index.
        pageList(dialog)->setCurrentRow(4);
        QCOMPARE(pages(dialog)->currentIndex(), 4);
    }

    // Every key of a group has its widget on the page of that group, except the
    // ones the forming options show and the two image colours without a widget.
    void everyKeyBoundOnItsPage()
    {
        g_warnings.clear();
        // Replaces quietExpectedReport for the duration, so the two expected image-colour reports
        // are counted instead of dropped.
        const QtMessageHandler previous = qInstallMessageHandler(collectWarning);
        {
            SettingsDialog dialog(nullptr, -1, false);
            press(dialog, QDialogButtonBox::Ok);
        }
        // Restored before the checks, so a failing QVERIFY, which returns early, does not leave
        // collectWarning installed.
        qInstallMessageHandler(previous);
        QCOMPARE(g_warnings.size(), 2); // once filling, once reading
        for (const QString& warning : qAsConst(g_warnings)) {
            QVERIFY2(warning.contains("ImageSettings"), qPrintable(warning));
            QVERIFY(warning.contains("imgSelectedColor"));
            QVERIFY(warning.contains("imgCurrentColor"));
            QCOMPARE(warning.section("QSet(", 1).count('"'), 4); // those two keys only
        }
    }

    void openingPage_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("expected");
        // Pages run 0 to 6: a stored 12 clamps to 6, a stored -4 to 0, and a given page such as 2
        // wins over a stored 5.
        QTest::newRow("nothing stored") << -1 << QVariant() << 0;
        QTest::newRow("stored page") << -1 << QVariant(3) << 3;
        QTest::newRow("stored beyond the last") << -1 << QVariant(12) << 6;
        QTest::newRow("stored negative") << -1 << QVariant(-4) << 0;
        QTest::newRow("given wins over stored") << 2 << QVariant(5) << 2;
        QTest::newRow("given beyond the last") << 9 << QVariant() << 6;
    }

    void openingPage()
    {
        QFETCH(int, page);
        QFETCH(QVariant, stored);
        QFETCH(int, expected);
        // An invalid QVariant means nothing is written, so the dialog finds no stored page.
        if (stored.isValid())
            QSettings().setValue("settingsDialogPage", stored);
        SettingsDialog dialog(nullptr, page, false);
        QCOMPARE(pageList(dialog)->currentRow(), expected);
        QCOMPARE(pages(dialog)->currentIndex(), expected);
    }

    void showsDefaults()
    {
        SettingsDialog dialog(nullptr, -1, false);
        // The opacity box shows the colour's alpha as a percent: default polygon alpha 64 gives
        // 25, point alpha 128 gives 50.
        QCOMPARE(widget<QSpinBox>(dialog, "polygonColorAlphaSpin")->value(), 25);
        QCOMPARE(widget<QSpinBox>(dialog, "pointColorAlphaSpin")->value(), 50);
        QCOMPARE(fieldColor(dialog, "polygonColor").rgba(), QColor(255, 0, 0, 64).rgba());
        // QColor(255, 220, 220) is opaque, matching the default with alpha 255.
        QCOMPARE(fieldColor(dialog, "invalidBackColor").rgba(), QColor(255, 220, 220).rgba());
        QVERIFY(widget<QCheckBox>(dialog, "pdfRenderingBox")->isChecked());
        QVERIFY(!widget<QCheckBox>(dialog, "tipStatusBox")->isChecked());
        QCOMPARE(widget<QLineEdit>(dialog, "zipFolderEdit")->text(), QString("сдача"));
        QCOMPARE(widget<QSpinBox>(dialog, "sizeMaxColWidthSpin")->value(), 400);
        QCOMPARE(widget<QSpinBox>(dialog, "sizeMaxColWidthSpin")->singleStep(), 10);
        QCOMPARE(widget<QSpinBox>(dialog, "sizeMultiLinesSpin")->maximum(), 50);
        auto* field = widget<QLineEdit>(dialog, "lineColorEdit");
        // The field only displays the colour; the colour is changed through the key's button.
        QVERIFY(field->isReadOnly());
        QCOMPARE(field->focusPolicy(), Qt::NoFocus);
        QVERIFY(field->maximumWidth() <= 140);
        QCOMPARE(widget<QPushButton>(dialog, "lineColorButton")->text(), QString("Выбрать..."));
    }

    void showsStoredValuesAndHints()
    {
        QSettings().setValue("ImageSettings/pdfRendering", false);
        QSettings().setValue("SpatialSettings/polygonColor", QColor(0, 128, 0, 191));
        // The values are written straight to QSettings, so they must be read into memory before
        // the dialog fills its widgets from there.
        mutableGst.readSettings();
        SettingsDialog dialog(nullptr, -1, false);
        QVERIFY(!widget<QCheckBox>(dialog, "pdfRenderingBox")->isChecked());
        // Alpha 191 of the stored polygon colour shows as 75 percent (191 / 255 ≈ 0.75).
        QCOMPARE(widget<QSpinBox>(dialog, "polygonColorAlphaSpin")->value(), 75);
        // Its neighbours explain themselves, so this one does too.
        QCOMPARE(widget<QCheckBox>(dialog, "invalidTextColorUseBox")->toolTip(),
                 QString("Если указано, то для отображения ошибочно заполненных ячеек будет применен следующий цвет "
                         "текста, иначе используется заданный в системе по умолчанию"));
        QVERIFY(widget<QCheckBox>(dialog, "annexNotWatchBox")->toolTip().startsWith("Если указано, то программа не"));
    }

    void okWritesEveryGroupAndTheDialogKeys()
    {
        {
            // Opens on page 4; OK stores that as the page to open next time, checked below.
            SettingsDialog dialog(nullptr, 4, false);
            widget<QCheckBox>(dialog, "pdfRenderingBox")->setChecked(false);
            widget<QLineEdit>(dialog, "annexFolderEdit")->setText("Приложения");
            // Opacity 100 raises the point colour (0, 0, 127) from alpha 128 to 255, checked below
            // as the opaque colour.
            widget<QSpinBox>(dialog, "pointColorAlphaSpin")->setValue(100);
            press(dialog, QDialogButtonBox::Ok);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            // OK has already updated the settings in memory while the dialog still exists.
            QCOMPARE(gst[Key::pdfRendering], QVariant(false));
        }
        QSettings settings;
        // Every key of every group must be in the store after OK, not only the ones changed.
        for (int i = 0; i < gst.groupCount(); ++i) {
            const SettingsGroup& group = gst.groupAt(i);
            for (const QString& key : group.keys)
                QVERIFY2(settings.contains(group.name + "/" + key), qPrintable(group.name + "/" + key));
        }
        QCOMPARE(settings.value("ImageSettings/pdfRendering").toBool(), false);
        QCOMPARE(settings.value("AnnexSettings/annexFolder").toString(), QString("Приложения"));
        QCOMPARE(settings.value("SpatialSettings/pointColor").value<QColor>().rgba(), QColor(0, 0, 127).rgba());
        // Keys without a widget keep their values.
        QCOMPARE(settings.value("ImageSettings/imgSelectedColor").value<QColor>().rgba(), QColor(255, 128, 128).rgba());
        // procNum keeps its default 0 through OK.
        QCOMPARE(settings.value("PackSettings/procNum").toInt(), 0);
        QCOMPARE(settings.value("settingsDialogPage").toInt(), 4);
        // Besides the page, OK also stores the dialog size and the splitter state.
        QVERIFY(settings.contains("settingsDialogSize"));
        QVERIFY(settings.contains("settingsSplitterState"));
    }

    void cancelWritesOnlyTheDialogKeys()
    {
        {
            // Changes on page 1 and a move to page 5 before Cancel: only the page, size and
            // splitter state may reach the store.
            SettingsDialog dialog(nullptr, 1, false);
            widget<QCheckBox>(dialog, "annexMoveBox")->setChecked(true);
            widget<QSpinBox>(dialog, "polygonColorAlphaSpin")->setValue(90);
            pageList(dialog)->setCurrentRow(5);
            press(dialog, QDialogButtonBox::Cancel);
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
        // No group is in the store, so nothing edited was written.
        QCOMPARE(storedKeys(), QStringList({"settingsDialogPage", "settingsDialogSize", "settingsSplitterState"}));
        QCOMPARE(QSettings().value("settingsDialogPage").toInt(), 5);
        QCOMPARE(gst[Key::annexMove], QVariant(false));
        // The opacity box's 90 was not applied in memory; alpha stays at the default 64.
        QCOMPARE(gst[Key::polygonColor].value<QColor>().alpha(), 64);
    }

    void singlePageWritesOnlyItsGroup()
    {
        // A stored page that the single-page dialog must leave as it is.
        QSettings().setValue("settingsDialogPage", 5);
        // Set in memory only, so the check below shows the single-page dialog fills its page from
        // memory, not from the store.
        mutableGst[Key::zipFolder] = QString("выдача");
        {
            // Page 2 alone: the list hides every other row.
            SettingsDialog dialog(nullptr, 2, true);
            QStringList visible;
            for (int i = 0; i < pageList(dialog)->count(); ++i) {
                if (!pageList(dialog)->isRowHidden(i))
                    visible << pageList(dialog)->item(i)->text();
            }
            QCOMPARE(visible, QStringList({"Формирование пакета"}));
            QCOMPARE(pages(dialog)->currentIndex(), 2);
            QCOMPARE(widget<QLineEdit>(dialog, "zipFolderEdit")->text(), QString("выдача"));
            // Other pages are left unfilled.
            QCOMPARE(widget<QLineEdit>(dialog, "annexFolderEdit")->text(), QString());
            widget<QCheckBox>(dialog, "moveZipBox")->setChecked(false);
            press(dialog, QDialogButtonBox::Ok);
        }
        QSettings settings;
        // OK writes only the Pack group, including keys left unchanged such as zipFolder.
        QCOMPARE(settings.childGroups(), QStringList({"PackSettings"}));
        QCOMPARE(settings.value("PackSettings/moveZip").toBool(), false);
        QCOMPARE(settings.value("PackSettings/zipFolder").toString(), QString("выдача"));
        // The single-page dialog writes its size but keeps the stored page 5 instead of its own
        // page 2.
        QCOMPARE(settings.value("settingsDialogPage").toInt(), 5);
        QVERIFY(settings.contains("settingsDialogSize"));
        // The other groups in memory are untouched by the unfilled pages.
        QCOMPARE(gst[Key::annexFolder].toString(), QString("AddFiles"));
    }

    void storedSizeIsRestored()
    {
        // Stored before construction, so the constructor is what restores it.
        QSettings().setValue("settingsDialogSize", QSize(900, 700));
        SettingsDialog dialog(nullptr, -1, false);
        QCOMPARE(dialog.size(), QSize(900, 700));
    }

    void chosenColourTakesTheOpacityBox_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("alphaBox");
        QTest::addColumn<QColor>("chosen");
        QTest::addColumn<QColor>("expected");
        // Opacity 25 turns the opaque chosen green into alpha 64 (25 percent of 255, rounded).
        QTest::newRow("polygon at 25") << "polygonColor" << 25 << QColor(0, 255, 0, 255) << QColor(0, 255, 0, 64);
        // With opacity 100 the chosen alpha 7 is replaced by 255.
        QTest::newRow("point at 100") << "pointColor" << 100 << QColor(10, 20, 30, 7) << QColor(10, 20, 30, 255);
        // Colours without an opacity box come back opaque whatever alpha the chooser returns.
        QTest::newRow("line, no box") << "lineColor" << -1 << QColor(10, 20, 30, 100) << QColor(10, 20, 30, 255);
        QTest::newRow("display colour, no box")
            << "emptyTextColor" << -1 << QColor(1, 2, 3, 0) << QColor(1, 2, 3, 255);
    }

    void chosenColourTakesTheOpacityBox()
    {
        QFETCH(QString, key);
        QFETCH(int, alphaBox);
        QFETCH(QColor, chosen);
        QFETCH(QColor, expected);
        QColor offered;
        // Stands in for the colour dialog: records the colour it is offered and answers with the
        // chosen one. It captures locals by reference, which is why init resets the chooser.
        SettingsDialog::setColorChooser([&](const QColor& initial) {
            offered = initial;
            return chosen;
        });
        SettingsDialog dialog(nullptr, -1, false);
        // -1 marks a key without an opacity box.
        if (alphaBox >= 0)
            widget<QSpinBox>(dialog, key + "AlphaSpin")->setValue(alphaBox);
        const QColor before = fieldColor(dialog, key);
        widget<QPushButton>(dialog, key + "Button")->click();
        // The chooser starts from the colour the field shows, including any opacity set just
        // before.
        QCOMPARE(offered.rgba(), before.rgba());
        QCOMPARE(fieldColor(dialog, key).rgba(), expected.rgba());
        // Only OK brings the colour into the settings.
        QVERIFY(gst[key].value<QColor>().rgba() != expected.rgba());
        press(dialog, QDialogButtonBox::Ok);
        QCOMPARE(gst[key].value<QColor>().rgba(), expected.rgba());
    }

    void opacityBoxChangesTheFieldAtOnce()
    {
        // Page 3 holds the spatial colours.
        SettingsDialog dialog(nullptr, 3, false);
        widget<QSpinBox>(dialog, "polygonColorAlphaSpin")->setValue(100);
        // Opacity 100 makes the polygon colour opaque at once, before any OK.
        QCOMPARE(fieldColor(dialog, "polygonColor").rgba(), QColor(255, 0, 0, 255).rgba());
        widget<QSpinBox>(dialog, "polygonColorAlphaSpin")->setValue(50);
        // 50 percent of 255 is 127.5, which the dialog rounds to 128.
        QCOMPARE(fieldColor(dialog, "polygonColor").alpha(), 128);
    }

    void sameOrCancelledColourKeepsThePalette()
    {
        QColor answer;
        SettingsDialog::setColorChooser([&](const QColor&) { return answer; });
        SettingsDialog dialog(nullptr, 3, false);
        auto* field = widget<QLineEdit>(dialog, "pointColorEdit");
        auto* button = widget<QPushButton>(dialog, "pointColorButton");
        // The palette's cache key changes whenever a new palette is set, so an unchanged key means
        // the field was not touched.
        const qint64 key = field->palette().cacheKey();

        answer = QColor(); // cancelled
        button->click();
        QCOMPARE(field->palette().cacheKey(), key);

        answer = QColor(0, 0, 127, 255); // the same colour; the box gives back its opacity
        button->click();
        // The opaque answer takes the box's 50 percent, giving alpha 128, equal to the current
        // colour, so no new palette is set.
        QCOMPARE(field->palette().cacheKey(), key);

        answer = QColor(0, 0, 128, 255);
        button->click();
        QVERIFY(field->palette().cacheKey() != key);
        // Blue 128 with the point box at 50 percent gets alpha 128.
        QCOMPARE(fieldColor(dialog, "pointColor").rgba(), QColor(0, 0, 128, 128).rgba());
    }

    void imageColoursSurviveRepeatedOk()
    {
        // Set in memory only; the image page has no widget for this key, so only the dialog's
        // handling of widgetless keys can keep it.
        mutableGst[Key::imgCurrentColor] = QColor(1, 2, 3);
        // Three rounds, so a value lost by one OK would show after the next.
        for (int i = 0; i < 3; ++i) {
            SettingsDialog dialog(nullptr, 6, false);
            press(dialog, QDialogButtonBox::Ok);
        }
        QCOMPARE(gst[Key::imgCurrentColor].value<QColor>(), QColor(1, 2, 3));
        QCOMPARE(gst[Key::imgSelectedColor].value<QColor>(), QColor(255, 128, 128));
        // The value also reaches the store, though no widget showed it.
        QCOMPARE(QSettings().value("ImageSettings/imgCurrentColor").value<QColor>(), QColor(1, 2, 3));
    }

    void emptyStoreDoesNotCrash()
    {
        // Without the groups being added again, the dialog has no keys to show or write.
        clearGlobalSettings();
        SettingsDialog dialog(nullptr, -1, false);
        press(dialog, QDialogButtonBox::Ok);
        // With no groups in memory OK writes no group; the dialog's own keys sit at the top level
        // and are not groups.
        QCOMPARE(QSettings().childGroups(), QStringList());
    }

    void screenshots()
    {
        SettingsDialog dialog(nullptr, 0, false);
        dialog.show();
        // Widgets have no final geometry until the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, hangCeilingMs));
        QListWidget* list = pageList(dialog);
        for (int i = 0; i < list->count(); ++i) {
            list->setCurrentRow(i);
            saveScreenshot(&dialog, QString("settings-page-%1").arg(i));
            // Each page title must fit: either the item's rectangle ends inside the list's
            // viewport or its text is narrower than the viewport.
            QVERIFY2(list->visualItemRect(list->item(i)).right() < list->viewport()->width()
                         || list->fontMetrics().horizontalAdvance(list->item(i)->text())
                             < list->viewport()->width(),
                     qPrintable(list->item(i)->text()));
        }
        // A single-page dialog on page 2, resized so its shot has a fixed size.
        SettingsDialog single(nullptr, 2, true);
        single.resize(800, 500);
        single.show();
        QVERIFY(QTest::qWaitForWindowExposed(&single, hangCeilingMs));
        saveScreenshot(&single, "settings-single-page");
    }
};

VERDANO_TEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
