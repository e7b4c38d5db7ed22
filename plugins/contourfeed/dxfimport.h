#pragma once

#include "mapimport.h"
#include "pointlabels.h"

#include <QSet>

#include <functional>

class HatchBoundary;

// Reads DXF drawings in their text form: point markers and the vertices of the point
// drawing become points named after the labels beside them (TEXT, MTEXT, the ATTRIB of a
// block reference), LINE, POLYLINE and LWPOLYLINE entities become objects named after the
// labels inside them or beside them; arc segments become points along the arc.
class DxfImport : public MapImport
{
public:
    DxfImport();
    ~DxfImport() override;

    // Replaces the DXF control codes of a text, the %%nnn ones through the reader's codec.
    QString decodeText(const QString& text) const;

    void pointsFromPolygons();

protected:
    bool loadPoints() override;
    bool loadPolygons() override;
    bool pointLabelsFound() const override;
    // The labels of the point pass, each a designation whether or not it names a point.
    void collectPointLabels(QSet<QString>& names) const override;

    bool readCodeValue();
    // Checks the start of the file; `entities` tells whether its first section is ENTITIES.
    bool checkDxfFile(bool& entities);
    bool readPoint();
    // Reads the label entity whose name is the current value.
    bool readText();
    bool readLine();
    bool readVertex();
    bool readPolyline();
    bool readLwpolyline();
    void updatePointsDefs();
    // `entities` tells whether the reading starts inside the ENTITIES section.
    bool loadTextsOnly(bool entities);
    void filterObjectDefs();
    // Names the objects of the result from `first` up to `end` after the labels of the drawing.
    void nameObjects(int first, int end);

    QString code;
    QString value;
    bool pushedBack = false;
    QVector<DefPoint> texts;
    // The labels of the point pass as they stand on the sheet, those that look like survey
    // numbers: they name points.
    QVector<PointLabel> pointLabels;

private:
    // No pair is left: none pushed back and the stream at its end.
    bool atEndOfPairs() const;
    // Reads the pairs of the current entity up to the "0" pair of the next, which is pushed
    // back, or to the end; `take` sees each pair in `code` and `value`, and may stop the
    // reading as failed with false.
    bool readEntityPairs(const std::function<bool()>& take);
    // Reads pairs until every code of `needed` was seen, each value a number into `numbers`.
    bool readCoordinates(QSet<QString> needed, QHash<QString, double>& numbers);
    // After a pair naming a SECTION: reads its name pair and tells whether it is ENTITIES.
    bool readSectionName(bool& entities);
    // In the point pass: the vertices of the shape entity whose name is the current value
    // become corners, so that labels beside them name them. What does not read is passed
    // over here; the object pass tells it.
    bool readCorners();
    // Reads the pairs of a HATCH entity into `boundary`.
    bool readHatch(HatchBoundary& boundary);
    // In the point pass: the vertices of a hatch's boundary become corners.
    bool readHatchCorners();
    // In the object pass: a hatch whose boundary reads becomes an object of a contour for each
    // of its paths; `appended` tells whether it did. One that does not read is counted.
    bool readHatchObject(bool& appended);
    // Appends the points of the arc that the last vertex's bulge puts between it and (x, y).
    void appendPendingArc(double x, double y);
    // Appends a drawn vertex to the last contour, after the arc that leads to it.
    void appendShapeVertex(double x, double y);
    // A closed contour ends on its first vertex: a copy of it is appended unless it is there,
    // after the points of the closing arc.
    void closeLastContour();
    // In the object pass: the text of the attribute being read, decoded.
    bool readAttributeText(QString& text);
    // In the object pass: the centre of the circle being read, no number when it has none.
    bool readCircleCentre(DefPoint& centre);
    // Of `circles`, those whose centre is no corner of the objects read; `circles` is emptied.
    qint64 circlesOffCorners(QVector<DefPoint>& circles) const;
    // The object pass without the naming.
    bool readObjects();
    bool failRead();
    // At the end of the pairs: true, or false after telling a file cut inside a section or
    // before its entities.
    bool endOfPairs();

    // Whether the last section opened has not been closed yet.
    bool inSection = false;
    // Whether the pass met the ENTITIES section.
    bool entitiesSeen = false;
    // The vertices of the point drawing's shapes, which join the point list when labels are
    // there to name them.
    QVector<DefPoint> corners;
    // The bulge of the last vertex of the shape being read: the arc to the next vertex.
    double pendingBulge = 0.0;
    // In the point pass: whether the attributes read belong to the block reference at
    // `insertPlace`, read last.
    bool insertOpen = false;
    QPointF insertPlace;
    // The hatches of the object pass whose boundary was not read.
    qint64 hatchesLeftOut = 0;
    // The end of the objects the object pass has read whole.
    int objectsRead = 0;
};
