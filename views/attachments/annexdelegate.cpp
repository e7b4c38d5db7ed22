/*
 * Draws one row of a view as a vertical stack of boxes, one for each annex column. Each box shows
 * the picture that cache holds for its cell, or a loading or failure sign, and is then framed, or
 * labeled with an info overlay. The frame's colour marks the current or a selected cell. boxRect
 * sets out the layout, and paint, sizeHint and helpEvent all use it, so drawing, row size and
 * tooltip hit-testing agree. After the boxes, the whole row gets a dark outline and its 1-based
 * number.
 */
#include "annexdelegate.h"

#include "annexpaths.h"
#include "annexviewhelpers.h"
#include "globalsettings.h"
#include "imagecache.h"
#include "names.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

AnnexDelegate::AnnexDelegate(ImageCache* cache, int margin, const QList<int>& annexColumns, QObject* parent)
    : QStyledItemDelegate(parent)
    , cache(cache)
    , margin(margin)
    , annexColumns(annexColumns)
{ }

QRect AnnexDelegate::boxRect(const QRect& itemRect, int k) const
{
    const int w = cache->scaledWidth;
    const int h = cache->scaledHeight;
    // Centred across the row; box k sits below k earlier boxes. With margin 4 and height 100, box
    // 2 starts at top + 4 + 2·104 = top + 212.
    return QRect(itemRect.left() + (itemRect.width() - w) / 2, itemRect.top() + margin + k * (h + margin), w, h);
}

QSize AnnexDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // At least one box tall even with no annex columns. With 2 columns, height 100 and margin 4
    // that gives 4 + 2·104 = 212.
    const int n = qMax(1, annexColumns.size());
    return QSize(cache->scaledWidth + 2 * margin, margin + n * (cache->scaledHeight + margin));
}

void AnnexDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const QAbstractItemModel* model = index.model();
    // option.widget may be missing, so the view the delegate is parented to is used instead.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    if (!view)
        view = qobject_cast<const QAbstractItemView*>(parent());
    const QItemSelectionModel* selection = view ? view->selectionModel() : nullptr;
    const bool showInfo = gst[Key::showListInfo].toBool();
    const QColor currentColor = gst[Key::imgCurrentColor].value<QColor>();
    const QColor selectedColor = gst[Key::imgSelectedColor].value<QColor>();

    // On the view's own screen a box out of view asks for no picture: a row taller than the
    // screen would load pictures nobody sees.
    const QWidget* screen = view && painter->device() == view->viewport() ? view->viewport() : nullptr;
    for (int k = 0; k < annexColumns.size(); ++k) {
        const int c = annexColumns.at(k);
        const QRect box = boxRect(option.rect, k);
        if (screen && !screen->rect().intersects(box))
            continue;
        // Each box reads the cell in the painted row at its annex column; without a model the
        // index is invalid and the text is empty.
        const QModelIndex cell = model ? model->index(index.row(), c) : QModelIndex();
        const QString text = cell.data(Qt::DisplayRole).toString();
        const QString key = annexKey(text);

        QColor pen = Qt::black;
        // The current cell takes precedence over a selected one; any other cell keeps a black pen.
        if (selection && cell.isValid() && selection->currentIndex() == cell)
            pen = currentColor;
        else if (selection && cell.isValid() && selection->isSelected(cell))
            pen = selectedColor;

        ImageInfo info;
        if (!key.isEmpty()) {
            const QPixmap pixmap = cache->getScaled(key);
            if (!pixmap.isNull()) {
                QSize size = pixmap.size();
                // Fits the picture inside the box and keeps its aspect ratio.
                size.scale(box.size(), Qt::KeepAspectRatio);
                const int cx = (box.left() + box.right()) / 2;
                const int cy = (box.top() + box.bottom()) / 2;
                // Centred on the middle pixel: a box from left 10 to right 109 has cx 59, so a
                // picture 50 wide starts at 59 − 24 = 35.
                const QRect target(cx - (size.width() - 1) / 2, cy - (size.height() - 1) / 2, size.width(),
                    size.height());
                painter->drawPixmap(target, pixmap);
                // Info is filled only when a picture was drawn; otherwise the overlay gets an
                // empty ImageInfo.
                info = cache->getInfo(key);
            } else if (cache->isLoading(key)) {
                drawLoadingSign(painter, box, loadingText(key, false));
            } else if (const LoadFailure failure = cache->failure(key); failure != LoadFailure::None) {
                drawLoadFailure(painter, box, loadFailureText(failure));
            }
        }
        painter->setPen(pen);
        if (showInfo) {
            // Only the part after the last '/' is shown; a name with no '/' stays whole, because
            // lastIndexOf gives −1.
            const QString name = text.mid(text.lastIndexOf(QLatin1Char('/')) + 1);
            // The column number is shown 1-based.
            drawInfoOverlay(painter, box, 4, 2, QStringLiteral("Яч. %1").arg(c + 1), name, info);
        } else {
            painter->drawRect(box);
        }
    }

    const QRect r = option.rect;
    painter->setPen(Qt::darkGray);
    // Pulled in by one pixel so that the right and bottom edges stay inside option.rect.
    painter->drawRect(QRect(r.topLeft(), r.bottomRight() - QPoint(1, 1)));
    painter->drawText(r.adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
        QStringLiteral("Ряд %1").arg(index.row() + 1));
    // Restores the pen and other state saved at the start, so the next delegate does not inherit
    // it.
    painter->restore();
}

QString AnnexDelegate::boxToolTip(const QModelIndex& cell) const
{
    const QString key = annexKey(cell.data(Qt::DisplayRole).toString());
    // A box with no key has no tooltip; otherwise the tooltip is the cache's load-failure text for
    // the key.
    return key.isEmpty() ? QString() : loadFailureText(cache->failure(key));
}

bool AnnexDelegate::helpEvent(
    QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip && index.isValid()) {
        for (int k = 0; k < annexColumns.size(); ++k) {
            // Uses the same layout as paint, so the box under the pointer is the one that was
            // drawn there.
            const QRect box = boxRect(option.rect, k);
            if (!box.contains(event->pos()))
                continue;
            const QString tip = boxToolTip(index.model()->index(index.row(), annexColumns.at(k)));
            // Boxes do not overlap, so only one can hold the point; if it has no text, the base
            // handler decides.
            if (tip.isEmpty())
                break;
            // Tied to the box, so the tooltip hides once the pointer leaves that box.
            QToolTip::showText(event->globalPos(), tip, view->viewport(), box);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
