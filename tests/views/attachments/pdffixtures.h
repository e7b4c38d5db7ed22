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
