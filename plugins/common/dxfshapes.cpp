#include "dxfshapes.h"

#include <QString>
#include <QtMath>

#include <cmath>

bool isClosedPolylineFlag(const QString& value)
{
    return (value.trimmed().toInt() & 1) != 0;
}

QVector<QPointF> bulgeArcPoints(const QPointF& from, const QPointF& to, double bulge)
{
    QVector<QPointF> points;
    const double dx = to.x() - from.x();
    const double dy = to.y() - from.y();
    const double chord = std::hypot(dx, dy);
    if (bulge == 0.0 || !std::isfinite(bulge) || !(chord > 0.0) || !std::isfinite(chord))
        return points;
    // The bulge is the tangent of a quarter of the arc's angle, positive counter-clockwise.
    const double sweep = 4.0 * std::atan(bulge);
    const double radius = chord / (2.0 * std::sin(std::abs(sweep) / 2.0));
    // The centre lies on the chord's perpendicular bisector, on the left of the chord for a
    // counter-clockwise arc of less than half a turn.
    const double toCentre = radius * std::cos(sweep / 2.0) * (bulge > 0.0 ? 1.0 : -1.0);
    const double cx = (from.x() + to.x()) / 2.0 - dy / chord * toCentre;
    const double cy = (from.y() + to.y()) / 2.0 + dx / chord * toCentre;
    // A bulge of a nearly whole turn over a long chord puts the centre past every number.
    if (!std::isfinite(radius) || !std::isfinite(cx) || !std::isfinite(cy))
        return points;
    const double start = std::atan2(from.y() - cy, from.x() - cx);
    return arcPoints(QPointF(cx, cy), radius, qRadiansToDegrees(start), qRadiansToDegrees(sweep));
}

QVector<QPointF> arcPoints(const QPointF& centre, double radius, double startAngle, double sweep)
{
    QVector<QPointF> points;
    if (!std::isfinite(radius) || !std::isfinite(startAngle) || !std::isfinite(sweep) || std::abs(sweep) > 360.0)
        return points;
    const double start = qDegreesToRadians(startAngle);
    const double turn = qDegreesToRadians(sweep);
    // A hair below a whole step, so that 180 degrees read back as 180.0000001 is still 45 steps.
    const int steps = int(std::ceil(std::abs(sweep) / 4.0 - 1e-9));
    // The sweep is a turn at most, so an arc of any size gives 90 steps at the most.
    for (int i = 1; i < steps; ++i) {
        const double angle = start + turn * i / steps;
        const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
            return QVector<QPointF>();
        points.append(point);
    }
    return points;
}

bool isSkippedDxfCurve(const QString& entity)
{
    return entity == QLatin1String("ARC") || entity == QLatin1String("CIRCLE") || entity == QLatin1String("ELLIPSE")
        || entity == QLatin1String("SPLINE");
}
