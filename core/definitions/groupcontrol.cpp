#include "groupcontrol.h"

GroupControl::GroupControl(AbstractControl* parent)
    : AbstractControl(parent)
{
    // A group is never a column: take back what the base constructor added.
    if (parent && !parent->realChildren.isEmpty() && parent->realChildren.last() == this)
        parent->realChildren.removeLast();
    if (realParent && realParent != parent && !realParent->realChildren.isEmpty()
        && realParent->realChildren.last() == this)
        realParent->realChildren.removeLast();
}
