/*
 * Selects a package structure from the list's real children, by position or by name, and has it
 * read its own file through readFromXmlFile on every selection before returning it.
 */
#include "packlistcontrol.h"

#include "packcontrol.h"

PackListControl::PackListControl(AbstractControl* parent)
    : AbstractControl(parent)
{
}

PackControl* PackListControl::setCurrentPack(int index)
{
    if (index < 0 || index >= realChildren.size())
        return nullptr;
    AbstractControl* node = realChildren.at(index);
    if (node->controlType() != ControlType::Pack)
        return nullptr;
    node->readFromXmlFile(QString());
    return static_cast<PackControl*>(node);
}

PackControl* PackListControl::setCurrentPack(const QString& name)
{
    // With duplicate names, the first pack wins.
    for (int i = 0; i < realChildren.size(); ++i) {
        const AbstractControl* node = realChildren.at(i);
        if (node->controlType() == ControlType::Pack && node->name == name)
            return setCurrentPack(i);
    }
    return nullptr;
}
