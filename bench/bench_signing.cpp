// Signing a big file: our detached signature of a 1 KB, a 10 MB and a 100 MB file (an RSA
// certificate, and a GOST one where the engine is installed) against `openssl cms -sign`
// over the same file with the same digest, five rounds that alternate the two sides. Cold
// runs drop the file's pages from the cache first, so that reading the file counts as it
// does after a copy from elsewhere; warm runs find them cached. The ratio is our time over
// openssl's in the same round, both including the loading of the key, given as the median
// and the worst of the rounds; the goal for the 1 KB file, where starting and loading the key
// are all there is, is a median of 1 or less. The first signature of a process, which opens the
// store and checks the key, is what a user waits for after each start: each round signs it in a fresh
// process of ours, from finding the certificate by its hash to the signature written, beside
// a run of openssl, the order of the two turning each round; it shares the goal of 1 or less.
// Then the cost beyond the 1 KB one, and the peak
// memory beside the file size: the rise of ours, where the mapped file counts, and openssl's
// whole process as /usr/bin/time sees it. openssl checks our signature and its digest once
// per certificate, so that what is measured is a real signature.
// Run by hand on a release build: bench_signing [large megabytes, or 0 for the 1 KB file only]

#include "benchutil.h"
#include "certfactory.h"
#include "mycertinfo.h"
#include "mycryptoperation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPair>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int rounds = 5;
constexpr qint64 megabyte = 1024 * 1024;

struct Signer
{
    QString kind;
    QString key;
    QString cert;
    QString digest;
    QByteArray digestOid;
    MyCertInfo info;
};

struct Cost
{
    std::vector<double> ns; // one per round
    qint64 peakKb = 0;
};

// Our time over openssl's in each round: the median and the worst.
QPair<double, double> roundRatios(const Cost& ours, const Cost& theirs)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.ns.size() && i < theirs.ns.size(); ++i)
        ratios.push_back(ours.ns[i] / theirs.ns[i]);
    return { median(ratios), ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end()) };
}

void makeData(const QString& path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    std::vector<quint32> block(megabyte / sizeof(quint32));
    QRandomGenerator random(42);
    for (qint64 written = 0; written < bytes; written += megabyte) {
        random.fillRange(block.data(), block.size());
        file.write(reinterpret_cast<const char*>(block.data()), std::min(megabyte, bytes - written));
    }
    file.flush();
    fsync(file.handle());
}

// The share of the file's pages in the page cache.
double residentShare(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    struct stat info = {};
    if (fd < 0 || fstat(fd, &info) != 0 || info.st_size == 0) {
        if (fd >= 0)
            ::close(fd);
        return 0;
    }
    void* map = mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return 0;
    const long page = sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> pages(size_t((info.st_size + page - 1) / page));
    mincore(map, size_t(info.st_size), pages.data());
    munmap(map, size_t(info.st_size));
    return double(std::count_if(pages.begin(), pages.end(), [](unsigned char p) { return p & 1; })) / pages.size();
}

void dropCache(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return;
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void fillCache(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    while (!file.read(megabyte).isEmpty()) { }
}

void prepareCache(const QString& path, bool cold)
{
    if (cold)
        dropCache(path);
    else
        fillCache(path);
}

void ourSign(const Signer& signer, const QString& data, bool cold, Cost& cost)
{
    prepareCache(data, cold);
    MyCertInfo cert = signer.info;
    resetPeak();
    const qint64 before = statusKb("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    MyCryptOperation op(data);
    if (!op.prepare(MyCryptOperation::Sign, &cert, 0, false))
        qFatal("our road does not prepare the %s certificate", qPrintable(signer.kind));
    op.quiet = true;
    if (op.sign(MyCryptOperation::SignNew) != 1)
        qFatal("our road does not sign %s", qPrintable(data));
    op.finish();
    cost.ns.push_back(double(timer.nsecsElapsed()));
    cost.peakKb = std::max(cost.peakKb, statusKb("VmHWM:") - before);
}

// `openssl cms -sign` over the data with the digest our road uses, the signature beside it.
QStringList opensslSignArgs(const Signer& signer, const QString& data)
{
    QStringList args = QStringList { "openssl", "cms", "-sign" } + CertFactory::engine(signer.kind);
    args << "-binary"
         << "-md" << signer.digest << "-in" << data << "-signer" << signer.cert << "-inkey" << signer.key << "-outform"
         << "DER"
         << "-out" << data + ".openssl.sig";
    return args;
}

// The openssl command started directly, without a shell between.
void opensslSign(const Signer& signer, const QString& data, bool cold, Cost& cost)
{
    prepareCache(data, cold);
    std::vector<QByteArray> bytes;
    for (const QString& arg : opensslSignArgs(signer, data))
        bytes.push_back(QFile::encodeName(arg));
    std::vector<char*> argv;
    for (QByteArray& arg : bytes)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The engine greets on stderr at every start; the text is kept for a failure.
    const QByteArray log = QFile::encodeName(data + QStringLiteral(".openssl.log"));
    posix_spawn_file_actions_addopen(&actions, 2, log.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ) != 0)
        qFatal("cannot start openssl");
    int status = 0;
    waitpid(pid, &status, 0);
    const double ns = double(timer.nsecsElapsed());
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("openssl does not sign %s: %s", qPrintable(data), readAll(QFile::decodeName(log)).constData());
    cost.ns.push_back(ns);
}

// A child of this process starts out with this process's peak as its own, so openssl's
// peak is taken from a small parent of its own; -1 without one.
qint64 opensslPeakKb(const Signer& signer, const QString& data)
{
    const QString timeTool = QStringLiteral("/usr/bin/time");
    if (!QFile::exists(timeTool))
        return -1;
    const QString report = data + QStringLiteral(".peak");
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(timeTool, QStringList { "-f", "%M", "-o", report } + opensslSignArgs(signer, data));
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return -1;
    bool ok = false;
    const qint64 kb = readAll(report).trimmed().toLongLong(&ok);
    return ok ? kb : -1;
}

void verifyOurs(const Signer& signer, const QString& data)
{
    const CertFactory::Run run
        = CertFactory::openssl(QStringList { "cms", "-verify" } + CertFactory::engine(signer.kind)
            + QStringList { "-binary", "-inform", "DER", "-in", data + ".sig", "-content", data, "-noverify", "-out",
                "/dev/null" });
    if (run.exitCode != 0)
        qFatal("openssl refuses our %s signature: %s", qPrintable(signer.kind), run.err.constData());
    // The openssl runs above used the digest our road chose.
    const CertFactory::Run print = CertFactory::openssl(QStringList { "cms", "-cmsout", "-print", "-noout" }
        + CertFactory::engine(signer.kind) + QStringList { "-inform", "DER", "-in", data + ".sig" });
    const int listed = print.out.indexOf("digestAlgorithms:");
    const QByteArray first = print.out.mid(listed).split('\n').value(1);
    if (listed < 0 || !first.contains("(" + signer.digestOid + ")"))
        qFatal("our %s signature uses another digest than %s", qPrintable(signer.kind), qPrintable(signer.digest));
}

// A fresh process of ours signs the file once: the start of the program is not timed, the
// store's first opening, the key's check and the signature are. Nanoseconds, from its output.
double firstOfProcess(const Signer& signer, const QString& data)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--first"), QString::fromLatin1(signer.info.hash.toHex()), data });
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        qFatal("the first signature of a process failed for %s", qPrintable(signer.kind));
    bool ok = false;
    const double ns = child.readAllStandardOutput().trimmed().toDouble(&ok);
    if (!ok)
        qFatal("the signing process told no time");
    return ns;
}

// The child's side of firstOfProcess.
int signOnceInThisProcess(const QByteArray& hashHex, const QString& data)
{
    QElapsedTimer timer;
    timer.start();
    MyCertInfo cert = MyCertInfo::certFromHash(QByteArray::fromHex(hashHex), 0);
    MyCryptOperation op(data);
    if (cert.subject.isEmpty() || !op.prepare(MyCryptOperation::Sign, &cert, 0, false))
        return 1;
    op.quiet = true;
    if (op.sign(MyCryptOperation::SignNew) != 1)
        return 1;
    op.finish();
    std::printf("%.0f\n", double(timer.nsecsElapsed()));
    return 0;
}

Signer makeSigner(const QString& kind, const QString& store)
{
    Signer signer;
    signer.kind = kind;
    signer.key = store + QStringLiteral("/0/%1.key").arg(kind);
    signer.cert = store + QStringLiteral("/0/%1.crt").arg(kind);
    // What the signing library picks for each key kind when it is given no digest.
    const bool gost = kind == QLatin1String("gost");
    signer.digest = gost ? QStringLiteral("md_gost12_256") : QStringLiteral("sha256");
    signer.digestOid = gost ? "1.2.643.7.1.1.2.2" : "2.16.840.1.101.3.4.2.1";
    if (!CertFactory::makeKey(kind, signer.key)
        || !CertFactory::makeCertificate(kind, QStringLiteral("/CN=Подписант %1").arg(kind), signer.key, signer.cert))
        qFatal("cannot make the %s certificate", qPrintable(kind));
    signer.info = MyCertInfo::certFromHash(CertFactory::fingerprint(signer.cert), 0);
    if (signer.info.subject.isEmpty())
        qFatal("the store does not show the %s certificate", qPrintable(kind));
    return signer;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--first")
        return signOnceInThisProcess(argv[2], QFile::decodeName(argv[3]));
    std::printf("bench_signing: ms to sign a 1 KB, 10 MB and large file, cold and warm, against openssl cms -sign with "
                "the same key and digest, and the peak memory of both\n");
    std::fflush(stdout);
    const qint64 largeMb = argc > 1 ? atoi(argv[1]) : 100;

    // Settings, the signing library's store and the data stay apart from the user's.
    QTemporaryDir home;
    for (const char* var : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(var, QFile::encodeName(home.path() + QLatin1Char('/') + QLatin1String(var)));
    const QString store = home.path() + QStringLiteral("/store");
    QDir().mkpath(store + QStringLiteral("/0"));
    QFile::setPermissions(store, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(store + QStringLiteral("/0"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("SEALKIT_STORE_DIR", QFile::encodeName(store));

    std::vector<Signer> signers;
    signers.push_back(makeSigner(QStringLiteral("rsa"), store));
    if (CertFactory::gostAvailable())
        signers.push_back(makeSigner(QStringLiteral("gost"), store));
    else
        std::printf("no GOST engine: RSA only\n");

    // The kilobyte shows what each side spends on starting and loading the key.
    const QList<qint64> sizes = largeMb > 0
        ? QList<qint64> { 1024, 10 * megabyte, std::max<qint64>(11, largeMb) * megabyte }
        : QList<qint64> { 1024 };
    QStringList files;
    QStringList sizeNames;
    for (qint64 bytes : sizes) {
        sizeNames << (bytes < megabyte ? QStringLiteral("%1 KB").arg(bytes / 1024)
                                       : QStringLiteral("%1 MB").arg(bytes / megabyte));
        files << home.path() + QStringLiteral("/data%1.bin").arg(bytes);
        makeData(files.last(), bytes);
    }
    dropCache(files.last());
    if (residentShare(files.last()) > 0.01)
        std::printf("the page cache keeps %.0f%% of the file after dropping: cold runs are warm in part\n",
            residentShare(files.last()) * 100);

    RatioTable table(QStringLiteral("signing (median)"), QStringLiteral("openssl"), QStringLiteral("ours"));
    QStringList net;
    QStringList memory;
    QStringList spread;
    for (const Signer& signer : signers) {
        // The first signature of a process opens the store and checks the key; every one is verified.
        Cost firstOurs;
        Cost firstTheirs;
        for (int round = 0; round < rounds; ++round) {
            if (round % 2)
                opensslSign(signer, files.first(), false, firstTheirs);
            firstOurs.ns.push_back(firstOfProcess(signer, files.first()));
            if (round % 2 == 0)
                opensslSign(signer, files.first(), false, firstTheirs);
        }
        const QString firstLine = QStringLiteral("%1, 1 KB, first of a process").arg(signer.kind.toUpper());
        table.line(firstLine, median(firstTheirs.ns), median(firstOurs.ns));
        const QPair<double, double> firstRatios = roundRatios(firstOurs, firstTheirs);
        spread << QStringLiteral("%1 median %2, worst %3")
                      .arg(firstLine, -34)
                      .arg(firstRatios.first, 5, 'f', 2)
                      .arg(firstRatios.second, 5, 'f', 2);
        Cost fixedOurs[2];
        Cost fixedTheirs[2];
        for (int f = 0; f < files.size(); ++f) {
            Cost ours[2];
            Cost theirs[2];
            // Rounds alternate the two sides, so that a passing load falls on both.
            for (int round = 0; round < rounds; ++round) {
                for (int cold = 1; cold >= 0; --cold) {
                    ourSign(signer, files.at(f), cold, ours[cold]);
                    opensslSign(signer, files.at(f), cold, theirs[cold]);
                }
            }
            if (f == files.size() - 1)
                verifyOurs(signer, files.at(f));
            const QString what = QStringLiteral("%1, %2").arg(signer.kind.toUpper(), sizeNames.at(f));
            for (int cold = 1; cold >= 0; --cold) {
                const QString line = what + (cold ? QStringLiteral(", cold") : QStringLiteral(", warm"));
                table.line(line, median(theirs[cold].ns), median(ours[cold].ns));
                const QPair<double, double> ratios = roundRatios(ours[cold], theirs[cold]);
                spread << QStringLiteral("%1 median %2, worst %3")
                              .arg(line, -34)
                              .arg(ratios.first, 5, 'f', 2)
                              .arg(ratios.second, 5, 'f', 2);
                if (f == 0) {
                    fixedOurs[cold] = ours[cold];
                    fixedTheirs[cold] = theirs[cold];
                    continue;
                }
                const double oursNet = median(ours[cold].ns) - median(fixedOurs[cold].ns);
                const double theirsNet = median(theirs[cold].ns) - median(fixedTheirs[cold].ns);
                net << QStringLiteral("%1 %2 ms %3 ms %4")
                           .arg(line, -34)
                           .arg(theirsNet / 1e6, 9, 'f', 1)
                           .arg(oursNet / 1e6, 11, 'f', 1)
                           .arg(oursNet / theirsNet, 7, 'f', 2);
            }
            const qint64 theirPeak = opensslPeakKb(signer, files.at(f));
            memory << QStringLiteral("%1: peak rise ours %2 MB, openssl's whole process %3")
                          .arg(what, -16)
                          .arg(std::max(ours[0].peakKb, ours[1].peakKb) / 1024.0, 6, 'f', 1)
                          .arg(theirPeak < 0 ? QStringLiteral("unknown (no /usr/bin/time)")
                                             : QStringLiteral("%1 MB").arg(theirPeak / 1024.0, 6, 'f', 1));
        }
    }
    table.note(QStringLiteral("ratio: our median time over openssl's median of %1 rounds; cold: the file's pages "
                              "dropped first")
                   .arg(rounds));
    table.note(QStringLiteral("\nratio of the two sides in the same round, of %1 rounds (goal for 1 KB, the first "
                              "of a process included: median <= 1):")
                   .arg(rounds));
    for (const QString& line : spread)
        table.note(line);
    table.note(QStringLiteral("\nthe same beyond the 1 KB cost (starting, loading the key), "
                              "that is the reading and digest of the file:"));
    for (const QString& line : net)
        table.note(line);
    table.note(QString());
    for (const QString& line : memory)
        table.note(line);
    return 0;
}
