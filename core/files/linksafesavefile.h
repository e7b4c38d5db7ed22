#pragma once

#include <QFile>

#include <functional>

// An output file made beneath its folder held open: written under a fresh temporary
// name there, synced, then renamed over its name in the same folder. A link at the
// name, planted before or while the file is written, is replaced, never followed;
// a folder swapped on the path meanwhile cannot receive it; an older file stays
// whole until the new one is. Without commit the temporary file goes again.
class LinkSafeSaveFile : public QFile
{
public:
    // The folder of path is opened by its path, links and all, when the file is opened.
    explicit LinkSafeSaveFile(const QString& path);
    // Beneath a folder already held (the descriptor is copied); path names the file
    // in the lines shown, and its file name is the name taken in that folder.
    LinkSafeSaveFile(int folderFd, const QString& path);
    ~LinkSafeSaveFile() override;

    bool open(OpenMode mode) override;
    // Puts the whole file at its name and closes it; on failure the name keeps what it
    // had. With kept, a descriptor of the file written is handed over (the caller closes it).
    bool commit(int* kept = nullptr);
    void cancelWriting();
    // The errno of the last failure, 0 when none is known.
    int errorNumber() const { return m_error; }

    // Runs after the file is written, just before it takes its name; tests plant links there.
    static std::function<void(const QString& path)> commitHook;

protected:
    qint64 writeData(const char* data, qint64 length) override;

private:
    // Opened by its descriptor, the file no longer knows its name.
    QString m_path;
    int m_folderFd = -1;
    QByteArray m_leaf;
    int m_fd = -1; // the file written, until it is closed or handed over
    char m_temporary[32] = {};
    bool m_pending = false;
    int m_error = 0;
};
