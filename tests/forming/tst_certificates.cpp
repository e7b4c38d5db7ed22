/*
 * Tests certificate record conversion, store listing, the store item model and the selection
 * dialog against five certificates made by openssl. initTestCase builds the store once in a
 * temporary folder whose path goes into SEALKIT_STORE_DIR. Store 0 is its folder "0", and every
 * certificate there is self-signed with one shared RSA key. The fourth is a byte copy of the
 * first. Each SHA-1 fingerprint is kept in store order, so later tests name rows through hashOf.
 * init clears QSettings and the dialog run hook before each test, and cleanup clears the hook
 * again, so saved sizes, column widths or a hook cannot carry from one test into the next.
 */
#include "certfactory.h"
#include "certstoremodel.h"
#include "mycertinfo.h"
#include "mycertstoreinfo.h"
#include "sealkit.h"
#include "selectcertdialog.h"
#include "statuscollector.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QAbstractItemModelTester>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextCodec>

#include <cstring>
#include <sys/stat.h>
#include <memory>

using namespace CertFactory;

namespace {

// Store order: the file names. The fourth is a copy of the first, so two rows share a hash.
const QStringList subjects = { "CN = Борисов Борис", "CN = Алексеев Алексей", "CN = борисова Анна",
    "CN = Борисов Борис", "CN = Васильев Василий" };

// Encodes to Windows-1251 and zero-fills the whole field, then copies at most 255 bytes, so the
// last byte always stays a terminator and longer text is cut.
void putText(char (&field)[256], const QString& text)
{
    const QByteArray encoded = QTextCodec::codecForName("Windows-1251")->fromUnicode(text);
    std::memset(field, 0, sizeof field);
    std::memcpy(field, encoded.constData(), std::min<size_t>(encoded.size(), sizeof field - 1));
}

// Types like a keyboard with a Russian layout: QTest::keyClicks takes Latin-1 only.
void typeText(QWidget* widget, const QString& text)
{
    // Each character goes out as a press and a release carrying Qt::Key_unknown and the character
    // as event text, so a line edit inserts it from the text.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Reads the column 0 display text of each top-level row in the order the given model shows it, so
// the result follows a proxy's filtering and sorting.
QStringList shownSubjects(const QAbstractItemModel* model)
{
    QStringList result;
    for (int row = 0; row < model->rowCount(); ++row)
        result << model->index(row, 0).data().toString();
    return result;
}

} // namespace

// QtTest runs these slots in declaration order, with init and cleanup around each; m_hashes is
// filled once in initTestCase and only read afterwards.
class TestCertificates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void recordConversion();
    void unterminatedNamesStayInTheirField();
    void certFromHash_data();
    void certFromHash();
    void storeListingAndModel();
    void refusedKeysShownInTheList();
    void preselection_data();
    void preselection();
    void filterAndReset();
    void sortToggleMapsSelection();
    void extendedSelectionOrder();
    void dialogEntryPoints();
    void sizeWrittenOnClose();
    void columnWidthsKept();
    void screenshot();

private:
    // The row must be 0 to 4; rows 0 and 3 give the same bytes.
    QByteArray hashOf(int row) const { return m_hashes.at(row); }
    QSortFilterProxyModel* proxyOf(SelectCertDialog& dialog) const
    {
        return qobject_cast<QSortFilterProxyModel*>(dialog.tableView()->model());
    }

    // Holds shared.key and the store folders; the temporary folder goes away with the test object.
    QTemporaryDir m_storeRoot;
    QList<QByteArray> m_hashes;
};

void TestCertificates::initTestCase()
{
    QVERIFY(m_storeRoot.isValid());
    qputenv("SEALKIT_STORE_DIR", QFile::encodeName(m_storeRoot.path()));
    const QString folder = m_storeRoot.path() + "/0";
    QVERIFY(QDir().mkpath(folder));
    const QString key = m_storeRoot.path() + "/shared.key";
    QVERIFY(makeKey("rsa", key));
    for (int i = 0; i < subjects.size(); ++i) {
        // The names run 01.crt to 05.crt, zero-padded so that file name order is the order of
        // subjects.
        const QString file = folder + QString("/%1.crt").arg(i + 1, 2, 10, QChar('0'));
        // A byte copy has the same fingerprint; the others turn "CN = X" into openssl's "/CN=X".
        if (i == 3)
            QVERIFY(QFile::copy(folder + "/01.crt", file));
        else
            QVERIFY(makeCertificate("rsa", "/" + QString(subjects.at(i)).replace(" = ", "="), key, file));
        m_hashes << fingerprint(file);
    }
    // The rows that are meant to share a hash must really do so, or the duplicate cases test
    // nothing.
    QCOMPARE(m_hashes.at(0), m_hashes.at(3));
}

void TestCertificates::init()
{
    // Dialog size and column widths are read from settings, so each test starts with none stored.
    QSettings().clear();
    SelectCertDialog::setRunHook({});
}

void TestCertificates::cleanup()
{
    SelectCertDialog::setRunHook({});
}

void TestCertificates::recordConversion()
{
    MYCERTINFO record;
    std::memset(&record, 0, sizeof record);
    putText(record.subject, "CN = Ёлкин Пётр, O = ООО «Ромашка»");
    putText(record.issuer, "CN = Удостоверяющий центр");
    // The third number is no part of the date: with 4 here and 0 in notAfter, the day is always
    // the fourth number, as the comparisons below expect.
    record.notBefore = { 2024, 2, 4, 29, 0, 0, 1, 0 };
    record.notAfter = { 2025, 12, 0, 31, 23, 59, 59, 999 };
    // Gives distinct bytes; 19 * 13 = 247 still fits an unsigned char.
    for (int i = 0; i < 20; ++i)
        record.hash[i] = static_cast<unsigned char>(i * 13);

    const MyCertInfo cert(&record, 3);
    QCOMPARE(cert.store, 3);
    QCOMPARE(cert.subject, QString("CN = Ёлкин Пётр, O = ООО «Ромашка»"));
    QCOMPARE(cert.issuer, QString("CN = Удостоверяющий центр"));
    QCOMPARE(cert.validFrom, QDateTime(QDate(2024, 2, 29), QTime(0, 0, 1), Qt::LocalTime));
    // The record's numbers are local time; its milliseconds are not read.
    QCOMPARE(cert.validTo, QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59), Qt::LocalTime));
    QCOMPARE(cert.validTo.time().msec(), 0);
    QCOMPARE(cert.hash, QByteArray(reinterpret_cast<const char*>(record.hash), 20));

    // A default record means no certificate: store 0, empty texts, null dates and a hash of 20
    // zero bytes.
    const MyCertInfo none;
    QCOMPARE(none.store, 0);
    QVERIFY(none.subject.isEmpty());
    QVERIFY(none.validFrom.isNull());
    QCOMPARE(none.hash, QByteArray(20, '\0'));
    // Decoding the raw issuer field on its own must give the same text as the constructor.
    QCOMPARE(fromWindowsEncoded(record.issuer, 0), cert.issuer);
}

void TestCertificates::unterminatedNamesStayInTheirField()
{
    // Heap records, so the sanitizer sees any read past the 256-byte fields.
    std::unique_ptr<MYCERTINFO> record(new MYCERTINFO);
    std::memset(record.get(), 0, sizeof *record);
    std::memset(record->subject, '\xc0', sizeof record->subject); // "А" 256 times, no terminator
    std::memset(record->issuer, 'B', sizeof record->issuer);
    const MyCertInfo cert(record.get(), 0);
    // Exactly 256 characters, so decoding stops at the end of the field and needs no terminator.
    QCOMPARE(cert.subject, QString(256, QChar(0x0410)));
    QCOMPARE(cert.issuer, QString(256, QChar('B')));
}

void TestCertificates::certFromHash_data()
{
    QTest::addColumn<QByteArray>("hash");
    QTest::addColumn<QString>("subject");
    const QByteArray known = hashOf(1);
    QByteArray unknown = known;
    // This differs from the known hash in its last byte only.
    unknown[19] = char(unknown[19] ^ 0x5a);
    QTest::newRow("known") << known << subjects.at(1);
    QTest::newRow("unknown") << unknown << QString();
    // A prefix or a longer run must not match, even when it starts with a real hash.
    QTest::newRow("19 bytes of a known hash") << known.left(19) << QString();
    QTest::newRow("21 bytes") << known + 'x' << QString();
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestCertificates::certFromHash()
{
    QFETCH(QByteArray, hash);
    QFETCH(QString, subject);
    const MyCertInfo cert = MyCertInfo::certFromHash(hash, 0);
    QCOMPARE(cert.subject, subject);
    // With no match, the result is the empty record, not a record carrying the asked-for hash.
    QCOMPARE(cert.hash, subject.isEmpty() ? QByteArray(20, '\0') : hash);
}

void TestCertificates::storeListingAndModel()
{
    MyCertStoreInfo info(0);
    QCOMPARE(info.count, subjects.size());
    QCOMPARE(info.certs.size(), subjects.size());
    // The store info is expected to keep its own copies in certs, with list left null.
    QCOMPARE(info.list, nullptr);
    for (int i = 0; i < subjects.size(); ++i) {
        QCOMPARE(info.certInfo(i)->subject, subjects.at(i));
        QCOMPARE(info.certInfo(i)->hash, hashOf(i));
    }

    CertStoreModel model(&info, nullptr);
    // The tester checks the model's contract for as long as it lives and reports through QtTest.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), subjects.size());
    QCOMPARE(model.columnCount(), 4);
    // Rows have no children, so the model is a flat table.
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    QCOMPARE(model.columnCount(model.index(0, 0)), 0);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("Субъект"));
    QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QString("Окончание действия"));
    // Vertical headers number rows from 1, so row 4 shows 5.
    QCOMPARE(model.headerData(4, Qt::Vertical).toInt(), 5);
    QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    // All three roles give the same subject, issuer and dates.
    for (int role : { int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::ToolTipRole) }) {
        QCOMPARE(model.index(2, 0).data(role).toString(), subjects.at(2));
        QCOMPARE(model.index(2, 1).data(role).toString(), subjects.at(2)); // self-signed
        QCOMPARE(model.index(2, 2).data(role).toDateTime(), info.certInfo(2)->validFrom);
        QCOMPARE(model.index(2, 3).data(role).toDateTime(), info.certInfo(2)->validTo);
    }
    // makeCertificate's default of 365 days leaves the certificate valid now.
    QVERIFY(info.certInfo(2)->validTo > QDateTime::currentDateTime());
    QVERIFY(!model.index(2, 0).data(Qt::DecorationRole).isValid());
    QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsSelectable);
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));

    // Rows are the copies made, whatever count the library reported.
    info.count = 100;
    QCOMPARE(model.rowCount(), subjects.size());
}

// A certificate whose key was refused is listed all the same, but greyed, with the reason as
// its tool tip and once in the status; one without any key (a recipient's) is an ordinary row.
void TestCertificates::refusedKeysShownInTheList()
{
    const QString folder = m_storeRoot.path() + "/7";
    QVERIFY(QDir().mkpath(folder));
    // The folder is owner-only; of the key files, only b-readable's is widened below.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The letter prefixes fix the listing order a to e, matching the expected rows and status
    // lines.
    for (const QString name : { "a-sound", "b-readable", "c-encrypted", "e-der" }) {
        QVERIFY(makeKey("rsa", folder + "/" + name + ".key"));
        QVERIFY(makeCertificate("rsa", "/CN=" + name, folder + "/" + name + ".key", folder + "/" + name + ".crt"));
    }
    // Signed with the shared key from the store root, so folder 7 holds no key for this
    // certificate.
    QVERIFY(makeCertificate("rsa", "/CN=d-recipient", m_storeRoot.path() + "/shared.key", folder + "/d-recipient.crt"));
    const QString readable = folder + "/b-readable.key";
    const QString encrypted = folder + "/c-encrypted.key";
    // Mode 0644 lets the group and others read the key, which is the refusal this row expects.
    QCOMPARE(::chmod(QFile::encodeName(readable).constData(), 0644), 0);
    // Rewrites the key as password-encrypted PKCS#8, then puts it in place of the original with
    // mode 600, so encryption is its only fault.
    QCOMPARE(openssl({ "pkcs8", "-topk8", "-v2", "aes-256-cbc", "-passout", "pass:secret", "-in", encrypted, "-out",
                         encrypted + ".new" })
                 .exitCode,
        0);
    QVERIFY(QFile::remove(encrypted));
    QVERIFY(QFile::rename(encrypted + ".new", encrypted));
    QVERIFY(QFile::setPermissions(encrypted, QFile::ReadOwner | QFile::WriteOwner));
    const QString der = folder + "/e-der.key";
    // The same key as unencrypted PKCS#8, but in DER, so the format is its only fault.
    QCOMPARE(
        openssl({ "pkcs8", "-topk8", "-nocrypt", "-in", der, "-outform", "DER", "-out", der + ".new" }).exitCode, 0);
    QVERIFY(QFile::remove(der));
    QVERIFY(QFile::rename(der + ".new", der));
    QVERIFY(QFile::setPermissions(der, QFile::ReadOwner | QFile::WriteOwner));
    const QString derLine = "Закрытый ключ " + der
        + " не читается: он записан в двоичном формате DER, нужен незашифрованный ключ PKCS#8 в формате PEM";
    const QString readableLine
        = "Закрытый ключ " + readable + " не используется: файл доступен группе или другим пользователям (нужны права 600)";
    const QString encryptedLine = "Закрытый ключ " + encrypted
        + " не используется: ключ зашифрован паролем, нужен незашифрованный ключ PKCS#8";

    StatusCollector::instance().clear();
    MyCertStoreInfo info(7);
    // Each refused key gives exactly one status line, in file order: b, c, e.
    QCOMPARE(StatusCollector::instance().takeLines(), QStringList({ readableLine, encryptedLine, derLine }));
    CertStoreModel model(&info, nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(shownSubjects(&model),
        QStringList({ "CN = a-sound", "CN = b-readable", "CN = c-encrypted", "CN = d-recipient", "CN = e-der" }));
    // Refused rows carry their reason as the tool tip; the sound and the keyless rows show their
    // subject.
    const QStringList tips = { "CN = a-sound", readableLine, encryptedLine, "CN = d-recipient", derLine };
    for (int row = 0; row < tips.size(); ++row) {
        const bool refused = row == 1 || row == 2 || row == 4;
        QCOMPARE(model.index(row, 0).data(Qt::ToolTipRole).toString(), tips.at(row));
        // The reason shows on the issuer column too; other rows show their own display text there.
        QCOMPARE(model.index(row, 1).data(Qt::ToolTipRole).toString(),
            refused ? tips.at(row) : model.index(row, 1).data().toString());
        // A foreground colour is set only on refused rows, which greys them, yet they stay
        // selectable.
        QCOMPARE(model.index(row, 0).data(Qt::ForegroundRole).isValid(), refused);
        QVERIFY(model.flags(model.index(row, 0)) & Qt::ItemIsSelectable);
    }
    // Removes store 7 and its keys.
    QDir(folder).removeRecursively();
}

void TestCertificates::preselection_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QByteArray>("hash");
    QTest::addColumn<int>("selectedRow");
    // The subject does not match, yet the hash alone picks row 2.
    QTest::newRow("by hash") << "любой" << hashOf(2) << 2;
    // Rows 0 and 3 share this hash; the first in store order is chosen.
    QTest::newRow("duplicate hash: first in store order") << "CN = Борисов Борис" << hashOf(3) << 0;
    QTest::newRow("unknown hash") << "CN = Алексеев Алексей" << QByteArray(20, '\1') << -1;
    // An empty subject selects nothing, even with a hash that is in the store.
    QTest::newRow("empty subject") << "" << hashOf(4) << -1;
}

void TestCertificates::preselection()
{
    QFETCH(QString, subject);
    QFETCH(QByteArray, hash);
    QFETCH(int, selectedRow);
    MyCertInfo current;
    current.subject = subject;
    current.hash = hash;
    SelectCertDialog dialog(current, 0, nullptr, QAbstractItemView::SingleSelection);
    const QModelIndexList rows = dialog.tableView()->selectionModel()->selectedRows();
    if (selectedRow < 0) {
        QVERIFY(rows.isEmpty());
        // With no row selected, the dialog returns the empty record.
        QVERIFY(dialog.selectedCertInfo().subject.isEmpty());
    } else {
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().row(), selectedRow);
        QCOMPARE(dialog.selectedCertInfo().hash, hashOf(selectedRow));
    }
}

void TestCertificates::filterAndReset()
{
    SelectCertDialog dialog(MyCertInfo(), 0, nullptr, QAbstractItemView::SingleSelection);
    // The filter field and the reset button are found by their object names.
    auto* edit = dialog.findChild<QLineEdit*>("filterEdit");
    auto* reset = dialog.findChild<QPushButton*>("resetFilterButton");
    QAbstractItemModel* shown = dialog.tableView()->model();
    QAbstractItemModelTester tester(shown, QAbstractItemModelTester::FailureReportingMode::QtTest);

    // Cyrillic must be typed through key events; see typeText.
    typeText(edit, "Борис");
    // Case-sensitive, anywhere in the subject: "борисова" stays out.
    QCOMPARE(shownSubjects(shown), QStringList({ subjects.at(0), subjects.at(3) }));
    // Clearing the filter brings back all five rows.
    edit->clear();
    QCOMPARE(shown->rowCount(), subjects.size());

    // Only "Васильев Василий" contains "сил".
    typeText(edit, "сил");
    QCOMPARE(shownSubjects(shown), QStringList({ subjects.at(4) }));
    // Selection goes through the proxy to the store row.
    dialog.tableView()->selectRow(0);
    QCOMPARE(dialog.selectedCertInfo().hash, hashOf(4));

    // Set directly rather than typed; no subject contains it, so the view is empty.
    edit->setText("Б*с А");
    QCOMPARE(shown->rowCount(), 0);
    // The reset button clears the text and with it the filter.
    QTest::mouseClick(reset, Qt::LeftButton);
    QVERIFY(edit->text().isEmpty());
    QCOMPARE(shown->rowCount(), subjects.size());
}

void TestCertificates::sortToggleMapsSelection()
{
    SelectCertDialog dialog(MyCertInfo(), 0, nullptr, QAbstractItemView::SingleSelection);
    auto* sort = dialog.findChild<QPushButton*>("sortButton");
    QAbstractItemModel* shown = dialog.tableView()->model();
    // Before any sorting, rows appear in store order.
    QCOMPARE(shownSubjects(shown), subjects);

    // The first click sorts by subject, putting "Алексеев" first, and the button offers to undo
    // it.
    QTest::mouseClick(sort, Qt::LeftButton);
    QCOMPARE(sort->text(), QString("Не сортировать"));
    QCOMPARE(shown->index(0, 0).data().toString(), subjects.at(1));
    // Row 0 of the sorted view maps back to store row 1.
    dialog.tableView()->selectRow(0);
    QCOMPARE(dialog.selectedCertInfo().hash, hashOf(1));

    // The second click restores store order, and the selection still points at the same
    // certificate.
    QTest::mouseClick(sort, Qt::LeftButton);
    QCOMPARE(sort->text(), QString("Сортировать"));
    QCOMPARE(shownSubjects(shown), subjects);
    QCOMPARE(dialog.selectedCertInfo().hash, hashOf(1));
}

void TestCertificates::extendedSelectionOrder()
{
    SelectCertDialog dialog(MyCertInfo(), 0, nullptr, QAbstractItemView::ExtendedSelection);
    QItemSelectionModel* selection = dialog.tableView()->selectionModel();
    QAbstractItemModel* shown = dialog.tableView()->model();
    const auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    // Rows 4 and then 1 are selected; the dialog must return them in the selection model's order,
    // not sorted.
    selection->select(shown->index(4, 0), flags);
    selection->select(shown->index(1, 0), flags);
    QList<QByteArray> got;
    const QModelIndexList rows = selection->selectedRows();
    for (const MyCertInfo& cert : dialog.selectedCertInfos())
        got << cert.hash;
    QList<QByteArray> expected;
    // With no sorting or filtering, view rows equal store rows, so hashOf can name them.
    for (const QModelIndex& index : rows)
        expected << hashOf(index.row());
    QCOMPARE(got, expected);
    QCOMPARE(got.size(), 2);
}

void TestCertificates::dialogEntryPoints()
{
    // The current certificate is looked up by hash, so it has a real subject and row.
    MyCertInfo current = MyCertInfo::certFromHash(hashOf(2), 0);
    QCOMPARE(current.subject, subjects.at(2));

    // Cancel gives back what was passed in.
    SelectCertDialog::setRunHook([](SelectCertDialog&) { return int(QDialog::Rejected); });
    QCOMPARE(MyCertInfo::certFromDialog(current, nullptr, false, 0).hash, current.hash);
    // Cancelling the list dialog gives an empty list, not the certificate passed in.
    QVERIFY(MyCertInfo::certListFromDialog(current, nullptr, 0).isEmpty());

    // Accepting another row.
    SelectCertDialog::setRunHook([](SelectCertDialog& dialog) {
        dialog.tableView()->selectRow(4);
        return int(QDialog::Accepted);
    });
    QCOMPARE(MyCertInfo::certFromDialog(current, nullptr, false, 0).hash, hashOf(4));
    // In single selection, accepting one row gives a list of one.
    QCOMPARE(MyCertInfo::certListFromDialog(current, nullptr, 0).size(), 1);

    // Accepting with nothing selected is an empty choice, not the previous certificate.
    SelectCertDialog::setRunHook([](SelectCertDialog& dialog) {
        dialog.tableView()->clearSelection();
        return int(QDialog::Accepted);
    });
    QVERIFY(MyCertInfo::certFromDialog(current, nullptr, false, 0).subject.isEmpty());
    QVERIFY(MyCertInfo::certListFromDialog(current, nullptr, 0).isEmpty());
}

void TestCertificates::sizeWrittenOnClose()
{
    {
        // The dialog lives in this scope only, so its settings are written as it goes away.
        SelectCertDialog dialog(MyCertInfo(), 0, nullptr, QAbstractItemView::SingleSelection);
        // 800 by 600 is the default when no size is stored, as init ensures.
        QCOMPARE(dialog.size(), QSize(800, 600));
        QCOMPARE(dialog.windowTitle(), QString("Выбрать сертификат"));
        dialog.resize(640, 480);
    }
    QCOMPARE(QSettings().value("certDialogSize").toSize(), QSize(640, 480));
    // Untouched columns whose widths were never stored are not written.
    QVERIFY(!QSettings().childGroups().contains("TableColumns"));
    // A new dialog reads the size the first one wrote.
    SelectCertDialog again(MyCertInfo(), 0, nullptr, QAbstractItemView::SingleSelection);
    QCOMPARE(again.size(), QSize(640, 480));
}

void TestCertificates::columnWidthsKept()
{
    const QString key = "TableColumns/CertInfo";
    QList<int> fitted;
    {
        SelectCertDialog dialog(MyCertInfo(), 0, nullptr, QAbstractItemView::SingleSelection);
        // Records the widths fitted to contents, to compare with the next dialog.
        for (int col = 0; col < 4; ++col)
            fitted << dialog.tableView()->columnWidth(col);
    }
    // Fitted to the contents, never stored, untouched: nothing written.
    QVERIFY(!QSettings().contains(key));

    {
        SelectCertDialog dialog(MyCertInfo(), 0, nullptr, QAbstractItemView::SingleSelection);
        // A second dialog fits column 0 to the same width again.
        QCOMPARE(dialog.tableView()->columnWidth(0), fitted.at(0));
        // Changing one column is enough for the whole list to be written, with 77 at index 1.
        dialog.tableView()->setColumnWidth(1, 77);
    }
    QCOMPARE(QSettings().value(key).toList().value(1).toInt(), 77);

    // Stored widths take the place of fitting.
    QSettings().setValue(key, QVariantList { 111, 122, 133, 144 });
    {
        SelectCertDialog dialog(MyCertInfo(), 0, nullptr, QAbstractItemView::SingleSelection);
        QCOMPARE(dialog.tableView()->columnWidth(2), 133);
        // The key is removed while the dialog is open, and its closing writes back the widths it
        // read.
        QSettings().remove(key);
    }
    // Read from the store, so written back unchanged.
    QCOMPARE(QSettings().value(key).toList(), (QVariantList { 111, 122, 133, 144 }));
}

void TestCertificates::screenshot()
{
    MyCertInfo current;
    // A non-empty subject, so the hash preselects row 2 for the picture.
    current.subject = "x";
    current.hash = hashOf(2);
    SelectCertDialog dialog(current, 0, nullptr, QAbstractItemView::SingleSelection);
    dialog.resize(760, 260);
    dialog.show();
    // Waits at most hangCeilingMs for the window to be shown.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, hangCeilingMs));
    // The picture goes to VERDANO_SHOT_DIR when set, otherwise to the test environment's root.
    const QString dir = qEnvironmentVariable("VERDANO_SHOT_DIR", TestEnvironment::root());
    QVERIFY(dialog.grab().save(dir + "/selectcertdialog.png"));
}

VERDANO_TEST_MAIN(TestCertificates)
#include "tst_certificates.moc"
