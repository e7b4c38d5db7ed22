/*
 * Holds the XQuery engine's last message: each call overwrites its type, text and location, so
 * only the latest is kept.
 */
#include "messagehandler.h"

MessageHandler messageHandler;

MessageHandler::MessageHandler(QObject* parent)
    : QAbstractMessageHandler(parent)
{ }

void MessageHandler::handleMessage(
    QtMsgType type, const QString& description, const QUrl& identifier, const QSourceLocation& sourceLocation)
{
    Q_UNUSED(identifier)
    messageType = type;
    this->description = description;
    this->sourceLocation = sourceLocation;
}
