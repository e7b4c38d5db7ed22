/*
 * Defines an input, which is one column of a form table. readAddPropsFromXml takes the type and
 * limits from the element's attributes, resetting any the element leaves out, and then fixes
 * decimals against the type. initControl then builds the owned validator and normalizer from those
 * values and converts the min and max texts through the normalizer. Unknown type names are
 * reported on the status line and read as text.
 */
#include "inputcontrol.h"

#include "formtablecontrol.h"
#include "helpers.h"
#include "inputnormalizer.h"
#include "names.h"

#include <QRegExp>
#include <QXmlStreamReader>

namespace {

// Maps a type attribute to an InputType. Empty gives Text silently, and a name outside the table
// gives Text after a status message; two different names both give Integer.
InputControl::InputType inputTypeFromText(const QString& text)
{
    using T = InputControl::InputType;
    static const QHash<QString, T> types = {
        { InputName::scText, T::Text },
        { InputName::scNumber, T::Integer },
        { InputName::scInteger, T::Integer },
        { InputName::scFloat, T::Float },
        { InputName::scDate, T::Date },
        { InputName::scGuid, T::Guid },
        { InputName::scSelect, T::Select },
        { InputName::scFileRef, T::FileRef },
        { InputName::scMultiText, T::MultiText },
        { InputName::scXQuery, T::XQuery },
    };
    if (text.isEmpty())
        return T::Text;
    const auto found = types.constFind(text);
    if (found != types.constEnd())
        return found.value();
    showStatus(QStringLiteral("Ошибка. Не распознанный элемент ввода:%1").arg(text));
    return T::Text;
}

} // namespace

InputControl::InputControl(AbstractControl* parent)
    : AbstractControl(parent)
{
    possibleAttributes.unite({ AttrName::TypeAttr, AttrName::RegExpAttr, AttrName::DecimalsAttr,
        AttrName::ForeignFormTableAttr, AttrName::ForeignKeyColumnAttr, AttrName::ForeignDisplayColumnAttr,
        AttrName::SourceAttr, AttrName::MinAttr, AttrName::MaxAttr, AttrName::SpellCheckAttr, AttrName::ExtendedAttr,
        AttrName::ExternalFormTableAttr, AttrName::ExternalColumnAttr, AttrName::FilterColumnAttr });
}

InputControl::~InputControl()
{
    delete validator;
    delete normalizer;
}

void InputControl::readAddPropsFromXml(QXmlStreamReader* reader)
{
    const QXmlStreamAttributes attributes = reader->attributes();
    auto text = [&attributes](const QString& attribute) { return attributes.value(attribute).toString(); };
    auto readBool = [&text](bool& target, const QString& attribute) {
        const QString value = text(attribute);
        if (!value.isEmpty())
            target = isTrue(value);
    };

    // Unlike the form table, every attribute here is reassigned, so an absent one resets its
    // field: decimals to 0, regExp to empty, and externalColumn and filterColumn to -1.
    inputType = inputTypeFromText(text(AttrName::TypeAttr));
    regExp = text(AttrName::RegExpAttr);
    decimals = text(AttrName::DecimalsAttr).toInt();
    foreignFormTable = text(AttrName::ForeignFormTableAttr);
    // Column numbers are 1-based in the files.
    foreignKeyColumn = qMax(0, text(AttrName::ForeignKeyColumnAttr).toInt() - 1);
    // Both foreign columns are clamped at 0, so an absent one gives 0 - 1 = -1 and then 0, while
    // absent external and filter columns stay -1.
    foreignDisplayColumn = qMax(0, text(AttrName::ForeignDisplayColumnAttr).toInt() - 1);
    source = text(AttrName::SourceAttr);
    min = text(AttrName::MinAttr);
    max = text(AttrName::MaxAttr);
    readBool(spellCheck, AttrName::SpellCheckAttr);
    readBool(extended, AttrName::ExtendedAttr);
    externalFormTable = text(AttrName::ExternalFormTableAttr);
    externalColumn = text(AttrName::ExternalColumnAttr).toInt() - 1;
    filterColumn = text(AttrName::FilterColumnAttr).toInt() - 1;

    // A double carries no more than 15 decimal digits; more would only make every
    // stored text longer, up to freezing the program on a save.
    if (decimals > maxDecimals) {
        // For example "20" is reported and becomes 15, before the type check below runs.
        showStatus(QStringLiteral("Предупреждение. Элемент: %1 - %2: число знаков после запятой %3 больше %4, "
                                  "принято %4")
                       .arg(name, label, text(AttrName::DecimalsAttr))
                       .arg(maxDecimals));
        decimals = maxDecimals;
    }
    // An integer input with decimals is a float input; a float input has 2 unless told otherwise.
    if (decimals <= 0) {
        // Traced: Float with decimals absent or "-1" ends at 2; Integer with "3" becomes Float
        // with 3; Text with "3" keeps 3.
        decimals = 0;
        if (inputType == InputType::Float)
            decimals = 2;
    } else if (inputType == InputType::Integer) {
        inputType = InputType::Float;
    }
}

void InputControl::initControl()
{
    // The old validator is deleted first, so a repeated initControl replaces it instead of adding
    // a second one.
    delete validator;
    validator = nullptr;
    if (inputType == InputType::Guid) {
        // Lower-case hexadecimal in 8-4-4-4-12 groups and case-sensitive, so an upper-case GUID
        // does not match; the pattern itself has no anchors.
        validator = new QRegExp(QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"),
            Qt::CaseSensitive, QRegExp::RegExp);
    } else if (!regExp.isEmpty()) {
        // An invalid pattern is reported but still kept as the validator.
        validator = new QRegExp(regExp, Qt::CaseSensitive, QRegExp::RegExp);
        if (!validator->isValid())
            showStatus(
                QStringLiteral("Ошибка в регулярном выражении для контрола: ") + name + QStringLiteral(" - ") + label);
    }
    delete normalizer;
    // Rebuilt on every call and given this control, before min and max are converted through it.
    normalizer = new InputNormalizer(this);
    minValue = normalizer->stringToVariant(min, nullptr);
    maxValue = normalizer->stringToVariant(max, nullptr);
}

FormTableControl* InputControl::parentFormTableControl() const
{
    // nullptr when the real parent is missing or is not a form table.
    if (realParent && realParent->controlType() == ControlType::FormTable)
        return static_cast<FormTableControl*>(realParent);
    return nullptr;
}
