#pragma once

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QString>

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
