#pragma once

#include <QMap>
#include <QPolygonF>
#include <QString>

// The box the letters of a DXF label take on the sheet, by its groups: the height (40), the
// width factor (41), the rotation (50) or an MTEXT's direction (11, 21), its justification
// (72 with 73, or 74 for an attribute, 71 for an MTEXT). `anchor` is the point the label is
// aligned on, and `aligned` whether that is its alignment point (11, 21) rather than its insert.
// The letters are taken as seven tenths of the height wide, as drafting fonts are; `height`
// gets the height, 1 where the label gives none.
QPolygonF dxfLabelBox(const QString& entity, const QMap<QString, QString>& groups, const QPointF& anchor, bool aligned,
    int characters, double& height);
