#include "tablechecks.h"

#include "emptyrequireditem.h"
#include "formtablecontrol.h"
#include "nesttable.h"

#include <algorithm>

// The checks of one table before forming live here; the rest of SingleTable
// is in singletable.cpp.

namespace {

// Walks the items of a form table as the required-item tree sees them: groups
// and their children, nested form tables as leaves. The definition tree's own
// tests look only at the paths to the columns and so miss the groups and
// nested form tables that hold no column.
bool anyItemBelow(const AbstractControl* node, bool (*pred)(const AbstractControl*))
{
    for (const AbstractControl* child : node->children) {
        if (pred(child))
            return true;
        if (child->controlType() == AbstractControl::ControlType::Group && anyItemBelow(child, pred))
            return true;
    }
    return false;
}

bool isConditionallyRequired(const AbstractControl* item)
{
    return item->required && !item->absolutelyRequired();
}

bool isExclusiveGroup(const AbstractControl* item)
{
    return item->exclusive && item->controlType() == AbstractControl::ControlType::Group;
}

bool hasConditionalRequiredItems(const AbstractControl* formTable)
{
    return anyItemBelow(formTable, isConditionallyRequired);
}

bool hasExclusiveItems(const AbstractControl* formTable)
{
    return formTable->exclusive || anyItemBelow(formTable, isExclusiveGroup);
}

} // namespace

bool tableIsInvalid(NestTable* table)
{
    return table && !table->valid;
}

bool tableIsEmptyRowsInvalid(NestTable* table)
{
    return table && !table->emptyRowsValid;
}

bool tableIsNotEmptySpatial(NestTable* table)
{
    return table && !table->empty && table->control->spatial;
}

bool tableIsNotEmptyHasExclusiveChildren(NestTable* table)
{
    return table && !table->empty && hasExclusiveItems(table->control);
}

bool tableIsNotEmptyHasConditionalRequiredChildren(NestTable* table)
{
    return table && !table->empty && hasConditionalRequiredItems(table->control);
}

MyIndex SingleTable::firstInvalidCell() const
{
    if (invalidCells.isEmpty() || colCount < 1)
        return MyIndex();
    const int first = *invalidCells.cbegin();
    return MyIndex { const_cast<SingleTable*>(this), first / colCount, first % colCount };
}

int SingleTable::firstIvalidEmptyRow() const
{
    if (emptyRowsValid || emptyRows.isEmpty() || rowCount < 2)
        return -1;
    if (emptyRows.contains(0))
        return 0;
    if (emptyRows.contains(rowCount - 1))
        return rowCount - 1;
    const QList<int> sorted = emptyRows.values();
    if (!control->spatial)
        return sorted.first();
    for (int i = 0; i + 1 < sorted.size(); ++i) {
        if (sorted.at(i + 1) == sorted.at(i) + 1)
            return sorted.at(i + 1);
    }
    return -1;
}

int SingleTable::firstUnclosedRow() const
{
    const int x = control->xCol;
    const int y = control->yCol;
    if (!control->spatial || !control->alwaysClosed || x < 0 || x >= colCount || y < 0 || y >= colCount || rowCount < 1)
        return -1;
    // Empty rows separate the contours.
    const QList<int> separators = emptyRows.values();
    for (int i = 0; i <= separators.size(); ++i) {
        const int start = i == 0 ? 0 : separators.at(i - 1) + 1;
        const int end = i < separators.size() ? separators.at(i) : rowCount;
        if (end < 1 || start >= rowCount)
            return -1;
        if (data(start, x) != data(end - 1, x) || data(start, y) != data(end - 1, y))
            return end - 1;
    }
    return -1;
}

int SingleTable::firstDublicatedRow() const
{
    const int x = control->xCol;
    const int y = control->yCol;
    if (!control->spatial || x < 0 || x >= colCount || y < 0 || y >= colCount || rowCount < 2)
        return -1;
    for (int row = 0; row + 1 < rowCount; ++row) {
        const QVariant& rowX = data(row, x);
        const QVariant& rowY = data(row, y);
        if (!rowX.isNull() && !rowY.isNull() && rowX == data(row + 1, x) && rowY == data(row + 1, y))
            return row + 1;
    }
    return -1;
}

void SingleTable::fillEmptyRequiredItem(int row)
{
    if (!emptyRequiredItem)
        emptyRequiredItem = new EmptyRequiredItem(control, nullptr);
    emptyRequiredItem->resetEmpty();
    for (int col = 0; col < colCount; ++col) {
        if (!data(row, col).isNull())
            emptyRequiredItem->setNotEmptyChild(inputControl(col));
    }
    // A nested table of the row is filled as soon as it holds anything.
    if (const auto* nest = qobject_cast<const NestTable*>(this)) {
        for (int kind = 0; kind < nest->nestedCount; ++kind) {
            const NestTable* child = nest->nestedChild(row, kind);
            if (child && !child->empty)
                emptyRequiredItem->setNotEmptyChild(control->nestedFormTables.at(kind));
        }
    }
}

MyIndex SingleTable::findFirstEmptyRequiredItem()
{
    if (empty || !hasConditionalRequiredItems(control))
        return MyIndex();
    for (int row = 0; row < rowCount; ++row) {
        // Nothing is required of a row that holds nothing: an empty row either
        // separates contours or is reported by the empty-row check.
        if (checkEmptyRow(row))
            continue;
        fillEmptyRequiredItem(row);
        const EmptyRequiredItem* item = emptyRequiredItem->findFirstEmptyRequiredChild();
        if (!item)
            continue;
        // A group is shown by its first column; one with nothing in it stands for itself.
        while (item->control->controlType() == AbstractControl::ControlType::Group && !item->children.isEmpty())
            item = item->children.first();
        return MyIndex { this, row, control->realChildren.indexOf(item->control) };
    }
    return MyIndex();
}

bool SingleTable::warnExclusiveFilledItems(QStringList& list)
{
    if (empty || !hasExclusiveItems(control))
        return false;
    bool appended = false;
    for (int row = 0; row < rowCount; ++row) {
        fillEmptyRequiredItem(row);
        QList<EmptyRequiredItem*> items;
        emptyRequiredItem->findExclusiveFilledChildren(items);
        if (items.isEmpty())
            continue;
        if (!appended)
            list.append(control->labelPath(false, true, true));
        appended = true;
        QStringList paths;
        for (const EmptyRequiredItem* item : qAsConst(items))
            paths.append(item->control->labelPath(false, true, true));
        list.append(QStringLiteral("для записи (ряда) %1 - %2")
                        .arg(QString::number(row + 1), paths.join(QStringLiteral(", "))));
    }
    return appended;
}
