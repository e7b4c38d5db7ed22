/*
 * Forwards a status line by emitting sendMessageSignal with it unchanged.
 */
#include "messagesenderobject.h"

void MessageSenderObject::doSendMessage(QString msg)
{
    emit sendMessageSignal(msg);
}
