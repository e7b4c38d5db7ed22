#pragma once

#include <QAbstractItemView>
#include <QSet>

class ImageCache;

// One attachment at a time, full size: the file of the current cell when it
// is an attachment cell, else the current row's file of the first attachment
// column. Fitted to the view or zoomed between minZoom and maxZoom, dragged
// with Control and the left button; a double click chooses a new file (when
// fitted) or fits again (when zoomed). Its state is public so that the tests
// can look at it.
class AnnexImageView : public QAbstractItemView
{
    Q_OBJECT
public:
    explicit AnnexImageView(ImageCache* cache, QWidget* parent = nullptr);
    ~AnnexImageView() override;

    void setModel(QAbstractItemModel* model) override;
    // Another instance's selection brings another current cell: shown fitted.
    void setSelectionModel(QItemSelectionModel* selectionModel) override;
    // The cache key of the image shown; empty without one.
    QString currentImagePath() const;
    // The cell whose file is shown; invalid without a current cell.
    QModelIndex imageCell() const;
    QSize imageSize() const;
    // Why the picture shown cannot be shown, if it cannot.
    QString failureText() const;

    QModelIndex indexAt(const QPoint& point) const override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    ImageCache* const cache;
    QRect imageRect;
    double zoom = 1.0;
    const double minZoom = 0.05;
    const double maxZoom = 10.0;
    QPoint panPos;
    bool panning = false;
    bool fitMode = true;
    int imageColumn = 0;
    QSet<int> annexColumns;

public slots:
    void fitToWindow();
    void zoomIn();
    void zoomOut();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;

private:
    void updateScrollBars();
    void applyZoom(double factor, const QPoint& anchor);
    QPoint viewportCentre() const;
};
