/*
 * Runs a Python script as a local HTTP or HTTPS service for one test, hands it a reply file and a
 * request log in a private temporary folder, and reads back what it logged. The constructor writes
 * an empty reply file before the process starts, then takes the first line the script prints as
 * its port; a port of 0 means no service and makes isRunning false. setReplies may rewrite the
 * reply file at any time, and requests parses the log again on every call. suggestionReply builds
 * an XML body for the replies.
 */
#pragma once

#include "testenvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The loopback stand-in for the suggestion service (suggestservice.py), one per test.
class SuggestService
{
public:
    // One logged request; headers stay a list of name and value pairs, so their order and any
    // repeated names survive.
    struct Request
    {
        QString method;
        QString path;
        QList<QPair<QString, QString>> headers;
        QByteArray body;
    };

    // With `pemFile` (certificate and key) the stand-in speaks HTTPS.
    explicit SuggestService(const QString& pemFile = QString())
    {
        // Both paths lie in m_dir, which is removed with the object, so each instance has its own
        // log and replies.
        m_log = m_dir.filePath(QStringLiteral("requests.log"));
        m_config = m_dir.filePath(QStringLiteral("replies.json"));
        // Writing an empty reply object first means the path handed to the script names an
        // existing file from the start.
        setReplies(QJsonObject());
        // The fixed path is tried first; the PATH lookup gives an empty string when no python3 is
        // found, start then fails and the port stays 0.
        QString python = QStringLiteral("/usr/bin/python3");
        if (!QFile::exists(python))
            python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        QStringList arguments = {TestEnvironment::sourcePath(QStringLiteral("tests/plugins/suggestservice.py")),
                                 m_log, m_config};
        if (!pemFile.isEmpty())
            arguments.append(pemFile);
        m_process.start(python, arguments);
        // If nothing is printed within hangCeilingMs, or the line is not a number (toInt gives 0),
        // m_port stays 0.
        if (m_process.waitForReadyRead(hangCeilingMs))
            m_port = m_process.readLine().trimmed().toInt();
    }

    ~SuggestService()
    {
        // The process is killed rather than asked to stop; the bounded wait keeps destruction from
        // blocking longer than hangCeilingMs.
        m_process.kill();
        m_process.waitForFinished(hangCeilingMs);
    }

    bool isRunning() const { return m_port > 0; }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    QString secureAddress() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_port); }

    // Replies by query text; the key "*" answers every other query.
    void setReplies(const QJsonObject& replies)
    {
        QFile file(m_config);
        // QVERIFY in a void method records a test failure and returns without writing when the
        // file cannot be opened.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(replies).toJson());
    }

    QList<Request> requests() const
    {
        QList<Request> result;
        QFile file(m_log);
        if (!file.open(QIODevice::ReadOnly))
            return result;
        // One JSON object per line; a blank or unparsable line yields an empty object and is
        // skipped, so a trailing newline adds no request.
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray& line : lines) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.isEmpty())
                continue;
            Request request;
            request.method = object.value(QStringLiteral("method")).toString();
            request.path = object.value(QStringLiteral("path")).toString();
            for (const QJsonValue& header : object.value(QStringLiteral("headers")).toArray())
                request.headers.append({header.toArray().at(0).toString(), header.toArray().at(1).toString()});
            // The body is stored as base64 text in the log and decoded back to raw bytes here.
            request.body = QByteArray::fromBase64(object.value(QStringLiteral("body")).toString().toLatin1());
            result.append(request);
        }
        return result;
    }

    // Rereads and parses the whole log, so it counts requests logged up to this call.
    int requestCount() const { return requests().size(); }

private:
    QTemporaryDir m_dir;
    QString m_log;
    QString m_config;
    QProcess m_process;
    int m_port = 0;
};

// A reply of the service with one suggestion per entry: its text and its leaf elements.
inline QString suggestionReply(const QList<QPair<QString, QList<QPair<QString, QString>>>>& suggestions)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SuggestionsResponse>");
    for (const auto& suggestion : suggestions) {
        // The suggestion text and leaf values are HTML-escaped, but leaf element names are
        // inserted as given and must already be valid XML names.
        xml += QStringLiteral("<suggestions><value>%1</value><data>").arg(suggestion.first.toHtmlEscaped());
        for (const auto& leaf : suggestion.second)
            xml += QStringLiteral("<%1>%2</%1>").arg(leaf.first, leaf.second.toHtmlEscaped());
        xml += QStringLiteral("</data></suggestions>");
    }
    return xml + QStringLiteral("</SuggestionsResponse>");
}
