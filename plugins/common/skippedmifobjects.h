#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

// Counts, by kind, the MIF objects that no import makes objects or points of (Rect, RoundRect,
// Arc, Ellipse, Multipoint, Text), so that a reading tells them once the file is read instead
// of passing over them without a word.
class SkippedMifObjects
{
public:
    // Counts the object that `keyword` begins, in any letter case, when it is of such a kind;
    // other keywords are not counted.
    void count(const QString& keyword);
    bool isEmpty() const;
    // The status line naming each kind met with its count, in a fixed order of kinds.
    QString statusLine(const QString& fileName) const;

private:
    std::array<qint64, 6> counts {};
};
