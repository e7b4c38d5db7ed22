#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// Local-server name of a document: derived from its canonical path, so every
// spelling of the same file meets under one name.
QString documentServerName(const QString& path);

// One process per package file: the owner listens under the file's name, a
// second process that wants the same file tells the owner to come to the
// front and gives up.
class AppIpcManager : public QObject
{
    Q_OBJECT
public:
    explicit AppIpcManager(QObject* parent = nullptr);
    ~AppIpcManager() override;

    // Blocking: true when another process owns the document (it has been told
    // to raise its window).
    static bool isDocumentAlreadyOpen(const QString& path);
    // Where the socket of a server name lives: the user's private runtime
    // folder; empty when that folder is missing or open to others.
    static QString socketPath(const QString& serverName);

    void checkDocumentAlreadyOpen(const QString& path);
    void startListening();
    // Listens under another document's name without asking who owns it: the
    // document was just saved there by this process.
    void listenAs(const QString& path);
    void stopListening();
    bool isListening() const;

signals:
    void raiseRequested();
    void documentAlreadyOpened();

private slots:
    void handleNewConnection();
    void handleSocketConnected();

private:
    void handleIncomingMessage(QLocalSocket* connection);

    QString documentPath;
    QString serverName;
    QString listeningName;
    QLocalServer* server = nullptr;
    QLocalSocket* socket = nullptr;
    // The last check reached another owner of documentPath: its name is not ours.
    bool m_ownerFound = false;
};
