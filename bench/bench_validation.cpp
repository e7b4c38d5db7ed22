// Validation of the target file during forming: a generated target of about
// 5 MB and one of about 37 MB against the same schema, by the forming run's
// own step (Qt's schema validator on a worker thread) and by
// `xmllint --noout --schema`, best of three each. Reports our time over
// xmllint's, the peak memory of both and the longest stall of the GUI thread
// while we validate (goal: under 50 ms).
// Run by hand on a release build: bench_validation [small MB] [large MB] [rounds]

#include "packcontrol.h"
#include "packholder.h"
#include "packtransformer.h"
#include "procstatus.h"
#include "resourcepaths.h"

#include "benchutil.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <memory>

namespace {

// The shape of a cadastral target: parcels with typed attributes, addresses and
// notes as text, and contours of numbered points.
const char schemaText[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"
           xmlns="urn:verdano:bench:1" targetNamespace="urn:verdano:bench:1"
           elementFormDefault="qualified" attributeFormDefault="unqualified">
    <xs:element name="Target">
        <xs:complexType>
            <xs:sequence>
                <xs:element name="GeneralInfo" type="tGeneralInfo"/>
                <xs:element name="Parcels">
                    <xs:complexType>
                        <xs:sequence>
                            <xs:element name="Parcel" type="tParcel" maxOccurs="unbounded"/>
                        </xs:sequence>
                    </xs:complexType>
                </xs:element>
            </xs:sequence>
            <xs:attribute name="GUID" type="sGUID" use="required"/>
            <xs:attribute name="SoftwareVersion" type="sNonEmpty" use="required"/>
        </xs:complexType>
    </xs:element>

    <xs:simpleType name="sNonEmpty">
        <xs:restriction base="xs:string"><xs:minLength value="1"/></xs:restriction>
    </xs:simpleType>
    <xs:simpleType name="sGUID">
        <xs:restriction base="xs:string">
            <xs:pattern value="[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"/>
        </xs:restriction>
    </xs:simpleType>
    <xs:simpleType name="sINN">
        <xs:restriction base="xs:string"><xs:pattern value="\d{10}"/></xs:restriction>
    </xs:simpleType>
    <xs:simpleType name="sCadastralBlock">
        <xs:restriction base="xs:string"><xs:pattern value="\d{2}:\d{2}:\d{6,7}"/></xs:restriction>
    </xs:simpleType>
    <xs:simpleType name="sDefinition">
        <xs:restriction base="xs:string"><xs:pattern value=":ЗУ\d+"/></xs:restriction>
    </xs:simpleType>
    <xs:simpleType name="sCategory">
        <xs:restriction base="xs:string">
            <xs:enumeration value="003001000000"/>
            <xs:enumeration value="003002000000"/>
            <xs:enumeration value="003003000000"/>
            <xs:enumeration value="003004000000"/>
            <xs:enumeration value="003005000000"/>
        </xs:restriction>
    </xs:simpleType>
    <xs:simpleType name="sTypeUnit">
        <xs:restriction base="xs:string">
            <xs:enumeration value="Точка"/>
            <xs:enumeration value="Окружность"/>
        </xs:restriction>
    </xs:simpleType>
    <xs:simpleType name="sArea">
        <xs:restriction base="xs:decimal">
            <xs:totalDigits value="20"/>
            <xs:fractionDigits value="2"/>
            <xs:minExclusive value="0"/>
        </xs:restriction>
    </xs:simpleType>
    <xs:simpleType name="sCoordinate">
        <xs:restriction base="xs:decimal">
            <xs:totalDigits value="38"/>
            <xs:fractionDigits value="2"/>
        </xs:restriction>
    </xs:simpleType>
    <xs:simpleType name="sText">
        <xs:restriction base="xs:string">
            <xs:minLength value="1"/>
            <xs:maxLength value="4000"/>
        </xs:restriction>
    </xs:simpleType>

    <xs:complexType name="tGeneralInfo">
        <xs:sequence>
            <xs:element name="Contractor" type="sText"/>
            <xs:element name="Inn" type="sINN"/>
            <xs:element name="DateCadastral" type="xs:date"/>
            <xs:element name="Sheets" type="xs:positiveInteger"/>
        </xs:sequence>
    </xs:complexType>
    <xs:complexType name="tNote">
        <xs:simpleContent>
            <xs:extension base="sText">
                <xs:attribute name="Kind" type="sNonEmpty" use="required"/>
            </xs:extension>
        </xs:simpleContent>
    </xs:complexType>
    <xs:complexType name="tOrdinate">
        <xs:attribute name="X" type="sCoordinate" use="required"/>
        <xs:attribute name="Y" type="sCoordinate" use="required"/>
        <xs:attribute name="NumGeopoint" type="xs:positiveInteger" use="required"/>
        <xs:attribute name="DeltaGeopoint" type="xs:decimal" use="optional"/>
        <xs:attribute name="GeopointZacrep" type="sText" use="optional"/>
    </xs:complexType>
    <xs:complexType name="tSpelementUnit">
        <xs:sequence>
            <xs:element name="Ordinate" type="tOrdinate"/>
        </xs:sequence>
        <xs:attribute name="TypeUnit" type="sTypeUnit" use="required"/>
        <xs:attribute name="SuNmb" type="xs:integer" use="required"/>
    </xs:complexType>
    <xs:complexType name="tSpatialElement">
        <xs:sequence>
            <xs:element name="SpelementUnit" type="tSpelementUnit" minOccurs="3" maxOccurs="unbounded"/>
        </xs:sequence>
    </xs:complexType>
    <xs:complexType name="tParcel">
        <xs:sequence>
            <xs:element name="Address" type="sText"/>
            <xs:element name="Owner">
                <xs:complexType>
                    <xs:sequence>
                        <xs:element name="Name" type="sText"/>
                        <xs:element name="Inn" type="sINN"/>
                    </xs:sequence>
                </xs:complexType>
            </xs:element>
            <xs:element name="Note" type="tNote" minOccurs="0" maxOccurs="unbounded"/>
            <xs:element name="EntitySpatial">
                <xs:complexType>
                    <xs:sequence>
                        <xs:element name="SpatialElement" type="tSpatialElement" maxOccurs="unbounded"/>
                    </xs:sequence>
                    <xs:attribute name="EntSys" type="sNonEmpty" use="required"/>
                </xs:complexType>
            </xs:element>
        </xs:sequence>
        <xs:attribute name="Definition" type="sDefinition" use="required"/>
        <xs:attribute name="CadastralBlock" type="sCadastralBlock" use="required"/>
        <xs:attribute name="Category" type="sCategory" use="required"/>
        <xs:attribute name="Area" type="sArea" use="required"/>
        <xs:attribute name="DateCreated" type="xs:date" use="required"/>
    </xs:complexType>
</xs:schema>
)";

// A small fixed-seed pseudo-random source, so that every run writes the same targets byte for byte
// and the rounds and sizes stay comparable from run to run.
class Numbers
{
public:
    // Returns a number from 0 to below - 1, so below must be positive: next(5) gives 0 to 4.
    int next(int below)
    {
        // A linear congruential step; quint32 arithmetic wraps modulo 2^32, which the step relies
        // on. The result drops the low 8 bits, whose values repeat over much shorter cycles than
        // the high ones in this kind of generator.
        m_seed = m_seed * 1664525u + 1013904223u;
        return int((m_seed >> 8) % unsigned(below));
    }

private:
    // One instance is passed by reference through all parcels of a target, so the sequence carries
    // on from parcel to parcel rather than restarting.
    quint32 m_seed = 20240601u;
};

// Builds one Parcel element that satisfies tParcel in schemaText. Each value is drawn so that it
// stays inside its schema restriction, and the parcel advances the shared sequence.
QByteArray parcel(int index, Numbers& numbers)
{
    // Street names for the address text only; the schema constrains the address only by sText's
    // length.
    static const char* const streets[] = { "Садовая", "Лесная", "Центральная", "Школьная", "Полевая" };
    QByteArray out;
    // The category code takes its zeros from the number: "%3000000" would read as placeholder 30.
    const int block = 110100 + numbers.next(900);
    // A category of 1 to 5 times 1000000 gives 1000000 to 5000000, so the attribute becomes
    // 003001000000 to 003005000000, exactly the five sCategory values. The block runs from 110100
    // to 110999 and is padded to six digits, which matches sCadastralBlock as 50:21:110100 and so
    // on.
    const int category = 1 + numbers.next(5);
    out += QStringLiteral("<Parcel Definition=\":ЗУ%1\" CadastralBlock=\"50:21:%2\" Category=\"00300%3\" ")
               .arg(index + 1)
               .arg(block, 6, 10, QLatin1Char('0'))
               .arg(category * 1000000)
               .toUtf8();
    // Area runs from 100.00 to 50099.99 with a two-digit padded fraction, above sArea's exclusive
    // zero. The date's day stops at 28, so every year 2010 to 2024 and every month 01 to 12 make a
    // valid xs:date.
    out += QStringLiteral("Area=\"%1.%2\" DateCreated=\"20%3-%4-%5\">\n")
               .arg(100 + numbers.next(50000))
               .arg(numbers.next(100), 2, 10, QLatin1Char('0'))
               .arg(10 + numbers.next(15))
               .arg(1 + numbers.next(12), 2, 10, QLatin1Char('0'))
               .arg(1 + numbers.next(28), 2, 10, QLatin1Char('0'))
               .toUtf8();
    // The number of the plot runs from 1 to 300; with the address prefix the text stays far below
    // sText's 4000 characters.
    out += QStringLiteral("<Address>Московская область, Ленинский городской округ, деревня Сапроново, улица %1, "
                          "земельный участок %2</Address>\n")
               .arg(QString::fromUtf8(streets[numbers.next(5)]))
               .arg(1 + numbers.next(300))
               .toUtf8();
    // 5000000000 plus at most 999999998 always has exactly ten digits, as sINN requires. A long
    // long is used because the sum exceeds int.
    out += QStringLiteral("<Owner><Name>Общество с ограниченной ответственностью «Участок %1»</Name>"
                          "<Inn>%2</Inn></Owner>\n")
               .arg(index + 1)
               .arg(5000000000LL + numbers.next(999999999))
               .toUtf8();
    // Parcels 0, 3, 6 and so on carry one Note, so both the present and the absent case of the
    // optional element are validated.
    if (index % 3 == 0)
        out += "<Note Kind=\"Заключение\">Граница уточнена по фактическому ограждению, споров со смежными "
               "землепользователями нет.</Note>\n";
    out += "<EntitySpatial EntSys=\"МСК-50\">\n";
    // One or two contours per parcel. Each has 8 to 23 points, which always meets
    // tSpatialElement's minimum of three units.
    const int contours = 1 + numbers.next(2);
    // The point counter runs across all contours of the parcel, so the second contour carries on
    // where the first stopped. %1 fills both SuNmb and NumGeopoint with the same positive number.
    int point = 0;
    for (int c = 0; c < contours; ++c) {
        out += "<SpatialElement>\n";
        const int points = 8 + numbers.next(16);
        for (int p = 0; p < points; ++p) {
            ++point;
            // Points 0, 4, 8 and so on within a contour get the optional GeopointZacrep attribute;
            // for the others %6 is empty. X runs from 470000.00 to 478999.99 and Y from 1320000.00
            // to 1328999.99, both within sCoordinate's two fraction digits.
            out += QStringLiteral("<SpelementUnit TypeUnit=\"Точка\" SuNmb=\"%1\"><Ordinate X=\"%2.%3\" Y=\"%4.%5\" "
                                  "NumGeopoint=\"%1\" DeltaGeopoint=\"0.10\"%6/></SpelementUnit>\n")
                       .arg(point)
                       .arg(470000 + numbers.next(9000))
                       .arg(numbers.next(100), 2, 10, QLatin1Char('0'))
                       .arg(1320000 + numbers.next(9000))
                       .arg(numbers.next(100), 2, 10, QLatin1Char('0'))
                       .arg(p % 4 == 0 ? QStringLiteral(" GeopointZacrep=\"Металлический штырь\"") : QString())
                       .toUtf8();
        }
        out += "</SpatialElement>\n";
    }
    out += "</EntitySpatial>\n</Parcel>\n";
    return out;
}

// A valid target of at least `bytes`; returns its size.
qint64 writeTarget(const QString& path, qint64 bytes)
{
    // Any existing file at the path is truncated by WriteOnly.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    // The root element carries the schema's target namespace. Without it, the
    // elementFormDefault="qualified" schema would not match the elements.
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<Target xmlns=\"urn:verdano:bench:1\" GUID=\"3f2b8c1e-7d4a-4e9b-9c61-0a5d2e8f4b17\" "
               "SoftwareVersion=\"1.0\">\n");
    file.write("<GeneralInfo><Contractor>Иванов Иван Иванович, кадастровый инженер</Contractor>"
               "<Inn>7701234567</Inn><DateCadastral>2024-06-01</DateCadastral><Sheets>12</Sheets></GeneralInfo>\n"
               "<Parcels>\n");
    Numbers numbers;
    // Whole parcels are written until the file reaches the requested size, so the target ends
    // somewhat past bytes rather than cutting a parcel. That is why the actual size is returned
    // and reported instead of the request.
    for (int i = 0; file.size() < bytes; ++i)
        file.write(parcel(i, numbers));
    // The closing tags come after the size check, so they add to the size returned.
    file.write("</Parcels>\n</Target>\n");
    return file.size();
}

// The results of one validator for one target, accumulated over the rounds.
struct Measure
{
    // Starts at 1e300, so the first round's time always becomes the best.
    double bestMs = 1e300;
    // Stays -1 when nothing measured it, which main reports as not measured for xmllint.
    qint64 peakKb = -1; // the largest of the rounds
    qint64 stallMs = 0; // ours only: the longest GUI stall of all rounds
};

// What an earlier run freed but the allocator kept goes back first, or it would hide this run's need.
void resetPeak()
{
    // malloc_trim(0) returns free heap pages to the system. Writing 5 to clear_refs resets the
    // kernel's VmHWM peak to the current resident size, so the later VmHWM reading covers this
    // round only. Where the file cannot be opened, the peak is left as it was.
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The forming run's own step, the GUI thread watched by a 10 ms timer.
void validateOurs(PackTransformer& transformer, Measure& m)
{
    // Ticks are delivered only when the GUI thread is back in its event loop. A gap between ticks
    // beyond the 10 ms interval is therefore time that thread was blocked; a tick 70 ms after the
    // previous one records a 60 ms stall.
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(10);
    QElapsedTimer sinceTick;
    qint64 worstStall = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        worstStall = std::max(worstStall, sinceTick.elapsed() - 10);
        sinceTick.restart();
    });

    resetPeak();
    // The resident size before validating, subtracted from the peak afterwards, so memory the
    // process already held is not counted.
    const qint64 before = statusKb("VmRSS:");
    // The position and message are filled only for an invalid target and are reported by the
    // qFatal below.
    int line = -1;
    int column = -1;
    QString message;
    QElapsedTimer clock;
    clock.start();
    // The stall clock starts together with the timer, so the first tick is measured from the start
    // of validation.
    sinceTick.start();
    tick.start();
    const bool valid = transformer.validateTarget(line, column, message);
    const double ms = clock.nsecsElapsed() / 1e6;
    // A stall at the very end has no tick after it.
    worstStall = std::max(worstStall, sinceTick.elapsed() - 10);
    tick.stop();
    if (!valid)
        qFatal("the generated target is invalid for Qt: line %d, column %d: %s", line, column, qPrintable(message));
    // The time is kept as the best of the rounds, but memory and stall are kept as the worst, so
    // one quiet round cannot hide a bad one.
    m.bestMs = std::min(m.bestMs, ms);
    m.peakKb = std::max(m.peakKb, statusKb("VmHWM:") - before);
    m.stallMs = std::max(m.stallMs, worstStall);
}

// xmllint on the same files, under /usr/bin/time for its peak memory when that is there.
void validateXmllint(const QString& schema, const QString& target, Measure& m)
{
    // The same schema file and target as the in-process run, so both validators do the same work.
    const QStringList lint { QStringLiteral("xmllint"), QStringLiteral("--noout"), QStringLiteral("--schema"), schema,
        target };
    // With /usr/bin/time, the measured time also includes starting that wrapper. Both variants
    // include starting xmllint, which the in-process run does not pay.
    const bool timed = QFileInfo::exists(QStringLiteral("/usr/bin/time"));
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    // The -f %M format makes time print the maximum resident set size in kilobytes as the last
    // line of standard error, after anything xmllint writes there.
    if (timed)
        process.start(QStringLiteral("/usr/bin/time"), QStringList { QStringLiteral("-f"), QStringLiteral("%M") } + lint);
    else
        process.start(lint.first(), lint.mid(1));
    // No timeout is set. Any nonzero exit, including xmllint rejecting the target, ends the
    // benchmark, so the times reported are always those of a successful validation.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qFatal("xmllint failed: %s", process.readAllStandardError().constData());
    const double ms = clock.nsecsElapsed() / 1e6;
    m.bestMs = std::min(m.bestMs, ms);
    if (timed) {
        // Taking the last line skips xmllint's own messages on the same stream. A line that is not
        // a number parses as 0.
        const QList<QByteArray> lines = process.readAllStandardError().trimmed().split('\n');
        m.peakKb = std::max(m.peakKb, lines.last().trimmed().toLongLong());
    }
}

// Sizes in bytes; the two measures share the same target and rounds.
struct Result
{
    qint64 bytes;
    Measure ours;
    Measure lint;
};

Result measure(const QString& folder, const QString& baseName, qint64 bytes, int rounds)
{
    // The target lies where the forming run writes it: beside the package, named after it.
    const auto pack = std::make_unique<PackControl>(nullptr);
    pack->name = QStringLiteral("Bench");
    // The schema path and name resolve, through the resource lookup set up in main, to
    // Schemas/Bench/bench.xsd as written there.
    pack->schemaPath = QStringLiteral("Bench");
    pack->schema = QStringLiteral("bench.xsd");
    pack->ext = QStringLiteral("xml");
    PackHolder holder(pack.get(), nullptr);
    holder.fileName = folder + QLatin1Char('/') + baseName + QStringLiteral(".vdp");
    PackTransformer transformer(&holder, nullptr);

    Result result;
    result.bytes = writeTarget(transformer.targetFileName(), bytes);
    const QString schema = locateInResource(QStringLiteral("Schemas/Bench"), QStringLiteral("bench.xsd"));
    // Ours and xmllint take turns within each round, so a slow spell of the machine tends to hit
    // both rather than one of them.
    for (int round = 0; round < rounds; ++round) {
        validateOurs(transformer, result.ours);
        validateXmllint(schema, transformer.targetFileName(), result.lint);
    }
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    // Without a display the GUI application falls back to offscreen rendering; a platform chosen
    // by the caller is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("bench_validation: ms to validate a 5 MB and a 37 MB target against its schema during forming, against "
                "xmllint --schema, the peak memory of both and the GUI thread's worst stall\n");
    std::fflush(stdout);
    // Nothing of the user's settings or resources takes part.
    QStandardPaths::setTestModeEnabled(true);
    // atoi gives 0 for a missing number or text, which std::max raises to 1, so every size and
    // round count is at least 1.
    const qint64 smallMb = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const qint64 largeMb = argc > 2 ? std::max(1, atoi(argv[2])) : 37;
    const int rounds = argc > 3 ? std::max(1, atoi(argv[3])) : 3;

    QTemporaryDir dir;
    const QString resources = dir.path() + QStringLiteral("/resources");
    QDir().mkpath(resources + QStringLiteral("/Schemas/Bench"));
    QFile schema(resources + QStringLiteral("/Schemas/Bench/bench.xsd"));
    // sizeof counts the terminating NUL, which is not written; a short write is fatal.
    if (!schema.open(QIODevice::WriteOnly) || schema.write(schemaText) != qint64(sizeof schemaText - 1))
        qFatal("cannot write the schema");
    schema.close();
    // Replaces the resource search list with the temporary folder alone, so the schema used is the
    // one just written.
    globalResourcePaths() = QStringList { resources };

    // << 20 turns megabytes into bytes: the default 5 becomes 5242880.
    const Result small = measure(dir.path(), QStringLiteral("small"), smallMb << 20, rounds);
    const Result large = measure(dir.path(), QStringLiteral("large"), largeMb << 20, rounds);

    // Divides by 1048576 so that the label shows the actual size with one decimal, not the
    // request.
    const auto mb = [](qint64 bytes) { return QStringLiteral("%1 MB").arg(bytes / 1048576.0, 0, 'f', 1); };
    RatioTable table(QStringLiteral("target, best of %1").arg(rounds), QStringLiteral("xmllint"),
        QStringLiteral("ours"));
    for (const Result* r : { &small, &large })
        table.line(mb(r->bytes), r->lint.bestMs * 1e6, r->ours.bestMs * 1e6);
    for (const Result* r : { &small, &large }) {
        table.note(QStringLiteral("%1: longest GUI stall while ours ran %2 ms (goal: under 50 ms); peak memory ours "
                                  "%3 MB above what the process held before, xmllint %4")
                       .arg(mb(r->bytes))
                       .arg(r->ours.stallMs)
                       .arg(r->ours.peakKb / 1024.0, 0, 'f', 0)
                       .arg(r->lint.peakKb < 0 ? QStringLiteral("not measured (no /usr/bin/time)")
                                               : QStringLiteral("%1 MB").arg(r->lint.peakKb / 1024.0, 0, 'f', 0)));
    }
    // The temporary folder, with the schema and both targets, is removed when dir goes out of
    // scope on return.
    return 0;
}
