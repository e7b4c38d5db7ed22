/*
 * Collects the program's status lines for tests. The single instance is made on first use and owns
 * a message sender, whose send and replace signals feed append and replace. It registers that
 * sender as the global one, so each line is in m_lines before the call that sent it returns.
 */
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
    connect(m_sender, &MessageSenderObject::replaceMessageSignal, this, &StatusCollector::replace,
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

void StatusCollector::replace(const QString& previous, const QString& line)
{
    // For lines ["a", "b"], replace("b", "c") gives ["a", "c"], while replace("a", "c") appends
    // and gives ["a", "b", "c"]. An empty previous always appends.
    if (!previous.isEmpty() && !m_lines.isEmpty() && m_lines.last() == previous)
        m_lines.last() = line;
    else
        m_lines.append(line);
}
