/*
 * Holds one form table's cells in a flat vector, with cell (row, col) at row * colCount + col.
 * Index sets mark empty rows and dirty, invalid and GUID cells, and every row operation shifts,
 * removes or remaps them in step with the cells. A cell write is normalised and validated through
 * the column's normaliser, optionally under a dependent-select filter drawn from a dictionary
 * table and an external table, and then updates row and table flags. The four table flags change
 * only through setters that call announceFlag, which a subclass can extend. Between startLoading
 * and finishLoading, per-write bookkeeping is skipped and later recomputed. Key/value dictionaries
 * per column pair are cached lazily.
 */
#include "singletable.h"

#include "emptyrequireditem.h"
#include "formtablecontrol.h"
#include "helpers.h"
#include "inputnormalizer.h"
#include "names.h"

#include <algorithm>

namespace {

const QVariant& nullVariant()
{
    // A static null QVariant lets data() return a reference even for a cell out of range.
    static const QVariant value;
    return value;
}

// Whether column col of a table of kind `name` controls a dependent select of
// the form table or of one nested in it.
bool controlsSelects(const FormTableControl* kind, const QString& name, int col)
{
    // A select depends on column col of table name when it is extended, has a filter column, and
    // names that table and column as its external source.
    for (const AbstractControl* child : kind->realChildren) {
        if (child->controlType() != AbstractControl::ControlType::Input)
            continue;
        const auto* input = static_cast<const InputControl*>(child);
        if (input->inputType == InputControl::InputType::Select && input->extended && input->filterColumn >= 0
            && input->externalColumn == col && input->externalFormTable == name)
            return true;
    }
    // Nested definitions are searched too, since a select in a nested table may be filtered by
    // this table's column.
    for (const AbstractControl* nested : kind->nestedFormTables) {
        if (controlsSelects(static_cast<const FormTableControl*>(nested), name, col))
            return true;
    }
    return false;
}

// The columns of a form table that control dependent selects, found once per
// form table (definitions live as long as the process): every cell written asks.
const QSet<int>& controllingColumns(const FormTableControl* kind)
{
    static QHash<const FormTableControl*, QSet<int>> known;
    auto it = known.find(kind);
    if (it == known.end()) {
        QSet<int> columns;
        // Each column index is tested against the table's own name, so only selects filtered by
        // this kind of table count.
        for (int c = 0; c < kind->realChildren.size(); ++c) {
            if (controlsSelects(kind, kind->name, c))
                columns.insert(c);
        }
        it = known.insert(kind, columns);
    }
    return it.value();
}

} // namespace

SingleTable::SingleTable(FormTableControl* control, QObject* parent)
    : QObject(parent)
    , control(control)
    , colCount(control->realChildren.size())
{
    setObjectName(control->name);
    // The GUID columns are found once. setData and storeGuidCellsForRows then use this list
    // instead of asking the definition.
    for (int c = 0; c < colCount; ++c) {
        InputControl* input = inputControl(c);
        if (input && input->inputType == InputControl::InputType::Guid)
            m_guidCols.append(c);
    }
}

SingleTable::~SingleTable()
{
    // The table owns emptyRequiredItem and deletes it with itself.
    delete emptyRequiredItem;
}

InputControl* SingleTable::inputControl(int col) const
{
    if (col < 0 || col >= colCount)
        return nullptr;
    // Read from the definition each time: a copy would cost every table a heap block.
    AbstractControl* child = control->realChildren.at(col);
    // A column whose definition is not an input control yields null, so callers treat it as having
    // no normaliser and no select.
    return child->controlType() == AbstractControl::ControlType::Input ? static_cast<InputControl*>(child) : nullptr;
}

InputNormalizer* SingleTable::normalizer(int col) const
{
    InputControl* input = inputControl(col);
    return input ? input->normalizer : nullptr;
}

const QVariant& SingleTable::data(int row, int col) const
{
    // Out of range yields the shared null value and never fails.
    if (row < 0 || row >= rowCount || col < 0 || col >= colCount)
        return nullVariant();
    return cells.at(row * colCount + col);
}

const QVariant& SingleTable::normData(int row, int col) const
{
    // Invalid cells read as null here, so consumers of normalised data never see a value that
    // failed validation.
    if (invalidCells.contains(row * colCount + col))
        return nullVariant();
    return data(row, col);
}

bool SingleTable::setData(int row, int col, const QVariant& value)
{
    if (row < 0 || row >= rowCount || col < 0 || col >= colCount)
        return false;
    const InputNormalizer* norm = normalizer(col);
    SelectFilter filter;
    const SelectFilter* rowFilter = selectFilter(row, col, &filter) ? &filter : nullptr;
    QVariant v = value;
    const bool ok = norm ? norm->normalizeValue(v, rowFilter) : true;
    const int index = row * colCount + col;
    // The comparison comes after normalisation, so a write that normalises to the stored value
    // changes nothing and returns false.
    if (sameValue(cells.at(index), v))
        return false;
    // A failed normalisation already makes the cell invalid, without asking validateValue.
    const bool isValid = ok && (norm ? norm->validateValue(v, rowFilter) : true);
    cells[index] = v;
    setCellInvalid(row, col, !isValid);
    // Dependent selects are rechecked before the loading return, so their marks follow the
    // controlling cell during loading too.
    if (controllingColumns(control).contains(col))
        recheckSelectsFilteredBy(this, row, col);
    // While loading, dirty marks, GUID tracking, signals and flag updates are skipped, and
    // finishLoading recomputes the flags afterwards.
    if (loading)
        return true;

    setCellDirty(row, col, true);
    if (m_guidCols.contains(col)) {
        regeneratedGuidCells.insert(index);
        if (allOwnGuidsRegenerated())
            announceAllGuidsRegenerated();
    }
    emit cellValueChanged(row, col);
    // A non-null value makes the row non-empty at once, while a null one needs a scan of the row
    // and its instances.
    setRowEmpty(row, v.isNull() ? checkEmptyRow(row) : false);
    setModified(true);
    setEmpty(checkEmpty());
    setValid(checkValid());
    // Dictionaries keyed on or showing this column drop their entries and refill on the next
    // request.
    maybeClearKeyValueHash(col);
    return true;
}

QString SingleTable::stringData(int row, int col, bool userForm) const
{
    const QVariant& value = data(row, col);
    if (value.isNull())
        return QString();
    const InputControl* input = inputControl(col);
    // In user form a select shows the display value from its foreign table rather than the stored
    // key.
    if (userForm && input && input->inputType == InputControl::InputType::Select)
        return foreignData(row, col);
    if (const InputNormalizer* norm = normalizer(col))
        return norm->variantToString(value, userForm);
    return value.toString();
}

void SingleTable::revalidateData(int row, int col)
{
    if (row < 0 || row >= rowCount || col < 0 || col >= colCount)
        return;
    // The normaliser never passes a text kept from a failed conversion, so a value
    // that could not be normalised stays invalid here too.
    const InputNormalizer* norm = normalizer(col);
    SelectFilter filter;
    const SelectFilter* rowFilter = selectFilter(row, col, &filter) ? &filter : nullptr;
    // A column without a normaliser is always valid.
    setCellInvalid(row, col, norm && !norm->validateValue(data(row, col), rowFilter));
    setValid(checkValid());
}

void SingleTable::recheckSelectsFilteredBy(const SingleTable* external, int externalRow, int col)
{
    for (int c = 0; c < colCount; ++c) {
        const InputControl* input = inputControl(c);
        // Only selects filtered by column col of that same external table are affected.
        if (!input || input->externalColumn != col || externalTables.value(c) != external)
            continue;
        // A select filtered by its own row's cell depends on that row alone.
        const int first = external == this ? externalRow : 0;
        const int last = external == this ? externalRow : rowCount - 1;
        for (int r = first; r <= last; ++r)
            recheckFilteredCell(r, c);
    }
}

void SingleTable::recheckFilteredCell(int row, int col)
{
    const QVariant& value = data(row, col);
    // An empty cell's validity owes nothing to the filter, and an empty row's cells are never marked.
    if (value.isNull() || (!loading && emptyRows.contains(row)))
        return;
    const InputNormalizer* norm = normalizer(col);
    if (!norm)
        return;
    SelectFilter filter;
    const SelectFilter* rowFilter = selectFilter(row, col, &filter) ? &filter : nullptr;
    setCellInvalid(row, col, !norm->validateValue(value, rowFilter));
    // During loading only the cell mark is set, and finishLoading computes the valid flag once at
    // the end.
    if (!loading)
        setValid(checkValid());
}

void SingleTable::revalidateRow(int row)
{
    for (int c = 0; c < colCount; ++c)
        revalidateData(row, c);
}

bool SingleTable::setCellInvalid(int row, int col, bool invalid)
{
    if (row < 0 || row >= rowCount || col < 0 || col >= colCount)
        return false;
    const int index = row * colCount + col;
    // Returns whether the mark changed. The status signal is emitted only on a change.
    if (invalid == invalidCells.contains(index))
        return false;
    if (invalid)
        invalidCells.insert(index);
    else
        invalidCells.remove(index);
    emit cellStatusChanged(row, col);
    return true;
}

bool SingleTable::setCellDirty(int row, int col, bool dirty)
{
    if (row < 0 || row >= rowCount || col < 0 || col >= colCount)
        return false;
    const int index = row * colCount + col;
    if (dirty == dirtyCells.contains(index))
        return false;
    if (dirty)
        dirtyCells.insert(index);
    else
        dirtyCells.remove(index);
    emit cellStatusChanged(row, col);
    return true;
}

bool SingleTable::setRowEmpty(int row, bool isEmpty)
{
    if (row < 0 || row >= rowCount || emptyRows.contains(row) == isEmpty)
        return false;
    if (isEmpty) {
        addEmptyRow(row);
        for (int c = 0; c < colCount; ++c) {
            // Becoming empty removes every invalid mark in the row, so no stale mark survives to
            // fail checkValid.
            if (invalidCells.remove(row * colCount + c))
                emit cellStatusChanged(row, c);
        }
        setValid(checkValid());
    } else {
        removeEmptyRow(row);
        // A value holds the mark its write gave it, kept up to date by the cells that
        // filter it; only an empty cell's mark depends on its row being filled. The
        // valid flag follows cell by cell all the same.
        for (int c = 0; c < colCount; ++c) {
            if (data(row, c).isNull())
                revalidateData(row, c);
            else
                setValid(checkValid());
        }
    }
    emit rowStatusChanged(row);
    // A row's emptiness can change whether the table's empty rows are allowed.
    setEmptyRowsValid(checkEmptyRowsValid());
    return true;
}

void SingleTable::addEmptyRow(int row)
{
    if (emptyRows.contains(row))
        return;
    emptyRows.insert(row);
    // m_adjacentEmptyRows counts pairs of consecutive empty rows. Example: with empty rows {4, 6},
    // adding 5 adds two pairs.
    m_adjacentEmptyRows += int(emptyRows.contains(row - 1)) + int(emptyRows.contains(row + 1));
}

void SingleTable::removeEmptyRow(int row)
{
    if (!emptyRows.remove(row))
        return;
    // Counted after the removal, so only neighbours still empty are subtracted. Each pair touching
    // a removed block is subtracted once.
    m_adjacentEmptyRows -= int(emptyRows.contains(row - 1)) + int(emptyRows.contains(row + 1));
}

void SingleTable::setModified(bool value)
{
    // Each setter announces only real changes, so listeners never hear a repeated value.
    if (modified == value)
        return;
    modified = value;
    announceFlag(Flag::Modified, value);
}

void SingleTable::setEmpty(bool value)
{
    if (empty == value)
        return;
    empty = value;
    announceFlag(Flag::Empty, value);
}

void SingleTable::setValid(bool value)
{
    if (valid == value)
        return;
    valid = value;
    announceFlag(Flag::Valid, value);
}

void SingleTable::setEmptyRowsValid(bool value)
{
    if (emptyRowsValid == value)
        return;
    emptyRowsValid = value;
    announceFlag(Flag::EmptyRowsValid, value);
}

void SingleTable::announceFlag(Flag flag, bool value)
{
    switch (flag) {
    case Flag::Modified:
        emit modifiedStatusChanged(value);
        break;
    case Flag::Empty:
        emit emptyStatusChanged(value);
        break;
    case Flag::Valid:
        emit validStatusChanged(value);
        break;
    case Flag::EmptyRowsValid:
        emit emptyRowsValidStatusChanged(value);
        break;
    }
    // Every flag change is also emitted as tableStatusChanged with this table, which nested owners
    // relay upward.
    emit tableStatusChanged(this);
}

void SingleTable::announceAllGuidsRegenerated()
{
    emit allGuidsRegenerated();
}

QString SingleTable::labelText(bool marks) const
{
    return control->labelText(marks);
}

QString SingleTable::labelPath(bool marks, bool skipTop) const
{
    return control->labelPath(marks, skipTop, false);
}

QString SingleTable::xmlPath(bool byName) const
{
    const QObject* owner = parent();
    // The position is one-based among all the owner's QObject children, tables or not. Without an
    // owner it is 0.
    const int position = owner ? owner->children().indexOf(const_cast<SingleTable*>(this)) + 1 : 0;
    return TagName::PackTag + QLatin1Char('/') + xmlStep(TagName::FormTableTag, objectName(), position, byName);
}

QString SingleTable::xmlStep(const QString& tag, const QString& name, int position, bool byName)
{
    // The step is by name when asked and the name is non-empty, otherwise by position.
    if (byName && !name.isEmpty())
        return tag + QStringLiteral("[@Name=\"%1\"]").arg(name);
    return tag + QStringLiteral("[%1]").arg(position);
}

bool SingleTable::hasNotRegeneratedGuids() const
{
    return !allOwnGuidsRegenerated();
}

void SingleTable::getIndexesByInputType(QList<MyIndex>& list, InputControl::InputType type, bool withNull) const
{
    // A table flagged empty holds only null cells, so without withNull it is skipped at once.
    if (empty && !withNull)
        return;
    const QList<int> cols = control->inputControlsByType(type);
    if (cols.isEmpty())
        return;
    for (int r = 0; r < rowCount; ++r) {
        for (int c : cols) {
            // The handles carry a non-const pointer, since MyIndex holds a SingleTable* that
            // callers may use to write.
            if (withNull || !cells.at(r * colCount + c).isNull())
                list.append(MyIndex { const_cast<SingleTable*>(this), r, c });
        }
    }
}

bool SingleTable::checkEmptyRow(int row) const
{
    // A row out of range counts as empty.
    if (row < 0 || row >= rowCount)
        return true;
    for (int c = 0; c < colCount; ++c) {
        if (!cells.at(row * colCount + c).isNull())
            return false;
    }
    return true;
}

bool SingleTable::checkEmptyRowsValid() const
{
    if (emptyRows.isEmpty() || rowCount <= 1)
        return true;
    // A single empty row separates two contours of a coordinate table; in any
    // other table no row may stay empty.
    if (!control->spatial)
        return false;
    // In a spatial table a separator may be neither the first nor the last row, and no two may
    // touch. Example: five rows with {2} empty is valid, but {2, 3} gives one adjacent pair and is
    // not.
    if (emptyRows.contains(0) || emptyRows.contains(rowCount - 1))
        return false;
    return m_adjacentEmptyRows == 0;
}

bool SingleTable::checkEmpty() const
{
    // emptyRows holds only rows in range, so equality means every row is empty. A table with no
    // rows counts as empty.
    return rowCount == emptyRows.size();
}

bool SingleTable::checkValid() const
{
    return invalidCells.isEmpty();
}

void SingleTable::appendRows(int count)
{
    // An onlyOne table accepts rows only while it has none.
    if (count < 1 || (control->onlyOne && rowCount > 0))
        return;
    const int first = rowCount;
    emit beginInsertRows(first, first + count - 1);
    cells.resize((first + count) * colCount);
    rowCount = first + count;
    // The GUID cells of the new rows are recorded in guidCells. All new rows start with null cells
    // and are marked empty.
    if (hasGuidColumn())
        storeGuidCellsForRows(first, count);
    for (int r = first; r < rowCount; ++r)
        addEmptyRow(r);
    emit endInsertRows();
    if (!loading)
        updateFlagsAfterRowChange();
}

void SingleTable::insertRows(int first, int count)
{
    if (count < 1 || first < 0 || first > rowCount || (control->onlyOne && rowCount > 0))
        return;
    emit beginInsertRows(first, first + count - 1);
    cells.insert(first * colCount, count * colCount, QVariant());
    rowCount += count;

    // The new rows split the pair (first - 1, first); addEmptyRow counts their own pairs.
    if (emptyRows.contains(first - 1) && emptyRows.contains(first))
        --m_adjacentEmptyRows;
    emptyRows.insertGap(first, count);
    dirtyCells.insertGap(first * colCount, count * colCount);
    invalidCells.insertGap(first * colCount, count * colCount);
    if (hasGuidColumn()) {
        guidCells.insertGap(first * colCount, count * colCount);
        regeneratedGuidCells.insertGap(first * colCount, count * colCount);
        storeGuidCellsForRows(first, count);
    }
    for (int r = first; r < first + count; ++r)
        addEmptyRow(r);
    // The rows kept for the keys after the gap moved.
    for (auto it = keyValueHash.begin(); it != keyValueHash.end(); ++it)
        it.value()->forgetRows();
    emit endInsertRows();
    if (!loading)
        updateFlagsAfterRowChange();
}

void SingleTable::removeRows(int first, int count)
{
    if (count < 1 || first < 0 || first + count > rowCount)
        return;
    emit beginRemoveRows(first, first + count - 1);
    // The rows leave emptyRows one by one before removeRange renumbers the rest, so pair counting
    // sees the old numbers.
    for (int r = first; r < first + count; ++r)
        removeEmptyRow(r);
    emptyRows.removeRange(first, count);
    // The rows around the removed ones become neighbours.
    if (emptyRows.contains(first - 1) && emptyRows.contains(first))
        ++m_adjacentEmptyRows;
    dirtyCells.removeRange(first * colCount, count * colCount);
    invalidCells.removeRange(first * colCount, count * colCount);
    if (hasGuidColumn()) {
        guidCells.removeRange(first * colCount, count * colCount);
        regeneratedGuidCells.removeRange(first * colCount, count * colCount);
    }
    cells.remove(first * colCount, count * colCount);
    rowCount -= count;
    // The whole dictionary cache is dropped because every stored row after the removal has moved.
    keyValueHash.clear();
    emit endRemoveRows();
    if (!loading)
        updateFlagsAfterRowChange();
}

void SingleTable::removeRowSet(QVector<int> rows)
{
    // Rows are sorted and deduplicated, rows out of range are dropped, and consecutive rows are
    // merged. Example: {7, 2, 3, 3, 9, 8} gives runs (2, 2) and (7, 3).
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QVector<QPair<int, int>> runs;
    for (int row : qAsConst(rows)) {
        if (row < 0 || row >= rowCount)
            continue;
        if (!runs.isEmpty() && runs.last().first + runs.last().second == row)
            ++runs.last().second;
        else
            runs.append(qMakePair(row, 1));
    }
    // Past FewRuns runs, one reset pass replaces many separate removals.
    if (runs.size() > FewRuns) {
        removeRuns(runs);
        return;
    }
    // From the bottom up, so the runs still to remove keep their numbers.
    for (int i = runs.size() - 1; i >= 0; --i)
        removeRows(runs.at(i).first, runs.at(i).second);
}

void SingleTable::removeRuns(const QVector<QPair<int, int>>& runs)
{
    emit beginResetRows();
    const int oldRows = rowCount;
    // newRow maps each old row to its new number, or -1 if removed. Runs must be ascending and
    // disjoint, as removeRowSet makes them. Example: six rows with runs (1, 2) and (4, 1) give [0,
    // -1, -1, 1, -1, 2] and kept 3.
    QVector<int> newRow(oldRows, -1);
    int kept = 0;
    int next = 0;
    for (const QPair<int, int>& run : runs) {
        for (; next < run.first; ++next)
            newRow[next] = kept++;
        next = run.first + run.second;
    }
    for (; next < oldRows; ++next)
        newRow[next] = kept++;

    // Moving in ascending order never overwrites a source before it is read, because a row's
    // target is never above it.
    for (int r = 0; r < oldRows; ++r) {
        const int to = newRow.at(r);
        if (to < 0 || to == r)
            continue;
        for (int c = 0; c < colCount; ++c)
            cells[to * colCount + c] = std::move(cells[r * colCount + c]);
    }
    cells.resize(kept * colCount);
    remapCells(emptyRows, newRow, 1);
    // Recounted from scratch, since the remap can bring any empty rows together.
    m_adjacentEmptyRows = 0;
    for (int row : qAsConst(emptyRows))
        m_adjacentEmptyRows += int(emptyRows.contains(row + 1));
    remapCells(dirtyCells, newRow, colCount);
    remapCells(invalidCells, newRow, colCount);
    // The GUID sets are remapped unconditionally, because remapCells returns at once on an empty
    // set.
    remapCells(guidCells, newRow, colCount);
    remapCells(regeneratedGuidCells, newRow, colCount);
    rowCount = kept;
    keyValueHash.clear();
    emit endResetRows();
    if (!loading)
        updateFlagsAfterRowChange();
}

void SingleTable::remapCells(IndexMarks& set, const QVector<int>& newRow, int colCount)
{
    if (set.isEmpty() || colCount < 1)
        return;
    IndexMarks moved;
    for (int index : qAsConst(set)) {
        // The parameter colCount is 1 for row sets. newRow.value gives -1 past its end, so those
        // entries drop too. Example: index 13 with colCount 4 is row 3, column 1.
        const int row = newRow.value(index / colCount, -1);
        if (row >= 0)
            moved.insert(row * colCount + index % colCount);
    }
    set = std::move(moved);
}

void SingleTable::updateFlagsAfterRowChange()
{
    // Any row change marks the table modified, even if its content ends up the same.
    setModified(true);
    setEmpty(checkEmpty());
    setValid(checkValid());
    setEmptyRowsValid(checkEmptyRowsValid());
}

void SingleTable::clear()
{
    if (rowCount > 0) {
        emit beginRemoveRows(0, rowCount - 1);
        dirtyCells.clear();
        invalidCells.clear();
        guidCells.clear();
        regeneratedGuidCells.clear();
        emptyRows.clear();
        m_adjacentEmptyRows = 0;
        cells.clear();
        keyValueHash.clear();
        // The key and value column sets are forgotten with the dictionaries, so later writes do
        // not look for cleared entries.
        keyCols.clear();
        valueCols.clear();
        rowCount = 0;
        emit endRemoveRows();
    }
    // Also without rows: a table left modified here would keep its document
    // modified-looking and hide every later edit from it.
    setModified(false);
    setEmpty(true);
    setValid(true);
    setEmptyRowsValid(true);
}

void SingleTable::setNotModified()
{
    if (!modified)
        return;
    // The marks are copied first because the set is changed while the loop runs. A status signal
    // is emitted for each cell that had been dirty.
    const QList<int> dirty = dirtyCells.values();
    for (int index : dirty) {
        dirtyCells.remove(index);
        emit cellStatusChanged(index / colCount, index % colCount);
    }
    setModified(false);
}

void SingleTable::startLoading()
{
    loading = true;
}

void SingleTable::finishLoading()
{
    loading = false;
    // Writes during loading skipped row emptiness, so every row is reassessed. Through setRowEmpty
    // this also revalidates cells and the empty-rows flag where a row changed.
    for (int r = 0; r < rowCount; ++r)
        setRowEmpty(r, checkEmptyRow(r));
    setEmpty(checkEmpty());
    setValid(checkValid());
}

void SingleTable::storeGuidCellsForRows(int first, int count)
{
    for (int r = first; r < first + count; ++r) {
        for (int c : qAsConst(m_guidCols))
            guidCells.insert(r * colCount + c);
    }
}

void SingleTable::correctIndexesForInsert(int position, int count, QSet<int>& set, int end)
{
    // Shifts every index at or after position up by count. Example: {1, 5} with position 3 and
    // count 2 gives {1, 7}.
    if (set.isEmpty() || count <= 0)
        return;
    QVector<int> moved;
    // When end is given, it must bound the indices present. Only [position, end) is scanned, which
    // is chosen when that range is shorter than the set.
    if (end >= 0 && end - position < set.size()) {
        for (int i = position; i < end; ++i) {
            if (set.remove(i))
                moved.append(i);
        }
    } else {
        for (auto it = set.begin(); it != set.end();) {
            if (*it >= position) {
                moved.append(*it);
                it = set.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (int i : qAsConst(moved))
        set.insert(i + count);
}

void SingleTable::correctIndexesForRemove(int position, int count, QSet<int>& set, int end)
{
    // Drops indices in [position, position+count) and shifts later ones down. Example: {1, 4, 6}
    // with position 3 and count 2 gives {1, 4}.
    if (set.isEmpty() || count <= 0)
        return;
    QVector<int> moved;
    if (end >= 0 && end - position < set.size()) {
        for (int i = position; i < position + count && i < end; ++i)
            set.remove(i);
        for (int i = position + count; i < end; ++i) {
            if (set.remove(i))
                moved.append(i);
        }
    } else {
        for (auto it = set.begin(); it != set.end();) {
            if (*it >= position) {
                if (*it >= position + count)
                    moved.append(*it);
                it = set.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (int i : qAsConst(moved))
        set.insert(i - count);
}

SingleTable* SingleTable::findTableOnParents(const QString& name) const
{
    if (name.isEmpty())
        return nullptr;
    const QObject* child = this;
    // Each ancestor is asked in turn, nearest first. Table ancestors answer through
    // childTableNamed, which also gets the child on the path, while other objects scan their
    // direct children.
    for (const QObject* ancestor = parent(); ancestor; child = ancestor, ancestor = ancestor->parent()) {
        const SingleTable* table = qobject_cast<const SingleTable*>(ancestor);
        SingleTable* found = table ? table->childTableNamed(child, name) : firstChildTableNamed(ancestor, name);
        if (found)
            return found;
    }
    return nullptr;
}

SingleTable* SingleTable::childTableNamed(const QObject* child, const QString& name) const
{
    Q_UNUSED(child)
    return firstChildTableNamed(this, name);
}

SingleTable* SingleTable::firstChildTableNamed(const QObject* ancestor, const QString& name)
{
    // Returns the first direct child that is a table with that objectName. Deeper descendants are
    // not searched.
    for (QObject* candidate : ancestor->children()) {
        SingleTable* table = qobject_cast<SingleTable*>(candidate);
        if (table && table->objectName() == name)
            return table;
    }
    return nullptr;
}

void SingleTable::bindForeignExternalTables()
{
    for (int c = 0; c < colCount; ++c) {
        InputControl* input = inputControl(c);
        if (!input || input->inputType != InputControl::InputType::Select)
            continue;
        // Columns already bound are skipped, so calling this again only fills what was missing.
        if (!foreignTables.contains(c)) {
            if (SingleTable* table = findTableOnParents(input->foreignFormTable)) {
                foreignTables.insert(c, table);
                // For a dictionary table, the column's normaliser gets the key/display dictionary
                // to check and show values.
                if (table->control->ref) {
                    const QSharedPointer<KeyValueDictionary> dictionary
                        = table->getColPairKeyValueHash(input->foreignKeyColumn, input->foreignDisplayColumn);
                    if (input->normalizer)
                        input->normalizer->dictionary = dictionary;
                }
            } else {
                showStatus(QStringLiteral("Не найдена справочная таблица %1 для поля %2 в таблице %3")
                               .arg(input->foreignFormTable, input->name, objectName()));
            }
        }
        // An external table is bound only for an extended select with an external column and table
        // name. A missing table is reported the same way.
        if (input->extended && input->externalColumn >= 0 && !externalTables.contains(c)
            && !input->externalFormTable.isEmpty()) {
            if (SingleTable* table = findTableOnParents(input->externalFormTable))
                externalTables.insert(c, table);
            else
                showStatus(QStringLiteral("Не найдена внешняя таблица %1 для поля %2 в таблице %3")
                               .arg(input->externalFormTable, input->name, objectName()));
        }
    }
}

void SingleTable::maybeFillKeyValueHash(int keyCol, int valueCol)
{
    keyCols.insert(keyCol);
    valueCols.insert(valueCol);
    // The column numbers are recorded so that maybeClearKeyValueHash can tell quickly whether a
    // write matters. A cleared dictionary stays in the map and refills here on the next request.
    QSharedPointer<KeyValueDictionary>& entry = keyValueHash[qMakePair(keyCol, valueCol)];
    if (!entry)
        entry = QSharedPointer<KeyValueDictionary>::create();
    if (!entry->isEmpty())
        return;
    for (int r = 0; r < rowCount; ++r)
        entry->insert(data(r, keyCol).toString(), data(r, valueCol).toString(), r);
}

int SingleTable::firstRowOfKey(int keyCol, const QString& key, bool* known) const
{
    // Only a dictionary already filled answers: filling one here would read
    // every row, which is what the caller avoids.
    for (auto it = keyValueHash.cbegin(); it != keyValueHash.cend(); ++it) {
        // Any filled dictionary keyed on keyCol with row information answers, whatever its value
        // column.
        if (it.key().first == keyCol && it.value() && !it.value()->isEmpty() && it.value()->rowsKnown()) {
            *known = true;
            return it.value()->firstRow(key);
        }
    }
    *known = false;
    return -1;
}

void SingleTable::maybeClearKeyValueHash(int col)
{
    // A column used by no dictionary costs only two set lookups per write.
    if (!keyCols.contains(col) && !valueCols.contains(col))
        return;
    for (auto it = keyValueHash.begin(); it != keyValueHash.end(); ++it) {
        if (it.key().first == col || it.key().second == col)
            it.value()->clear();
    }
}

QString SingleTable::keyValueData(const QString& key, int keyCol, int valueCol)
{
    if (keyCol < 0 || keyCol >= colCount || valueCol < 0 || valueCol >= colCount)
        return QString();
    maybeFillKeyValueHash(keyCol, valueCol);
    // The entry always exists here, because maybeFillKeyValueHash created it.
    return keyValueHash.value(qMakePair(keyCol, valueCol))->value(key);
}

QSharedPointer<KeyValueDictionary> SingleTable::getColPairKeyValueHash(int keyCol, int valueCol)
{
    // The dictionary is shared, so a normaliser holding it sees the refills done here.
    maybeFillKeyValueHash(keyCol, valueCol);
    return keyValueHash.value(qMakePair(keyCol, valueCol));
}

bool SingleTable::selectFilter(int row, int col, SelectFilter* filter) const
{
    const InputControl* input = inputControl(col);
    if (!input || input->inputType != InputControl::InputType::Select || !input->extended || input->externalColumn < 0
        || input->filterColumn < 0)
        return false;
    SingleTable* dictionary = foreignTables.value(col);
    const SingleTable* external = externalTables.value(col);
    if (!dictionary || !external || !dictionary->control->ref || input->foreignKeyColumn >= dictionary->colCount
        || input->filterColumn >= dictionary->colCount)
        return false;
    // This table's own cell filters the same row. An ancestor's cell filters through the row that
    // owns this instance.
    const int externalRow = external == this ? row : ownerRowIn(external);
    if (externalRow < 0 || externalRow >= external->rowCount)
        return false;
    const QString value = external->data(externalRow, input->externalColumn).toString();
    // An empty controlling value means no filter, and the select is validated unfiltered.
    if (value.isEmpty())
        return false;
    filter->filterOfKey = dictionary->getColPairKeyValueHash(input->foreignKeyColumn, input->filterColumn);
    filter->value = value;
    // A dictionary that yields no key/filter pairs also counts as no filter.
    return !filter->filterOfKey->isEmpty();
}

int SingleTable::ownerRowIn(const SingleTable*) const
{
    // A flat table has no owner, so it has no row in any ancestor.
    return -1;
}

QString SingleTable::foreignData(int row, int col) const
{
    SingleTable* table = foreignTables.value(col);
    InputControl* input = inputControl(col);
    if (!table || !input)
        return QString();
    const int keyCol = input->foreignKeyColumn;
    const int valueCol = input->foreignDisplayColumn;
    if (keyCol < 0 || keyCol >= table->colCount || valueCol < 0 || valueCol >= table->colCount)
        return QString();
    // The cell stores the key, and the foreign table's dictionary turns it into the value shown.
    const QString key = data(row, col).toString();
    const QSharedPointer<KeyValueDictionary> dictionary
        = table->getColPairKeyValueHash(keyCol, valueCol);
    // A key the dictionary lacks is shown as it is: the cell holds it, marked invalid.
    if (!dictionary || !dictionary->contains(key))
        return key;
    return dictionary->value(key);
}
