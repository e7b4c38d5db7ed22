#pragma once

#include <QChar>
#include <QString>
#include <QtGlobal>

class QString;
class QStringList;
class QTextCodec;
class QTextStream;

// What the header of a MIF file tells about its MID file.
struct MidLayout
{
    // The format's default, when no Delimiter line names another.
    QChar delimiter = QLatin1Char('\t');
    // The column definitions after the Columns line not yet passed: a column may be named
    // "Delimiter" too.
    int definitionsLeft = 0;
    // The character set the Charset line names, without its quotes; empty without one.
    QString charset;
    // The columns the Columns line declares; -1 without one.
    int columns = -1;

    // Takes in one line of the header as written, so that a tab between the quotes of the
    // Delimiter line is the delimiter. False for a Delimiter line that names none.
    bool follow(const QString& headerLine);
    // The codec of the character set named: null for "Neutral", for none and for a name
    // MapInfo does not give a character set.
    QTextCodec* charsetCodec() const;
    // Whether a blank line of the MID file is a record: in a table of one column it is that
    // column's empty value, as MapInfo and ogr2ogr write a null. A record of more columns holds
    // their delimiters, so a blank line there is a line end an editor left.
    bool blankLineIsRecord() const { return columns == 1; }
};

// Splits a MID file into its records: one a line, except that a quoted field may hold line
// ends, as MapInfo's own readers allow. A quote opens a field only at the field's start;
// inside it a doubled quote stands for one.
class MidRecords
{
public:
    explicit MidRecords(QChar delimiter = QLatin1Char(','));

    // Reads the next record of `stream` into `record`, bounded as a line is; `lines` grows by
    // the lines it took. False at the end of the stream.
    bool read(QTextStream& stream, QString& record, qint32& lines);

    // The name of the MID file of the MIF file `mifFileName`: its name with the last
    // character "d", or "D" after a capital (PLOTS.MIF, PLOTS.MID).
    static QString nameOf(const QString& mifFileName);

    // The MID file beside the MIF file `mifFileName` whatever the letter case of its extension:
    // nameOf when that exists, else the one file whose name differs from it only there. An
    // empty string when there is none, or when there are several; `sameButCase` then gets
    // their names.
    static QString find(const QString& mifFileName, QStringList* sameButCase = nullptr);

    // The status line for MID files beside `mifFileName` that differ only in letter case.
    static QString sameButCaseLine(const QString& mifFileName, const QStringList& names);

    // The MID file that stands beside the MIF file `mifFileName` (find), or an empty string
    // when there is none to count: missing, ambiguous, not a regular file, or the MIF file
    // itself.
    static QString besideMif(const QString& mifFileName, QStringList* sameButCase = nullptr);

    // Counts the records of `fileName` without reading their fields, up to the last one that
    // is not blank. `lines` gets the file's lines, `withBlank` the records with the blank lines
    // after the last counted: each is the empty value of an object left for it (a table of one
    // column leaves it so), else a line end an editor left. -1 when the file does not open.
    qint64 count(const QString& fileName, QTextCodec* codec, qint64* lines = nullptr, qint64* withBlank = nullptr);

    // How the records that count() gives stand to the `objects` of the MIF file laid out as
    // `layout`: 0 when each object has its record, 1 when records are left over (the MIF file
    // lost objects), -1 when records are missing (the MID file lost them).
    static int compareWithObjects(qint64 records, qint64 withBlank, qint64 objects, const MidLayout& layout);

private:
    // Follows the quotes of one line; true when a quoted field is still open at its end.
    bool openAfter(const QString& line);

    QChar m_delimiter;
};
