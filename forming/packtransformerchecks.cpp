// The checks of a package before anything is written.
#include "packtransformer.h"

#include "abstractcontrol.h"
#include "formtablecontrol.h"
#include "helpers.h"
#include "nesttable.h"
#include "packholder.h"
#include "tablechecks.h"
#include "treeitem.h"

namespace {

// Gives the table's label path with the same three flags used for every other path this check
// reports.
QString tableLabelPath(const SingleTable* table)
{
    return table->control->labelPath(false, true, true);
}

} // namespace

// Runs the checks in a fixed order. Exclusive-fill findings are only warnings. Each error check
// that fails marks a cell through setError where it has one, reports it and returns false. The
// result is true only when holder->valid is set and no spatial table has an unclosed contour or a
// duplicated consecutive row.
bool PackTransformer::checkRequiredExclusive()
{
    // Clears any earlier mark, so a run that passes leaves no error marked.
    setError(nullptr, -1, -1);

    QList<TreeItem*> exclusiveItems;
    TreeItem::findExclusiveFilledItems(exclusiveItems, root);
    // Filled exclusive items only produce warnings; the check goes on after them.
    if (!exclusiveItems.isEmpty()) {
        showStatus(
            QStringLiteral("Предупреждение! Заполнены взаимоисключающие формы-таблицы или их группы в группе(ах):"));
        for (const TreeItem* item : qAsConst(exclusiveItems))
            showStatus(item->control->labelPath(false, true, true));
    }

    QList<NestTable*> tables;
    holder->findIf(tables, tableIsNotEmptyHasExclusiveChildren);
    QStringList lines;
    for (NestTable* table : qAsConst(tables))
        table->warnExclusiveFilledItems(lines);
    if (!lines.isEmpty()) {
        showStatus(QStringLiteral("Предупреждение! Найдены формы-таблицы, у которых имеются записи (ряды) с "
                                  "заполненными взаимоисключающими полями или их группами:"));
        for (const QString& line : qAsConst(lines))
            showStatus(line);
    }

    // Invalid empty rows stop the check before any required item is looked at. The first table
    // found has its first such row marked, at column 0.
    if (!holder->emptyRowsValid) {
        NestTable* table = holder->findIf(tableIsEmptyRowsInvalid);
        if (!table)
            return false;
        setError(table, table->firstIvalidEmptyRow(), 0);
        showStatus(QStringLiteral("Ошибка! Для формы-таблицы: %1 имеются недопустимые пустые записи (ряды)")
                       .arg(tableLabelPath(table)));
        return false;
    }

    if (const TreeItem* item = TreeItem::findFirstEmptyRequiredItem(root)) {
        const QString path = item->control->labelPath(false, true, true);
        // Only a form-table has a cell to mark, at row 0 and column 0; an empty required group is
        // reported without a mark.
        if (item->control->controlType() != AbstractControl::ControlType::Group) {
            setError(item->table, 0, 0);
            showStatus(QStringLiteral("Ошибка! Не заполнена обязательная форма-таблица: %1").arg(path));
        } else {
            showStatus(QStringLiteral("Ошибка! Не заполнена обязательная группа форм-таблиц: %1").arg(path));
        }
        return false;
    }

    tables.clear();
    holder->findIf(tables, tableIsNotEmptyHasConditionalRequiredChildren);
    for (NestTable* table : qAsConst(tables)) {
        const MyIndex found = table->findFirstEmptyRequiredItem();
        // A result with no table or a negative row or column means nothing is missing there, so
        // the next table is tried.
        if (!found.table || found.row < 0 || found.col < 0)
            continue;
        setError(found.table, found.row, found.col);
        showStatus(QStringLiteral(
            "Ошибка! Для формы-таблицы: %1 для записи (ряда): %2 не заполнено обязательное поле или группа")
                       .arg(tableLabelPath(table), QString::number(found.row + 1)));
        return false;
    }

    // Every spatial table is checked for an unclosed contour before any is checked for duplicates.
    // An unclosed contour in a later table is therefore reported ahead of a duplicate in an
    // earlier one.
    if (holder->valid) {
        tables.clear();
        holder->findIf(tables, tableIsNotEmptySpatial);
        for (NestTable* table : qAsConst(tables)) {
            const int row = table->firstUnclosedRow();
            if (row >= 0) {
                setError(table, row, 0);
                showStatus(QStringLiteral(
                    "Ошибка! Для формы-таблицы с пространственными данными: %1 обнаружен незамкнутый контур")
                               .arg(tableLabelPath(table)));
                return false;
            }
        }
        for (NestTable* table : qAsConst(tables)) {
            const int row = table->firstDublicatedRow();
            if (row >= 0) {
                setError(table, row, 0);
                showStatus(QStringLiteral("Ошибка! Для формы-таблицы с пространственными данными: %1 обнаружено два "
                                          "подряд идущих ряда с одинаковыми координатами")
                               .arg(tableLabelPath(table)));
                return false;
            }
        }
        return true;
    }

    // When the holder is not valid, the first invalid table's first invalid cell is marked, and
    // the result is false in every case.
    NestTable* table = holder->findIf(tableIsInvalid);
    if (!table)
        return false;
    const MyIndex cell = table->firstInvalidCell();
    setError(cell.table, cell.row, cell.col);
    showStatus(
        QStringLiteral("Ошибка! Форма-таблица: %1 имеет некорректно заполненные поля").arg(tableLabelPath(table)));
    return false;
}
