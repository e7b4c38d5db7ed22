#pragma once

#include "celleditor.h"

#include <QLineEdit>

class MyTextValidator;
class QAbstractItemModel;
class QModelIndex;

// The line editor of free text. Its validator shapes typing and the Enter key,
// but is off while the focus leaves, so leaving commits whatever is typed.
class MyLineEdit : public QLineEdit, public CellEditor
{
    Q_OBJECT

public:
    explicit MyLineEdit(const QRegExp& rx, QWidget* parent = nullptr);

    // What the field's definition tells the user to type ("Например :ЗУ1");
    // messages show it instead of the pattern, which few can read.
    void setPatternHint(const QString& hint) { m_hint = hint; }
    QString patternHint() const { return m_hint; }

protected:
    QVariant valueToCommit() override { return text(); }
    // Text the input's pattern does not take.
    QString keptReason(const QString& held) const override;
    QString shownText() const override { return text(); }
    QString takeRefusal() override;

    bool event(QEvent* e) override;
    // A character the pattern refuses, and Return over text it does not take
    // yet, are told on the status line.
    void keyPressEvent(QKeyEvent* e) override;

private:
    // "не соответствует ..." for text the pattern does not take.
    QString mismatch(const QString& pattern) const;

    MyTextValidator* m_validator;
    QString m_hint;
};
