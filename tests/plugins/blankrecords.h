#pragma once

#include "cutdrawing.h"
#include "drawingpeers.h"
#include "testfiles.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVector>

// MIF/MID pairs whose MID files end in blank lines: ogr2ogr writes four lines named ЗУ1 to
// ЗУ4, in a table of one column or of two, and then the pair is changed as an editor, a
// script or a cut leaves it. The two-column rows blank whole records, which ogr2ogr never
// writes: only line ends left after the records read so.
inline void blankLastRecordsData()
{
    QTest::addColumn<bool>("wide");
    // The records of ogr2ogr's MID file kept, and how many of the last of them are blanked.
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("blanked");
    // Line ends added after the last record.
    QTest::addColumn<int>("ends");
    QTest::addColumn<bool>("crlf");
    // The objects left in the MIF file: a cut at a line end before the rest.
    QTest::addColumn<int>("objects");
    // "whole", "MIF cut" or "MID cut".
    QTest::addColumn<QString>("outcome");
    // The names the objects get from the MID file.
    QTest::addColumn<QStringList>("names");

    const QStringList all = { "ЗУ1", "ЗУ2", "ЗУ3", "ЗУ4" };
    for (const bool wide : { false, true }) {
        const char* kind = wide ? "two columns" : "one column";
        // In a table of one column a blank line is a record, the null value ogr2ogr writes: a
        // line end more is an object more, which the MIF file lacks. A record of two columns
        // holds a delimiter, so a blank line there is a line end left after the records.
        const QString more = wide ? QStringLiteral("whole") : QStringLiteral("MIF cut");
        const QStringList allOrNone = wide ? all : QStringList();
        QTest::addRow("%s, one more line end", kind) << wide << 4 << 0 << 1 << false << 4 << more << allOrNone;
        QTest::addRow("%s, one more line end, CR LF", kind) << wide << 4 << 0 << 1 << true << 4 << more << allOrNone;
        QTest::addRow("%s, three more line ends", kind) << wide << 4 << 0 << 3 << false << 4 << more << allOrNone;
        // The last values empty: a table of one column leaves their lines blank.
        QTest::addRow("%s, last value empty", kind)
            << wide << 4 << 1 << 0 << false << 4 << "whole" << QStringList({ "ЗУ1", "ЗУ2", "ЗУ3", "" });
        QTest::addRow("%s, last two values empty, CR LF", kind)
            << wide << 4 << 2 << 0 << true << 4 << "whole" << QStringList({ "ЗУ1", "ЗУ2", "", "" });
        QTest::addRow("%s, last value empty and one more line end", kind) << wide << 4 << 1 << 1 << false << 4 << more
                                                                        << (wide ? QStringList({ "ЗУ1", "ЗУ2", "ЗУ3", "" }) : QStringList());
        QTest::addRow("%s, MIF cut before its last object", kind)
            << wide << 4 << 0 << 1 << false << 3 << "MIF cut" << QStringList();
        // ogr2ogr's pair cut just before the object whose value is null: in one column the
        // blank record is that object's, and tells the cut.
        QTest::addRow("%s, MIF cut before its last object, whose value was empty", kind)
            << wide << 4 << 1 << 0 << false << 3 << more << (wide ? QStringList({ "ЗУ1", "ЗУ2", "ЗУ3" }) : QStringList());
        QTest::addRow("%s, a record short", kind) << wide << 3 << 0 << 0 << false << 4 << "MID cut" << QStringList();
        QTest::addRow("%s, a record short after a blank one", kind)
            << wide << 3 << 1 << 0 << true << 4 << "MID cut" << QStringList();
    }
}

// Writes the pair of a row of blankLastRecordsData() as "blank.mif" and "blank.mid" into
// `folder`; an empty result means it did. `mif` and `mid` get the files' names, `peer` the
// objects as ogrinfo reads the MIF file beside the MID file ogr2ogr wrote: with a record
// missing or blank it stops, telling an error.
inline QString writeBlankLastRecordsPair(
    const QString& folder, QString& mif, QString& mid, QVector<PeerObject>* peer = nullptr)
{
    QFETCH(bool, wide);
    QFETCH(int, records);
    QFETCH(int, blanked);
    QFETCH(int, ends);
    QFETCH(bool, crlf);
    QFETCH(int, objects);
    QByteArray geoJson = R"({"type":"FeatureCollection","features":[)";
    for (int i = 1; i <= 4; ++i) {
        const QByteArray n = QByteArray::number(i);
        geoJson += (i > 1 ? "," : "") + QByteArray(R"({"type":"Feature","properties":{"name":"ЗУ)") + n + "\""
            + (wide ? ",\"n\":" + n : QByteArray()) + R"(},"geometry":{"type":"LineString","coordinates":[[)" + n
            + ",0],[" + n + ".5,1],[" + n + ",2]]}}";
    }
    geoJson += "]}";
    const QString failure = mifFromGeoJson(folder, QStringLiteral("blank"), geoJson.constData());
    if (!failure.isEmpty())
        return failure;
    mif = folder + QStringLiteral("/blank.mif");
    mid = folder + QStringLiteral("/blank.mid");

    QList<QByteArray> lines = readFile(mid).split('\n');
    if (lines.size() != 5 || !lines.last().isEmpty())
        return QStringLiteral("ogr2ogr wrote another MID file: ") + QString::fromUtf8(readFile(mid));

    const QByteArray drawing = readFile(mif);
    // The object after the last one kept, if any, starts the part cut away.
    int at = drawing.indexOf("\nData");
    for (int found = 0; found <= objects && at >= 0; ++found)
        at = drawing.indexOf("\nPline ", at + 1);
    writeFile(mif, at >= 0 ? drawing.left(at + 1) : drawing);
    if (peer) {
        const QString peerFailure = ogrinfoObjects(mif, *peer);
        if (!peerFailure.isEmpty())
            return peerFailure;
    }

    lines = lines.mid(0, records);
    for (int i = records - blanked; i < records; ++i)
        lines[i].clear();
    const QByteArray end = crlf ? "\r\n" : "\n";
    writeFile(mid, lines.join(end) + end + end.repeated(ends));
    return QString();
}

// What reading the pair of a row of blankLastRecordsData() tells: where it was cut, or nothing
// for a whole pair.
inline QString blankLastRecordsTold(const QString& mif, const QString& mid)
{
    QFETCH(QString, outcome);
    if (outcome == QLatin1String("MIF cut"))
        return cutDrawingLine(mif, readFile(mif).count('\n'));
    if (outcome == QLatin1String("MID cut"))
        return cutDrawingLine(mid, readFile(mid).count('\n') + 1);
    return QString();
}

// The objects' names as the object import gives them, from the MID file when `searched`:
// an empty value, like none, makes one of the prefix ":ЗУ" and the next number.
inline QStringList blankLastRecordsNames(bool searched)
{
    QFETCH(QStringList, names);
    QStringList defs;
    int made = 0;
    for (const QString& name : qAsConst(names))
        defs.append(searched && !name.isEmpty() ? name : QStringLiteral(":ЗУ%1").arg(++made));
    return defs;
}

// What the object import tells of the objects whose value is empty, when their names are
// searched: they are named anew, and counted.
inline QStringList blankLastRecordsUnnamed(const QString& mif, bool searched)
{
    QFETCH(QStringList, names);
    const qint64 empty = names.count(QString());
    return searched && empty > 0 ? QStringList(unnamedObjectsLine(mif, empty)) : QStringList();
}
