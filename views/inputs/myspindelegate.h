/*
 * Declares the delegate for numeric inputs; bounds set on it reach only editors created
 * afterwards, because createEditor copies them.
 */
#pragma once

#include "inputdelegate.h"
#include <QVariant>

class MySpinDelegate : public InputDelegate
{
    Q_OBJECT

public:
    explicit MySpinDelegate(int decimals, QObject* parent = nullptr);

    void setMinimum(const QVariant& minimum) { m_minimum = minimum; }
    void setMaximum(const QVariant& maximum) { m_maximum = maximum; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    /* Passed to each editor as is; the box itself treats a negative count as zero. */
    int m_decimals;
    QVariant m_minimum;
    QVariant m_maximum;
};
