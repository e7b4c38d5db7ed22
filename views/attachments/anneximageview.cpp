/*
 * Shows one attachment picture of a table model at full size in a single scrollable viewport,
 * either fitted to the viewport or zoomed, while still acting as a QAbstractItemView. setModel
 * picks the attachment columns, and imageCell uses them to choose which cell's file is shown.
 * imageSize then feeds fitToWindow, updateScrollBars, applyZoom and paintEvent, which share zoom,
 * fitMode and the scroll bar values. paintEvent also records imageRect, which tool tips,
 * visualRect and the selection region read later. Each paint, hide and destruction tells the image
 * cache which keys this view shows, so the cache can load the picture on screen first.
 */
#include "anneximageview.h"

#include "annexpaths.h"
#include "annexviewhelpers.h"
#include "formtablecontrol.h"
#include "globalsettings.h"
#include "imagecache.h"
#include "mytablemodel.h"
#include "names.h"
#include "singletable.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

using Type = InputControl::InputType;

AnnexImageView::AnnexImageView(ImageCache* cache, QWidget* parent)
    : QAbstractItemView(parent)
    , cache(cache)
{
    // With per-pixel scrolling, a scroll bar value is an offset in viewport pixels into the zoomed
    // picture, and paintEvent and applyZoom use it directly.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A double click chooses a file or fits the image; no text editor opens.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

AnnexImageView::~AnnexImageView()
{
    // An empty set withdraws this view's keys from the cache, so a destroyed view no longer asks
    // for its picture first.
    cache->setShown(this, {});
}

void AnnexImageView::hideEvent(QHideEvent* event)
{
    // A hidden view shows nothing, so its picture no longer loads ahead of the others.
    cache->setShown(this, {});
    QAbstractItemView::hideEvent(event);
}

void AnnexImageView::setModel(QAbstractItemModel* model)
{
    // Only a MyTableModel whose form has FileRef controls sets the columns; any other model keeps
    // the previous imageColumn and annexColumns.
    if (auto* grid = qobject_cast<MyTableModel*>(model)) {
        const FormTableControl* control = grid->table()->control;
        if (control->hasInputControlType(Type::FileRef, false)) {
            const QList<int> columns = control->inputControlsByType(Type::FileRef);
            // The first FileRef column is the fallback when the current cell is not an attachment
            // cell; the set makes the contains test in imageCell a lookup.
            imageColumn = columns.first();
            annexColumns = QSet<int>(columns.cbegin(), columns.cend());
        }
    }
    // The columns must be set before this call: the base installs a new selection model through
    // the setSelectionModel override, which fits the picture and so already reads them.
    QAbstractItemView::setModel(model);
}

void AnnexImageView::setSelectionModel(QItemSelectionModel* selectionModel)
{
    QAbstractItemView::setSelectionModel(selectionModel);
    // The new selection model brings its own current cell, so fitting comes after the base call.
    fitToWindow();
}

QModelIndex AnnexImageView::imageCell() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !model())
        return QModelIndex();
    // For example, with FileRef columns 2 and 5, a current cell (3,5) is shown as is, and a
    // current cell (3,1) shows (3,2).
    if (annexColumns.contains(current.column()))
        return current;
    return model()->index(current.row(), imageColumn);
}

QString AnnexImageView::currentImagePath() const
{
    const QModelIndex cell = imageCell();
    // An invalid cell gives an empty key, which every caller treats as no picture.
    return cell.isValid() ? annexKey(cell.data(Qt::DisplayRole).toString()) : QString();
}

QSize AnnexImageView::imageSize() const
{
    const QString path = currentImagePath();
    if (!path.isEmpty()) {
        // Asked for first, the full-size picture this view shows brings its size in the same load.
        // Only while it is seen: the page asked for renders at the window's priority.
        if (isVisible())
            cache->getOrigin(path);
        const ImageInfo info = cache->getInfo(path);
        // A width or height below one means the cache does not know the size yet, so the
        // viewport-based square below is used instead.
        if (info.widthPx >= 1 && info.heightPx >= 1)
            return QSize(info.widthPx, info.heightPx);
    }
    // At least one pixel, so that a view not laid out yet has a scale.
    const int side = qMax(1, qMin(viewport()->width(), viewport()->height()));
    return QSize(side, side);
}

void AnnexImageView::fitToWindow()
{
    fitMode = true;
    const QSize size = imageSize();
    // A 4000×3000 picture in an 800×600 viewport gives min(0.2, 0.2) = 0.2; a 20×20 icon there
    // gives 30, which is clamped to maxZoom 10.
    const double scale = qMin(
        double(viewport()->width()) / size.width(), double(viewport()->height()) / size.height());
    zoom = qBound(minZoom, scale, maxZoom);
    // A fitted picture starts at the top-left; paintEvent centres it when it is smaller than the
    // viewport.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    updateScrollBars();
    viewport()->update();
}

void AnnexImageView::zoomIn()
{
    // 1.25 and 0.8 are reciprocals, so one step in and one step out return to the same zoom unless
    // a bound clamped it.
    applyZoom(1.25, viewportCentre());
}

void AnnexImageView::zoomOut()
{
    applyZoom(0.8, viewportCentre());
}

QPoint AnnexImageView::viewportCentre() const
{
    // For example, an 800-pixel-wide viewport gives x = 399.
    return QPoint((viewport()->width() - 1) / 2, (viewport()->height() - 1) / 2);
}

void AnnexImageView::updateScrollBars()
{
    const QSize size = imageSize();
    const int w = qRound(zoom * size.width());
    const int h = qRound(zoom * size.height());
    // The range is how far the zoomed picture overhangs the viewport; it is zero when the picture
    // fits.
    horizontalScrollBar()->setRange(0, qMax(0, w - viewport()->width()));
    verticalScrollBar()->setRange(0, qMax(0, h - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
}

void AnnexImageView::applyZoom(double factor, const QPoint& anchor)
{
    fitMode = false;
    const double scale = qBound(minZoom, zoom * factor, maxZoom);
    // The image pixel under the anchor is found before the zoom changes and kept under it
    // afterwards. For example, zoom 1, scroll 100 and anchor x 200 give image x 300; at zoom 1.25
    // the new scroll value is 375 − 200 = 175.
    const int x = qRound((horizontalScrollBar()->value() + anchor.x()) / zoom);
    const int y = qRound((verticalScrollBar()->value() + anchor.y()) / zoom);
    zoom = scale;
    // The ranges must grow before the values are set, or setValue would clamp them to the old
    // ranges.
    updateScrollBars();
    horizontalScrollBar()->setValue(qRound(scale * x) - anchor.x());
    verticalScrollBar()->setValue(qRound(scale * y) - anchor.y());
    viewport()->update();
}

void AnnexImageView::wheelEvent(QWheelEvent* event)
{
    // A wheel turned up zooms in about the cursor; anything else, including a zero or
    // horizontal-only delta, zooms out.
    applyZoom(event->angleDelta().y() >= 1 ? 1.25 : 0.8, event->position().toPoint());
    event->accept();
}

void AnnexImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), QColor(0x80, 0x80, 0x80));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    const QModelIndex cell = imageCell();
    QString text;
    QString header;
    QString key;
    QImage image;
    QPixmap thumbnail;
    ImageInfo info;
    bool selected = false;
    bool current = false;
    QSet<QString> shown;
    if (cell.isValid()) {
        text = cell.data(Qt::DisplayRole).toString();
        key = annexKey(text);
        header = model()->headerData(cell.column(), Qt::Horizontal, Qt::DisplayRole).toString();
        if (!key.isEmpty()) {
            image = cache->getOrigin(key);
            info = cache->getInfo(key);
            // A page of a drawing takes long at full size: its thumbnail stands in meanwhile.
            if (image.isNull())
                thumbnail = cache->getScaled(key);
            // Only a non-empty key is reported, but the set is sent even when empty, so moving to
            // a row without a file drops the previous key.
            shown.insert(key);
        }
        if (const QItemSelectionModel* selection = selectionModel()) {
            selected = selection->isSelected(cell);
            current = selection->currentIndex() == cell;
        }
    }
    // Stepping through the rows asks for each one's picture: the one shown now loads first.
    cache->setShown(this, shown);

    const QSize size = imageSize();
    const int w = int(zoom * size.width());
    const int h = int(zoom * size.height());
    const int vw = viewport()->width();
    const int vh = viewport()->height();
    // A picture narrower than the viewport is centred; for example, w 400 in vw 800 gives left
    // 200. A wider one is shifted by the scroll value.
    const int left = (w < vw ? (vw - w) / 2 : 0) - horizontalScrollBar()->value();
    const int top = (h < vh ? (vh - h) / 2 : 0) - verticalScrollBar()->value();
    painter.translate(left, top);
    // Drawing happens in image coordinates, so either the full picture or the smaller thumbnail
    // stretched to the picture's size fills w×h on screen.
    painter.scale(zoom, zoom);
    if (!image.isNull())
        painter.drawImage(QRectF(0, 0, size.width(), size.height()), image);
    else if (!thumbnail.isNull())
        painter.drawPixmap(QRectF(0, 0, size.width(), size.height()), thumbnail, QRectF(thumbnail.rect()));
    // Kept in viewport coordinates for viewportEvent, visualRect and visualRegionForSelection.
    imageRect = QRect(left, top, w, h);
    painter.resetTransform();

    // In the part of the picture on screen, so that a zoomed one shows its sign too.
    const QRect signRect = imageRect.intersected(viewport()->rect());
    // Signs are drawn only while the full picture is missing, and a load in progress wins over a
    // recorded failure.
    if (image.isNull() && !key.isEmpty()) {
        if (cache->isLoading(key))
            drawLoadingSign(&painter, signRect, loadingText(key, true));
        else if (const LoadFailure failure = cache->failure(key); failure != LoadFailure::None)
            drawLoadFailure(&painter, signRect, loadFailureText(failure));
    }

    if (!gst[Key::showImageInfo].toBool())
        return;
    // Current wins over selected, and both win over the default blue.
    QColor pen = Qt::blue;
    if (current)
        pen = gst[Key::imgCurrentColor].value<QColor>();
    else if (selected)
        pen = gst[Key::imgSelectedColor].value<QColor>();
    painter.setPen(pen);
    drawInfoOverlay(&painter, imageRect, 4, 4, header, text, info);
}

bool AnnexImageView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = failureText();
        // A tip appears only when failureText gives text and the mouse is over the picture.
        // Passing imageRect to showText makes the tip close once the mouse leaves it.
        if (!tip.isEmpty() && imageRect.contains(help->pos())) {
            QToolTip::showText(help->globalPos(), tip, viewport(), imageRect);
            // Returning true consumes the event; every other case goes to the base class.
            return true;
        }
    }
    return QAbstractItemView::viewportEvent(event);
}

QString AnnexImageView::failureText() const
{
    const QString path = currentImagePath();
    return path.isEmpty() ? QString() : loadFailureText(cache->failure(path));
}

void AnnexImageView::mousePressEvent(QMouseEvent* event)
{
    // Control with the left button starts a pan instead of a click; the scroll bars hold the
    // offset.
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) {
        panning = true;
        panPos = event->pos();
        event->accept();
        return;
    }
    // Past the item view: a click neither selects nor moves the current cell.
    QAbstractScrollArea::mousePressEvent(event);
}

void AnnexImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!panning) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    viewport()->setCursor(Qt::ClosedHandCursor);
    // A drag of 10 pixels to the right lowers the scroll value by 10, so the picture follows the
    // mouse; setValue clamps the value to the range.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + panPos.x() - event->pos().x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + panPos.y() - event->pos().y());
    // Stored on every move, so each step applies only the movement since the last event.
    panPos = event->pos();
    event->accept();
}

void AnnexImageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && panning) {
        panning = false;
        viewport()->setCursor(Qt::ArrowCursor);
        event->accept();
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void AnnexImageView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // When fitted, a double click chooses a new file; when zoomed, it only refits and never
        // opens the chooser.
        if (fitMode) {
            // The chooser runs an event loop: the cell's row may move meanwhile.
            const QPersistentModelIndex cell = imageCell();
            if (cell.isValid()) {
                const QString path = selectFile(this);
                // The persistent index is checked again because it becomes invalid if its row is
                // removed while the chooser is open; only a MyTableModel is written to.
                if (!path.isEmpty() && cell.isValid() && qobject_cast<MyTableModel*>(model()))
                    model()->setData(cell, path, Qt::EditRole);
            }
        } else {
            fitToWindow();
        }
    }
    // The base class still gets the event, so the doubleClicked signal is emitted as usual.
    QAbstractItemView::mouseDoubleClickEvent(event);
}

void AnnexImageView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QAbstractItemView::currentChanged(current, previous);
    // Each new current cell starts fitted, which discards the zoom and scroll of the previous one.
    fitToWindow();
}

void AnnexImageView::resizeEvent(QResizeEvent* event)
{
    QAbstractItemView::resizeEvent(event);
    // A resize keeps the mode: a fitted picture is refitted, while a zoomed one keeps its zoom.
    if (fitMode)
        fitToWindow();
    else
        updateScrollBars(); // the ranges follow the viewport
}

void AnnexImageView::scrollContentsBy(int, int)
{
    // paintEvent draws at the scroll offset itself, so a repaint replaces the base class's
    // scrolling of the viewport contents.
    viewport()->update();
}

void AnnexImageView::scrollTo(const QModelIndex&, ScrollHint)
{
    viewport()->update();
}

QModelIndex AnnexImageView::indexAt(const QPoint&) const
{
    // Every point maps to the current cell, since only that cell's picture is on screen.
    return currentIndex();
}

QRect AnnexImageView::visualRect(const QModelIndex& index) const
{
    // Any valid index maps to the picture's rectangle from the last paint.
    return index.isValid() ? imageRect : QRect();
}

int AnnexImageView::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

int AnnexImageView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

bool AnnexImageView::isIndexHidden(const QModelIndex&) const
{
    return false;
}

// Selecting by rectangle does nothing, because the view shows a single picture rather than a grid
// of cells.
void AnnexImageView::setSelection(const QRect&, QItemSelectionModel::SelectionFlags) { }

QRegion AnnexImageView::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    // Every selected index gets the same rectangle, so the region is imageRect or empty.
    for (const QModelIndex& index : selection.indexes())
        region += visualRect(index);
    return region;
}

QModelIndex AnnexImageView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const QAbstractItemModel* m = model();
    if (!m)
        return QModelIndex();
    const int rows = m->rowCount();
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return rows > 0 ? m->index(0, imageColumn) : QModelIndex();
    // With two or more attachment columns, the page keys step between columns of one row; with
    // fewer they step between rows.
    const bool several = annexColumns.size() >= 2;
    int r = current.row();
    int c = current.column();
    switch (cursorAction) {
    case MoveUp:
        --r;
        break;
    case MoveDown:
        ++r;
        break;
    case MoveLeft:
        --c;
        break;
    case MoveRight:
        ++c;
        break;
    case MovePageUp:
        if (several)
            --c;
        else
            --r;
        break;
    case MovePageDown:
        if (several)
            ++c;
        else
            ++r;
        break;
    case MoveHome:
        // Home and End go to the first and last row, and with several attachment columns also to
        // the first and last model column.
        r = 0;
        if (several)
            c = 0;
        break;
    case MoveEnd:
        r = rows - 1;
        if (several)
            c = m->columnCount() - 1;
        break;
    case MoveNext:
    case MovePrevious:
        // Next and Previous keep the current cell.
        return current;
    }
    // Clamped to the model, so MoveUp on row 0 stays on row 0. A column that is not an attachment
    // column still works: imageCell then shows the row's first attachment column.
    r = qMax(0, qMin(r, rows - 1));
    c = qMax(0, qMin(c, m->columnCount() - 1));
    return m->index(r, c);
}
