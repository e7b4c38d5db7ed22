#include "addresscompletion.h"
#include "apikeykeeper.h"
#include "dialog.h"
#include "importinterface.h"
#include "keychaincredentialstore.h"
#include "memorycredentialstore.h"
#include "pluginharness.h"
#include "simpletablemodel.h"
#include "suggestionurl.h"
#include "suggestservice.h"
#include "testenvironment.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

using placehint::AddressCompletion;
using placehint::Dialog;

namespace {

using Leaves = QList<QPair<QString, QString>>;

const QString operationName = QStringLiteral("Адрес по подсказкам DaData");
const QString keyEntry = QStringLiteral("placehint/apiKey");
const int moscowRow = 76;

Leaves leaves(const QString& house, const QString& houseType)
{
    return {{"area_type", ""},
            {"area", ""},
            {"city_type", "г"},
            {"city", "Москва"},
            {"city_district_type", ""},
            {"city_district", ""},
            {"settlement_type", ""},
            {"settlement", ""},
            {"street_type", "ул"},
            {"street", "Тверская"},
            {"house_type", houseType},
            {"house", house},
            {"block_type", ""},
            {"block", ""},
            {"fias_id", "fias-" + house},
            {"kladr_id", "7700000000071340" + house},
            {"okato", "45286585000"},
            {"oktmo", "45382000"},
            {"postal_code", "125009"}};
}

// Two houses of one street; the first without a house type.
QString tverskayaReply()
{
    return suggestionReply({{"г Москва, ул Тверская, 5", leaves("5", "")},
                            {"г Москва, ул Тверская, д 7", leaves("7", "д")}});
}

QJsonObject answer(const QString& body, int status = 200)
{
    return QJsonObject{{"status", status}, {"body", body}};
}

QStringList suggestionTexts(const SimpleTableModel* model)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->data(model->index(row, 0)).toString());
    return texts;
}

QString header(const SuggestService::Request& request, const QString& name)
{
    for (const auto& h : request.headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QStringLiteral("<missing>");
}

int headerPosition(const SuggestService::Request& request, const QString& name)
{
    for (int i = 0; i < request.headers.size(); ++i) {
        if (request.headers.at(i).first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString settingsFileText()
{
    QSettings settings;
    settings.sync();
    QFile file(settings.fileName());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

template <typename T>
T* child(QObject* parent, const char* name)
{
    return parent->findChild<T*>(QString::fromLatin1(name));
}

} // namespace

class TestPlaceHint : public QObject
{
    Q_OBJECT

private:
    // A shown dialog on the loopback service with the given key, region and store.
    std::unique_ptr<Dialog> openDialog(std::shared_ptr<MemoryCredentialStore> store = nullptr,
                                       int regionIndex = moscowRow)
    {
        QSettings settings;
        settings.setValue(QStringLiteral("placehint/serviceAddress"), m_service->address());
        settings.setValue(QStringLiteral("placehint/regionIndex"), regionIndex);
        settings.sync();
        if (!store)
            store = std::make_shared<MemoryCredentialStore>();
        auto dialog = std::make_unique<Dialog>(nullptr, store);
        dialog->show();
        return dialog;
    }

    static void enterKey(Dialog& dialog, const QString& key)
    {
        auto* field = child<QLineEdit>(&dialog, "inApiKey");
        field->setText(key);
        emit field->editingFinished();
    }

    // Types into the address field and waits for the request and its reply.
    bool typeAndAwaitReply(Dialog& dialog, const QString& text)
    {
        auto* manager = dialog.findChild<QNetworkAccessManager*>();
        QSignalSpy finished(manager, &QNetworkAccessManager::finished);
        const int before = m_service->requestCount();
        QTest::keyClicks(child<QLineEdit>(&dialog, "inAddress"), text);
        return QTest::qWaitFor(
            [&] { return m_service->requestCount() == before + 1 && finished.count() == 1; }, hangCeilingMs);
    }

    static AddressCompletion* completion(Dialog& dialog) { return dialog.findChild<AddressCompletion*>(); }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<QNetworkReply*>();
        // The plug-in's own dialog uses the desktop's credential store, under the program's own
        // name: away from the user's session bus, a test cannot overwrite the user's real key.
        // The round trip through a real store brings a private bus of its own.
        if (!qEnvironmentVariableIsSet("VERDANO_KEYRING_CHILD"))
            qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName("unix:path=" + TestEnvironment::root() + "/no-bus"));
    }

    void init()
    {
        QSettings().clear();
        placehint::ApiKeyKeeper::forgetSessionKey();
        m_service = std::make_unique<SuggestService>();
        QVERIFY(m_service->isRunning());
    }

    void cleanup()
    {
        // The store's late answers of this test must not reach the next one's settings.
        QTest::qWait(0);
        m_service.reset();
        m_dir.setAutoRemove(!QTest::currentTestFailed());
    }

    void serviceAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("url");
        const QString path = QStringLiteral("/suggestions/api/4_1/rs/suggest/address");
        QTest::newRow("default") << placehint::defaultServiceAddress
                                 << "https://suggestions.dadata.ru" + path;
        QTest::newRow("https with port and its own path") << "https://proxy.example.org:8443/x?y=1"
                                                          << "https://proxy.example.org:8443" + path;
        QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:8080" << "http://127.0.0.1:8080" + path;
        QTest::newRow("http to another loopback") << "http://127.1.2.3" << "http://127.1.2.3" + path;
        QTest::newRow("http to localhost") << "http://LocalHost:9" << "http://localhost:9" + path;
        QTest::newRow("http to ::1") << "http://[::1]:9" << "http://[::1]:9" + path;
        QTest::newRow("http to a remote host") << "http://suggestions.dadata.ru" << QString();
        QTest::newRow("http to a host named like loopback") << "http://127.0.0.1.example.org" << QString();
        QTest::newRow("http to a private address") << "http://192.168.1.5" << QString();
        QTest::newRow("other scheme") << "ftp://127.0.0.1" << QString();
        QTest::newRow("credentials in the address") << "https://user:pw@example.org" << QString();
        QTest::newRow("no host") << "https://" << QString();
        QTest::newRow("empty") << "" << QString();
    }

    void serviceAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, url);
        QCOMPARE(placehint::suggestionUrl(address).toString(), url);
    }

    void refusedAddressSendsNothing_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("logged");
        QTest::newRow("http to a remote host") << "http://suggestions.dadata.ru" << "http://suggestions.dadata.ru";
        // The refusal names the address but never the password in it.
        QTest::newRow("credentials in the address") << "https://user:secret-pw@example.org:8443/x"
                                                    << "https://example.org:8443/x";
    }

    void refusedAddressSendsNothing()
    {
        QFETCH(QString, address);
        QFETCH(QString, logged);
        QLineEdit editor;
        auto* suggest = new AddressCompletion(&editor);
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable("Suggestion service address refused (HTTPS, or HTTP to this machine only): "
                                        + logged));
        QVERIFY(!suggest->setServiceAddress(address));
        editor.setText(QStringLiteral("Москва"));
        suggest->autoSuggest();
        QVERIFY(suggest->findChild<QNetworkAccessManager*>()->findChildren<QNetworkReply*>().isEmpty());
    }

    void requestIsExact_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("region");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("restricted to a region")
            << "Москва, Тверская" << "Москва"
            << QByteArray("{\"query\": \"Москва, Тверская\", \"locations\": { \"region\": \"Москва\" }, "
                          "\"restrict_value\": true }");
        QTest::newRow("quotes and backslashes escaped")
            << "ул \"Мира\" \\ 5" << "Северная Осетия"
            << QByteArray("{\"query\": \"ул \\\"Мира\\\" \\\\ 5\", \"locations\": { \"region\": \"Северная Осетия\" "
                          "}, \"restrict_value\": true }");
        QTest::newRow("control characters escaped")
            << QString("a\tb\nc") + QChar(1) << ""
            << QByteArray("{ \"query\": \"a\\tb\\nc\\u0001\" }");
        QTest::newRow("without a region") << "Тверская" << "" << QByteArray("{ \"query\": \"Тверская\" }");
    }

    void requestIsExact()
    {
        QFETCH(QString, text);
        QFETCH(QString, region);
        QFETCH(QByteArray, body);
        QLineEdit editor;
        auto* suggest = new AddressCompletion(&editor);
        QVERIFY(suggest->setServiceAddress(m_service->address()));
        suggest->setApiKey(QStringLiteral("ключ-\"1\""));
        suggest->setRegion(region);
        editor.setText(text);
        suggest->autoSuggest();
        VERDANO_TRY_COMPARE(m_service->requestCount(), 1);

        const SuggestService::Request request = m_service->requests().first();
        QCOMPARE(request.method, QStringLiteral("POST"));
        QCOMPARE(request.path, QStringLiteral("/suggestions/api/4_1/rs/suggest/address"));
        QCOMPARE(request.body, body);
        QVERIFY(QJsonDocument::fromJson(request.body).isObject());
        QCOMPARE(QJsonDocument::fromJson(request.body).object().value("query").toString(), text);
        QCOMPARE(header(request, "Content-Type"), QStringLiteral("application/json"));
        QCOMPARE(header(request, "Accept"), QStringLiteral("application/xml"));
        // The service stand-in reads header bytes as Latin-1.
        QCOMPARE(header(request, "Authorization").toLatin1(), QString("Token ключ-\"1\"").toUtf8());
        QVERIFY(headerPosition(request, "Content-Type") < headerPosition(request, "Accept"));
        QVERIFY(headerPosition(request, "Accept") < headerPosition(request, "Authorization"));
    }

    void oneRequestPerTypingPause()
    {
        QLineEdit editor;
        editor.show();
        auto* suggest = new AddressCompletion(&editor);
        QVERIFY(suggest->setServiceAddress(m_service->address()));
        auto* timer = suggest->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 1000);

        // Each key restarts the wait. A long, precise wait shows that on a loaded machine too,
        // where real keys a fraction of a second apart could miss the second.
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(60000);
        QTest::keyClicks(&editor, "Tv");
        QVERIFY(timer->isActive());
        VERDANO_TRY_VERIFY(timer->remainingTime() < 59000);
        QTest::keyClicks(&editor, "er");
        QVERIFY(timer->remainingTime() > 59000);
        QCOMPARE(m_service->requestCount(), 0);

        // Back to the real pause, which ends in one request for the whole text.
        timer->setTimerType(Qt::CoarseTimer);
        timer->setInterval(1000);
        QVERIFY(timer->isActive());
        VERDANO_TRY_COMPARE(m_service->requestCount(), 1);
        QVERIFY(!timer->isActive());
        QCOMPARE(QJsonDocument::fromJson(m_service->requests().first().body).object().value("query").toString(),
                 QStringLiteral("Tver"));

        // Text set by the program starts no wait.
        editor.setText(QStringLiteral("Tverskaya"));
        QVERIFY(!timer->isActive());

        // Clearing the field waits, then sends nothing.
        auto* manager = suggest->findChild<QNetworkAccessManager*>();
        VERDANO_TRY_VERIFY(manager->findChildren<QNetworkReply*>().isEmpty());
        QSignalSpy pause(timer, &QTimer::timeout);
        editor.selectAll();
        QTest::keyClick(&editor, Qt::Key_Backspace);
        QVERIFY(timer->isActive());
        VERDANO_TRY_COMPARE(pause.count(), 1);
        QVERIFY(manager->findChildren<QNetworkReply*>().isEmpty());
    }

    void choosingASuggestionFillsTheFields()
    {
        m_service->setReplies({{"*", answer(tverskayaReply())}});
        auto store = std::make_shared<MemoryCredentialStore>();
        auto dialog = openDialog(store);
        enterKey(*dialog, QStringLiteral("k1"));
        QVERIFY(typeAndAwaitReply(*dialog, QStringLiteral("Tver")));
        const SuggestService::Request request = m_service->requests().first();
        QCOMPARE(header(request, "Authorization"), QStringLiteral("Token k1"));
        QCOMPARE(QJsonDocument::fromJson(request.body).object().value("locations").toObject().value("region"),
                 QJsonValue(QStringLiteral("Москва")));

        AddressCompletion* suggest = completion(*dialog);
        QAbstractItemModelTester tester(suggest->suggestionModel());
        QListView* popup = suggest->popupView();
        VERDANO_TRY_VERIFY(popup->isVisible());
        QCOMPARE(suggestionTexts(suggest->suggestionModel()),
                 QStringList({"г Москва, ул Тверская, 5", "г Москва, ул Тверская, д 7"}));
        QVERIFY(!popup->currentIndex().isValid());
        QCOMPARE(popup->width(), child<QLineEdit>(dialog.get(), "inAddress")->width());
        QCOMPARE(popup->height(), popup->sizeHintForRow(0) * 2 + 3);

        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
        QVERIFY(!popup->isVisible());
        QVERIFY(dialog->isVisible());
        QCOMPARE(child<QLineEdit>(dialog.get(), "inAddress")->text(), QStringLiteral("г Москва, ул Тверская, 5"));
        QCOMPARE(child<QLineEdit>(dialog.get(), "Level1")->text(), QStringLiteral("5"));
        QCOMPARE(child<QLineEdit>(dialog.get(), "City")->text(), QStringLiteral("г Москва"));

        // Up in the address field brings the list back; another choice refills the fields.
        QTest::keyClick(child<QLineEdit>(dialog.get(), "inAddress"), Qt::Key_Up);
        QVERIFY(popup->isVisible());
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, popup->visualRect(popup->currentIndex()).center());
        QVERIFY(!popup->isVisible());

        const Cells expected = {{"Region", "77"},
                                {"District", ""},
                                {"City", "г Москва"},
                                {"UrbanDistrict", ""},
                                {"Locality", ""},
                                {"Street", "ул Тверская"},
                                {"Level1", "д 7"},
                                {"Level2", ""},
                                {"FIAS", "fias-7"},
                                {"KLADR", "77000000000713407"},
                                {"OKATO", "45286585000"},
                                {"OKTMO", "45382000"},
                                {"PostalCode", "125009"}};
        QCOMPARE(parseCells(dialog->stringResult()), expected);
        QVERIFY(!dialog->stringResult().startsWith(QLatin1String("<?xml")));
        dialog->grab().save(m_dir.filePath(QStringLiteral("placehint.png")));
    }

    // A first suggestion that holds only its text fixes no columns: a later one still fills
    // every field it brings.
    void laterSuggestionsFillTheirFields()
    {
        m_service->setReplies({{"*", answer(suggestionReply({{"г Москва", {}}, {"г Москва, ул Тверская, д 7",
                                                                                 leaves("7", "д")}}))}});
        auto dialog = openDialog();
        QVERIFY(typeAndAwaitReply(*dialog, QStringLiteral("Tver")));
        AddressCompletion* suggest = completion(*dialog);
        QAbstractItemModelTester tester(suggest->suggestionModel());
        QListView* popup = suggest->popupView();
        VERDANO_TRY_VERIFY(popup->isVisible());
        QCOMPARE(suggestionTexts(suggest->suggestionModel()), QStringList({"г Москва", "г Москва, ул Тверская, д 7"}));
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
        QCOMPARE(child<QLineEdit>(dialog.get(), "Level1")->text(), QStringLiteral("д 7"));
        QCOMPARE(child<QLineEdit>(dialog.get(), "Street")->text(), QStringLiteral("ул Тверская"));
        QCOMPARE(child<QLineEdit>(dialog.get(), "PostalCode")->text(), QStringLiteral("125009"));
    }

    void popupKeys()
    {
        m_service->setReplies({{"*", answer(tverskayaReply())}});
        auto dialog = openDialog();
        QVERIFY(typeAndAwaitReply(*dialog, QStringLiteral("Tv")));
        QListView* popup = completion(*dialog)->popupView();
        auto* address = child<QLineEdit>(dialog.get(), "inAddress");
        VERDANO_TRY_VERIFY(popup->isVisible());

        QTest::keyClick(popup, Qt::Key_Escape);
        QVERIFY(!popup->isVisible());
        QCOMPARE(address->text(), QStringLiteral("Tv"));

        // Another key hides the list and goes on in the field.
        QTest::keyClick(address, Qt::Key_Down);
        QVERIFY(popup->isVisible());
        QTest::keyClick(popup, Qt::Key_E);
        QVERIFY(!popup->isVisible());
        QCOMPARE(address->text(), QStringLiteral("Tve"));

        // A press outside the list closes it without a choice.
        QTest::keyClick(address, Qt::Key_PageDown);
        QVERIFY(popup->isVisible());
        QTest::mousePress(popup, Qt::LeftButton, {}, QPoint(1, 1));
        QVERIFY(!popup->isVisible());
        QCOMPARE(completion(*dialog)->chosenRow(), -1);
        QCOMPARE(parseCells(dialog->stringResult()), Cells());
    }

    void upWithoutSuggestionsIsConsumed()
    {
        auto dialog = openDialog();
        int upReachedDialog = 0;
        struct Watch : QObject
        {
            int* count;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Up)
                    ++*count;
                return false;
            }
        } watch;
        watch.count = &upReachedDialog;
        dialog->installEventFilter(&watch);
        QTest::keyClick(child<QLineEdit>(dialog.get(), "inAddress"), Qt::Key_Up);
        QVERIFY(!completion(*dialog)->popupView()->isVisible());
        QCOMPARE(upReachedDialog, 0);
        QTest::keyClick(child<QLineEdit>(dialog.get(), "inAddress"), Qt::Key_Left);
        dialog->removeEventFilter(&watch);
    }

    void returnInAddressRefillsFromLatestSuggestions()
    {
        m_service->setReplies({{"Tv", answer(tverskayaReply())},
                               {"Tvx", answer(suggestionReply({{"a", leaves("1", "д")}, {"b", leaves("2", "вл")}}))}});
        auto dialog = openDialog();
        QVERIFY(typeAndAwaitReply(*dialog, QStringLiteral("Tv")));
        QListView* popup = completion(*dialog)->popupView();
        VERDANO_TRY_VERIFY(popup->isVisible());
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
        QCOMPARE(child<QLineEdit>(dialog.get(), "Level1")->text(), QStringLiteral("д 7"));

        auto* address = child<QLineEdit>(dialog.get(), "inAddress");
        address->setText(QStringLiteral("Tv"));
        QVERIFY(typeAndAwaitReply(*dialog, QStringLiteral("x")));
        VERDANO_TRY_VERIFY(popup->isVisible());
        QTest::keyClick(popup, Qt::Key_Escape);
        QTest::keyClick(address, Qt::Key_Return);
        QCOMPARE(child<QLineEdit>(dialog.get(), "Level1")->text(), QStringLiteral("вл 2"));
        // The user sees the refilled fields before anything is imported.
        QVERIFY(dialog->isVisible());
        QCOMPARE(static_cast<QDialog*>(dialog.get())->result(), int(QDialog::Rejected));
    }

    void enterInAnOutputFieldKeepsTheEdit()
    {
        m_service->setReplies({{"*", answer(tverskayaReply())}});
        auto dialog = openDialog();
        QVERIFY(typeAndAwaitReply(*dialog, QStringLiteral("Tv")));
        QListView* popup = completion(*dialog)->popupView();
        VERDANO_TRY_VERIFY(popup->isVisible());
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);

        auto* block = child<QLineEdit>(dialog.get(), "Level2");
        block->setFocus();
        QTest::keyClicks(block, "k 3");
        QTest::keyClick(block, Qt::Key_Return);
        QCOMPARE(static_cast<QDialog*>(dialog.get())->result(), int(QDialog::Accepted));
        QCOMPARE(parseCells(dialog->stringResult()).at(7), qMakePair(QStringLiteral("Level2"), QStringLiteral("k 3")));
    }

    void failedRepliesKeepTheSuggestions_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QStringList>("after");
        const QStringList kept = {"г Москва, ул Тверская, 5", "г Москва, ул Тверская, д 7"};
        QTest::newRow("401") << answer(suggestionReply({{"x", {}}}), 401) << kept;
        QTest::newRow("403") << answer(suggestionReply({{"x", {}}}), 403) << kept;
        QTest::newRow("500") << answer(QString(), 500) << kept;
        QJsonObject big = answer(suggestionReply({{"big", {}}}));
        big.insert("size", 5 * 1024 * 1024);
        QTest::newRow("oversized") << big << kept;
        big.insert("length", false);
        QTest::newRow("oversized without length") << big << kept;
        QTest::newRow("malformed keeps the rows before the error")
            << answer("<r><suggestions><value>X</value></suggestions><suggestions><value>Y</valu></r>")
            << QStringList({"X"});
    }

    void failedRepliesKeepTheSuggestions()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QStringList, after);
        m_service->setReplies({{"Tv", answer(tverskayaReply())}, {"Tvx", reply}});
        auto dialog = openDialog();
        QVERIFY(typeAndAwaitReply(*dialog, QStringLiteral("Tv")));
        QVERIFY(typeAndAwaitReply(*dialog, QStringLiteral("x")));
        QCOMPARE(suggestionTexts(completion(*dialog)->suggestionModel()), after);
    }

    void lateReplyToAnEarlierRequestIsDropped()
    {
        QJsonObject slow = answer(suggestionReply({{"stale", {}}}));
        slow.insert("delay", 2.5);
        m_service->setReplies({{"Tv", slow}, {"Tvx", answer(tverskayaReply())}});
        auto dialog = openDialog();
        auto* manager = dialog->findChild<QNetworkAccessManager*>();
        QSignalSpy finished(manager, &QNetworkAccessManager::finished);
        QTest::keyClicks(child<QLineEdit>(dialog.get(), "inAddress"), "Tv");
        VERDANO_TRY_COMPARE(m_service->requestCount(), 1);
        QTest::keyClicks(child<QLineEdit>(dialog.get(), "inAddress"), "x");
        VERDANO_TRY_COMPARE(finished.count(), 2);
        QCOMPARE(suggestionTexts(completion(*dialog)->suggestionModel()),
                 QStringList({"г Москва, ул Тверская, 5", "г Москва, ул Тверская, д 7"}));
    }

    void stalledServiceNeverBlocksLaterRequests()
    {
        // More stalled requests than the network manager opens connections to one host.
        QJsonObject stalled = answer(suggestionReply({{"stale", {}}}));
        stalled.insert("delay", 3600);
        m_service->setReplies({{"*", stalled}, {"xxxxxxxxy", answer(tverskayaReply())}});
        auto dialog = openDialog();
        auto* address = child<QLineEdit>(dialog.get(), "inAddress");
        AddressCompletion* suggest = completion(*dialog);
        QList<QNetworkReply::NetworkError> errors;
        connect(dialog->findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished, this,
                [&errors](QNetworkReply* reply) { errors.append(reply->error()); });
        for (int i = 1; i <= 8; ++i) {
            QTest::keyClicks(address, "x");
            suggest->preventSuggest();
            suggest->autoSuggest();
            VERDANO_TRY_COMPARE(m_service->requestCount(), i);
        }
        QTest::keyClicks(address, "y");
        suggest->preventSuggest();
        suggest->autoSuggest();
        VERDANO_TRY_VERIFY(suggest->popupView()->isVisible());
        QCOMPARE(suggestionTexts(suggest->suggestionModel()),
                 QStringList({"г Москва, ул Тверская, 5", "г Москва, ул Тверская, д 7"}));
        // The older requests were cancelled, not left to time out, and a cancel is no failure.
        QCOMPARE(errors.size(), 9);
        QCOMPARE(errors.mid(0, 8), QVector<QNetworkReply::NetworkError>(8, QNetworkReply::OperationCanceledError).toList());
        QCOMPARE(errors.last(), QNetworkReply::NoError);
        QVERIFY(!child<QLabel>(dialog.get(), "statusLine")->isVisible());
    }

    void serviceFailureIsToldInTheDialog_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("down");
        QTest::addColumn<QString>("line");
        QTest::newRow("401") << answer(QString(), 401) << false
                             << "Сервис подсказок не принял ключ DaData: проверьте ключ";
        QTest::newRow("403") << answer(QString(), 403) << false
                             << "Сервис подсказок не принял ключ DaData: проверьте ключ";
        QTest::newRow("500") << answer(QString(), 500) << false
                             << "Сервис подсказок не работает (ошибка сервера 500), попробуйте позже";
        QTest::newRow("503") << answer(QString(), 503) << false
                             << "Сервис подсказок не работает (ошибка сервера 503), попробуйте позже";
        QJsonObject stalled = answer(suggestionReply({{"late", {}}}));
        stalled.insert("delay", 3600);
        QTest::newRow("stalled") << stalled << false << "Сервис подсказок не ответил за 5 с, подсказки не получены";
        QTest::newRow("network down") << QJsonObject() << true
                                       << "Нет связи с сервисом подсказок, подсказки не получены";
        // A 200 from something in between: a captive portal, a gateway, a changed service.
        const QString notXml = QStringLiteral("Сервис подсказок прислал ответ не в формате XML, подсказки не получены");
        QTest::newRow("200, an HTML page") << answer("<!DOCTYPE html>\n<html><head><title>Вход</title></head>"
                                                     "<body><p>Войдите в сеть<br></body></html>")
                                           << false << notXml;
        QTest::newRow("200, well-formed XHTML") << answer("<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>"
                                                          "<p>Ошибка</p></body></html>")
                                                << false << notXml;
        QTest::newRow("200, JSON") << answer("{\"suggestions\": [{\"value\": \"г Москва\"}]}") << false << notXml;
        QTest::newRow("200, empty") << answer(QString()) << false << notXml;
        QTest::newRow("200, broken XML")
            << answer("<r><suggestions><value>X</value></suggestions>\n<suggestions><value>Y</valu></r>") << false
            << "Ответ сервиса подсказок повреждён (строка 2), подсказки после этого места не получены";
        QTest::newRow("200, XML cut off")
            << answer("<r>\n<suggestions><value>X</value></suggestions>\n<suggestions><val") << false
            << "Ответ сервиса подсказок повреждён (строка 3), подсказки после этого места не получены";
        QTest::newRow("200, other XML") << answer("<error><message>limit</message></error>") << false
                                        << "Сервис подсказок прислал ответ неизвестного вида (error: limit), "
                                           "подсказки не получены";
        // A refusal in a root of its own is no empty answer.
        QTest::newRow("200, root with text only")
            << answer("<?xml version=\"1.0\"?>\n<error>Too   many\nrequests</error>") << false
            << "Сервис подсказок прислал ответ неизвестного вида (error: Too many requests), подсказки не получены";
        QTest::newRow("200, empty root") << answer("<error/>") << false
                                         << "Сервис подсказок прислал ответ неизвестного вида (error), "
                                            "подсказки не получены";
    }

    void serviceFailureIsToldInTheDialog()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, down);
        QFETCH(QString, line);
        m_service->setReplies({{"*", reply}, {"Tvxyz", answer(tverskayaReply())}});
        auto dialog = openDialog();
        if (down) {
            // A port where nothing listens any more.
            auto gone = std::make_unique<SuggestService>();
            QVERIFY(gone->isRunning());
            QVERIFY(completion(*dialog)->setServiceAddress(gone->address()));
            gone.reset();
        }
        auto* status = child<QLabel>(dialog.get(), "statusLine");
        QVERIFY(status);
        QVERIFY(!status->isVisible());
        auto* manager = dialog->findChild<QNetworkAccessManager*>();
        auto* address = child<QLineEdit>(dialog.get(), "inAddress");
        QSignalSpy finished(manager, &QNetworkAccessManager::finished);
        QTest::keyClicks(address, "Tv");
        VERDANO_TRY_COMPARE(finished.count(), 1);
        QVERIFY(status->isVisible());
        QCOMPARE(status->text(), line);
        // Each further key press fails the same way and still shows the one line.
        QTest::keyClicks(address, "x");
        VERDANO_TRY_COMPARE(finished.count(), 2);
        QCOMPARE(status->text(), line);
        QCOMPARE(dialog->findChildren<QDialog*>().size(), 0);
        if (down)
            return;
        // The service answers again: the line goes, the suggestions come.
        QVERIFY(typeAndAwaitReply(*dialog, QStringLiteral("yz")));
        VERDANO_TRY_VERIFY(completion(*dialog)->popupView()->isVisible());
        QVERIFY(!status->isVisible());
    }

    // What the service answers when nothing matches is no failure.
    void wellFormedRepliesTellNothing_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("rows");
        QTest::newRow("suggestions") << tverskayaReply() << 2;
        QTest::newRow("none, empty root") << "<?xml version=\"1.0\"?><SuggestionsResponse/>" << 0;
        QTest::newRow("none, open and closed root") << "<SuggestionsResponse>\n</SuggestionsResponse>" << 0;
    }

    void wellFormedRepliesTellNothing()
    {
        QFETCH(QString, body);
        QFETCH(int, rows);
        m_service->setReplies({{"Tv", answer("{}")}, {"Tvx", answer(body)}});
        auto dialog = openDialog();
        auto* status = child<QLabel>(dialog.get(), "statusLine");
        QVERIFY(typeAndAwaitReply(*dialog, QStringLiteral("Tv")));
        QVERIFY(status->isVisible());
        QVERIFY(typeAndAwaitReply(*dialog, QStringLiteral("x")));
        QVERIFY(!status->isVisible());
        QCOMPARE(completion(*dialog)->suggestionModel()->rowCount(), rows);
    }

    // The inactivity timeout never ends a reply that sends a byte now and then; the deadline
    // from the request on does, the one set and the one every dialog starts with.
    void tricklingReplyEndsAtTheDeadline_data()
    {
        QTest::addColumn<int>("deadline");
        QTest::addColumn<QString>("line");
        QTest::newRow("set to 1 s") << 1000 << "Сервис подсказок не прислал ответ за 1 с, подсказки не получены";
        QTest::newRow("as the dialog starts") << 0
                                              << "Сервис подсказок не прислал ответ за 15 с, подсказки не получены";
    }

    void tricklingReplyEndsAtTheDeadline()
    {
        QFETCH(int, deadline);
        QFETCH(QString, line);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QList<QPointer<QTcpSocket>> answering;
        QHash<QTcpSocket*, QByteArray> received;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
                    QByteArray& request = received[socket];
                    request += socket->readAll();
                    const int headEnd = request.indexOf("\r\n\r\n");
                    const QRegularExpressionMatch length
                        = QRegularExpression(QStringLiteral("(?i)content-length: *(\\d+)"))
                              .match(QString::fromLatin1(request.left(headEnd)));
                    if (headEnd < 0 || !length.hasMatch() || answering.contains(socket)
                        || request.size() < headEnd + 4 + length.captured(1).toInt())
                        return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\n"
                                  "Content-Length: 1000000\r\n\r\n<r>");
                    answering.append(socket);
                });
            }
        });
        int trickled = 0;
        QTimer trickle;
        trickle.setInterval(100);
        connect(&trickle, &QTimer::timeout, this, [&] {
            for (QTcpSocket* socket : qAsConst(answering)) {
                if (socket && socket->state() == QAbstractSocket::ConnectedState && socket->write(" ") == 1)
                    ++trickled;
            }
        });
        trickle.start();

        QSettings().setValue(QStringLiteral("placehint/serviceAddress"),
                             QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()));
        auto dialog = std::make_unique<Dialog>(nullptr, std::make_shared<MemoryCredentialStore>());
        dialog->show();
        AddressCompletion* suggest = completion(*dialog);
        if (deadline > 0)
            suggest->setRequestDeadline(deadline);
        QList<QNetworkReply::NetworkError> errors;
        qint64 bodyReceived = 0;
        connect(dialog->findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished, this,
                [&](QNetworkReply* reply) { errors.append(reply->error()); });
        auto* address = child<QLineEdit>(dialog.get(), "inAddress");
        QTest::keyClicks(address, "Tv");
        suggest->preventSuggest();
        suggest->autoSuggest();
        QElapsedTimer sent;
        sent.start();
        QNetworkReply* reply = dialog->findChild<QNetworkAccessManager*>()->findChild<QNetworkReply*>();
        QVERIFY(reply);
        // The deadline runs from the request on, whatever the reply sends.
        const QList<QTimer*> timers = reply->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(timers.size(), 1);
        QVERIFY(timers.first()->isActive());
        QVERIFY(timers.first()->isSingleShot());
        QCOMPARE(timers.first()->interval(), deadline > 0 ? deadline : int(AddressCompletion::requestDeadline));
        QCOMPARE(int(AddressCompletion::requestDeadline), 15000);
        connect(reply, &QNetworkReply::downloadProgress, this, [&](qint64 done, qint64) { bodyReceived = done; });
        VERDANO_TRY_COMPARE(errors.size(), 1);
        // Told by the deadline, not by the hang ceiling: with five seconds to spare for a busy
        // machine.
        QVERIFY2(sent.elapsed() < (deadline > 0 ? deadline : int(AddressCompletion::requestDeadline)) + 5000,
                 qPrintable(QString::number(sent.elapsed())));
        QCOMPARE(errors.first(), QNetworkReply::OperationCanceledError);
        QVERIFY(bodyReceived > 0);
        QVERIFY(trickled > 0);
        auto* status = child<QLabel>(dialog.get(), "statusLine");
        QVERIFY(status->isVisible());
        QCOMPARE(status->text(), line);
        QCOMPARE(suggest->suggestionModel()->rowCount(), 0);
    }

    void replyToChangedTextIsNotShown_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("typed on") << "x";
        QTest::newRow("cleared") << "";
    }

    void replyToChangedTextIsNotShown()
    {
        QFETCH(QString, edit);
        QJsonObject slow = answer(tverskayaReply());
        slow.insert("delay", 2);
        m_service->setReplies({{"*", slow}});
        auto dialog = openDialog();
        auto* address = child<QLineEdit>(dialog.get(), "inAddress");
        AddressCompletion* suggest = completion(*dialog);
        QList<QNetworkReply::NetworkError> errors;
        connect(dialog->findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished, this,
                [&errors](QNetworkReply* reply) { errors.append(reply->error()); });
        QTest::keyClicks(address, "Tv");
        VERDANO_TRY_COMPARE(m_service->requestCount(), 1);
        // Still inside the typing pause when the reply comes: no newer request exists yet.
        if (edit.isEmpty()) {
            address->selectAll();
            QTest::keyClick(address, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(address, edit);
        }
        suggest->preventSuggest();
        VERDANO_TRY_COMPARE(errors.size(), 1);
        QCOMPARE(errors.first(), QNetworkReply::NoError);
        QTest::qWait(0);
        QVERIFY(!suggest->popupView()->isVisible());
        QCOMPARE(suggest->suggestionModel()->rowCount(), 0);
    }

    void fieldsShowWhatOkImports_data()
    {
        QTest::addColumn<QJsonObject>("newer");
        QTest::newRow("fewer rows") << answer(suggestionReply({{"г Москва, ул Тверская, 9", leaves("9", "д")}}));
        QTest::newRow("not XML") << answer(QStringLiteral("not xml at all"));
    }

    void fieldsShowWhatOkImports()
    {
        QFETCH(QJsonObject, newer);
        m_service->setReplies({{"Tv", answer(tverskayaReply())}, {"Tvx", newer}});
        auto dialog = openDialog();
        QVERIFY(typeAndAwaitReply(*dialog, QStringLiteral("Tv")));
        QListView* popup = completion(*dialog)->popupView();
        VERDANO_TRY_VERIFY(popup->isVisible());
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
        QCOMPARE(child<QLineEdit>(dialog.get(), "Level1")->text(), QStringLiteral("д 7"));

        // The picked second row is not in the newer reply.
        auto* address = child<QLineEdit>(dialog.get(), "inAddress");
        address->setText(QStringLiteral("Tv"));
        QVERIFY(typeAndAwaitReply(*dialog, QStringLiteral("x")));
        if (popup->isVisible())
            QTest::keyClick(popup, Qt::Key_Escape);
        QTest::keyClick(address, Qt::Key_Return);
        const QList<QLineEdit*> fields = child<QWidget>(dialog.get(), "outGroupBox")->findChildren<QLineEdit*>();
        for (const QLineEdit* field : fields)
            QVERIFY2(field->text().isEmpty(), qPrintable(field->objectName() + ": " + field->text()));
        QCOMPARE(dialog->stringResult(), QString());

        // Nothing to import: OK says so and the dialog stays.
        child<QDialogButtonBox>(dialog.get(), "buttonBox")->button(QDialogButtonBox::Ok)->click();
        QVERIFY(dialog->isVisible());
        QCOMPARE(static_cast<QDialog*>(dialog.get())->result(), int(QDialog::Rejected));
        auto* status = child<QLabel>(dialog.get(), "statusLine");
        QVERIFY(status && status->isVisible());
        QCOMPARE(status->text(), QStringLiteral("Адрес не выбран: выберите подсказку из списка или нажмите «Отмена»"));
    }

    void untrustedCertificateIsNeverAccepted()
    {
        // A self-signed certificate for 127.0.0.1, made by openssl for this test.
        const QString pem = m_dir.filePath(QStringLiteral("service.pem"));
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                       "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", pem, "-out", pem + ".crt"});
        QVERIFY(openssl.waitForFinished(hangCeilingMs));
        QVERIFY2(openssl.exitCode() == 0, openssl.readAll().constData());
        QFile key(pem);
        QFile certificate(pem + ".crt");
        QVERIFY(key.open(QIODevice::Append) && certificate.open(QIODevice::ReadOnly));
        key.write(certificate.readAll());
        key.close();

        SuggestService secure(pem);
        QVERIFY(secure.isRunning());
        secure.setReplies({{"*", answer(tverskayaReply())}});
        QLineEdit editor;
        auto* suggest = new AddressCompletion(&editor);
        QVERIFY(suggest->setServiceAddress(secure.secureAddress()));
        QList<QNetworkReply::NetworkError> errors;
        connect(suggest->findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished, this,
                [&errors](QNetworkReply* reply) { errors.append(reply->error()); });
        editor.setText(QStringLiteral("Tv"));
        suggest->autoSuggest();
        VERDANO_TRY_COMPARE(errors.size(), 1);
        QCOMPARE(errors.first(), QNetworkReply::SslHandshakeFailedError);
        QCOMPARE(suggest->suggestionModel()->rowCount(), 0);
        QCOMPARE(secure.requestCount(), 0);
    }

    void regionIndexIsClamped_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("shown");
        QTest::newRow("beyond the last") << 120 << 89 << "Г. Байконур";
        QTest::newRow("negative") << -5 << 0 << "Республика Адыгея (Адыгея)";
        QTest::newRow("Moscow") << moscowRow << moscowRow << "Г. Москва";
    }

    void regionIndexIsClamped()
    {
        QFETCH(int, stored);
        QFETCH(int, row);
        QFETCH(QString, shown);
        {
            auto dialog = openDialog(nullptr, stored);
            auto* region = child<QComboBox>(dialog.get(), "inRegion");
            QCOMPARE(region->currentIndex(), row);
            QCOMPARE(region->currentText(), shown);
            QCOMPARE(region->count(), 90);
            dialog->resize(700, 760);
        }
        QCOMPARE(QSettings().value("placehint/regionIndex").toInt(), row);
        QCOMPARE(QSettings().value("placehint/size").toSize(), QSize(700, 760));
    }

    void storedKeyIsShownAndSent()
    {
        auto store = std::make_shared<MemoryCredentialStore>();
        store->m_entries.insert(keyEntry, QStringLiteral("stored-key"));
        m_service->setReplies({{"*", answer(tverskayaReply())}});
        auto dialog = openDialog(store);
        auto* key = child<QLineEdit>(dialog.get(), "inApiKey");
        VERDANO_TRY_COMPARE(key->text(), QStringLiteral("stored-key"));
        QCOMPARE(key->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog->focusWidget(), child<QLineEdit>(dialog.get(), "inAddress"));
        QVERIFY(typeAndAwaitReply(*dialog, QStringLiteral("Tv")));
        QCOMPARE(header(m_service->requests().first(), "Authorization"), QStringLiteral("Token stored-key"));
    }

    void withoutKeyTheTokenIsEmpty()
    {
        auto dialog = openDialog();
        QVERIFY(typeAndAwaitReply(*dialog, QStringLiteral("Tv")));
        QCOMPARE(header(m_service->requests().first(), "Authorization").trimmed(), QStringLiteral("Token"));
    }

    void keyGoesToTheStoreNeverToTheSettings()
    {
        auto store = std::make_shared<MemoryCredentialStore>();
        {
            auto dialog = openDialog(store);
            VERDANO_TRY_VERIFY(store->writes == 0 && !child<QLineEdit>(dialog.get(), "inApiKey")->isModified());
            enterKey(*dialog, QStringLiteral("typed-key-4711"));
        }
        QCOMPARE(store->m_entries.value(keyEntry), QStringLiteral("typed-key-4711"));
        QVERIFY(!QSettings().contains(keyEntry));
        QVERIFY(settingsFileText().contains(QStringLiteral("regionIndex")));
        QVERIFY(!settingsFileText().contains(QStringLiteral("typed-key-4711")));
    }

    void keyInTheSettingsMovesToTheStore_data()
    {
        QTest::addColumn<bool>("available");
        QTest::newRow("store accepts") << true;
        QTest::newRow("no store") << false;
    }

    void keyInTheSettingsMovesToTheStore()
    {
        QFETCH(bool, available);
        auto store = std::make_shared<MemoryCredentialStore>(available);
        QSettings().setValue(keyEntry, QStringLiteral("old-key"));
        {
            auto dialog = openDialog(store);
            VERDANO_TRY_COMPARE(child<QLineEdit>(dialog.get(), "inApiKey")->text(), QStringLiteral("old-key"));
        }
        QCOMPARE(store->writes, 1);
        // The settings lose the key only once the store has taken it.
        QVERIFY(QSettings().contains(keyEntry));
        VERDANO_TRY_COMPARE(QSettings().contains(keyEntry), !available);
        QCOMPARE(store->m_entries.value(keyEntry), available ? QStringLiteral("old-key") : QString());
    }

    void clearedKeyStaysCleared_data()
    {
        QTest::addColumn<bool>("available");
        QTest::newRow("store accepts") << true;
        QTest::newRow("no store") << false;
    }

    void clearedKeyStaysCleared()
    {
        // A key the user removes must not come back from the settings of an older version.
        QFETCH(bool, available);
        auto store = std::make_shared<MemoryCredentialStore>(available);
        QSettings().setValue(keyEntry, QStringLiteral("old-key"));
        {
            auto dialog = openDialog(store);
            auto* key = child<QLineEdit>(dialog.get(), "inApiKey");
            VERDANO_TRY_COMPARE(key->text(), QStringLiteral("old-key"));
            key->clear();
            emit key->editingFinished();
        }
        VERDANO_TRY_VERIFY(!QSettings().contains(keyEntry));
        auto dialog = openDialog(store);
        QTest::qWait(0);
        QCOMPARE(child<QLineEdit>(dialog.get(), "inApiKey")->text(), QString());
        QVERIFY(store->m_entries.isEmpty());
    }

    void withoutStoreTheKeyLastsForTheSession()
    {
        auto store = std::make_shared<MemoryCredentialStore>(false);
        {
            auto dialog = openDialog(store);
            VERDANO_TRY_VERIFY(store->writes == 0);
            QTest::qWait(0);
            enterKey(*dialog, QStringLiteral("session-key-99"));
        }
        QTest::qWait(0);
        auto dialog = openDialog(store);
        VERDANO_TRY_COMPARE(child<QLineEdit>(dialog.get(), "inApiKey")->text(), QStringLiteral("session-key-99"));
        QVERIFY(!settingsFileText().contains(QStringLiteral("session-key-99")));
    }

    void closingBeforeTheStoreAnswersKeepsTheKey()
    {
        auto store = std::make_shared<MemoryCredentialStore>();
        store->m_entries.insert(keyEntry, QStringLiteral("kept"));
        openDialog(store).reset();
        QTest::qWait(0);
        QCOMPARE(store->writes, 0);
        QCOMPARE(store->m_entries.value(keyEntry), QStringLiteral("kept"));
    }

    void pluginOffersItsOperation()
    {
        QObject* plugin = loadImportPlugin(QStringLiteral("libplacehint"));
        QVERIFY(plugin);
        QVERIFY(plugin->qt_metacast("ImportPlugin"));
        auto* import = qobject_cast<ImportInterface*>(plugin);
        QVERIFY(import);
        QCOMPARE(import->operations(), QStringList{operationName});
        QTest::ignoreMessage(QtDebugMsg, "Unsupported operation");
        QCOMPARE(import->operation(QStringLiteral("Адрес из выписки"), QString(), QString()), QString());
    }

    void pluginCancelReturnsNothingAndWritesSettings()
    {
        auto* import = qobject_cast<ImportInterface*>(loadImportPlugin(QStringLiteral("libplacehint")));
        QVERIFY(import);
        QSettings().setValue("placehint/regionIndex", 5);
        whenModalShown([](QDialog* dialog) {
            dialog->findChild<QComboBox*>(QStringLiteral("inRegion"))->setCurrentIndex(10);
            dialog->reject();
        });
        QCOMPARE(import->operation(operationName, QStringLiteral("pack"), QStringLiteral("table")), QString());
        QCOMPARE(QSettings().value("placehint/regionIndex").toInt(), 10);
    }

    void pluginRoadWithTheLoopbackService()
    {
        auto* import = qobject_cast<ImportInterface*>(loadImportPlugin(QStringLiteral("libplacehint")));
        QVERIFY(import);
        QSettings settings;
        settings.setValue("placehint/serviceAddress", m_service->address());
        settings.setValue("placehint/regionIndex", moscowRow);
        settings.sync();
        m_service->setReplies({{"*", answer(tverskayaReply())}});
        bool chosen = false;
        whenModalShown([&](QDialog* dialog) {
            auto* key = dialog->findChild<QLineEdit*>(QStringLiteral("inApiKey"));
            key->setText(QStringLiteral("road-key"));
            emit key->editingFinished();
            QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("inAddress")), "Tv");
            QListView* popup = nullptr;
            const bool shown = QTest::qWaitFor(
                [&] {
                    for (QWidget* w : QApplication::topLevelWidgets()) {
                        if (qobject_cast<QListView*>(w) && w->isVisible())
                            popup = static_cast<QListView*>(w);
                    }
                    return popup != nullptr;
                },
                hangCeilingMs);
            if (!shown)
                return dialog->reject();
            QTest::keyClick(popup, Qt::Key_Down);
            QTest::keyClick(popup, Qt::Key_Return);
            chosen = true;
            dialog->accept();
        });
        const Cells cells = parseCells(import->operation(operationName, QString(), QString()));
        QVERIFY(chosen);
        QCOMPARE(cells.size(), 13);
        QCOMPARE(cells.at(0), qMakePair(QStringLiteral("Region"), QStringLiteral("77")));
        QCOMPARE(cells.at(6), qMakePair(QStringLiteral("Level1"), QStringLiteral("5")));
        QCOMPARE(header(m_service->requests().first(), "Authorization"), QStringLiteral("Token road-key"));
        QVERIFY(!settingsFileText().contains(QStringLiteral("road-key")));
    }

    void realCredentialStoreRoundTrip()
    {
        if (qEnvironmentVariableIsSet("VERDANO_KEYRING_CHILD")) {
            placehint::KeychainCredentialStore store;
            const QString entry = QStringLiteral("placehint/apiKey");
            int accepted = -1;
            store.write(entry, QStringLiteral("ключ-в-хранилище"), [&](bool ok) { accepted = ok; });
            VERDANO_TRY_VERIFY(accepted >= 0);
            if (!accepted)
                QSKIP("the Secret Service did not take the key");
            QString read = QStringLiteral("<none>");
            store.read(entry, [&](bool answered, const QString& secret) { read = answered ? secret : "<no store>"; });
            VERDANO_TRY_COMPARE(read, QStringLiteral("ключ-в-хранилище"));
            accepted = -1;
            store.write(entry, QString(), [&](bool ok) { accepted = ok; });
            VERDANO_TRY_COMPARE(accepted, 1);
            read = QStringLiteral("<none>");
            store.read(entry, [&](bool answered, const QString& secret) { read = answered ? secret : "<no store>"; });
            VERDANO_TRY_COMPARE(read, QString());
            return;
        }
        const QString session = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
        const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (session.isEmpty() || keyring.isEmpty())
            QSKIP("dbus-run-session or gnome-keyring-daemon is not installed");
        // A private session bus with a keyring unlocked by a throw-away password, and this test
        // once more inside it.
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VERDANO_KEYRING_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(session, {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                              QStringLiteral("printf test | \"$1\" --unlock --components=secrets >/dev/null && "
                                             "exec \"$2\" realCredentialStoreRoundTrip"),
                              QStringLiteral("sh"), keyring, QCoreApplication::applicationFilePath()});
        QVERIFY(child.waitForFinished(hangCeilingMs));
        const QString output = QString::fromLocal8Bit(child.readAll());
        if (output.contains(QLatin1String("SKIP   : TestPlaceHint::realCredentialStoreRoundTrip")))
            QSKIP(qPrintable(output.section(QLatin1String("SKIP   : "), 1).section(QLatin1Char('\n'), 0, 1)));
        QVERIFY2(child.exitCode() == 0 && output.contains(QLatin1String("PASS   : TestPlaceHint::realCredentialStoreRoundTrip")),
                 qPrintable(output));
    }

private:
    std::unique_ptr<SuggestService> m_service;
    QTemporaryDir m_dir;
};

VERDANO_TEST_MAIN(TestPlaceHint)
#include "tst_placehint.moc"
