/*
 * Builds a tree of items that mirrors the child controls of a form table, and only the root
 * indexes every item below it by its control. To examine a row, resetEmpty marks the whole tree
 * empty, and each filled control is then marked with setNotEmpty, which also marks all its
 * ancestors. The queries then read this state: which items are required, the first one that is
 * empty but required, which exclusive items have more than one filled child, and a tab-separated
 * dump.
 */
#include "emptyrequireditem.h"

#include "abstractcontrol.h"

#include <QTextStream>

namespace {

void indexItems(EmptyRequiredItem* item, QHash<const AbstractControl*, EmptyRequiredItem*>& index)
{
    for (EmptyRequiredItem* child : qAsConst(item->children)) {
        index.insert(child->control, child);
        indexItems(child, index);
    }
}

} // namespace

EmptyRequiredItem::EmptyRequiredItem(AbstractControl* control, AbstractControl* tableControl)
    : control(control)
{
    const bool isRoot = !tableControl;
    if (isRoot)
        tableControl = control;
    // A nested form table is a leaf: its children belong to its own table.
    for (AbstractControl* child : qAsConst(control->children)) {
        // The scan stops at the first child whose realParent is another control, so no later child
        // is visited either; children that belong to the table must come first.
        if (child->realParent != tableControl)
            break;
        auto* item = new EmptyRequiredItem(child, tableControl);
        item->parent = this;
        children.append(item);
    }
    // Only the root fills the index, so setNotEmptyChild with a control finds nothing when called
    // on any other item.
    if (isRoot)
        indexItems(this, m_itemByControl);
}

EmptyRequiredItem::~EmptyRequiredItem()
{
    qDeleteAll(children);
}

void EmptyRequiredItem::resetEmpty()
{
    empty = true;
    for (EmptyRequiredItem* child : qAsConst(children))
        child->resetEmpty();
}

void EmptyRequiredItem::setNotEmpty()
{
    // Marking an item also marks its group and the root as filled, which isRequired reads through
    // parent->empty.
    for (EmptyRequiredItem* item = this; item; item = item->parent)
        item->empty = false;
}

void EmptyRequiredItem::setNotEmptyChild(const QString& name)
{
    setNotEmptyChildNamed(name);
}

bool EmptyRequiredItem::setNotEmptyChildNamed(const QString& name)
{
    // The search is depth-first, checking each child before its subtree, so only the first item
    // with a given name is marked.
    for (EmptyRequiredItem* child : qAsConst(children)) {
        if (child->control->name == name) {
            child->setNotEmpty();
            return true;
        }
        if (child->setNotEmptyChildNamed(name))
            return true;
    }
    return false;
}

void EmptyRequiredItem::setNotEmptyChild(const AbstractControl* childControl)
{
    if (EmptyRequiredItem* item = m_itemByControl.value(childControl))
        item->setNotEmpty();
}

EmptyRequiredItem* EmptyRequiredItem::findChild(const QString& name)
{
    // The search includes this item itself.
    if (control->name == name)
        return this;
    for (EmptyRequiredItem* child : qAsConst(children)) {
        if (EmptyRequiredItem* found = child->findChild(name))
            return found;
    }
    return nullptr;
}

bool EmptyRequiredItem::isRequired() const
{
    if (!parent)
        return control->required;
    // A column that is merely required becomes required only once its parent is filled. For
    // example, with group G holding required columns a and b, filling a marks G through
    // setNotEmpty, and b becomes required.
    return control->absolutelyRequired() || (control->required && !parent->empty);
}

bool EmptyRequiredItem::isRequiredChild(const QString& name)
{
    const EmptyRequiredItem* item = findChild(name);
    return item && item->isRequired();
}

EmptyRequiredItem* EmptyRequiredItem::findFirstEmptyRequiredChild()
{
    for (EmptyRequiredItem* child : qAsConst(children)) {
        // An item is checked before its own subtree, so a required empty group is returned ahead
        // of any of its columns.
        if (child->empty && child->isRequired())
            return child;
        if (EmptyRequiredItem* found = child->findFirstEmptyRequiredChild())
            return found;
    }
    return nullptr;
}

void EmptyRequiredItem::findExclusiveFilledChildren(QList<EmptyRequiredItem*>& list)
{
    if (control->exclusive) {
        int filled = 0;
        for (const EmptyRequiredItem* child : qAsConst(children)) {
            // Counting stops at the second filled direct child, so each exclusive item is listed
            // at most once, and that can include this item itself.
            if (!child->empty && ++filled == 2) {
                list.append(this);
                break;
            }
        }
    }
    for (EmptyRequiredItem* child : qAsConst(children))
        child->findExclusiveFilledChildren(list);
}

void EmptyRequiredItem::printPropsGrouped(QTextStream& stream) const
{
    printProps(stream, 0);
}

void EmptyRequiredItem::printProps(QTextStream& stream, int depth) const
{
    // Each line holds one tab per depth level, then the type name, name, label, empty flag and
    // required flag, with both flags written as 1 or 0.
    stream << QString(depth, QLatin1Char('\t')) << AbstractControl::controlTypeName(control->controlType())
           << QLatin1Char('\t') << control->name << QLatin1Char('\t') << control->labelText(true) << QLatin1Char('\t')
           << (empty ? 1 : 0) << QLatin1Char('\t') << (isRequired() ? 1 : 0) << QLatin1Char('\n');
    for (const EmptyRequiredItem* child : children)
        child->printProps(stream, depth + 1);
}
