#pragma once

#include "abstractcontrol.h"

// Bundles its children for display, requirement and exclusivity; transparent for the data layout.
class GroupControl : public AbstractControl
{
public:
    explicit GroupControl(AbstractControl* parent);
    ControlType controlType() const override { return ControlType::Group; }
};
