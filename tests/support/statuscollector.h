#pragma once

#include <QObject>
#include <QStringList>

class MessageSenderObject;

// Registers itself as the status channel and keeps every line it is sent,
// connected directly so a test reads the lines its own calls caused.
class StatusCollector : public QObject
{
    Q_OBJECT
public:
    static StatusCollector& instance();

    QStringList lines() const { return m_lines; }
    QStringList takeLines();
    void clear() { m_lines.clear(); }
    bool contains(const QString& fragment) const;

private:
    StatusCollector();
    void append(const QString& line) { m_lines.append(line); }
    // As the status dock does: in place of the last line when that is still previous.
    void replace(const QString& previous, const QString& line);

    MessageSenderObject* m_sender;
    QStringList m_lines;
};
