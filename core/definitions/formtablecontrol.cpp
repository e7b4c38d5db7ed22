/*
 * Holds a form table's definition and derives lookups from it. The constructor files a table whose
 * real parent is a form table as nested rather than as a column. readAddPropsFromXml merges
 * attributes from each read. initControl, run once the children exist, computes the spatial flags
 * and the set of column input types that inputControlsByType and hasInputControlType answer from.
 * The nested query reads the nested tables' own sets, so their initControl must have run too.
 */
#include "formtablecontrol.h"

#include "helpers.h"
#include "names.h"

#include <QXmlStreamReader>

FormTableControl::FormTableControl(AbstractControl* parent)
    : AbstractControl(parent)
{
    // A nested form table is not a column of the table it lies in.
    if (realParent && realParent->controlType() == ControlType::FormTable) {
        // Entries are appended here, and later code casts them back to FormTableControl.
        realParent->nestedFormTables.append(this);
        // The table leaves the parent's column list only when it is the last entry there, so an
        // earlier column is never removed.
        if (!realParent->realChildren.isEmpty() && realParent->realChildren.last() == this)
            realParent->realChildren.removeLast();
    }
    possibleAttributes.unite({ AttrName::RefAttr, AttrName::OnlyOneAttr, AttrName::DefaultViewAttr,
        AttrName::TabLabelParentColumnAttr, AttrName::SpatialAttr, AttrName::AlwaysClosedAttr, AttrName::NColAttr,
        AttrName::XColAttr, AttrName::YColAttr, AttrName::RColAttr });
}

void FormTableControl::readAddPropsFromXml(QXmlStreamReader* reader)
{
    // A table is read twice (pack structure, then its own file): absent attributes keep what the first read gave.
    const QXmlStreamAttributes attributes = reader->attributes();
    auto readBool = [&attributes](bool& target, const QString& attribute) {
        const QString text = attributes.value(attribute).toString();
        if (!text.isEmpty())
            target = isTrue(text);
    };
    // Column numbers are 1-based in the files.
    auto readColumn = [&attributes](int& target, const QString& attribute) {
        // For example "3" gives 2, and a text that is not a number gives toInt 0 and so -1.
        const QString text = attributes.value(attribute).toString();
        if (!text.isEmpty())
            target = text.toInt() - 1;
    };
    readBool(ref, AttrName::RefAttr);
    readBool(onlyOne, AttrName::OnlyOneAttr);
    const QString defaultViewText = attributes.value(AttrName::DefaultViewAttr).toString();
    if (!defaultViewText.isEmpty())
        defaultView = defaultViewText.toInt();
    // Kept to 0 or 1 after every read: "5" gives 1 and "-2" gives 0. An absent attribute leaves
    // the earlier value, which is normalised again.
    defaultView = defaultView > 0 ? 1 : 0;
    readColumn(tabLabelParentColumn, AttrName::TabLabelParentColumnAttr);
    readBool(spatial, AttrName::SpatialAttr);
    readBool(alwaysClosed, AttrName::AlwaysClosedAttr);
    readColumn(nCol, AttrName::NColAttr);
    readColumn(xCol, AttrName::XColAttr);
    readColumn(yCol, AttrName::YColAttr);
    readColumn(rCol, AttrName::RColAttr);
}

void FormTableControl::initControl()
{
    // Only the direct nested tables are looked at. spatialChildIndex stays -1 when this table is
    // itself spatial; otherwise it points into nestedFormTables at the first spatial one, for
    // example 1 when only the second is spatial.
    hasSpatial = spatial;
    if (!spatial) {
        for (int i = 0; i < nestedFormTables.size(); ++i) {
            if (static_cast<const FormTableControl*>(nestedFormTables.at(i))->spatial) {
                hasSpatial = true;
                spatialChildIndex = i;
                break;
            }
        }
    }
    // Types come from realChildren only, so the columns of nested tables are left out;
    // hasInputControlType reaches those separately.
    for (const AbstractControl* column : realChildren) {
        if (column->controlType() == ControlType::Input)
            inputTypes.insert(static_cast<const InputControl*>(column)->inputType);
    }
}

QList<int> FormTableControl::inputControlsByType(InputControl::InputType type) const
{
    // The result holds positions in realChildren, that is column indices, in ascending order, and
    // is empty when no column has the type.
    QList<int> result;
    for (int i = 0; i < realChildren.size(); ++i) {
        const AbstractControl* child = realChildren.at(i);
        if (child->controlType() == ControlType::Input && static_cast<const InputControl*>(child)->inputType == type)
            result.append(i);
    }
    return result;
}

bool FormTableControl::hasInputControlType(InputControl::InputType type, bool nested) const
{
    if (inputTypes.contains(type))
        return true;
    if (!nested)
        return false;
    for (const AbstractControl* table : nestedFormTables) {
        if (static_cast<const FormTableControl*>(table)->hasInputControlType(type, true))
            return true;
    }
    return false;
}
