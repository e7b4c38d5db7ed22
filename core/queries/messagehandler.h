#pragma once

#include <QAbstractMessageHandler>
#include <QSourceLocation>
#include <QString>

// Keeps the last diagnostic of the XQuery engine so a failed run can name the
// line, column and reason.
class MessageHandler : public QAbstractMessageHandler
{
    Q_OBJECT
public:
    explicit MessageHandler(QObject* parent = nullptr);

    QtMsgType messageType = QtDebugMsg;
    QString description;
    QSourceLocation sourceLocation;

protected:
    void handleMessage(QtMsgType type, const QString& description, const QUrl& identifier,
        const QSourceLocation& sourceLocation) override;
};

// Shared by the queries the in-process executor compiles on the application's thread.
extern MessageHandler messageHandler;
