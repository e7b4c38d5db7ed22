#pragma once

#include <QListView>

class AnnexDelegate;
class ImageCache;

// The attachments of a table row by row: each row one item, a column of
// thumbnail boxes, one per attachment column. A click selects the attachment
// cell under the mouse, a double click chooses a file for it. Thumbnails come
// from the image cache; painting never reads a file.
class AnnexListView : public QListView
{
    Q_OBJECT
public:
    explicit AnnexListView(ImageCache* cache, QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    // The attachment cell whose box holds pos, in the row of rowIndex.
    QModelIndex cellIndexFromPos(const QModelIndex& rowIndex, const QPoint& pos) const;

    AnnexDelegate* const delegate;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
