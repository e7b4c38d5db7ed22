#pragma once

#include <QList>
#include <QStyledItemDelegate>

class ImageCache;

// Paints one table row of the attachment list: a column of thumbnail boxes,
// one per attachment column, framed in the colour of the cell's selection
// state, with their labels and the row's number.
class AnnexDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    AnnexDelegate(ImageCache* cache, int margin, const QList<int>& annexColumns, QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The thumbnail box of the k-th attachment column in an item's rectangle.
    QRect boxRect(const QRect& itemRect, int k) const;
    // The tool tip of an attachment cell's box: why its picture cannot be shown, if it cannot.
    QString boxToolTip(const QModelIndex& cell) const;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

    ImageCache* const cache;
    const int margin;
    QList<int> annexColumns;
};
