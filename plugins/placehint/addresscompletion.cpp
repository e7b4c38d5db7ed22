/*
 * Turns typing in the address field into requests to the suggestion service, and the replies into
 * a pop-up list. Each edit restarts a one-second single-shot timer. When it fires, autoSuggest
 * cancels unfinished replies and posts the field's text as JSON, tagging the reply with a request
 * number, the query, a size watch and a deadline. Every reply ends in handleNetworkData, which
 * drops superseded replies, reports the reply's or the body's problem through serviceProblem,
 * drops answers to text the field no longer holds, and loads the rest into the model for
 * showCompletion. Choosing a row with Enter or a click writes its text into the field and emits
 * the field's returnPressed.
 */
#include "addresscompletion.h"

#include "editoreventfilter.h"
#include "simpletablemodel.h"
#include "suggestionreply.h"
#include "suggestionurl.h"

#include <QBuffer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QtDebug>

namespace placehint {

namespace {

// Dynamic properties each reply carries from autoSuggest and its watchers to handleNetworkData and
// problemOf: which request it was, the text it asked about, and whether it was cut off for size,
// replaced by a newer request or overran the deadline.
const char* const requestNumberProperty = "requestNumber";
const char* const queryProperty = "query";
const char* const oversizedProperty = "oversized";
const char* const supersededProperty = "superseded";
const char* const overdueProperty = "overdue";

// The contents of a JSON string: quotes, backslashes and control characters escaped.
QString jsonStringContents(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

} // namespace

AddressCompletion::AddressCompletion(QLineEdit* editor)
    : QObject(editor)
    , editor(editor)
    , popup(new QListView)
    , timer(new QTimer(this))
    , networkManager(new QNetworkAccessManager(this))
    , url(suggestionUrl(defaultServiceAddress))
    , model(new SimpleTableModel(this))
{
    // With no focus of its own and the field as its focus proxy, the list leaves keyboard focus
    // with the field; the filter installed below routes the list's keys.
    popup->setWindowFlags(Qt::Popup);
    popup->setFocusPolicy(Qt::NoFocus);
    popup->setFocusProxy(editor);
    popup->setMouseTracking(false);
    popup->setFrameStyle(QFrame::Box | QFrame::Plain);
    popup->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    popup->setEditTriggers(QAbstractItemView::NoEditTriggers);
    popup->setSelectionBehavior(QAbstractItemView::SelectRows);
    popup->setSelectionMode(QAbstractItemView::SingleSelection);
    popup->installEventFilter(this);
    popup->setModel(model);
    connect(popup, &QListView::clicked, this, &AddressCompletion::doneCompletion);

    timer->setSingleShot(true);
    // Every textEdited restarts this single-shot timer, so the service is asked one second after
    // the last keystroke rather than on each one; setText does not emit textEdited, so a chosen
    // suggestion written into the field asks nothing.
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, &AddressCompletion::autoSuggest);
    connect(editor, &QLineEdit::textEdited, timer, QOverload<>::of(&QTimer::start));

    connect(networkManager, &QNetworkAccessManager::finished, this, &AddressCompletion::handleNetworkData);

    editor->installEventFilter(new EditorEventFilter(this));
}

AddressCompletion::~AddressCompletion()
{
    // The list was created without a parent, being a top-level popup window, so nothing else
    // deletes it; the timer, network manager and model are children of this object and go with it.
    delete popup;
}

bool AddressCompletion::setServiceAddress(const QString& address)
{
    url = suggestionUrl(address);
    // A password written into the address stays out of the log.
    if (url.isEmpty())
        qWarning().noquote() << QStringLiteral("Suggestion service address refused (HTTPS, or HTTP to this machine only):")
                             << QUrl(address.trimmed()).toDisplayString(QUrl::RemoveUserInfo);
    return !url.isEmpty();
}

bool AddressCompletion::eventFilter(QObject* object, QEvent* event)
{
    // Only the list's own events are handled here; those of any other watched object pass on
    // untouched.
    if (object != popup)
        return false;

    // A press that reaches the list widget itself, not the viewport whose item clicks end in
    // doneCompletion, closes the list and gives the field its focus back.
    if (event->type() == QEvent::MouseButtonPress) {
        popup->hide();
        editor->setFocus();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return false;

    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
        doneCompletion();
        editor->setFocus();
        popup->hide();
        return true;
    case Qt::Key_Escape:
        editor->setFocus();
        popup->hide();
        return true;
    // Navigation keys go on to the list, which moves its current row.
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return false;
    default:
        // Typing goes on in the field.
        editor->setFocus();
        editor->event(event);
        popup->hide();
        return false;
    }
}

void AddressCompletion::showCompletion()
{
    const int rows = model->rowCount();
    // With no suggestions, no list opens.
    if (rows == 0)
        return;
    popup->setUpdatesEnabled(false);
    popup->setUpdatesEnabled(true);
    // At most seven rows show at once: with 20 suggestions and 18-pixel rows, the list is 18 × 7 +
    // 3 = 129 pixels high, as wide as the field.
    popup->resize(editor->width(), popup->sizeHintForRow(0) * qMin(rows, 7) + 3);
    // The list is a top-level window, so it is placed at the field's lower left corner in screen
    // coordinates.
    popup->move(editor->mapToGlobal(QPoint(0, editor->height())));
    popup->setFocus();
    popup->show();
}

void AddressCompletion::doneCompletion()
{
    // Stopping the timer keeps a pending pause from sending the chosen text, or the half-typed
    // one, to the service again.
    timer->stop();
    popup->hide();
    editor->setFocus();
    const QModelIndex current = popup->currentIndex();
    // This is -1 when the list has no current row, so chosenRow then tells the dialog nothing was
    // picked.
    selectedRow = current.isValid() ? current.row() : -1;
    if (selectedRow < 0)
        return;
    const QString text = model->data(model->index(selectedRow, 0)).toString();
    if (!text.isEmpty()) {
        editor->setText(text);
        // The dialog connects the field's returnPressed to its fill; an empty row text neither
        // overwrites the field nor fires it.
        emit editor->returnPressed();
    }
}

void AddressCompletion::preventSuggest()
{
    timer->stop();
}

QByteArray AddressCompletion::requestBody(const QString& text) const
{
    const QString query = jsonStringContents(text);
    QString body;
    // Without a region the body is the query alone; with one it becomes {"query": …, "locations":
    // {"region": …}, "restrict_value": true}. Both strings go through jsonStringContents, so a
    // quote typed in the field cannot end the string early.
    if (region.isEmpty()) {
        body = QStringLiteral("{ \"query\": \"") + query + QStringLiteral("\" }");
    } else {
        body = QStringLiteral("{") + QStringLiteral("\"query\": \"") + query + QStringLiteral("\", ")
            + QStringLiteral("\"locations\": { \"region\": \"") + jsonStringContents(region)
            + QStringLiteral("\" }, ") + QStringLiteral("\"restrict_value\": true ") + QStringLiteral("}");
    }
    qDebug().noquote() << body;
    return body.toUtf8();
}

void AddressCompletion::autoSuggest()
{
    const QString text = editor->text();
    // An emptied field sends nothing and leaves the list as the last reply made it.
    if (text.isEmpty())
        return;
    const QByteArray body = requestBody(text);
    // A refused address leaves the url empty, so no request is made, as setServiceAddress
    // promises.
    if (url.isEmpty())
        return;

    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/json");
    // The reply is asked for in XML, the form that suggestionReplyForm and the model read.
    request.setRawHeader("Accept", "application/xml");
    request.setRawHeader("Authorization", QByteArray("Token ") + apiKey.toUtf8());
    // Redirects stay unfollowed: the key must reach the configured host only.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    request.setTransferTimeout(requestTimeout);

    // Only the newest text matters; older requests would also hold the few connections per host.
    cancelPending();
    QNetworkReply* reply = networkManager->post(request, body);
    // The number is raised before it is stored, so the newest reply always carries m_lastRequest;
    // handleNetworkData drops any reply whose number differs.
    reply->setProperty(requestNumberProperty, ++m_lastRequest);
    reply->setProperty(queryProperty, text);
    watchSize(reply);
    watchDeadline(reply);
}

void AddressCompletion::cancelPending()
{
    // Replies are children of the network manager, so this finds every one still alive; finished
    // ones waiting for deleteLater are passed over.
    const QList<QNetworkReply*> replies = networkManager->findChildren<QNetworkReply*>();
    for (QNetworkReply* reply : replies) {
        if (reply->isFinished())
            continue;
        // The mark is set before abort because the aborted reply still reaches handleNetworkData,
        // which must drop it without reporting a cancellation.
        reply->setProperty(supersededProperty, true);
        reply->abort();
    }
}

QString AddressCompletion::problemOf(QNetworkReply* reply) const
{
    // Size and deadline are checked first: abort ends both, and its OperationCanceledError would
    // otherwise read as the transfer timeout below.
    if (reply->property(oversizedProperty).toBool())
        return QStringLiteral("Ответ сервиса подсказок слишком велик, подсказки не получены");
    if (reply->property(overdueProperty).toBool())
        return QStringLiteral("Сервис подсказок не прислал ответ за %1 с, подсказки не получены")
            .arg((m_requestDeadline + 999) / 1000);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The HTTP status is looked at before the network error, so a refused key or a server fault is
    // named even where Qt also reports its own error code.
    if (status == 401 || status == 403)
        return QStringLiteral("Сервис подсказок не принял ключ DaData: проверьте ключ");
    if (status >= 500)
        return QStringLiteral("Сервис подсказок не работает (ошибка сервера %1), попробуйте позже").arg(status);
    switch (reply->error()) {
    case QNetworkReply::NoError:
        return QString();
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        // Cancelled by nobody but the transfer timeout.
        return QStringLiteral("Сервис подсказок не ответил за %1 с, подсказки не получены")
            .arg(requestTimeout / 1000);
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return QStringLiteral("Нет связи с сервисом подсказок, подсказки не получены");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("Сервис подсказок не подтвердил подлинность (ошибка защищённого соединения)");
    default:
        // Any other failure names the HTTP status when there is one, otherwise Qt's error text.
        return status > 0 ? QStringLiteral("Сервис подсказок ответил ошибкой %1").arg(status)
                          : QStringLiteral("Ошибка запроса к сервису подсказок: %1").arg(reply->errorString());
    }
}

QString AddressCompletion::problemOf(const QByteArray& body)
{
    const SuggestionReplyForm form = suggestionReplyForm(body);
    switch (form.kind) {
    // An empty text tells the dialog the service answers again, which hides its status line.
    case SuggestionReplyForm::Suggestions:
        return QString();
    case SuggestionReplyForm::NotXml:
        return QStringLiteral("Сервис подсказок прислал ответ не в формате XML, подсказки не получены");
    // Broken carries the line where the reply stops being readable.
    case SuggestionReplyForm::Broken:
        return QStringLiteral("Ответ сервиса подсказок повреждён (строка %1), подсказки после этого места не получены")
            .arg(form.line);
    case SuggestionReplyForm::Foreign: {
        // What the reply says may be the reason, a refusal over too many requests most often.
        const QString said = form.text.isEmpty() ? form.root : form.root + QStringLiteral(": ") + form.text;
        return QStringLiteral("Сервис подсказок прислал ответ неизвестного вида (%1), подсказки не получены").arg(said);
    }
    }
    return QString();
}

void AddressCompletion::watchDeadline(QNetworkReply* reply)
{
    // The transfer timeout counts only silence; this counts from the request on.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply] {
        reply->setProperty(overdueProperty, true);
        reply->abort();
    });
    // The timer starts with m_requestDeadline as it stands now; a later setRequestDeadline affects
    // only later requests.
    deadline->start(m_requestDeadline);
}

void AddressCompletion::watchSize(QNetworkReply* reply)
{
    // A full buffer holds the rest back, so a huge reply is cut off instead of read whole.
    reply->setReadBufferSize(maxReplySize + 1);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // total is the announced length, or -1 when it is unknown. So a reply announcing 5 MiB is
        // stopped at its first progress signal, and one of unknown length once more than 4 MiB
        // have arrived.
        if (received > maxReplySize || total > maxReplySize) {
            reply->setProperty(oversizedProperty, true);
            reply->abort();
        }
    });
}

void AddressCompletion::handleNetworkData(QNetworkReply* networkReply)
{
    const QNetworkReply::NetworkError error = networkReply->error();
    qDebug() << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    // The reply is deleted later on every path out, the early returns included, and stays readable
    // until control returns to the event loop.
    networkReply->deleteLater();

    // A reply replaced by a newer request ends silently, with neither a status line nor a list.
    if (networkReply->property(supersededProperty).toBool())
        return;
    // The read buffer holds at most maxReplySize + 1 bytes, so more than maxReplySize waiting
    // means the reply was cut at the buffer, even where no progress signal caught it.
    if (networkReply->bytesAvailable() > maxReplySize)
        networkReply->setProperty(oversizedProperty, true);
    if (networkReply->property(oversizedProperty).toBool())
        qWarning("Suggestion reply larger than %lld bytes refused", maxReplySize);
    // The service's trouble is told even when the text has changed since: it affects the next one too.
    const QString problem = problemOf(networkReply);
    if (!problem.isEmpty()) {
        emit serviceProblem(problem);
        return;
    }
    QByteArray body = networkReply->readAll();
    // A reply in another form still replaces the list, with what it holds before it goes wrong.
    emit serviceProblem(problemOf(body));
    // Addresses for other text than the field holds now, or for a cleared field, answer nothing
    // the user is asking.
    if (networkReply->property(requestNumberProperty).toULongLong() != m_lastRequest
        || networkReply->property(queryProperty).toString() != editor->text()) {
        // For example, request 3 asks for "abc" and the user then types "d". The timer restarts
        // but has not fired, so no newer number exists yet, and the text check alone drops the
        // "abc" reply.
        qDebug("Reply to text no longer in the field dropped");
        return;
    }
    QBuffer buffer(&body);
    // The old suggestions go before loading, so a reply's list never mixes with the previous one;
    // showCompletion then opens the list only when rows came.
    model->clear();
    model->load(&buffer);
    showCompletion();
}

} // namespace placehint
