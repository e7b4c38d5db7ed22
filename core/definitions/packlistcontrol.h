#pragma once

#include "abstractcontrol.h"

class PackControl;

// The root of the definition tree: the list of known package structures.
class PackListControl : public AbstractControl
{
public:
    explicit PackListControl(AbstractControl* parent = nullptr);
    ControlType controlType() const override { return ControlType::PackList; }

    PackControl* setCurrentPack(int index);
    PackControl* setCurrentPack(const QString& name);
};
