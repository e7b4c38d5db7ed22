#pragma once

#include "defpolygon.h"
#include "drawingpeers.h"
#include "drawingreadertools.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QTextStream>

#include <cmath>

// Corners a plot and its neighbour each draw lie 1.5 cm apart: one point.
constexpr double twinCornerDistance = 0.05;

// The corners a survey drawing labels, as its writer placed the labels.
struct SurveyTruth
{
    int labels = 0;
    struct Corner
    {
        double x;
        double y;
        QString name;
    };
    QVector<Corner> corners;
};

// Has surveydrawing.py write the survey drawings of one marker kind and label placement into
// `folder`: one for each DXF version and text height. An empty result means it did.
inline QString writeSurveyDrawings(const QString& folder, const QString& markers, const QString& placement, int seed)
{
    const QString python = ezdxfPython();
    if (python.isEmpty())
        return QStringLiteral("python3-ezdxf is needed");
    return runPeer(python,
        { TestEnvironment::sourcePath(QStringLiteral("tests/plugins/surveydrawing.py")), folder, markers,
            QString::number(seed), placement },
        folder);
}

// The labelled corners written beside the drawing `dxfPath`.
inline SurveyTruth readSurveyTruth(const QString& dxfPath)
{
    SurveyTruth truth;
    QFile file(dxfPath.left(dxfPath.size() - 4) + QStringLiteral(".txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return truth;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    truth.labels = in.readLine().toInt();
    while (!in.atEnd()) {
        const QStringList parts = in.readLine().split(QLatin1Char(' '));
        if (parts.size() == 3)
            truth.corners.append({ parts.at(0).toDouble(), parts.at(1).toDouble(), parts.at(2) });
    }
    return truth;
}

// How an import names the labelled corners of a survey drawing.
struct SurveyScore
{
    int corners = 0;
    int right = 0;
    QStringList wrong;
};

inline SurveyScore scoreSurvey(const SurveyTruth& truth, const QVector<DefPolygon>& objects)
{
    SurveyScore score;
    for (const SurveyTruth::Corner& corner : truth.corners) {
        ++score.corners;
        QString found;
        for (const DefPolygon& object : objects) {
            for (const QVector<DefPoint>& contour : object.contours) {
                for (const DefPoint& p : contour) {
                    if (qAbs(p.x - corner.x) < 1e-6 && qAbs(p.y - corner.y) < 1e-6)
                        found = p.def;
                }
            }
        }
        if (found == corner.name)
            ++score.right;
        else
            score.wrong.append(QStringLiteral("%1 named %2").arg(corner.name, found.isEmpty() ? "nothing" : found));
    }
    return score;
}

// The point names that stand at places farther apart than twin corners are, letter case aside.
inline QStringList namesApartFromTwins(const QVector<DefPolygon>& objects)
{
    return namesAtTwoPlaces(objects, [](const DefPoint& a, const DefPoint& b) {
        return std::hypot(a.x - b.x, a.y - b.y) > twinCornerDistance;
    });
}
