#pragma once

#include "mapimport.h"

#include <QSet>

// Reads DXF drawings in their text form: point markers become points named after the
// nearest text, LINE, POLYLINE and LWPOLYLINE entities become objects named after the text
// nearest to their centroid.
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
    // The texts of the point pass, each a designation whether or not it is nearest to a point.
    void collectPointLabels(QSet<QString>& names) const override;

    bool readCodeValue();
    bool checkDxfFile();
    bool readPoint();
    bool readText();
    bool readLine();
    bool readVertex();
    bool readPolyline();
    bool readLwpolyline();
    void updatePointsDefs();
    bool loadTextsOnly();
    void filterObjectDefs();
    void updateLastPolygonDef();

    QString code;
    QString value;
    bool pushedBack = false;
    QVector<DefPoint> texts;

private:
    // No pair is left: none pushed back and the stream at its end.
    bool atEndOfPairs() const;
    // Reads pairs until every code of `needed` was seen, each value a number into `numbers`.
    bool readCoordinates(QSet<QString> needed, QHash<QString, double>& numbers);
    // After a pair naming a SECTION: reads its name pair and tells whether it is ENTITIES.
    bool readSectionName(bool& entities);
    // A closed contour ends on its first vertex: a copy of it is appended unless it is there.
    void closeLastContour();
    bool failRead();
    // At the end of the pairs: true, or false after telling a file cut inside a section or
    // before its entities.
    bool endOfPairs();

    // Whether the last section opened has not been closed yet.
    bool inSection = false;
    // Whether the pass met the ENTITIES section.
    bool entitiesSeen = false;
};
