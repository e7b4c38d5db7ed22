// The recent-files store reader. Whatever a store holds, what was read must write back;
// what was written must read again to the same entries and write to the same bytes.

#include "fuzzenvironment.h"

#include "recentfilesmanager.h"

#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "recentfiles: %s\n", what);
    std::abort();
}

QByteArray readBack(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QDateTime's == compares only the moment, so null state, time spec and UTC offset are checked
// apart; two times equal in UTC but with other offsets count as different entries.
bool sameEntry(const RecentFileEntry& a, const RecentFileEntry& b)
{
    return a.fileName == b.fileName && a.structure == b.structure && a.guidRegenerated == b.guidRegenerated
        && a.currentXPath == b.currentXPath && a.lastOpened == b.lastOpened
        && a.lastOpened.isNull() == b.lastOpened.isNull() && a.lastOpened.timeSpec() == b.lastOpened.timeSpec()
        && a.lastOpened.offsetFromUtc() == b.lastOpened.offsetFromUtc();
}

// Writes the entries to a fresh store at path.
void writeStore(const QString& path, const QVector<RecentFileEntry>& entries)
{
    // Removing the file first means the load finds no earlier store at path; the entries set after
    // it replace whatever it read.
    QFile::remove(path);
    RecentFilesManager store;
    store.loadRecentFiles(path);
    store.entries = entries;
    if (!store.saveRecentFiles())
        fail("what was read does not write back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Only the first call sets the environment up; later calls return at once.
    startFuzzProcess();
    static const QString input = fuzzWorkFolder() + QStringLiteral("/recentfiles.dat");
    static const QString first = fuzzWorkFolder() + QStringLiteral("/first.dat");
    static const QString second = fuzzWorkFolder() + QStringLiteral("/second.dat");

    // Truncate keeps a shorter input from keeping the tail of an earlier, longer one.
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        fail("cannot write the input");
    file.close();

    RecentFilesManager read;
    read.loadRecentFiles(input);
    writeStore(first, read.entries);

    RecentFilesManager again;
    again.loadRecentFiles(first);
    // The counts must match before the loop, so again.entries.at(i) stays in range.
    if (again.entries.size() != read.entries.size())
        fail("a written store reads back to another number of entries");
    for (int i = 0; i < read.entries.size(); ++i) {
        if (!sameEntry(read.entries.at(i), again.entries.at(i)))
            fail("a written store reads back to another entry");
    }
    writeStore(second, again.entries);
    // readBack gives an empty array for a file it cannot open, so two missing files compare equal
    // here.
    if (readBack(first) != readBack(second))
        fail("a store read back does not write to the same bytes");
    return 0;
}
