/*
 * Declares an input definition: the attributes it was read with, plus the validator, normalizer
 * and converted limits that initControl derives and the control owns.
 */
#pragma once

#include "abstractcontrol.h"

#include <QVariant>

class FormTableControl;
class InputNormalizer;
class QRegExp;

// One input: one column of a form table.
class InputControl : public AbstractControl
{
public:
    enum class InputType { Text = 0, Integer = 1, Float = 2, Date = 3, Guid = 4, Select = 5, FileRef = 6, MultiText = 7, XQuery = 8 };

    explicit InputControl(AbstractControl* parent);
    ~InputControl();
    ControlType controlType() const override { return ControlType::Input; }
    void readAddPropsFromXml(QXmlStreamReader* reader) override;
    void initControl() override;

    FormTableControl* parentFormTableControl() const;

    // As many decimal digits as a double carries.
    static constexpr int maxDecimals = 15;

    InputType inputType = InputType::Text;
    QString regExp;
    int decimals = 0;
    QString foreignFormTable;
    // The foreign columns are 0-based and never below 0; the external and filter columns are -1
    // when absent.
    int foreignKeyColumn = 0;
    int foreignDisplayColumn = 0;
    QString source;
    QString min;
    QString max;
    bool spellCheck = false;
    bool extended = false;
    QString externalFormTable;
    int externalColumn = -1;
    int filterColumn = -1;
    // Owned by the control: replaced in initControl and deleted in the destructor, like
    // normalizer.
    QRegExp* validator = nullptr;
    InputNormalizer* normalizer = nullptr;
    QVariant minValue;
    QVariant maxValue;
};

// Lets InputType serve as a QSet or QHash key, as in FormTableControl::inputTypes.
inline uint qHash(InputControl::InputType type, uint seed = 0)
{
    return ::qHash(static_cast<int>(type), seed);
}
