#pragma once

class QString;
class QVariant;

// Numbers of drawings and tables are read as the C locale writes them. "nan" and "inf"
// convert there too, but a coordinate that is no finite number would break every order
// and distance built on it, so they count as text that does not convert: 0 and *ok false.
double toFiniteDouble(const QString& text, bool* ok = nullptr);
double toFiniteDouble(const QVariant& value, bool* ok = nullptr);

// A number as plain decimal text: the shortest digits that read back as the same value, a
// point as the decimal sign and never an exponent, which "1e+06" would be for a million.
QString decimalText(double value);
