#pragma once

#include <QRegExpValidator>

// Keeps free text tidy while it is typed: no leading space, no runs of white
// space, one trailing space allowed before the next word; then the input's
// own pattern, when it has one.
class MyTextValidator : public QRegExpValidator
{
    Q_OBJECT

public:
    explicit MyTextValidator(QObject* parent = nullptr);
    MyTextValidator(const QRegExp& rx, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

    // The pattern applied to the text; empty when there is none to apply.
    QString pattern() const;
    // Whether the pattern refused a character since the last call.
    bool takeRefused() const;

private:
    mutable bool m_refused = false;
};
