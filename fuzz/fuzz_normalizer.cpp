// The input normaliser of every input kind. The first byte picks the kind (low
// four bits), whether the text is UTF-16 rather than UTF-8 (0x10) and whether the
// input is required (0x20); the second byte the decimals (0 to 15, adjusted as the
// reader does); the rest is the text as an editor, a paste, an import or a file
// would deliver it. What a cell would hold must be writable, and its stored and
// user forms must read back to it.

#include "fuzzenvironment.h"

#include "formtablecontrol.h"
#include "helpers.h"
#include "inputcontrol.h"
#include "inputnormalizer.h"
#include "packlistcontrol.h"

#include <QHash>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Type = InputControl::InputType;

[[noreturn]] void fail(const char* what, const QVariant& value)
{
    std::fprintf(stderr, "normalizer: %s: %s\n", what, qPrintable(value.toString()));
    std::abort();
}

InputControl* inputFor(Type type, int decimals, bool required)
{
    static FormTableControl* table = new FormTableControl(new PackListControl(nullptr));
    static QHash<int, InputControl*> inputs;
    const int key = (int(type) * 16 + decimals) * 2 + int(required);
    InputControl*& input = inputs[key];
    if (input)
        return input;
    input = new InputControl(table);
    input->inputType = type;
    // As the structure reader leaves it: a float input never has 0 decimals.
    input->decimals = type == Type::Float && decimals == 0 ? 2 : decimals;
    input->required = required;
    input->initControl();
    if (type == Type::Select) {
        auto dictionary = QSharedPointer<KeyValueDictionary>::create();
        dictionary->insert(QStringLiteral("001"), QStringLiteral("Пашня"));
        dictionary->insert(QStringLiteral("010"), QStringLiteral("Пастбище"));
        dictionary->insert(QStringLiteral("A-7"), QStringLiteral("Лес"));
        input->normalizer->dictionary = dictionary;
    }
    return input;
}

bool holdsOnlyXmlChars(const QVariant& value)
{
    if (value.userType() != QMetaType::QString)
        return true;
    QString text = value.toString();
    return !replaceNonXmlChars(text);
}

// A form read back through the normaliser gives the value it was made from.
void checkReadsBack(const InputNormalizer* n, const QVariant& value, bool userForm)
{
    QVariant back(n->variantToString(value, userForm));
    if (!n->normalizeValue(back) || !sameValue(back, value))
        fail(userForm ? "user form reads back otherwise" : "stored form reads back otherwise", value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startFuzzProcess();
    InputNormalizer::s_skipFileRef = true;
    if (size < 2)
        return 0;
    const Type type = Type((data[0] & 0x0F) % 9);
    const bool utf16 = data[0] & 0x10;
    const bool required = data[0] & 0x20;
    const int decimals = data[1] % 16;
    const char* bytes = reinterpret_cast<const char*>(data + 2);
    const int length = int(size - 2);
    QString text;
    if (utf16) {
        // Any 16-bit units, unpaired surrogates included.
        text.resize(length / 2);
        memcpy(text.data(), bytes, size_t(length / 2) * 2);
    } else {
        text = QString::fromUtf8(bytes, length);
    }
    const InputNormalizer* n = inputFor(type, decimals, required)->normalizer;

    QVariant value(text);
    const bool ok = n->normalizeValue(value);
    if (!holdsOnlyXmlChars(value))
        fail("a cell would hold what XML cannot", value);
    n->validateValue(value);
    n->variantToString(value, true);
    if (ok && !value.isNull()) {
        if (!n->isNormalizedByType(value))
            fail("a normalised value is not of its kind's type", value);
        checkReadsBack(n, value, false);
        if (type != Type::Select)
            checkReadsBack(n, value, true);
    }

    textToVariantNumber(text, decimals);
    normalizeIntegerString(text);
    return 0;
}
