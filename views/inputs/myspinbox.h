#pragma once

#include "celleditor.h"

#include <QAbstractSpinBox>
#include <QVariant>

class QAbstractItemModel;
class QModelIndex;
class QRegExpValidator;

// The editor of integer and floating inputs: a spin box whose value may be
// empty, with optional bounds, taking the point and the comma alike.
class MySpinBox : public QAbstractSpinBox, public CellEditor
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged USER true)
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged)

public:
    explicit MySpinBox(int decimals, QWidget* parent = nullptr);

    QVariant value() const { return m_value; }
    int decimals() const { return m_decimals; }
    QVariant minimum() const { return m_minimum; }
    QVariant maximum() const { return m_maximum; }
    void setMinimum(const QVariant& minimum) { m_minimum = minimum; }
    void setMaximum(const QVariant& maximum) { m_maximum = maximum; }

    void interpretText();
    // Text that is there but reads as no number ("1e-"): kept as typed.
    bool hasUnreadableText() const;
    // What the cell gets: the number, or the unreadable text as typed, which
    // the cell keeps marked invalid.
    QVariant cellValue() const;
    // A cell may hold text that is no number (from a file or an import); the box
    // cannot show it, so a box left untouched since it was loaded from its cell or
    // last written to it must not write its empty value over that text.
    void markTextStored() { m_storedText = text(); }
    bool textChangedSinceStored() const { return text() != m_storedText; }
    QString textFromValue(const QVariant& value) const;
    QVariant valueFromText(const QString& text) const;

    QValidator::State validate(QString& input, int& pos) const override;
    void stepBy(int steps) override;

public slots:
    void clear() override;
    void setText(const QString& text);
    void setValue(const QVariant& value);

signals:
    void valueChanged(const QVariant& value);
    void textChanged(const QString& text);

protected:
    // Nothing is written while the text is as loaded or last written.
    bool hasChange() const override { return textChangedSinceStored(); }
    QVariant valueToCommit() override;
    void committed() override { markTextStored(); }
    QString keptReason(const QString& held) const override;
    QString shownText() const override { return text(); }
    QString takeRefusal() override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    StepEnabled stepEnabled() const override;

private:
    QValidator::State validateBare(QString& input, int& pos) const;
    // A text holding the locale's group separator: read as the locale groups
    // numbers, or, with a lone separator in no group's place, as a decimal one.
    QValidator::State validateGrouped(const QString& input) const;
    QValidator::State validatePlain(QString& input, int& pos) const;
    // Invalid, remembering why for a key that typed it.
    QValidator::State refuse(const QString& why) const;
    // A bound as the user's locale writes it, without decimals it does not have.
    QString boundText(const QVariant& bound) const;

    int m_decimals;
    QVariant m_value;
    QRegExpValidator* m_validator;
    QVariant m_minimum;
    QVariant m_maximum;
    QString m_storedText;
    // Why the last edit was refused; kept only while a key is handled.
    mutable QString m_refusal;
};
