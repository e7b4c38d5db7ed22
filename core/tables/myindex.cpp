/*
 * Reads the indexed cell's value, or a null QVariant without table.
 */
#include "myindex.h"

#include "singletable.h"

QVariant MyIndex::data() const
{
    if (!table)
        return QVariant();
    return table->data(row, col);
}
