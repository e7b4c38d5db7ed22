/*
 * Drives the pack transform dialog through QTest against QSettings and the global settings object.
 * The tests check which processors the choice offers, how a stored processor number is brought
 * into range, what OK and Cancel write, how the certificate field follows the certificate chooser,
 * and what the more-settings button opens. initTestCase makes a key and one certificate in a
 * temporary store that an environment variable points to. Before each test, init wipes QSettings
 * and the global settings, reads the defaults again and empties both static hooks. The certificate
 * chooser and the settings opener are driven through those hooks instead of running modally.
 */
#include "../shell/screenshot.h"
#include "certfactory.h"
#include "globalsettings.h"
#include "globalsettingsreset.h"
#include "names.h"
#include "packtransformdialog.h"
#include "selectcertdialog.h"
#include "settingsdefaults.h"
#include "settingsdialog.h"
#include "testenvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTableView>

using namespace CertFactory;

namespace {

using Processors = QList<QMap<QString, QString>>;

// Rewrites the ExtProcs group from scratch: row two writes ExtProcs/ExtProc0/label = Saxon and
// ExtProcs/ExtProc0/command = s, so nothing from an earlier row remains.
void setProcessors(const Processors& processors)
{
    QSettings settings;
    settings.remove("ExtProcs");
    for (int i = 0; i < processors.size(); ++i) {
        for (auto it = processors.at(i).cbegin(); it != processors.at(i).cend(); ++it)
            settings.setValue(QString("ExtProcs/ExtProc%1/%2").arg(i).arg(it.key()), it.value());
    }
}

// Collects every item text in order, so the whole list can be compared in one QCOMPARE.
QStringList items(const QComboBox* combo)
{
    QStringList result;
    for (int i = 0; i < combo->count(); ++i)
        result << combo->itemText(i);
    return result;
}

// Warns with the expected object name when the lookup fails, so the log names the widget; the
// caller still receives null.
template <typename T> T* child(QWidget& dialog, const QString& name)
{
    T* widget = dialog.findChild<T*>(name);
    if (!widget)
        qWarning("no widget %s", qPrintable(name));
    return widget;
}

// Uses a real mouse click on the button inside buttonBox, so the dialog's own accept or reject
// handling runs.
void press(QDialog& dialog, QDialogButtonBox::StandardButton which)
{
    QTest::mouseClick(child<QDialogButtonBox>(dialog, "buttonBox")->button(which), Qt::LeftButton);
}

// Each key plus Box names a check box that the OK test compares with the global setting of that
// key.
const QStringList shownKeys
    = { Key::preChecks, Key::transformXml, Key::validateXml, Key::signFiles, Key::zipFiles, Key::stopOnError };

} // namespace

class TestPackTransformDialog : public QObject
{
    Q_OBJECT
private:
    // Certificate store for the whole test case; its path is exported in initTestCase.
    QTemporaryDir m_storeRoot;
    // The 20-byte fingerprint of the one certificate made here, which OK is expected to store as
    // certHash.
    QByteArray m_hash;
    // The text the certificate field should show once that certificate is chosen or stored.
    const QString m_subject = "CN = Иванов Пётр";

private slots:
    void initTestCase()
    {
        installQtRussian();
        QVERIFY(m_storeRoot.isValid());
        // Set before any dialog exists, so certificate lookups see only the store made here.
        qputenv("SEALKIT_STORE_DIR", QFile::encodeName(m_storeRoot.path()));
        QVERIFY(QDir().mkpath(m_storeRoot.path() + "/0"));
        const QString key = m_storeRoot.path() + "/signer.key";
        const QString cert = m_storeRoot.path() + "/0/01.crt";
        QVERIFY(makeKey("rsa", key));
        QVERIFY(makeCertificate("rsa", "/CN=Иванов Пётр", key, cert));
        m_hash = fingerprint(cert);
        QCOMPARE(m_hash.size(), 20);
    }
    void init()
    {
        // QSettings is cleared before the global settings are rebuilt and read, so each test
        // starts from defaults rather than from what an earlier test saved.
        QSettings().clear();
        clearGlobalSettings();
        addDefaultSettingsGroups(mutableGst);
        mutableGst.readSettings();
        // Hooks from one test must not reach the next.
        SelectCertDialog::setRunHook({});
        PackTransformDialog::setMoreSettingsOpener({});
    }

    // The choice lists exactly the processors a run can use.
    void processorItems_data()
    {
        QTest::addColumn<Processors>("stored");
        QTest::addColumn<QStringList>("expected");
        // With no processors, only the internal entry is offered.
        QTest::newRow("none") << Processors() << QStringList { "Внутренний" };
        QTest::newRow("two") << Processors { { { "label", "Saxon" }, { "command", "s" } },
            { { "label", "Basex" }, { "xmlCommand", "b" } } }
                             << QStringList { "Внутренний", "Saxon", "Basex" };
        // The second entry has no command and is left out; row two shows that xmlCommand alone is
        // enough.
        QTest::newRow("second without a command") << Processors { { { "label", "Saxon" }, { "command", "s" } },
            { { "label", "Basex" } } } << QStringList { "Внутренний", "Saxon" };
    }
    void processorItems()
    {
        QFETCH(Processors, stored);
        QFETCH(QStringList, expected);
        setProcessors(stored);
        PackTransformDialog dialog;
        QCOMPARE(items(child<QComboBox>(dialog, "procNumCombo")), expected);
    }

    void storedIndex_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("internal") << 0 << 0;
        QTest::newRow("second") << 2 << 2;
        // With two processors, 9 is shown as the last index, 2, and a negative number as the
        // internal entry, 0.
        QTest::newRow("beyond the list") << 9 << 2;
        QTest::newRow("negative") << -4 << 0;
    }
    void storedIndex()
    {
        QFETCH(int, stored);
        QFETCH(int, shown);
        // Two processors give valid indices 0 to 2, with 0 being the internal entry.
        setProcessors({ { { "label", "A" }, { "command", "a" } }, { { "label", "B" }, { "command", "b" } } });
        mutableGst[Key::procNum] = stored;
        PackTransformDialog dialog;
        QCOMPARE(child<QComboBox>(dialog, "procNumCombo")->currentIndex(), shown);
        // OK writes the shown index, not the stored one, to both the global settings and
        // QSettings.
        press(dialog, QDialogButtonBox::Ok);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(gst[Key::procNum].toInt(), shown);
        QCOMPARE(QSettings().value("PackSettings/procNum").toInt(), shown);
    }

    // OK writes the shown switches and the chosen certificate, and leaves the
    // keys edited elsewhere as they are.
    void okWritesTheGroup()
    {
        // A key this dialog does not show; it must survive OK unchanged.
        mutableGst[Key::zipFolder] = "другая папка";
        setProcessors({ { { "label", "A" }, { "command", "a" } } });
        PackTransformDialog dialog;
        // Before any edit, each box mirrors its global setting.
        for (const QString& key : shownKeys)
            QVERIFY2(child<QCheckBox>(dialog, key + "Box")->isChecked() == gst[key].toBool(), qPrintable(key));
        child<QCheckBox>(dialog, "validateXmlBox")->setChecked(false);
        child<QCheckBox>(dialog, "stopOnErrorBox")->setChecked(false);
        child<QComboBox>(dialog, "procNumCombo")->setCurrentIndex(1);
        QVERIFY(child<QLineEdit>(dialog, "certEdit")->text().isEmpty());

        // Stands in for running the chooser: it selects the first row and reports acceptance, so
        // the certificate made in initTestCase is picked without a modal loop.
        SelectCertDialog::setRunHook([](SelectCertDialog& choice) {
            choice.tableView()->selectRow(0);
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(child<QPushButton>(dialog, "certButton"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>(dialog, "certEdit")->text(), m_subject);
        press(dialog, QDialogButtonBox::Ok);

        QSettings stored;
        QCOMPARE(stored.value("PackSettings/validateXml").toBool(), false);
        QCOMPARE(stored.value("PackSettings/stopOnError").toBool(), false);
        // preChecks was never unticked and keeps its value.
        QCOMPARE(stored.value("PackSettings/preChecks").toBool(), true);
        QCOMPARE(stored.value("PackSettings/procNum").toInt(), 1);
        QCOMPARE(stored.value("PackSettings/certHash").toByteArray(), m_hash);
        QCOMPARE(gst[Key::certHash].toByteArray(), m_hash);
        QCOMPARE(gst[Key::validateXml].toBool(), false);
        QCOMPARE(gst[Key::zipFolder].toString(), QString("другая папка"));
    }

    void cancelChangesNothing()
    {
        // A stored hash makes the field show the subject from the start.
        mutableGst[Key::certHash] = m_hash;
        PackTransformDialog dialog;
        QCOMPARE(child<QLineEdit>(dialog, "certEdit")->text(), m_subject);
        child<QCheckBox>(dialog, "preChecksBox")->setChecked(false);
        // The chooser is accepted with nothing selected, which empties the field.
        SelectCertDialog::setRunHook([](SelectCertDialog& choice) {
            choice.tableView()->clearSelection();
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(child<QPushButton>(dialog, "certButton"), Qt::LeftButton);
        QVERIFY(child<QLineEdit>(dialog, "certEdit")->text().isEmpty());
        press(dialog, QDialogButtonBox::Cancel);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Cancel keeps the global values and writes nothing to PackSettings, despite the unticked
        // box and the emptied field.
        QCOMPARE(gst[Key::preChecks].toBool(), true);
        QCOMPARE(gst[Key::certHash].toByteArray(), m_hash);
        QSettings stored;
        stored.beginGroup("PackSettings");
        QVERIFY(stored.allKeys().isEmpty());
    }

    void certificateChoiceCancelledWithNoneKnown()
    {
        // The chooser is rejected while no certificate was stored; OK still writes the fixed
        // 20-byte value checked below.
        SelectCertDialog::setRunHook([](SelectCertDialog&) { return int(QDialog::Rejected); });
        PackTransformDialog dialog;
        QTest::mouseClick(child<QPushButton>(dialog, "certButton"), Qt::LeftButton);
        QVERIFY(child<QLineEdit>(dialog, "certEdit")->text().isEmpty());
        press(dialog, QDialogButtonBox::Ok);
        QCOMPARE(QSettings().value("PackSettings/certHash").toByteArray(), QByteArray(20, '\0'));
    }

    // A stored hash of no known certificate is shown as nothing and kept.
    void unknownStoredHashIsKept()
    {
        // Any 20 bytes that match no certificate in the store will do.
        const QByteArray unknown(20, '\x5a');
        mutableGst[Key::certHash] = unknown;
        PackTransformDialog dialog;
        QVERIFY(child<QLineEdit>(dialog, "certEdit")->text().isEmpty());
        press(dialog, QDialogButtonBox::Ok);
        QCOMPARE(QSettings().value("PackSettings/certHash").toByteArray(), unknown);
    }

    // "Ещё..." opens the program's settings on the forming page only.
    void moreOpensTheFormingPage()
    {
        {
            // With no opener installed the button is disabled; the inner scope destroys this
            // dialog before an opener is set.
            PackTransformDialog dialog;
            QVERIFY(!child<QPushButton>(dialog, "moreButton")->isEnabled());
        }
        QWidget* parentSeen = nullptr;
        bool singleFormingPage = false;
        // The opener builds the settings dialog itself without showing it, and records the parent
        // it received and whether page 2, the one holding renameXmlBox, is current.
        PackTransformDialog::setMoreSettingsOpener([&](QWidget* parent) {
            parentSeen = parent;
            SettingsDialog settings(parent, 2, true);
            auto* pages = settings.findChild<QStackedWidget*>();
            singleFormingPage = pages && pages->currentIndex() == 2
                && pages->currentWidget()->findChild<QWidget*>("renameXmlBox") != nullptr;
        });
        PackTransformDialog dialog;
        QPushButton* more = child<QPushButton>(dialog, "moreButton");
        QVERIFY(more->isEnabled());
        QTest::mouseClick(more, Qt::LeftButton);
        QCOMPARE(parentSeen, &dialog);
        QVERIFY(singleFormingPage);
        PackTransformDialog::setMoreSettingsOpener({});
    }

    void screenshot()
    {
        setProcessors({ { { "label", "Saxon-HE" }, { "command", "java" } } });
        mutableGst[Key::certHash] = m_hash;
        mutableGst[Key::procNum] = 1;
        // A no-op opener, so the button appears enabled in the picture.
        PackTransformDialog::setMoreSettingsOpener([](QWidget*) {});
        PackTransformDialog dialog;
        QCOMPARE(dialog.windowTitle(), QString("Формирование пакета в целевом формате"));
        // The size is checked before the dialog is shown, so a layout change fails here instead of
        // quietly changing the image.
        QCOMPARE(dialog.size(), QSize(540, 446));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, hangCeilingMs));
        saveScreenshot(&dialog, "packtransformdialog");
        PackTransformDialog::setMoreSettingsOpener({});
    }
};

VERDANO_TEST_MAIN(TestPackTransformDialog)
#include "tst_packtransformdialog.moc"
