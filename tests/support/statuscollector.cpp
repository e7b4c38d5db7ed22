#include "statuscollector.h"

#include "helpers.h"
#include "messagesenderobject.h"

StatusCollector& StatusCollector::instance()
{
    static StatusCollector collector;
    return collector;
}

StatusCollector::StatusCollector()
    : m_sender(new MessageSenderObject(this))
{
    connect(m_sender, &MessageSenderObject::sendMessageSignal, this, &StatusCollector::append,
            Qt::DirectConnection);
    setGlobalMessageSender(m_sender);
}

QStringList StatusCollector::takeLines()
{
    QStringList taken;
    taken.swap(m_lines);
    return taken;
}

bool StatusCollector::contains(const QString& fragment) const
{
    for (const QString& line : m_lines) {
        if (line.contains(fragment))
            return true;
    }
    return false;
}
