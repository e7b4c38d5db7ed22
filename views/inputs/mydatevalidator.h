#pragma once

#include <QRegExp>
#include <QValidator>

// Shapes a date typed in a short date format: the user's own separators, an
// ISO-ordered date, short years, months and days completed on leaving. What is
// no date is kept as typed, never cut back to one: the cell marks it.
class MyDateValidator : public QValidator
{
    Q_OBJECT

public:
    explicit MyDateValidator(const QString& format, QObject* parent = nullptr);

    void setDateFormat(const QString& format);
    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    // As validate, but Invalid for text that is no date nor the start of one.
    State check(QString& input, int& pos) const;
    // Whether a character was refused since the last call.
    bool takeRefused() const;

    QChar separator() const { return m_separator; }
    int yearSection() const { return m_yearSection; }
    int monthSection() const { return m_monthSection; }
    int daySection() const { return m_daySection; }
    // The number of pattern letters of the section at a position (0, 1 or 2).
    int sectionLength(int section) const;

private:
    void normalize(QString& input, int& pos) const;
    void maybeIso(QString& input) const;
    // Text that starts as an ISO date (year, month, day) in a format whose year is not
    // first: its separators become "-", and a whole date turns into the format.
    bool isIsoStart(const QString& input) const;
    State checkIso(QString& input, int& pos) const;
    State checkSections(QString& input, int& pos, bool fix) const;

    QChar m_separator;
    QRegExp m_separatorClass;
    QRegExp m_whiteSpace;
    QRegExp m_foreignCharacter;
    QRegExp m_isoPattern;
    int m_yearSection = 0;
    int m_monthSection = 1;
    int m_daySection = 2;
    int m_yearLength = 4;
    int m_monthLength = 2;
    int m_dayLength = 2;
    mutable bool m_refused = false;
};
