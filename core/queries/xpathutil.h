/*
 * Declares static helpers for element paths such as Pack/FormTable[2]/Row[5]: building one from
 * parallel vectors of names and positions, splitting one back into them, comparing a path with a
 * pattern, finding the path at a line and column of an XML file, and counting elements that match
 * patterns. Overloads that take a QXmlStreamReader work on a reader the caller already holds,
 * together with the caller's stacks of names and positions.
 */
#pragma once

#include <QIODevice>

#include <QList>
#include <QStack>
#include <QString>
#include <QStringList>
#include <QVector>

// A forward declaration is enough here, because the reader is only ever taken by reference.
class QXmlStreamReader;

// Simple element paths (Pack/FormTable[2]/Row[5]) and the patterns that the
// package structures give their tables and inputs (name steps, "*", "//").
class XPathUtil
{
public:
    static QString fullXPath(const QVector<QString>& names, const QVector<int>& positions);
    static QString subXPath(const QString& path, int n);
    static void splitXPath(const QString& path, QVector<QString>& names, QVector<int>& positions);

    static bool compareXPath(const QVector<QString>& path, const QVector<QString>& pattern, int* depth);
    static bool compareXPath(const QString& path, const QString& pattern, int* depth, int* row);

    static bool findXPath(
        QXmlStreamReader& reader, QStack<QString>& names, QStack<int>& positions, int line, int column);
    static QString findXPath(const QString& fileName, int line, int column, const QString& message);
    // The same over a file already open for reading, from its start.
    static QString findXPath(QIODevice& device, int line, int column, const QString& message);

    static bool isSimpleCountXPath(const QString& path, const QStringList& patterns, int level);

    static int countXPath(const QString& fileName, const QStringList& patterns, int line, int column);
    static int countXPath(
        QXmlStreamReader& reader, const QStringList& patterns, const QString& start, const QString& end);
    // count, inMatch and matchDepth are taken by non-const reference, as are the stacks, so the
    // caller sees their values after the call.
    static bool countXPath(QXmlStreamReader& reader, QStack<QString>& names, QStack<int>& positions,
        const QString& start, const QString& end, const QList<QVector<QString>>& patterns, int& count, bool& inMatch,
        int& matchDepth);

    static QString relativeXPath(const QStringList& prefixes, const QString& path);
};
