#pragma once

#include <QDateTime>
#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

class PackHolder;
class QFileSystemWatcher;
struct MyIndex;

// Keeps the file cells of the open package in step with the attachment files
// on disk: watches their folders and the files themselves, and on a change
// revalidates the cells whose file changed and announces each such file.
class AnnexWatcher : public QObject
{
    Q_OBJECT
public:
    struct FileState
    {
        QDateTime lastModified;
        qint64 size = -1;
        bool exists = false;

        bool operator==(const FileState& other) const
        {
            return exists == other.exists && lastModified == other.lastModified && size == other.size;
        }
        bool operator!=(const FileState& other) const { return !(*this == other); }
    };

    Q_INVOKABLE static AnnexWatcher* instance();

    void setPackHolder(PackHolder* holder);

    // How long a burst of events is gathered before the folders are compared.
    void setCoalesceDelay(int ms) { m_coalesceTimer.setInterval(ms); }
    // How often folders the system refused to watch are compared.
    void setPollInterval(int ms) { m_pollTimer.setInterval(ms); }
    // The folders compared by polling because a watch was refused.
    QSet<QString> polledFolders() const { return m_polledFolders; }

    // Adds watches and gives back the paths the system refused; a test
    // replaces it to act out a system that has run out of watches.
    static QStringList (*s_addWatches)(QFileSystemWatcher* watcher, const QStringList& paths);

    static FileState stateOf(const QString& path);

    PackHolder* packHolder = nullptr;
    QFileSystemWatcher* folderWatcher = nullptr;
    QMetaObject::Connection watchConnection;
    QHash<QString, FileState> fileStates;

public slots:
    void startWatching(bool watchExisting = true, const QStringList& watchNewList = {});
    void stopWatching();

signals:
    void fileChanged(QString fileName);

private slots:
    void directoryChanged(const QString& path);

private:
    AnnexWatcher();

    QList<MyIndex> attachmentCells() const;
    void watchPaths(const QStringList& paths);
    void attachedFileChanged(const QString& path);
    void flush();
    void poll();
    void checkFolder(const QString& path);
    void rewatchFiles();
    // Tells once that a file a cell names is gone; forgets it when it is back.
    void noteGoneOrBack(const QString& key, bool exists);

    QMetaObject::Connection m_fileConnection;
    QSet<QString> m_dirtyFolders;
    QSet<QString> m_polledFolders;
    // Files found missing already: told, or missing when watching started.
    QSet<QString> m_knownMissing;
    QTimer m_coalesceTimer;
    QTimer m_pollTimer;
};
