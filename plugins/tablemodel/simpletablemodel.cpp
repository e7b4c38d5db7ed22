/*
 * Keeps a table of named columns whose cells live sparsely in a hash keyed by model index, so an
 * empty cell takes no space and reads back as an invalid variant. Columns are fixed once by
 * initialize, either directly or through the first row a loader reads. Later rows are matched to
 * the columns by name in insertOtherRow, or by position in insertFirstRow. Every addition goes
 * through appendRow or one bulk insertion that announces the new rows to views. The loaders read
 * "suggestions" elements of XML, tab-separated text files, or another model through a column map,
 * and prepKeyRow builds a lookup from key text to row.
 */
#include "simpletablemodel.h"

#include "xmltextrun.h"
#include "xmlwithoutdtd.h"

#include <QFile>
#include <QTextCodec>
#include <QTextStream>
#include <QXmlStreamReader>

SimpleTableModel::SimpleTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

SimpleTableModel::SimpleTableModel(const QStringList& names, QObject* parent)
    : QAbstractTableModel(parent)
{
    initialize(names);
}

void SimpleTableModel::initialize(const QStringList& names)
{
    // A second call is ignored even with other names, so the first set of columns stays.
    if (initialized)
        return;
    // An empty list announces nothing, since the range would be 0 to -1; the model still counts as
    // initialized afterwards.
    const bool announce = !names.isEmpty();
    if (announce)
        beginInsertColumns(QModelIndex(), 0, names.size() - 1);
    columnNames = names;
    numColumns = names.size();
    // A repeated name maps to its last column, because QHash::insert replaces the earlier entry.
    for (int i = 0; i < names.size(); ++i)
        columnIndex.insert(names.at(i), i);
    initialized = true;
    if (announce)
        endInsertColumns();
}

int SimpleTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: nothing hangs under a cell.
    return parent.isValid() ? 0 : numRows;
}

int SimpleTableModel::columnCount(const QModelIndex&) const
{
    return numColumns;
}

bool SimpleTableModel::isInTable(const QModelIndex& index) const
{
    // The owner check keeps another model's index from reading this hash. The bounds checks hide
    // cells that lie past the current counts.
    return index.isValid() && index.model() == this && index.row() < numRows && index.column() < numColumns;
}

QVariant SimpleTableModel::storedValue(const QModelIndex& index) const
{
    if (!isInTable(index))
        return QVariant();
    // An absent key gives a default-constructed, invalid QVariant.
    return cells.value(index);
}

QVariant SimpleTableModel::data(const QModelIndex& index, int role) const
{
    // All three roles return the raw stored value; formatting is left to subclasses.
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
        return storedValue(index);
    default:
        return QVariant();
    }
}

bool SimpleTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // A cell outside the table would stay hidden in the hash and reappear with a later row.
    if (role != Qt::EditRole || !isInTable(index))
        return false;
    cells.insert(index, value);
    emit dataChanged(index, index);
    return true;
}

QVariant SimpleTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section >= 0 && section < numColumns)
        return columnNames.at(section);
    return QVariant();
}

bool SimpleTableModel::setHeaderData(int, Qt::Orientation, const QVariant&, int)
{
    // Header labels come only from the column names, so any change is refused.
    return false;
}

Qt::ItemFlags SimpleTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    // Every cell is editable; an invalid index keeps only the base flags.
    if (index.isValid())
        result |= Qt::ItemIsEditable;
    return result;
}

QVariant SimpleTableModel::columnData(int row, const QString& name) const
{
    const auto it = columnIndex.constFind(name);
    if (it == columnIndex.constEnd())
        return QVariant();
    // A row out of range makes index() return an invalid index, and the result is then an invalid
    // variant.
    return storedValue(index(row, it.value()));
}

void SimpleTableModel::clear()
{
    // Nothing is announced for an empty table, because beginRemoveRows would get the range 0 to
    // -1.
    if (numRows <= 0)
        return;
    beginRemoveRows(QModelIndex(), 0, numRows - 1);
    // Only the cells and the row count are reset; the columns, names and key index stay.
    cells.clear();
    numRows = 0;
    endRemoveRows();
}

void SimpleTableModel::appendRow(const QList<QPair<int, QString>>& values)
{
    const int row = numRows;
    // The count rises between begin and end, so views ask for the new row only after it exists.
    beginInsertRows(QModelIndex(), row, row);
    numRows = row + 1;
    for (const auto& value : values) {
        // Empty texts are not stored, so they read back as an invalid variant like any other empty
        // cell.
        if (!value.second.isEmpty())
            cells.insert(createIndex(row, value.first), value.second);
    }
    endInsertRows();
}

void SimpleTableModel::insertFirstRow(const Pairs& pairs)
{
    // An initialized model keeps its columns and takes the pairs by position, without looking at
    // their names.
    if (!initialized) {
        QStringList names;
        names.reserve(pairs.size());
        for (const auto& pair : pairs)
            names.append(pair.first);
        initialize(names);
    }
    // Values go by position. A model that already has rows gets this one at its end:
    // restarting the count at one under the views would strand the rows they show.
    QList<QPair<int, QString>> values;
    // Surplus pairs are dropped: with 3 columns and 5 pairs, only the first 3 values are kept.
    const int count = qMin(numColumns, pairs.size());
    for (int i = 0; i < count; ++i)
        values.append(qMakePair(i, pairs.at(i).second));
    appendRow(values);
}

void SimpleTableModel::insertOtherRow(const Pairs& pairs)
{
    QList<QPair<int, QString>> values;
    // Names without a column are skipped. A repeated name keeps its last value, because appendRow
    // inserts the values into the hash in order.
    for (const auto& pair : pairs) {
        const auto it = columnIndex.constFind(pair.first);
        if (it != columnIndex.constEnd())
            values.append(qMakePair(it.value(), pair.second));
    }
    appendRow(values);
}

void SimpleTableModel::shiftRows(int first, int delta)
{
    // The cells are rebuilt into a new hash so that a moved cell never overwrites one that has not
    // moved yet. For example, with first 2 and delta 1, row 2 becomes row 3 and row 3 becomes row
    // 4.
    QHash<QModelIndex, QVariant> moved;
    moved.reserve(cells.size());
    for (auto it = cells.constBegin(); it != cells.constEnd(); ++it) {
        const QModelIndex& cell = it.key();
        if (cell.row() < first)
            moved.insert(cell, it.value());
        else if (delta >= 0 || cell.row() >= first - delta)
            moved.insert(createIndex(cell.row() + delta, cell.column()), it.value());
    }
    cells.swap(moved);
}

QString SimpleTableModel::displayText(int row, int column) const
{
    return data(index(row, column), Qt::DisplayRole).toString();
}

void SimpleTableModel::prepKeyRow()
{
    // Keys are the display text, so a subclass's formatting decides them. For a repeated key the
    // first row wins, and entries from earlier calls are never replaced.
    for (int row = 0; row < rowCount(); ++row) {
        const QString key = displayText(row, keyColumn);
        if (!keyIndex.contains(key))
            keyIndex.insert(key, row);
    }
}

int SimpleTableModel::rowByKey(const QString& key) const
{
    // An empty key always misses, even if an empty key cell was indexed.
    if (key.isEmpty())
        return -1;
    return keyIndex.value(key, -1);
}

QString SimpleTableModel::valueByRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return QString();
    return displayText(row, valueColumn);
}

QString SimpleTableModel::keyByRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return QString();
    return displayText(row, keyColumn);
}

QString SimpleTableModel::valueByKey(const QString& key) const
{
    // A missing key gives -1, which valueByRow turns into an empty string.
    return valueByRow(rowByKey(key));
}

void SimpleTableModel::load(QIODevice* device)
{
    if (!device)
        return;
    // A network reply arrives already open for reading.
    if (!device->isOpen() && !device->open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    // A device that is already open but write-only stops here.
    if (!device->isReadable())
        return;

    const QString suggestions = QStringLiteral("suggestions");
    const QString dataElement = QStringLiteral("data");
    QXmlStreamReader xml(device);
    bool inRow = false;
    bool firstRow = true;
    XmlTextRun run;
    QString text;
    Pairs pairs;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = readNextWithoutDtd(xml);
        run.follow(token);
        switch (token) {
        case QXmlStreamReader::StartElement:
            // Each "suggestions" element is one row; its child elements are the cells, named by
            // their tags.
            if (xml.name() == suggestions)
                inRow = true;
            // Every start tag clears the text, so a cell holds only the text gathered after its
            // own start tag.
            text.clear();
            break;
        case QXmlStreamReader::Characters:
            if (inRow && !xml.text().isEmpty())
                run.take(text, xml.text());
            break;
        case QXmlStreamReader::EndElement: {
            const QStringRef name = xml.name();
            if (name == suggestions) {
                // The first row defines the columns only while the model has none; otherwise every
                // row is matched by name.
                if (firstRow && !initialized)
                    insertFirstRow(pairs);
                else
                    insertOtherRow(pairs);
                pairs.clear();
                inRow = false;
                // This is cleared even when the columns already existed, so later rows leave out
                // their empty cells.
                firstRow = false;
            }
            // The row's own end tag, any "data" element and anything outside a row are not taken
            // as cells.
            if (name == dataElement || !inRow)
                break;
            // The first row defines the columns, so its empty elements count too.
            if (firstRow || !text.isEmpty())
                pairs.append(qMakePair(name.toString(), text));
            break;
        }
        default:
            break;
        }
    }
}

void SimpleTableModel::load(const QString& fileName)
{
    QFile file(fileName);
    // The device overload opens the file read-only in text mode; QFile closes it when it goes out
    // of scope.
    load(&file);
}

// The bool only selects this overload; its value is never read.
void SimpleTableModel::load(const QString& textFileName, bool)
{
    QFile file(textFileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    // The tables shipped with the plug-ins are UTF-8, whatever the user's locale says.
    QTextStream in(&file);
    in.setCodec(QTextCodec::codecForName("UTF-8"));

    QStringList names;
    Pairs pairs;
    int counted = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Blank lines are skipped and do not count toward the header or first-row positions.
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        ++counted;
        if (counted == 1) {
            // The first non-empty line names the columns; the second line is the first row.
            names = fields;
        } else if (counted == 2) {
            const int count = qMin(names.size(), fields.size());
            for (int i = 0; i < count; ++i)
                pairs.append(qMakePair(names.at(i), fields.at(i)));
            insertFirstRow(pairs);
        } else {
            // A short line keeps the previous line's trailing values.
            const int count = qMin(qMin(names.size(), fields.size()), pairs.size());
            for (int i = 0; i < count; ++i)
                pairs[i].second = fields.at(i);
            insertOtherRow(pairs);
        }
    }
}

void SimpleTableModel::load(const SimpleTableModel& otherModel, const QHash<QString, QString>& columnMatch)
{
    const int count = otherModel.rowCount();
    // Without columns there is nothing to map the other model's values to.
    if (!initialized || count <= 0)
        return;

    // Values are gathered first, so the rows appear with their cells in one insertion.
    QList<QPair<QModelIndex, QVariant>> values;
    const int base = numRows;
    for (int r = 0; r < count; ++r) {
        for (int c = 0; c < numColumns; ++c) {
            // The map goes from this model's column name to a source column spec; a column without
            // an entry stays empty.
            const QString spec = columnMatch.value(columnNames.at(c));
            if (spec.isEmpty())
                continue;
            QVariant value;
            // A spec with spaces joins the non-empty texts of several source columns with one
            // space. For example, "a b c" with the texts "1", "" and "3" gives "1 3".
            if (!spec.contains(QLatin1Char(' '))) {
                value = otherModel.columnData(r, spec);
            } else {
                QStringList joined;
                const QStringList parts = spec.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                for (const QString& part : parts) {
                    const QString partText = otherModel.columnData(r, part).toString();
                    if (!partText.isEmpty())
                        joined.append(partText);
                }
                if (!joined.isEmpty())
                    value = joined.join(QLatin1Char(' '));
            }
            // Empty results are not stored, so those cells stay absent from the hash.
            if (value.isValid() && !value.toString().isEmpty())
                values.append(qMakePair(createIndex(base + r, c), value));
        }
    }
    // One row is added for every source row, including rows that gave no values.
    beginInsertRows(QModelIndex(), base, base + count - 1);
    numRows = base + count;
    for (const auto& value : values)
        cells.insert(value.first, value.second);
    endInsertRows();
}
