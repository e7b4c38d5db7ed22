/*
 * Picks the icons shown for package-tree nodes. A form table's icon follows its flags in a fixed
 * order, and there is one group icon. Each icon is loaded from resources once, into a
 * function-local static.
 */
#include "nodeicons.h"

#include "formtablecontrol.h"

QIcon tableIcon(const AbstractControl* control)
{
    if (!control || control->controlType() != AbstractControl::ControlType::FormTable)
        return QIcon();
    static const QIcon dictionary(QStringLiteral(":/images/Table-Dictionary.png"));
    static const QIcon spatial(QStringLiteral(":/images/Table-Spatial.png"));
    static const QIcon one(QStringLiteral(":/images/Table-One.png"));
    static const QIcon normal(QStringLiteral(":/images/Table-Normal.png"));
    // The cast relies on the type check above; any other control has already returned an empty
    // icon.
    const auto* table = static_cast<const FormTableControl*>(control);
    // ref is checked before spatial, and spatial before onlyOne, so a table with several flags set
    // shows only the first icon.
    if (table->ref)
        return dictionary;
    if (table->spatial)
        return spatial;
    return table->onlyOne ? one : normal;
}

QIcon groupIcon()
{
    static const QIcon group(QStringLiteral(":/images/Group.png"));
    return group;
}
