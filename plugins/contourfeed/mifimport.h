#pragma once

#include "mapimport.h"
#include "midrecords.h"
#include "skippedmifobjects.h"

#include <QChar>
#include <QSet>
#include <QStringList>

// Reads MIF drawings with their MID records: POINT objects are points named by their record,
// LINE, PLINE and REGION objects become objects.
class MifImport : public MapImport
{
public:
    MifImport();
    ~MifImport() override;

    // The first field of a MID record with the current delimiter.
    QString extractDef(const QString& record) const;

protected:
    bool loadPoints() override;
    bool loadPolygons() override;

    bool readTokenizeMifLine(bool tokenize);
    bool checkMifFile();
    bool openMidFile();
    bool readMidLine();
    bool readMidDef(QString* def);
    bool readPoint();
    bool readLine();
    // Reads a vertex line: false unless it holds two numbers.
    bool readVert(double& x, double& y);
    // Appends a contour of `count` vertex lines; a closed one ends on its first vertex.
    bool readSub(int count, bool closed);
    bool readPline();
    bool readPlineMultiple();
    bool readRegion();

    QSet<QString> mifKeywords;
    QChar delimiter = QLatin1Char(',');
    const QChar separator = QLatin1Char(' ');
    QStringList tokens;
    QFile midFile;
    QTextStream midStream;
    QString midLine;
    qint32 midLineNum = 0;

private:
    // Reads the lines up to DATA and the objects after it; `objects` tells which pass.
    bool readData(bool objects);
    void closeMidFile();
    // An object failed to read: told as a cut file when the MIF file has ended.
    bool failObjects(const QString& statusLine);
    bool failLine(const QString& statusLine);
    // A MID record failed to read: told as a cut file when the MID file has ended.
    bool failRecord(const QString& statusLine);
    // After an object was read: false, told, when its lines run to a MIF or MID file's end
    // that lacks its line end, where a cut number or name still reads.
    bool objectWhole();
    // Tells the objects the object pass made nothing of, by kind; true.
    bool tellSkippedObjects();
    // At the end of the objects: false, told, when MID records are left over.
    bool noRecordsLeft();
    // At the end of the objects, when the MID file was not read: false, told, when a MID
    // file beside the MIF file holds another number of records than there were objects.
    bool recordsMatch();

    // At the end of the header: the codec of the records, from the file's Charset line when
    // the user chose none.
    void takeCharset();
    // Reads the Version line; a file that ends there was cut.
    bool checkHeadLine(const char* head);
    // Tells a file that does not keep to the format.
    bool failFormat();

    bool midLineEnded = true;
    // The header's word on the MID file: its delimiter, columns and character set.
    MidLayout midLayout;
    // The codec of the file being read and its records.
    QTextCodec* fileCodec = nullptr;
    // The last line read, as written.
    QString rawLine;
    // Whether the file's last line, without its line end, is a whole style clause: the file
    // is whole only when its MID file's records show that no object is missing.
    bool styleLineUnended = false;
    // Objects of any kind met so far: each has its MID record.
    qint64 mifObjects = 0;
    // Whether an object read needed lines past the end of the MIF file.
    bool linesRanOut = false;
    // The objects of kinds the object pass makes nothing of.
    SkippedMifObjects skippedObjects;
};
