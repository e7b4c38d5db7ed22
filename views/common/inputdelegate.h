#pragma once

#include <QStyledItemDelegate>

// The grid delegate of a one-line input: Return commits and closes the cell
// at once, so keys typed ahead reach the grid and the next row; text its
// validator does not take yet leaves the cell as typed on every other road.
class InputDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
};
