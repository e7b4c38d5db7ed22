#pragma once

#include <QFile>
#include <QList>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QString>

#include <cerrno>
#include <climits>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

// A page of the given size in points with a blue square in its corner.
inline void writePdf(const QString& path, const QSizeF& points)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.fillRect(QRect(0, 0, 200, 200), Qt::blue);
}

// A PDF file of the numbered objects, the first the catalogue, with a cross-reference table
// and a trailer holding extraTrailer besides its size and root.
inline QByteArray pdfOfObjects(const QList<QByteArray>& objects, const QByteArray& extraTrailer = QByteArray())
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const int xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (int offset : qAsConst(offsets))
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R " + extraTrailer
        + ">>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// A drawing of many thin strokes on an A4 page: slow to rasterise at a high resolution.
inline void writePlan(const QString& path, int strokes)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(595, 842), QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.setPen(QPen(Qt::black, 0.3));
    QRandomGenerator random(7);
    for (int i = 0; i < strokes; ++i)
        painter.drawLine(QPointF(random.bounded(595.0), random.bounded(842.0)),
            QPointF(random.bounded(595.0), random.bounded(842.0)));
}

// The nice value of a process, from /proc: the field after the nineteenth.
inline int niceOf(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return INT_MIN;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 16 ? fields.at(16).toInt() : INT_MIN;
}

// The calling thread's nice value; INT_MIN when it cannot be read.
inline int ownNice()
{
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
    return errno == 0 ? nice : INT_MIN;
}
