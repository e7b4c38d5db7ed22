#include "objectresultwriter.h"

#include "defpolygontablemodel.h"
#include "statusrelay.h"

#include <QXmlStreamWriter>

#include <cmath>

namespace {

const QString formTableTag = QStringLiteral("FormTable");
const QString rowTag = QStringLiteral("Row");
const QString cellTag = QStringLiteral("Cell");
const QString nameAttribute = QStringLiteral("Name");

// Characters of a coordinate written in fixed notation with the table's decimals.
qint64 coordinateLength(double value)
{
    int decimals = 0;
    for (double step = DefPolygonTableModel::coordPrecision(); step > 0.0 && step < 1.0 && decimals < 15; step *= 10.0)
        ++decimals;
    const double magnitude = qAbs(value);
    // One digit more than the magnitude shows, for a rounding that carries (9.999 as 10.00).
    const qint64 digits = magnitude < 1.0 ? 2 : qint64(std::floor(std::log10(magnitude))) + 2;
    return 1 + digits + 1 + decimals;
}

} // namespace

qint64 ObjectResultWriter::tableLength() const
{
    return 120 + escapedLength(tableName);
}

qint64 ObjectResultWriter::objectLength(const QString& def) const
{
    return 110 + 16 * qint64(qMax(0, geometryInfo.leadingEmptyCells)) + escapedLength(def)
        + escapedLength(coordTableName);
}

qint64 ObjectResultWriter::pointLength(const DefPoint& point) const
{
    // A row's tags take 37 characters, a cell's 30 at most; the designation and the
    // coordinates are the cells whose text varies, the extra fields the same in every row.
    const int columns = qMax(qMax(2, geometryInfo.nCol), qMax(geometryInfo.xCol, geometryInfo.yCol)) + 1;
    qint64 length = 37 + 30 * qint64(qMax(columns, fieldNumValueMap.isEmpty() ? 0 : fieldNumValueMap.lastKey() + 1));
    length += escapedLength(point.def) + coordinateLength(point.x) + coordinateLength(point.y);
    for (auto it = fieldNumValueMap.cbegin(); it != fieldNumValueMap.cend(); ++it)
        length += escapedLength(it.value());
    return length;
}

QString ObjectResultWriter::tooBigLine() const
{
    return QString::fromUtf8("Ошибка. Результат импорта больше %1 млн символов: импорт остановлен, "
                             "пакет не изменён. Разделите чертёж на части.")
        .arg(limit / 1000000);
}

int ObjectResultWriter::estimatedLength(const QVector<DefPolygon>& objects, int columns) const
{
    // Growing the text piece by piece copied it over and over; a row of the coordinate table
    // takes about 40 characters a cell with its indentation and tags.
    qint64 rows = 0;
    for (const DefPolygon& object : objects) {
        for (const QVector<DefPoint>& contour : object.contours)
            rows += contour.size() + 1;
    }
    const qint64 estimate = rows * (40 + 40 * qint64(columns)) + objects.size() * 150 + 200;
    return int(qMin(estimate, qint64(limit)));
}

QString ObjectResultWriter::write(const QVector<DefPolygon>& objects) const
{
    // The export model only reads: it is bound to a copy that shares the objects' data.
    QVector<DefPolygon> shown = objects;
    DefPolygonTableModel exportModel;
    exportModel.setNxyColNum(geometryInfo.nCol, geometryInfo.xCol, geometryInfo.yCol);
    exportModel.setFieldNumValueMap(fieldNumValueMap);

    QString text;
    text.reserve(estimatedLength(objects, exportModel.columnCount()));
    QXmlStreamWriter writer(&text);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(4);
    writer.writeStartElement(formTableTag);
    if (!tableName.isEmpty())
        writer.writeAttribute(nameAttribute, tableName);
    if (update)
        writer.writeAttribute(QStringLiteral("Update"), QStringLiteral("1"));
    QVector<QVariant> values;
    for (int i = 0; i < shown.size(); ++i) {
        exportModel.setPolygon(&shown, i);
        writer.writeStartElement(rowTag);
        for (int cell = 0; cell < geometryInfo.leadingEmptyCells; ++cell)
            writer.writeEmptyElement(cellTag);
        writer.writeTextElement(cellTag, shown.at(i).def);
        writer.writeStartElement(formTableTag);
        if (!coordTableName.isEmpty())
            writer.writeAttribute(nameAttribute, coordTableName);
        const int rowCount = exportModel.rowCount();
        const int columnCount = exportModel.columnCount();
        values.resize(columnCount);
        for (int row = 0; row < rowCount; ++row) {
            // One row is a few hundred characters at most; the check keeps the text below
            // the limit by that much.
            if (text.size() > limit) {
                contourfeed::showStatus(tooBigLine());
                return QString();
            }
            // The edit value is null exactly where the display value is, and costs no
            // formatting in the user's locale.
            bool separator = true;
            for (int column = 0; column < columnCount; ++column) {
                values[column] = exportModel.index(row, column).data(Qt::EditRole);
                separator = separator && values.at(column).isNull();
            }
            if (separator) {
                writer.writeEmptyElement(rowTag);
                continue;
            }
            writer.writeStartElement(rowTag);
            for (const QVariant& value : qAsConst(values)) {
                if (value.isNull())
                    writer.writeEmptyElement(cellTag);
                else
                    writer.writeTextElement(cellTag, value.toString());
            }
            writer.writeEndElement();
        }
        writer.writeEndElement();
        writer.writeEndElement();
    }
    writer.writeEndElement();
    return text;
}
