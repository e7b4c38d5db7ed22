#include "objectresultwriter.h"

#include "defpolygontablemodel.h"
#include "statusrelay.h"

#include <QXmlStreamWriter>

namespace {

const QString formTableTag = QStringLiteral("FormTable");
const QString rowTag = QStringLiteral("Row");
const QString cellTag = QStringLiteral("Cell");
const QString nameAttribute = QStringLiteral("Name");

} // namespace

qint64 ObjectResultWriter::tableLength() const
{
    // "<FormTable", its name and update attributes, ">", "\n</FormTable>" and the line end after it.
    return 10 + (tableName.isEmpty() ? 0 : 8 + escapedLength(tableName)) + (update ? 11 : 0) + 1 + 13 + 1;
}

qint64 ObjectResultWriter::objectLength(const QString& def) const
{
    // At depth 1 "<Row>" and "</Row>", each leading "<Cell/>" and the designation's cell; at
    // depth 2 the coordinate table's tags, each on a line of its own.
    const qint64 coordTable = coordTableName.isEmpty() ? 20 : 28 + escapedLength(coordTableName);
    return 10 + 16 * qint64(qMax(0, geometryInfo.leadingEmptyCells)) + 22 + escapedLength(def) + coordTable + 21
        + 11;
}

qint64 ObjectResultWriter::pointLength(const DefPoint& point) const
{
    // At depth 3 "<Row>" and "</Row>" take 37 characters; at depth 4 a cell with text takes 30
    // and its text, an empty one 24. The cells are those the export model gives.
    const int nCol = geometryInfo.nCol;
    const int xCol = geometryInfo.xCol;
    const int yCol = geometryInfo.yCol;
    int lastColumn = qMax(2, qMax(nCol, qMax(xCol, yCol)));
    if (!fieldNumValueMap.isEmpty())
        lastColumn = qMax(lastColumn, fieldNumValueMap.lastKey());
    qint64 length = 37;
    for (int column = 0; column <= lastColumn; ++column) {
        if (column == nCol) {
            length += point.def.isNull() ? 24 : 30 + escapedLength(point.def);
        } else if (column == xCol) {
            length += 30 + DefPolygonTableModel::plainCoordLength(point.x);
        } else if (column == yCol) {
            length += 30 + DefPolygonTableModel::plainCoordLength(point.y);
        } else {
            const auto it = fieldNumValueMap.constFind(column);
            length += it == fieldNumValueMap.constEnd() ? 24 : 30 + escapedLength(it.value());
        }
    }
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
