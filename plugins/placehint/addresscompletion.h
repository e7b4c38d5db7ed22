#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QLineEdit;
class QListView;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class SimpleTableModel;

namespace placehint {

// Asks the suggestion service for addresses after each pause in typing and offers them in a
// pop-up list under the address field.
class AddressCompletion : public QObject
{
    Q_OBJECT
public:
    // A reply beyond this size is refused rather than read.
    static constexpr qint64 maxReplySize = 4 * 1024 * 1024;
    // A request that transfers nothing for this long has failed: a stalled service must not
    // hold a connection for good.
    static constexpr int requestTimeout = 5000;
    // A request that has not ended this long after it was sent has failed too, however it
    // trickles: suggestions that late answer nothing the user still types.
    static constexpr int requestDeadline = 15000;

    explicit AddressCompletion(QLineEdit* editor);
    ~AddressCompletion() override;

    bool eventFilter(QObject* object, QEvent* event) override;
    void showCompletion();

    void setApiKey(const QString& key) { apiKey = key; }
    void setRegion(const QString& name) { region = name; }
    // False when the address is refused; then nothing is sent until another one is accepted.
    bool setServiceAddress(const QString& address);
    void setRequestDeadline(int milliseconds) { m_requestDeadline = milliseconds; }

    SimpleTableModel* suggestionModel() const { return model; }
    int chosenRow() const { return selectedRow; }
    QListView* popupView() const { return popup; }

signals:
    // What went wrong with the service, in one line for the user; empty once it answers again.
    void serviceProblem(const QString& line);

public slots:
    void doneCompletion();
    void preventSuggest();
    void autoSuggest();
    void handleNetworkData(QNetworkReply* networkReply);

private:
    QByteArray requestBody(const QString& text) const;
    void watchSize(QNetworkReply* reply);
    void watchDeadline(QNetworkReply* reply);
    void cancelPending();
    QString problemOf(QNetworkReply* reply) const;
    static QString problemOf(const QByteArray& body);

    QLineEdit* editor;
    QListView* popup;
    QTimer* timer;
    QNetworkAccessManager* networkManager;
    QString apiKey;
    QUrl url;
    SimpleTableModel* model;
    int selectedRow = -1;
    QString region;
    quint64 m_lastRequest = 0;
    int m_requestDeadline = requestDeadline;
};

} // namespace placehint
