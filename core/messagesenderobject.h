#pragma once

#include <QObject>
#include <QString>

// Carries status lines to the status dock; the shell connects it queued, so a
// line written on any thread is shown on the GUI thread.
class MessageSenderObject : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void sendMessageSignal(QString msg);
    // msg takes the place of the last line shown when that is still previous;
    // otherwise it is one more line.
    void replaceMessageSignal(QString previous, QString msg);

public slots:
    void doSendMessage(QString msg);
};
