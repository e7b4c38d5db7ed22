#pragma once

#include "helpers.h"
#include "keyvaluedictionary.h"

#include <QHash>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QVariant>

class InputControl;

// What a dependent select may hold in one row: the keys whose row of the
// dictionary holds, in its filter column, the value of the row's controlling cell.
struct SelectFilter
{
    // Key text to filter column text, shared with the dictionary.
    QSharedPointer<KeyValueDictionary> filterOfKey;
    QString value;

    bool fits(const QString& key) const { return filterOfKey && filterOfKey->value(key) == value; }
};

// Turns what editors, pastes, imports and files deliver into the typed value of one
// input, writes typed values back as stored or user text, and validates them.
class InputNormalizer
{
public:
    explicit InputNormalizer(InputControl* control);
    InputNormalizer(const InputNormalizer&) = delete;
    InputNormalizer& operator=(const InputNormalizer&) = delete;

    QVariant stringToVariant(const QString& text, bool* ok) const;
    QString variantToString(const QVariant& value, bool userForm) const;
    // The stored text of a number straight into buffer, its size returned; -1 where
    // variantToString gives it. A large save then builds no string per cell.
    int storedNumberChars(const QVariant& value, char (&buffer)[CFixedCharsSize]) const;
    bool isNormalizedByType(const QVariant& value) const;
    void normalizeSpace(QString& text) const;
    // With a filter a select text resolves only to an entry the filter lets
    // through; one it keeps out stays as typed, and is no valid value.
    bool normalizeValue(QVariant& value, const SelectFilter* filter = nullptr) const;
    void fixFileRef(QString& text) const;
    void fixSelectKey(QString& text, const SelectFilter* filter = nullptr) const;
    bool validateValue(const QVariant& value, const SelectFilter* filter = nullptr) const;
    bool checkFileRef(const QString& path) const;

    // The default locale's short date format in digits, the year always in four; the ISO
    // form where that format has no separator of ".,/-" (the C locale's "d MMM yyyy").
    static QString userDateFormat();

    InputControl* const control;
    // Shared with the referenced table, which fills and empties it; never filled here.
    QSharedPointer<KeyValueDictionary> dictionary;

    // Set from the "annexNotWatch" setting by the shell.
    static bool s_skipFileRef;

private:
    bool normalizeTypedValue(QVariant& value, const SelectFilter* filter) const;
    // The key the text names, among the entries the filter lets through; empty when
    // none does, or when several begin with it (*ambiguous).
    QString findKey(const QString& text, const SelectFilter* filter, bool* ambiguous) const;
    int compareByType(const QVariant& a, const QVariant& b) const;

    bool matchesValidator(const QString& stored) const;

    // Outcomes of key resolution, kept for the life of the process.
    mutable QSet<QString> unknownKeys;
    mutable QHash<QString, QString> fixedKeys;
    // Outcomes of the validator: a package repeats the same few texts in many rows.
    mutable QHash<QString, bool> m_validatorMatches;
};

// Plain integer text from integer or exponent notation ("1.5E3" gives "1500"), else empty.
QString normalizeIntegerString(const QString& text);
