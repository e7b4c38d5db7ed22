#include "appipcmanager.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <unistd.h>

namespace {

const QByteArray RaiseMessage = QByteArrayLiteral("raise");
constexpr int ServerNameLength = 30;
constexpr int ConnectWaitMs = 100;
constexpr int WriteWaitMs = 30000;
// A peer sends its one message right after connecting.
constexpr int IdleConnectionMs = 5000;

// A socket file can outlive its process; only a server that accepts a
// connection proves that someone still owns the name.
bool liveServerAnswers(const QString& socketFile)
{
    QLocalSocket probe;
    probe.connectToServer(socketFile);
    const bool answered = probe.waitForConnected(ConnectWaitMs);
    probe.abort();
    return answered;
}

} // namespace

QString documentServerName(const QString& path)
{
    const QByteArray canonical = QFileInfo(path).canonicalFilePath().toUtf8();
    const QByteArray digest = QCryptographicHash::hash(canonical, QCryptographicHash::Sha1).toHex();
    return QString::fromLatin1(digest.left(ServerNameLength));
}

AppIpcManager::AppIpcManager(QObject* parent)
    : QObject(parent)
{
}

AppIpcManager::~AppIpcManager()
{
    stopListening();
}

QString AppIpcManager::socketPath(const QString& serverName)
{
    // A name in a shared folder could be squatted by another user, who could
    // then keep the owner of a document from ever opening it.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty() || serverName.isEmpty())
        return QString();
    const QFileInfo info(folder);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    if (!info.isDir() || info.ownerId() != ::getuid() || (info.permissions() & others))
        return QString();
    return folder + QLatin1Char('/') + serverName;
}

bool AppIpcManager::isDocumentAlreadyOpen(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString socketFile = socketPath(documentServerName(path));
    if (socketFile.isEmpty())
        return false;
    QLocalSocket peer;
    peer.connectToServer(socketFile, QIODevice::ReadWrite);
    if (!peer.waitForConnected(ConnectWaitMs))
        return false;
    peer.write(RaiseMessage);
    peer.waitForBytesWritten(WriteWaitMs);
    peer.disconnectFromServer();
    return true;
}

void AppIpcManager::checkDocumentAlreadyOpen(const QString& path)
{
    documentPath = path;
    m_ownerFound = false;
    if (path.isEmpty())
        return;
    if (socket) {
        socket->deleteLater();
        socket = nullptr;
    }
    serverName = documentServerName(documentPath);
    // Reopening our own document must not find ourselves as its owner.
    if (server && serverName == listeningName)
        return;
    const QString socketFile = socketPath(serverName);
    if (socketFile.isEmpty())
        return;
    socket = new QLocalSocket(this);
    connect(socket, &QLocalSocket::connected, this, &AppIpcManager::handleSocketConnected);
    socket->connectToServer(socketFile, QIODevice::ReadWrite);
}

void AppIpcManager::handleSocketConnected()
{
    if (sender() != socket)
        return; // a connection of a superseded check
    socket->write(RaiseMessage);
    socket->flush();
    socket->disconnectFromServer();
    m_ownerFound = true;
    emit documentAlreadyOpened();
}

void AppIpcManager::startListening()
{
    stopListening();
    // The process that found an owner is on its way out and leaves the name
    // to that owner.
    if (documentPath.isEmpty() || m_ownerFound)
        return;
    const QString socketFile = socketPath(serverName);
    if (socketFile.isEmpty()) {
        qWarning().noquote() << "Failed to listen:" << "no private runtime folder for" << serverName;
        return;
    }
    if (liveServerAnswers(socketFile)) {
        qWarning().noquote() << "Failed to listen:" << "another process owns" << serverName;
        return;
    }
    // Only a socket left behind by a process that ended without stopping.
    QLocalServer::removeServer(socketFile);
    // Keys and clicks wait: the channel works inside an open, which no command may enter.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketFile)) {
        qWarning().noquote() << "Failed to listen:" << server->errorString();
        delete server;
        server = nullptr;
        return;
    }
    listeningName = serverName;
    connect(server, &QLocalServer::newConnection, this, &AppIpcManager::handleNewConnection);
}

void AppIpcManager::listenAs(const QString& path)
{
    if (socket) {
        socket->deleteLater();
        socket = nullptr;
    }
    documentPath = path;
    serverName = documentServerName(path);
    m_ownerFound = false;
    startListening();
}

void AppIpcManager::stopListening()
{
    if (server) {
        server->close(); // also removes the socket file of the name
        delete server;
        server = nullptr;
    }
    if (!listeningName.isEmpty()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        listeningName.clear();
    }
}

bool AppIpcManager::isListening() const
{
    return server && server->isListening();
}

void AppIpcManager::handleNewConnection()
{
    while (server && server->hasPendingConnections()) {
        QLocalSocket* connection = server->nextPendingConnection();
        connect(connection, &QLocalSocket::readyRead, this, [this, connection] { handleIncomingMessage(connection); });
        connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
        // Any process of the user may connect: one that keeps silent would hold the
        // connection, and a descriptor, for ever.
        auto* idle = new QTimer(connection);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, connection, [connection] {
            connection->abort();
            connection->deleteLater();
        });
        idle->start(IdleConnectionMs);
        if (connection->bytesAvailable() > 0)
            handleIncomingMessage(connection);
        else if (connection->state() == QLocalSocket::UnconnectedState)
            connection->deleteLater();
    }
}

void AppIpcManager::handleIncomingMessage(QLocalSocket* connection)
{
    const QByteArray message = connection->readAll();
    // One message per connection: closing it at once keeps a peer from
    // piling up open connections.
    connection->disconnect(this);
    connection->abort();
    connection->deleteLater();
    if (message == RaiseMessage)
        emit raiseRequested();
}
