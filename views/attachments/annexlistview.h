#pragma once

#include <QListView>
#include <QPair>
#include <QRect>
#include <QSet>
#include <QTimer>
#include <QVector>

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
    ~AnnexListView() override;

    void setModel(QAbstractItemModel* model) override;
    // The attachment cell whose box holds pos, in the row of rowIndex.
    QModelIndex cellIndexFromPos(const QModelIndex& rowIndex, const QPoint& pos) const;

    AnnexDelegate* const delegate;

    // Arrivals within one frame are painted together.
    static constexpr int arrivalFrameMs = 16;
    void setArrivalFrameMs(int ms) { m_arrivalFrame.setInterval(ms); }

public slots:
    // A picture came into the cache: its items on screen are painted at the frame's end.
    void imageArrived(const QString& path);
    // Repaints the items on screen whose pictures arrived since the last frame.
    void paintArrivals();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // The first row whose item reaches below the viewport's top.
    int firstRowOnScreen() const;
    // The rows whose items are on screen, with their rectangles.
    QVector<QPair<int, QRect>> itemsOnScreen() const;
    // Tells the cache which pictures are on screen, so that they load first.
    void reportShown();

    QSet<QString> m_arrived;
    QTimer m_arrivalFrame;
};
