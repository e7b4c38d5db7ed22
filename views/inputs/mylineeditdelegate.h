/*
 * Declares the delegate of free-text cells, which holds the expression and hint given to every
 * editor it makes.
 */
#pragma once

#include <QRegExp>
#include "inputdelegate.h"

class MyLineEditDelegate : public InputDelegate
{
    Q_OBJECT

public:
    explicit MyLineEditDelegate(const QRegExp& rx, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    QRegExp regExp() const { return m_regExp; }
    // Told instead of the pattern; see MyLineEdit::setPatternHint.
    void setPatternHint(const QString& hint) { m_hint = hint; }
    QString patternHint() const { return m_hint; }

private:
    // Passed to each editor's validator; an empty expression leaves the validator built without
    // one.
    QRegExp m_regExp;
    // Empty means messages show the pattern itself.
    QString m_hint;
};
