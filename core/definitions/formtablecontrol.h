/*
 * Declares the form-table definition: column settings read from the files and stored 0-based, plus
 * the spatial and input-type summaries that initControl derives.
 */
#pragma once

#include "abstractcontrol.h"
#include "inputcontrol.h"

#include <QSet>

// The definition of a form table: its columns, nested tables and kind flags.
class FormTableControl : public AbstractControl
{
public:
    explicit FormTableControl(AbstractControl* parent);
    ControlType controlType() const override { return ControlType::FormTable; }
    void readAddPropsFromXml(QXmlStreamReader* reader) override;
    void initControl() override;

    QList<int> inputControlsByType(InputControl::InputType type) const;
    bool hasInputControlType(InputControl::InputType type, bool nested) const;

    int defaultView = 0;
    int tabLabelParentColumn = -1;
    bool alwaysClosed = false;
    int nCol = 0;
    // In 0-based terms the defaults are the second and third columns; rCol and
    // tabLabelParentColumn stay -1 until an attribute gives them a value.
    int xCol = 1;
    int yCol = 2;
    int rCol = -1;
    bool ref = false;
    bool onlyOne = false;
    bool spatial = false;
    bool hasSpatial = false;
    int spatialChildIndex = -1;
    QSet<InputControl::InputType> inputTypes;
};
