// Load, save and update-import speed of the package document against plain
// Qt XML streaming over the same data, and the memory a stored cell costs.
// Run by hand on a release build: bench_packholder [repetitions], or bench_packholder save [runs]
// for the save against the plain road of the same bytes (write, sync, rename): the first save
// of each of runs fresh processes at 5 MB, then later saves at 5 and 50 MB, of the sample land
// survey package grown to those sizes as users' packages grow (plots with uses and contours).

#include "benchutil.h"
#include "nesttable.h"
#include "packcontrol.h"
#include "packholder.h"
#include "packlistcontrol.h"
#include "resourcepaths.h"
#include "scaledsample.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace {

int g_repetitions = 3;

void writeText(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(text.toUtf8());
}

// A package structure like a land survey: objects with a contour each, and a plain coordinate table.
PackControl* makeStructure(const QString& root)
{
    writeText(root + "/Settings/Verdano.xml", "<Packs><Pack Name=\"Bench\" Label=\"Замер\"/></Packs>");
    writeText(root + "/PackStructs/Bench.xml",
        "<Pack Name=\"Bench\" Label=\"Замер\"><FormTable Name=\"Objects\" Label=\"Объекты\"/>"
        "<FormTable Name=\"Coords\" Label=\"Координаты\" Spatial=\"1\"/></Pack>");
    writeText(root + "/FormTables/Bench/Objects.xml",
        "<FormTable Name=\"Objects\" Label=\"Объекты\"><Input Name=\"number\" Label=\"Номер\"/>"
        "<Input Name=\"name\" Label=\"Наименование\"/><Input Name=\"area\" Label=\"Площадь\" Type=\"Float\"/>"
        "<FormTable Name=\"Points\" Label=\"Точки\"/></FormTable>");
    const QString points = "<FormTable Name=\"%1\" Label=\"Точки\" Spatial=\"1\"><Input Name=\"n\" Label=\"Имя\"/>"
                           "<Input Name=\"x\" Label=\"X\" Type=\"Float\"/><Input Name=\"y\" Label=\"Y\" "
                           "Type=\"Float\"/></FormTable>";
    writeText(root + "/FormTables/Bench/Points.xml", points.arg("Points"));
    writeText(root + "/FormTables/Bench/Coords.xml", points.arg("Coords"));

    globalResourcePaths() = QStringList { root };
    auto* list = new PackListControl(nullptr); // the definition tree lives for the process
    list->readFromXmlFile("Verdano");
    return list->setCurrentPack("Bench");
}

struct Row
{
    QString n, x, y;
};

Row pointRow(int i)
{
    return { QString::number(i + 1), QString::number(500000.0 + i * 1.25, 'f', 2),
        QString::number(2200000.0 - i * 0.75, 'f', 2) };
}

void writeCell(QXmlStreamWriter& w, const QString& name, const QString& text)
{
    w.writeStartElement("Cell");
    w.writeAttribute("Name", name);
    w.writeCharacters(text);
    w.writeEndElement();
}

// The same elements the document writes, from texts made beforehand.
void rawWriteObjects(const QString& path, int objects, const QVector<Row>& points)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QXmlStreamWriter w(&file);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement("Pack");
    w.writeAttribute("Name", "Bench");
    w.writeStartElement("FormTable");
    w.writeAttribute("Name", "Objects");
    const int perObject = points.size() / objects;
    for (int o = 0; o < objects; ++o) {
        w.writeStartElement("Row");
        writeCell(w, "number", points.at(o).n);
        writeCell(w, "name", "Участок");
        writeCell(w, "area", "1250.50");
        w.writeStartElement("FormTable");
        w.writeAttribute("Name", "Points");
        for (int p = 0; p < perObject; ++p) {
            const Row& r = points.at(o * perObject + p);
            w.writeStartElement("Row");
            writeCell(w, "n", r.n);
            writeCell(w, "x", r.x);
            writeCell(w, "y", r.y);
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEmptyElement("FormTable");
    w.writeAttribute("Name", "Coords");
    w.writeEndElement();
}

void rawWriteCoords(const QString& path, int rows, bool update)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QXmlStreamWriter w(&file);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement("Pack");
    w.writeAttribute("Name", "Bench");
    w.writeStartElement("FormTable");
    w.writeAttribute("Name", "Coords");
    if (update)
        w.writeAttribute("Update", "1");
    for (int i = 0; i < rows; ++i) {
        const Row r = pointRow(i);
        w.writeStartElement("Row");
        writeCell(w, "n", r.n);
        writeCell(w, "x", update ? "1.00" : r.x);
        writeCell(w, "y", r.y);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
}

qint64 rawRead(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly | QIODevice::Text);
    QXmlStreamReader reader(&file);
    qint64 tokens = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        ++tokens;
    }
    return tokens;
}

// Best of the repetitions, in milliseconds.
double timed(const std::function<void()>& run)
{
    double best = 1e300;
    for (int i = 0; i < g_repetitions; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

QVector<Row> pointRows(int count)
{
    QVector<Row> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.append(pointRow(i));
    return rows;
}

void fillObjects(PackHolder& doc, int objects, const QVector<Row>& points)
{
    NestTable* table = doc.realChild("Objects");
    table->appendRows(objects);
    const int perObject = points.size() / objects;
    for (int o = 0; o < objects; ++o) {
        table->setData(o, 0, points.at(o).n);
        table->setData(o, 1, "Участок");
        table->setData(o, 2, "1250.5");
        NestTable* contour = table->nestedChild(o, 0);
        contour->appendRows(perObject);
        for (int p = 0; p < perObject; ++p) {
            const Row& r = points.at(o * perObject + p);
            contour->setData(p, 0, r.n);
            contour->setData(p, 1, r.x);
            contour->setData(p, 2, r.y);
        }
    }
}

// The floor a save can reach, the plain road a safe save takes: the same bytes written in
// one call to a new file beside the old one, synced, and renamed over it.
double rawSavedWriteMs(const QString& path, const QByteArray& bytes)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray beside = target + ".new";
    QElapsedTimer timer;
    timer.start();
    const int fd = ::open(beside.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size() || ::fsync(fd) != 0
        || ::close(fd) != 0 || ::rename(beside.constData(), target.constData()) != 0)
        qFatal("cannot write %s", qPrintable(path));
    return timer.nsecsElapsed() / 1e6;
}

// Pages the process met for the first time, each a fault.
long pageFaults()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// One fresh process: the package file is opened, one cell changed and saved, as a user
// does after a start; the plain road writes the same bytes in the same process, before
// or after the save as told. Prints the save's and the plain road's milliseconds and the
// first and a second save's processor time.
int firstSaveChild(PackControl* pack, const QString& source, const QString& work, bool rawFirst)
{
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(source));
    const QByteArray bytes = file.readAll();
    file.close();
    const QString docFile = work + "/first.vdp";
    const QString rawFile = work + "/first-raw.vdp";
    QFile::copy(source, docFile);
    PackHolder doc(pack, nullptr);
    if (!doc.load(docFile))
        qFatal("cannot load %s", qPrintable(docFile));
    // The same text again: the file's bytes stay those of the source.
    NestTable* plots = doc.realChild("Plots");
    const int address = plots->control->indexByNameReal("Address");
    plots->setData(0, address, plots->data(0, address).toString() + "x");
    plots->setData(0, address, plots->data(0, address).toString().chopped(1));
    // The plain road's processor time is the kernel's share the save cannot avoid.
    double rawCpu = 0;
    const auto plainRoad = [&] {
        const double cpuBefore = processCpuMs();
        const double ms = rawSavedWriteMs(rawFile, bytes);
        rawCpu = processCpuMs() - cpuBefore;
        return ms;
    };
    const double rawBefore = rawFirst ? plainRoad() : 0;
    const double cpuBefore = processCpuMs();
    const long faultsBefore = pageFaults();
    QElapsedTimer timer;
    timer.start();
    if (!doc.save(docFile))
        qFatal("the save failed");
    const double save = timer.nsecsElapsed() / 1e6;
    const double cpu = processCpuMs() - cpuBefore;
    const long faults = pageFaults() - faultsBefore;
    const double raw = rawFirst ? rawBefore : plainRoad();
    const double cpuAgainBefore = processCpuMs();
    const long faultsAgainBefore = pageFaults();
    doc.save(docFile);
    const double cpuAgain = processCpuMs() - cpuAgainBefore;
    const long faultsAgain = pageFaults() - faultsAgainBefore;
    QFile saved(docFile);
    saved.open(QIODevice::ReadOnly);
    if (saved.readAll() != bytes)
        std::printf("warning: the first save wrote other bytes than the file held\n");
    std::printf("%f %f %f %f %ld %ld %f\n", save, raw, cpu, cpuAgain, faults, faultsAgain, rawCpu);
    return 0;
}

// The sample grown to about the given size, once per size.
QString scaledSample(const QString& work, int megabytes, int* rows)
{
    const QString path = work + QString("/sample%1.vdp").arg(megabytes);
    *rows = writeScaledSample(path, qint64(megabytes) * 1024 * 1024);
    return path;
}

// The first save of each of runs fresh processes against the plain road of the same bytes.
void benchFirstSave(const QString& work, int megabytes, int runs)
{
    int rows = 0;
    const QString source = scaledSample(work, megabytes, &rows);
    QVector<double> saveMs, rawMs, ratios, cpuMs, cpuAgainMs, faults, faultsAgain, rawCpuMs;
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(
            QCoreApplication::applicationFilePath(), { "--first-save", source, work, QString::number(run % 2) });
        if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            qFatal("the first-save process failed");
        const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
        for (int i = 0; i + 1 < lines.size(); ++i)
            std::printf("%s\n", lines.at(i).constData());
        const QList<QByteArray> values = lines.last().split(' ');
        if (values.size() != 7)
            qFatal("the first-save process told nothing");
        saveMs << values.at(0).toDouble();
        rawMs << values.at(1).toDouble();
        cpuMs << values.at(2).toDouble();
        cpuAgainMs << values.at(3).toDouble();
        faults << values.at(4).toDouble();
        faultsAgain << values.at(5).toDouble();
        rawCpuMs << values.at(6).toDouble();
        ratios << saveMs.last() / rawMs.last();
    }
    std::printf("first save of a process, the sample grown to %d MB (%d rows) opened, one cell changed, %d "
                "processes, load %.1f: save %.0f ms median, %.0f worst; plain write, sync and rename %.0f ms median, "
                "%.0f worst; ratio %.2f median, %.2f worst (goal <= 2); processor time of the first save %.1f ms "
                "median, %.1f worst, of the second %.1f ms median, of the plain road %.1f ms median; pages first met "
                "by the first save %.0f median, by the second %.0f\n",
        megabytes, rows, runs, loadAverage(), median(saveMs), *std::max_element(saveMs.begin(), saveMs.end()), median(rawMs),
        *std::max_element(rawMs.begin(), rawMs.end()), median(ratios), *std::max_element(ratios.begin(), ratios.end()),
        median(cpuMs), *std::max_element(cpuMs.begin(), cpuMs.end()), median(cpuAgainMs), median(rawCpuMs),
        median(faults),
        median(faultsAgain));
    std::fflush(stdout);
}

// Saving a package of about the given size against the raw write of its bytes, paired in
// each run so that both see the same disk and load, the order of the two turning each run.
void benchSave(PackControl* pack, const QString& work, int megabytes, int runs)
{
    int rows = 0;
    const QString source = scaledSample(work, megabytes, &rows);
    PackHolder doc(pack, nullptr);
    if (!doc.load(source))
        qFatal("cannot load %s", qPrintable(source));
    const QString docFile = work + QString("/save%1.vdp").arg(megabytes);
    const QString rawFile = work + QString("/raw%1.vdp").arg(megabytes);
    doc.save(docFile);
    QFile saved(docFile);
    saved.open(QIODevice::ReadOnly);
    const QByteArray bytes = saved.readAll();
    saved.close();

    QVector<double> saveMs, rawMs, ratios;
    for (int run = 0; run < runs; ++run) {
        // Turns about: whichever writes second finds the disk busy with the first one's
        // pages, so each side goes first in half the runs.
        const bool rawFirst = run % 2;
        const double rawBefore = rawFirst ? rawSavedWriteMs(rawFile, bytes) : 0;
        QElapsedTimer timer;
        timer.start();
        if (!doc.save(docFile))
            qFatal("the save failed");
        const double save = timer.nsecsElapsed() / 1e6;
        const double raw = rawFirst ? rawBefore : rawSavedWriteMs(rawFile, bytes);
        saveMs << save;
        rawMs << raw;
        ratios << save / raw;
    }
    QFile again(docFile);
    again.open(QIODevice::ReadOnly);
    if (again.readAll() != bytes)
        std::printf("warning: the saves wrote different bytes\n");
    std::printf("later saves of the sample grown to %.1f MB (%d rows), %d runs, load %.1f: save %.0f ms median, "
                "%.0f worst; plain write, sync and rename %.0f ms median, %.0f worst; ratio %.2f median, %.2f worst "
                "(goal <= 2)\n",
        bytes.size() / 1048576.0, rows, runs, loadAverage(), median(saveMs),
        *std::max_element(saveMs.begin(), saveMs.end()), median(rawMs), *std::max_element(rawMs.begin(), rawMs.end()),
        median(ratios), *std::max_element(ratios.begin(), ratios.end()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && QByteArray(argv[1]) == "--first-save") {
        initGlobalResourcePaths();
        auto* list = new PackListControl(nullptr);
        list->readFromXmlFile("Verdano");
        return firstSaveChild(list->setCurrentPack("MezhevoiPlan"), QString::fromLocal8Bit(argv[2]),
            QString::fromLocal8Bit(argv[3]), QByteArray(argv[4]) == "1");
    }
    std::printf("bench_packholder: ms to load, save and update-import package documents against plain Qt XML streaming "
                "over the same data, and the bytes a stored cell costs\n");
    std::fflush(stdout);
    if (argc > 1 && QByteArray(argv[1]) != "save")
        g_repetitions = std::max(1, atoi(argv[1]));
    QTemporaryDir dir;
    const QString work = dir.path();

    // Only the save against the raw synced write: bench_packholder save [runs]
    if (argc > 1 && QByteArray(argv[1]) == "save") {
        const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
        // The children keep the dictionary a query makes apart from the user's.
        for (const char* var : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
            qputenv(var, QFile::encodeName(work + QLatin1Char('/') + QLatin1String(var)));
        initGlobalResourcePaths();
        auto* list = new PackListControl(nullptr); // the definition tree lives for the process
        list->readFromXmlFile("Verdano");
        PackControl* sample = list->setCurrentPack("MezhevoiPlan");
        benchFirstSave(work, 5, runs);
        benchSave(sample, work, 5, runs);
        benchSave(sample, work, 50, runs);
        return 0;
    }
    PackControl* pack = makeStructure(work + "/resources");

    // Memory first, while the process has not yet grown for anything else.
    const QString big = work + "/coords200k.vdp";
    const QString small = work + "/coords10k.vdp";
    rawWriteCoords(big, 200000, false);
    rawWriteCoords(small, 10000, false);
    {
        const qint64 before = statusKb("VmRSS:");
        PackHolder doc(pack, nullptr);
        doc.load(big);
        const qint64 peak = statusKb("VmHWM:");
        const qint64 after = statusKb("VmRSS:");
        const double cells = 200000.0 * 3;
        std::printf("memory: %.0f bytes per stored cell at peak, %.0f held after loading (200,000 rows x 3)\n",
            (peak - before) * 1024.0 / cells, (after - before) * 1024.0 / cells);
    }

    const int objects = 1000;
    const int perObject = 100;
    const QVector<Row> points = pointRows(objects * perObject);

    const QString docFile = work + "/objects.vdp";
    const QString rawFile = work + "/objects-raw.vdp";
    PackHolder source(pack, nullptr);
    fillObjects(source, objects, points);
    const double saveMs = timed([&] { source.save(docFile); });
    const double rawSaveMs = timed([&] { rawWriteObjects(rawFile, objects, points); });
    if (QFileInfo(docFile).size() != QFileInfo(rawFile).size())
        std::printf("warning: the document wrote %lld bytes, the plain writer %lld\n", QFileInfo(docFile).size(),
            QFileInfo(rawFile).size());

    PackHolder doc(pack, nullptr);
    const double loadMs = timed([&] { doc.load(docFile); });
    const double rawLoadMs = timed([&] { rawRead(docFile); });
    std::printf("objects file (%d objects x %d points, %lld bytes):\n", objects, perObject, QFileInfo(docFile).size());
    std::printf(
        "  load %.1f ms, plain reader %.1f ms, ratio %.2f (goal <= 3)\n", loadMs, rawLoadMs, loadMs / rawLoadMs);
    std::printf(
        "  save %.1f ms, plain writer without sync %.1f ms, ratio %.2f\n", saveMs, rawSaveMs, saveMs / rawSaveMs);

    const double bigMs = timed([&] { doc.load(big); });
    const double smallMs = timed([&] { doc.load(small); });
    std::printf("coordinate table: load 200,000 rows %.1f ms, 10,000 rows %.1f ms, ratio %.1f (goal 20 +- 30%%)\n",
        bigMs, smallMs, bigMs / smallMs);

    auto importMs = [&](int rows) {
        const QString base = work + QString("/base%1.vdp").arg(rows);
        const QString changes = work + QString("/update%1.vdp").arg(rows);
        rawWriteCoords(base, rows, false);
        rawWriteCoords(changes, rows, true);
        QFile file(changes);
        file.open(QIODevice::ReadOnly);
        const QString fragment = QString::fromUtf8(file.readAll());
        double best = 1e300;
        for (int i = 0; i < g_repetitions; ++i) {
            doc.load(base);
            QElapsedTimer timer;
            timer.start();
            doc.import(fragment, nullptr);
            best = std::min(best, timer.nsecsElapsed() / 1e6);
        }
        if (doc.realChild("Coords")->rowCount != rows || doc.realChild("Coords")->data(rows - 1, 1).toDouble() != 1.0)
            std::printf("warning: the update import did not update in place\n");
        return best;
    };
    const double import10k = importMs(10000);
    const double import1k = importMs(1000);
    std::printf("update import: 10,000 rows into 10,000 %.1f ms, 1,000 into 1,000 %.1f ms, ratio %.1f (linear: 10)\n",
        import10k, import1k, import10k / import1k);
    return 0;
}
