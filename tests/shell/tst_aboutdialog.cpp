/*
 * Checks the about dialog built with no parent: its title, modality and text, the version it shows
 * against one stored in the settings, that OK accepts and hides it, and a screenshot of it. Each
 * test starts from cleared settings, so only showsAStoredNewerVersion sees a stored version.
 */
#include "aboutdialog.h"
#include "screenshot.h"
#include "testenvironment.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSysInfo>

namespace {

QString aboutText(AboutDialog& dialog)
{
    // The text under test is that of the child label named aboutLabel, not the dialog's whole
    // contents.
    return dialog.findChild<QLabel*>("aboutLabel")->text();
}

} // namespace

class TestAboutDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { installQtRussian(); }

    void init() { QSettings().clear(); }

    void showsTheBuiltInVersionAndPlatform()
    {
        AboutDialog dialog(nullptr);
        QCOMPARE(dialog.windowTitle(), QString("О программе"));
        QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
        QCOMPARE(dialog.findChild<QGroupBox*>()->title(), QString("О программе"));
        const QString text = aboutText(dialog);
        // No unreplaced version placeholder may remain in the shown text.
        QVERIFY(!text.contains("[%SV%]"));
        QVERIFY(text.contains("<b>Verdano</b>"));
        QVERIFY(text.contains("предназначена для создания электронных XML-документов"));
        // The version line joins the built-in version with the CPU architecture Qt was built for,
        // e.g. "Версия 2.0.7 - x86_64 арх. для Linux" on a 64-bit PC build.
        const QString version = "Версия 2.0.7 - " + QSysInfo::buildCpuArchitecture() + " арх. для Linux";
        QVERIFY2(text.contains(version), qPrintable(text));
        QVERIFY(dialog.width() <= 600 && dialog.height() <= 800);
    }

    void showsAStoredNewerVersion_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("newer") << "2.1.0" << "Версия 2.1.0 - ";
        QTest::newRow("older") << "2.0.6" << "Версия 2.0.7 - ";
        QTest::newRow("longer") << "2.0.7.1" << "Версия 2.0.7.1 - ";
    }

    void showsAStoredNewerVersion()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QSettings().setValue("softwareVersion", stored);
        AboutDialog dialog(nullptr);
        QVERIFY2(aboutText(dialog).contains(shown), qPrintable(aboutText(dialog)));
    }

    void okCloses()
    {
        AboutDialog dialog(nullptr);
        dialog.show();
        // The spy is set up before the click so the single accepted signal is caught.
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        QVERIFY(ok);
        ok->click();
        QCOMPARE(accepted.count(), 1);
        QVERIFY(!dialog.isVisible());
    }

    void screenshot()
    {
        AboutDialog dialog(nullptr);
        dialog.show();
        // The grab waits for the window to be exposed, so the pixmap holds what is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, hangCeilingMs));
        saveScreenshot(&dialog, "about");
    }
};

VERDANO_TEST_MAIN(TestAboutDialog)
#include "tst_aboutdialog.moc"
