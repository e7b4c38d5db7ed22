#pragma once

#include <QRegExpValidator>

// Lets a GUID be typed in its 36-character lower-case form without braces;
// pasted white space is dropped and capitals are lowered on the way.
class MyGuidValidator : public QRegExpValidator
{
    Q_OBJECT

public:
    explicit MyGuidValidator(QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;
    // Whether a character was refused since the last call.
    bool takeRefused() const;

    QRegExp guidPattern;
    QRegExp whiteSpace;

private:
    mutable bool m_refused = false;
};
