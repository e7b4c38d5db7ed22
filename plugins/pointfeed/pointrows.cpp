#include "pointrows.h"

#include "finitenumber.h"

#include <QAbstractItemModel>
#include <QXmlStreamWriter>

namespace {

const QString RowTag = QStringLiteral("Row");
const QString CellTag = QStringLiteral("Cell");

} // namespace

QString pointRowsXml(const QAbstractItemModel& model)
{
    QString result;
    const int rows = model.rowCount();
    if (rows == 0)
        return result;
    QXmlStreamWriter writer(&result);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(4);
    const int columns = model.columnCount();
    for (int row = 0; row < rows; ++row) {
        bool empty = true;
        for (int column = 0; column < columns && empty; ++column)
            empty = model.index(row, column).data(Qt::DisplayRole).toString().isEmpty();
        if (empty) {
            writer.writeEmptyElement(RowTag);
            continue;
        }
        writer.writeStartElement(RowTag);
        for (int column = 0; column < columns; ++column) {
            const QModelIndex index = model.index(row, column);
            const QVariant value = index.data(Qt::EditRole);
            if (index.data(Qt::DisplayRole).toString().isEmpty())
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
    return result;
}
