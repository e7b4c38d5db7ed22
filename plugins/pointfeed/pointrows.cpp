#include "pointrows.h"

#include "finitenumber.h"

#include <QAbstractItemModel>
#include <QVector>
#include <QXmlStreamWriter>

namespace {

const QString RowTag = QStringLiteral("Row");
const QString CellTag = QStringLiteral("Cell");

// Whether a cell shows nothing. A stored number always shows its digits, so only other
// values need the display text, which formats a number in the user's locale.
bool showsNothing(const QModelIndex& index, const QVariant& stored)
{
    if (!stored.isValid())
        return true;
    if (stored.userType() == QMetaType::Double)
        return false;
    return index.data(Qt::DisplayRole).toString().isEmpty();
}

} // namespace

qint64 pointRowLength(const QString& designation, double x, double y)
{
    // "\n<Row>", "\n</Row>" and three times "\n    <Cell>" with "</Cell>", with the texts the
    // cells will hold.
    return 13 + 3 * 18 + escapedLength(designation) + decimalText(x).size() + decimalText(y).size();
}

QString pointRowsXml(const QAbstractItemModel& model, int limit, bool* fits)
{
    if (fits)
        *fits = true;
    QString result;
    const int rows = model.rowCount();
    if (rows == 0)
        return result;
    QXmlStreamWriter writer(&result);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(4);
    const int columns = model.columnCount();
    QVector<QVariant> values(columns);
    QVector<bool> blank(columns);
    for (int row = 0; row < rows; ++row) {
        // A row is a few hundred characters at most, unless edited to hold more: the check
        // keeps the text near the limit.
        if (result.size() > limit) {
            if (fits)
                *fits = false;
            return QString();
        }
        bool empty = true;
        for (int column = 0; column < columns; ++column) {
            const QModelIndex index = model.index(row, column);
            values[column] = index.data(Qt::EditRole);
            blank[column] = showsNothing(index, values.at(column));
            empty = empty && blank.at(column);
        }
        if (empty) {
            writer.writeEmptyElement(RowTag);
            continue;
        }
        writer.writeStartElement(RowTag);
        for (int column = 0; column < columns; ++column) {
            const QVariant& value = values.at(column);
            if (blank.at(column))
                writer.writeEmptyElement(CellTag);
            else if (value.userType() == QMetaType::Double)
                writer.writeTextElement(CellTag, decimalText(value.toDouble()));
            else
                writer.writeTextElement(CellTag, value.toString());
        }
        writer.writeEndElement();
    }
    // An empty element stays open in the writer until something follows it: without this a
    // table that ends in a separator would end in "<Row".
    writer.writeEndDocument();
    if (result.size() > limit) {
        if (fits)
            *fits = false;
        return QString();
    }
    return result;
}
