/*
 * Adapts one SingleTable to Qt's item model. Sizes, values, headers and edits pass straight
 * through to the table, and the table's signals are turned into the model's change and structure
 * notifications. Row inserts, removals and resets arrive as begin/end signal pairs and are
 * forwarded one to one, so the table must emit them around its own changes for views to stay
 * consistent. Display text, colours and tooltips read the global settings on every call, so a
 * changed setting shows at the next repaint, which procTableChanged can force for all cells.
 */
#include "mytablemodel.h"

#include "formtablecontrol.h"
#include "globalsettings.h"
#include "helpers.h"
#include "names.h"
#include "singletable.h"
#include "statuslook.h"
#include "tipabbr.h"
#include "xpathutil.h"

#include <QStringList>

namespace {

// Reads a boolean setting at call time with no caching, so each data() or toolTip() call sees the
// current value.
bool setting(const QString& key)
{
    return gst[key].toBool();
}

} // namespace

MyTableModel::MyTableModel(SingleTable* table, QObject* parent)
    : QAbstractTableModel(parent)
    , m_table(table)
{
    setObjectName(table->objectName());
    // A row status change repaints the whole row through procRowChanged.
    connect(table, SIGNAL(rowStatusChanged(int)), this, SLOT(procRowChanged(int)));
    // Value and status changes of a cell share one slot, since either way the whole cell is
    // repainted.
    connect(table, SIGNAL(cellValueChanged(int, int)), this, SLOT(procCellChanged(int, int)));
    connect(table, SIGNAL(cellStatusChanged(int, int)), this, SLOT(procCellChanged(int, int)));
    // The structural signals come in begin/end pairs and are forwarded unchanged, so between each
    // begin and end the rows the views know match the table's rows.
    connect(table, SIGNAL(beginInsertRows(int, int)), this, SLOT(procBeginInsertRows(int, int)));
    connect(table, SIGNAL(endInsertRows()), this, SLOT(procEndInsertRows()));
    connect(table, SIGNAL(beginRemoveRows(int, int)), this, SLOT(procBeginRemoveRows(int, int)));
    connect(table, SIGNAL(endRemoveRows()), this, SLOT(procEndRemoveRows()));
    connect(table, SIGNAL(beginResetRows()), this, SLOT(procBeginResetRows()));
    connect(table, SIGNAL(endResetRows()), this, SLOT(procEndResetRows()));
}

// A flat model: nothing hangs below a cell, which tree views showing it ask.
int MyTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_table->rowCount;
}

int MyTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_table->colCount;
}

// The index must belong to this model and lie inside the table's current size, so an index kept
// from before rows were removed fails the row test instead of reading past the end.
bool MyTableModel::isCell(const QModelIndex& index) const
{
    return index.isValid() && index.model() == this && index.row() < m_table->rowCount
        && index.column() < m_table->colCount;
}

QVariant MyTableModel::data(const QModelIndex& index, int role) const
{
    if (!isCell(index))
        return QVariant();
    const int row = index.row();
    const int col = index.column();
    // Cells are numbered row by row: with 4 columns, row 2, column 1 is cell 9, which is the key
    // looked up in invalidCells and dirtyCells.
    const int cell = row * m_table->colCount + col;
    switch (role) {
    case Qt::DisplayRole:
        // The display text is the table's string form, where true gives the user value and false
        // the system value, as in toolTip; the behavDisplayUserData setting picks between them.
        return m_table->stringData(row, col, setting(Key::behavDisplayUserData));
    case Qt::EditRole:
        // Editors get the stored value itself, not the display string.
        return m_table->data(row, col);
    case Qt::ToolTipRole:
        return toolTip(row, col);
    case Qt::FontRole:
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        // One StatusLook filled from the three state sets serves the font, background and
        // foreground roles, so the three always agree for a cell.
        StatusLook look;
        look.invalid = m_table->invalidCells.contains(cell);
        look.modified = m_table->dirtyCells.contains(cell);
        look.emptyBack = m_table->emptyRows.contains(row);
        if (role == Qt::FontRole)
            return look.font();
        return role == Qt::BackgroundRole ? look.background() : look.foreground();
    }
    default:
        return QVariant();
    }
}

// Sections are added in a fixed order, each only when its setting is on; with none on, the tooltip
// is the raw cell value.
QVariant MyTableModel::toolTip(int row, int col) const
{
    const InputControl* input = m_table->inputControl(col);
    // With relative paths on, each path starts at the row; otherwise the table's own path is put
    // in front.
    const bool relative = setting(Key::tipCellRelativePath);
    const bool byName = setting(Key::tipNativePathUseName);
    QVector<TipEntry> entries;
    if (setting(Key::tipInputControl))
        entries.append({ Key::tipInputControl, input ? input->tip : QString() });
    if (setting(Key::tipCellUserValue))
        entries.append({ Key::tipCellUserValue, m_table->stringData(row, col, true) });
    if (setting(Key::tipCellSystemValue))
        entries.append({ Key::tipCellSystemValue, m_table->stringData(row, col, false) });
    if (setting(Key::tipUserPath)) {
        // The user path is the 1-based row number followed by the column's label, so row 0 gives
        // row number 1.
        QString path = QStringLiteral("Ряд %1/%2").arg(row + 1).arg(input ? input->labelText(false) : QString());
        if (!relative)
            path = m_table->labelPath(false, setting(Key::tipUserPathSkipFirst)) + QLatin1Char('/') + path;
        entries.append({ Key::tipUserPath, path });
    }
    if (setting(Key::tipNativePath)) {
        // The cell is named by its input name only when the column has a non-empty name and byName
        // is set; otherwise by 1-based position, so row 0, column 2 gives Row[1]/Cell[3].
        QString path = input && !input->name.isEmpty() && byName
            ? QStringLiteral("Row[%1]/Cell[@Name=\"%2\"]").arg(row + 1).arg(input->name)
            : QStringLiteral("Row[%1]/Cell[%2]").arg(row + 1).arg(col + 1);
        if (!relative)
            path = m_table->xmlPath(byName) + QLatin1Char('/') + path;
        entries.append({ Key::tipNativePath, path });
    }
    if (setting(Key::tipTargetPaths)) {
        const QStringList paths = input ? input->fullXPathList() : QStringList();
        if (!relative) {
            entries.append({ Key::tipTargetPaths, paths.join(QLatin1Char('\n')) });
        } else {
            // Relative target paths are taken against the table control's own paths, and paths
            // that reduce to the same relative form are listed once.
            const QStringList& prefixes = m_table->control->fullXPathList();
            QStringList relatives;
            for (const QString& path : paths) {
                const QString rel = XPathUtil::relativeXPath(prefixes, path);
                if (!relatives.contains(rel))
                    relatives.append(rel);
            }
            entries.append({ Key::tipTargetPaths, relatives.join(QLatin1Char('\n')) });
        }
    }
    if (setting(Key::tipStatus)) {
        // The status section lists four yes/no flags: empty value, valid (not in invalidCells),
        // modified, and empty row.
        const int cell = row * m_table->colCount + col;
        entries.append({ Key::tipStatus,
            QStringLiteral("Пуст: %1, Валид: %2, Модиф: %3, ПустРяд: %4")
                .arg(bNoYes(m_table->data(row, col).isNull()), bNoYes(!m_table->invalidCells.contains(cell)),
                    bNoYes(m_table->dirtyCells.contains(cell)), bNoYes(m_table->emptyRows.contains(row))) });
    }
    if (entries.isEmpty())
        return m_table->data(row, col);
    return joinTipEntries(entries);
}

bool MyTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only EditRole writes, and only to cells inside the table.
    if (role != Qt::EditRole || !isCell(index))
        return false;
    // The table normalises and validates; its cell signal brings the change back.
    m_table->setData(index.row(), index.column(), value);
    // True is returned whatever the table does with the value; views learn the stored value from
    // the table's cell signal.
    return true;
}

QVariant MyTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // Vertical headers number rows from 1; horizontal headers take the column input's header text,
    // or nothing for a column without one.
    if (orientation == Qt::Vertical)
        return section + 1;
    const InputControl* input = m_table->inputControl(section);
    return input ? input->headerText(false) : QVariant();
}

bool MyTableModel::insertRows(int row, int count, const QModelIndex& parent)
{
    // Only top-level rows exist; views are told of the change by the begin/end pair that the table
    // emits.
    if (parent.isValid())
        return false;
    m_table->insertRows(row, count);
    return true;
}

bool MyTableModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid())
        return false;
    m_table->removeRows(row, count);
    return true;
}

void MyTableModel::removeRowSet(const QVector<int>& rows)
{
    m_table->removeRowSet(rows);
}

Qt::ItemFlags MyTableModel::flags(const QModelIndex& index) const
{
    // Each in-range cell is editable at model level.
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (isCell(index))
        result |= Qt::ItemIsEditable;
    return result;
}

void MyTableModel::procTableChanged()
{
    // A table without cells has no index to name; there is nothing to repaint.
    if (m_table->rowCount == 0 || m_table->colCount == 0)
        return;
    // One range covers every cell: 3 rows by 5 columns runs from (0,0) to (2,4).
    emit dataChanged(index(0, 0), index(m_table->rowCount - 1, m_table->colCount - 1));
}

void MyTableModel::procRowChanged(int row)
{
    // Rows out of range and a table without columns are ignored, because index() would give an
    // invalid end.
    if (row >= 0 && row < m_table->rowCount && m_table->colCount > 0)
        emit dataChanged(index(row, 0), index(row, m_table->colCount - 1));
}

void MyTableModel::procCellChanged(int row, int col)
{
    // index() gives an invalid index for a position outside the table, which drops signals about
    // cells that no longer exist.
    const QModelIndex cell = index(row, col);
    if (cell.isValid())
        emit dataChanged(cell, cell);
}

void MyTableModel::procBeginInsertRows(int first, int last)
{
    // first and last are both inclusive, as beginInsertRows expects.
    beginInsertRows(QModelIndex(), first, last);
}

void MyTableModel::procEndInsertRows()
{
    endInsertRows();
}

void MyTableModel::procBeginRemoveRows(int first, int last)
{
    beginRemoveRows(QModelIndex(), first, last);
}

void MyTableModel::procEndRemoveRows()
{
    endRemoveRows();
}

void MyTableModel::procBeginResetRows()
{
    // A table reset becomes a model reset, so views drop all their indexes and selections.
    beginResetModel();
}

void MyTableModel::procEndResetRows()
{
    endResetModel();
}
