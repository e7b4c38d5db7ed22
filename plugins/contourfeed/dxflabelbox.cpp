#include "dxflabelbox.h"

#include "finitenumber.h"

#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// Heights past this are no text of a survey drawing; they are held there so that no reach
// built on them overflows.
constexpr double maxHeight = 1e6;
// A survey number is short: letters past this count add nothing to where it stands.
constexpr int maxCharacters = 16;
constexpr double letterWidth = 0.7;

double groupNumber(const QMap<QString, QString>& groups, const char* code, double fallback)
{
    bool ok = false;
    const double value = toFiniteDouble(groups.value(QLatin1String(code)), &ok);
    return ok ? value : fallback;
}

// The span [from, to] of a side of `length` for the first, middle or last placement.
void span(int placement, double length, double& from, double& to)
{
    from = placement == 0 ? 0.0 : placement == 1 ? -length / 2.0 : -length;
    to = from + length;
}

} // namespace

QPolygonF dxfLabelBox(const QString& entity, const QMap<QString, QString>& groups, const QPointF& anchor, bool aligned,
    int characters, double& height)
{
    height = groupNumber(groups, "40", 1.0);
    if (!(height > 0.0))
        height = 1.0;
    height = std::min(height, maxHeight);
    const bool mtext = entity == QLatin1String("MTEXT");
    const double widthFactor = mtext ? 1.0 : std::clamp(groupNumber(groups, "41", 1.0), 0.1, 10.0);
    double width = std::min(characters, maxCharacters) * letterWidth * height * widthFactor;
    double angle = groupNumber(groups, "50", 0.0);
    double x0 = 0.0;
    double x1 = width;
    double y0 = 0.0;
    double y1 = height;
    if (mtext) {
        if (groups.contains(QStringLiteral("11")) && groups.contains(QStringLiteral("21")))
            angle = std::atan2(groupNumber(groups, "21", 0.0), groupNumber(groups, "11", 1.0)) * 180.0 / M_PI;
        int attachment = groups.value(QStringLiteral("71")).toInt();
        if (attachment < 1 || attachment > 9)
            attachment = 1;
        span((attachment - 1) % 3, width, x0, x1);
        // Rows run top, middle, bottom: the top row hangs below its point.
        span(2 - (attachment - 1) / 3, height, y0, y1);
    } else if (aligned) {
        const int horizontal = groups.value(QStringLiteral("72")).toInt();
        const int vertical
            = groups.value(entity == QLatin1String("ATTRIB") ? QStringLiteral("74") : QStringLiteral("73")).toInt();
        if (horizontal == 3 || horizontal == 5) {
            // Aligned and fitted text runs from its insert to its alignment point.
            const QPointF start(groupNumber(groups, "10", anchor.x()), groupNumber(groups, "20", anchor.y()));
            const QPointF run = anchor - start;
            width = std::hypot(run.x(), run.y());
            angle = std::atan2(run.y(), run.x()) * 180.0 / M_PI;
            x0 = -width;
            x1 = 0.0;
        } else {
            span(horizontal == 1 || horizontal == 4 ? 1 : horizontal == 2 ? 2 : 0, width, x0, x1);
        }
        if (horizontal == 4 || vertical == 2)
            span(1, height, y0, y1);
        else if (vertical == 3)
            span(2, height, y0, y1);
    }
    QTransform place;
    place.translate(anchor.x(), anchor.y());
    place.rotate(std::isfinite(angle) ? std::fmod(angle, 360.0) : 0.0);
    return place.map(QPolygonF(QRectF(QPointF(x0, y0), QPointF(x1, y1))));
}
