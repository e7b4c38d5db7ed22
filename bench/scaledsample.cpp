/*
 * Writes a larger copy of the sample package: the part before the plots table, the sample's own
 * plot rows, then further copies of those rows until the file is big enough, then the rest of the
 * sample. Each copy is made by plotsCopy, which rewrites the plots text twice, first shifting
 * every X and Y cell value and then renumbering every designation, so copies differ in both. Any
 * file that cannot be read or written, or a sample without the plots table, ends the process
 * through qFatal.
 */
#include "scaledsample.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// The sample's plots once more, as plots further along: other designations, and the
// points moved so that no two plots share a coordinate text.
QByteArray plotsCopy(const QString& plots, int copy)
{
    static const QRegularExpression coordinate(QStringLiteral("(<Cell Name=\"[XY]\">)(\\d+\\.\\d+)<"));
    static const QRegularExpression designation(QStringLiteral(":ЗУ(\\d+)"));
    QString text;
    text.reserve(plots.size() + 64);
    int from = 0;
    auto it = coordinate.globalMatch(plots);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        text += plots.midRef(from, m.capturedStart(2) - from);
        // The shift grows 37.5 per copy and wraps every 997 copies, adding 0.25 at each wrap: copy
        // 2 turns 10.00 into 85.00, and copy 998 adds 37.75. Values are written back with two
        // decimals.
        text += QString::number(m.captured(2).toDouble() + (copy % 997) * 37.5 + (copy / 997) * 0.25, 'f', 2);
        from = m.capturedEnd(2);
    }
    text += plots.midRef(from);
    QString renamed;
    renamed.reserve(text.size() + 64);
    from = 0;
    auto names = designation.globalMatch(text);
    while (names.hasNext()) {
        const QRegularExpressionMatch m = names.next();
        renamed += text.midRef(from, m.capturedStart(1) - from);
        // The number becomes copy * 3 plus the old number, so in copy 2 a designation numbered 1
        // becomes 7.
        renamed += QString::number(copy * 3 + m.captured(1).toInt());
        from = m.capturedEnd(1);
    }
    renamed += text.midRef(from);
    return renamed.toUtf8();
}

} // namespace

QString samplePackagePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/samples/MezhevoiPlan_obrazec.vdp");
}

int writeScaledSample(const QString& path, qint64 bytes)
{
    const QByteArray sample = readAll(samplePackagePath());
    const QByteArray plotsStart = "    <FormTable Name=\"Plots\">\n";
    const QByteArray plotsEnd = "    </FormTable>\n    <FormTable Name=\"Documents\">";
    // When the start marker is missing, indexOf gives -1 and start becomes one less than the
    // marker's length, which the check below catches.
    const int start = sample.indexOf(plotsStart) + plotsStart.size();
    const int end = sample.indexOf(plotsEnd);
    if (start < plotsStart.size() || end < start)
        qFatal("the sample has no plots");
    const QString plots = QString::fromUtf8(sample.mid(start, end - start));

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    // The size starts as the whole sample and grows only by added copies, which is the length of
    // the file written, since copy 0 is the sample's own plots block.
    qint64 size = sample.size();
    int rows = sample.count("<Row");
    const int rowsPerCopy = sample.mid(start, end - start).count("<Row");
    file.write(sample.left(start));
    // Copy 0 is always written, so a requested size at or below the sample's gives the sample
    // unchanged. The loop stops after the first copy that reaches the requested size, so the file
    // can exceed it by up to one copy.
    for (int copy = 0; size < bytes || copy == 0; ++copy) {
        const QByteArray block = copy == 0 ? sample.mid(start, end - start) : plotsCopy(plots, copy);
        file.write(block);
        if (copy > 0) {
            size += block.size();
            rows += rowsPerCopy;
        }
    }
    file.write(sample.mid(end));
    // A failed flush means buffered bytes did not reach the file, so the row count would not
    // describe it.
    if (!file.flush())
        qFatal("cannot write %s", qPrintable(path));
    return rows;
}
