#pragma once

#include "statusfunc.h"
#include "xmlwithoutdtd.h"

#include <QString>
#include <QVariant>
#include <QXmlStreamReader>

class QFile;
struct stat;
class QIODevice;
class QLocale;
class QSaveFile;
class MessageSenderObject;


extern QString g_curPackName;
extern QString currentTargetDir;
extern QString g_nativeFileName;
extern MessageSenderObject* g_messageSender;
extern bool g_statusDateTime;

QString softwareVersion(bool withPlatform);

QString fileExt(const QString& name);
QString replaceFileExt(const QString& name, const QString& ext);
QString checkExt(const QString& name, const QString& ext);
QString concatPath(const QString& a, const QString& b, const QString& c = QString());
QString concatPathFile(const QString& dir, const QString& file);

void setGlobalMessageSender(MessageSenderObject* sender);
void setStatusDateTime(bool on);
void showStatus(const QString& text);
// Writes text in place of the line written before as previous, when that is still the last
// one shown, else as one more line: a run of the same event keeps one line. The line written.
QString showStatusReplacing(const QString& previous, const QString& text);
// How many lines have been written: a run tells by it that nothing came between.
quint64 statusLineCount();

bool isTrue(const QString& text);
QString bNoYes(bool value);
QString vNoYes(const QVariant& value);
bool isIntVariant(const QVariant& value);
QVariant textToVariantNumber(QString text, int decimals);
// The C locale that refuses group separators: "1,234" is never read as a thousand.
const QLocale& strictCLocale();
// Where the group separators of a number stand against the places the locale itself
// writes them: a first group of one to three digits that does not begin with 0, then
// groups of three, before the decimal separator. Qt reads more: in English "0,125" as 125.
enum class NumberGrouping {
    None, // no group separator at all
    Placed, // every one where the locale puts it: "1,234.5"
    Unfinished, // not yet, but more digits may get there: "1,2"
    Misplaced, // never: "0,125", "12,3456", "1,23,456"
};
NumberGrouping numberGrouping(const QString& text, const QLocale& locale);
// Rounds half up, as qRound64 does; false beyond the 64-bit range instead of a
// wrapped number. A double of -2^63 also stands for integers below the range, so
// both ends of the range fail.
bool roundToInt64(double value, qlonglong* result);
// Rounds a number in C notation ("-12.345", "1.5e3") half up (as floor(x + 0.5) would) to
// the given decimals, in decimal, so that no binary error moves a digit. False when the
// text is no such number, or when a double cannot hold the rounded digits: written with
// its decimals it would give other ones.
bool roundDecimalText(const QString& text, int decimals, double* value);
// The same for a number in the form the program stores ("-472300.5", "12.50": no more
// decimals than given, no leading zero, digits a double always keeps), read at a
// fraction of the cost; false for any other text, which roundDecimalText reads.
bool readStoredDecimal(const QString& text, int decimals, double* value);
// The same for a double, taken at its shortest decimal form.
bool roundToDecimals(double value, int decimals, double* result);
// As above; a value whose rounded digits a double cannot hold comes back unchanged.
double roundToDecimals(double value, int decimals);
// What QLocale::c().toString(value, 'f', decimals) gives, at a fraction of its cost.
QString cFixedText(double value, int decimals);
// The same in Latin-1, its size returned; -1 where only the locale gives it (an exact
// tie, negative zero, a value that is not finite or does not fit).
constexpr int CFixedCharsSize = 128;
int cFixedChars(double value, int decimals, char (&buffer)[CFixedCharsSize]);
// Exact equality of two cell values: both null, or the same type and the same value.
// Qt 5 compares doubles fuzzily, which would take a changed number for the old one.
bool sameValue(const QVariant& a, const QVariant& b);
QString quote(const QString& text);
QString fileUrl(const QString& path);

QString readXmlRootName(const QString& path, QString* name);
void readStringAttr(QString& target, const QString& attribute, QXmlStreamReader* reader);

// Replaces with U+FFFD every character that XML 1.0 cannot hold (control characters
// but tab, line feed and carriage return; unpaired surrogates; U+FFFE and U+FFFF).
// True when something was replaced.
bool replaceNonXmlChars(QString& text);

void warnBadUrlPath(const QString& path);
bool copyData(QIODevice& in, QIODevice& out);
// Opens a file read-only only when it is a regular file, without ever waiting on a FIFO
// (fileguards.h); the file then has no name of its own. info, when given, receives its status.
bool openRegularFile(QFile& file, const QString& path, struct stat* info = nullptr);
// Commits a save file only when every byte given to it reached the disk. Qt takes a
// short write (a disk that fills up on the last block) or a failed sync for success,
// which would put a truncated file in place of a good one.
bool commitWhole(QSaveFile& file);
