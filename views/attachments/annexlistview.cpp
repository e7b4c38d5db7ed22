#include "annexlistview.h"

#include "annexdelegate.h"
#include "annexpaths.h"
#include "annexviewhelpers.h"
#include "formtablecontrol.h"
#include "imagecache.h"
#include "mytablemodel.h"
#include "singletable.h"

#include <QMouseEvent>
#include <QPaintEvent>

#include <utility>

using Type = InputControl::InputType;

AnnexListView::AnnexListView(ImageCache* cache, QWidget* parent)
    : QListView(parent)
    , delegate(new AnnexDelegate(cache, 10, { 0 }, this))
{
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A double click chooses a file; a text editor over the boxes has no place here.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(delegate);
    // Painting the whole wall for each of hundreds of arrivals stalls the window.
    m_arrivalFrame.setSingleShot(true);
    m_arrivalFrame.setInterval(arrivalFrameMs);
    connect(&m_arrivalFrame, &QTimer::timeout, this, &AnnexListView::paintArrivals);
}

AnnexListView::~AnnexListView()
{
    delegate->cache->setShown(this, {});
}

void AnnexListView::imageArrived(const QString& path)
{
    m_arrived.insert(path);
    // Not restarted by later arrivals: a steady stream still paints once a frame.
    if (!m_arrivalFrame.isActive())
        m_arrivalFrame.start();
}

int AnnexListView::firstRowOnScreen() const
{
    // Items are laid out top to bottom in row order, in a column or in wrapped lines.
    int low = 0;
    int high = model()->rowCount(rootIndex());
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (visualRect(model()->index(mid, modelColumn(), rootIndex())).bottom() < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

QVector<QPair<int, QRect>> AnnexListView::itemsOnScreen() const
{
    QVector<QPair<int, QRect>> items;
    if (!model())
        return items;
    const QRect screen = viewport()->rect();
    const int rows = model()->rowCount(rootIndex());
    for (int row = firstRowOnScreen(); row < rows; ++row) {
        const QRect rect = visualRect(model()->index(row, modelColumn(), rootIndex()));
        if (rect.top() > screen.bottom())
            break;
        if (rect.intersects(screen))
            items.append({row, rect});
    }
    return items;
}

void AnnexListView::paintArrivals()
{
    m_arrivalFrame.stop();
    const QSet<QString> arrived = std::exchange(m_arrived, {});
    if (arrived.isEmpty() || !model() || !isVisible())
        return;
    for (const auto& item : itemsOnScreen()) {
        for (int column : qAsConst(delegate->annexColumns)) {
            if (arrived.contains(annexKey(model()->index(item.first, column, rootIndex()).data().toString()))) {
                viewport()->update(item.second);
                break;
            }
        }
    }
}

void AnnexListView::reportShown()
{
    // A row of several file columns can be taller than the screen: only its boxes in view count.
    QSet<QString> shown;
    const QRect screen = viewport()->rect();
    for (const auto& item : itemsOnScreen()) {
        for (int k = 0; k < delegate->annexColumns.size(); ++k) {
            if (!delegate->boxRect(item.second, k).intersects(screen))
                continue;
            const int column = delegate->annexColumns.at(k);
            const QString text = model()->index(item.first, column, rootIndex()).data().toString();
            if (!text.isEmpty())
                shown.insert(annexKey(text));
        }
    }
    delegate->cache->setShown(this, shown);
}

void AnnexListView::hideEvent(QHideEvent* event)
{
    delegate->cache->setShown(this, {});
    QListView::hideEvent(event);
}

void AnnexListView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    // What left the screen stops loading at the scroll, not at the paint that follows it: a
    // thread would otherwise open a picture already gone meanwhile.
    if (isVisible())
        reportShown();
}

void AnnexListView::paintEvent(QPaintEvent* event)
{
    // The list paints every item in the bounding rectangle of what needs painting: items
    // whose pictures arrive far apart would repaint the whole wall between them.
    const QRegion region = event->region();
    if (region.rectCount() <= 1) {
        QListView::paintEvent(event);
    } else {
        for (const QRect& part : region) {
            QPaintEvent partEvent(part);
            QListView::paintEvent(&partEvent);
        }
    }
    // Every scroll paints: what is on screen now is known here.
    reportShown();
}

void AnnexListView::setModel(QAbstractItemModel* model)
{
    if (auto* grid = qobject_cast<MyTableModel*>(model)) {
        const FormTableControl* control = grid->table()->control;
        if (control->hasInputControlType(Type::FileRef, false))
            delegate->annexColumns = control->inputControlsByType(Type::FileRef);
    }
    QListView::setModel(model);
    if (!delegate->annexColumns.isEmpty())
        setModelColumn(delegate->annexColumns.first());
}

QModelIndex AnnexListView::cellIndexFromPos(const QModelIndex& rowIndex, const QPoint& pos) const
{
    if (!rowIndex.isValid() || !model())
        return QModelIndex();
    const QRect item = visualRect(rowIndex);
    for (int k = 0; k < delegate->annexColumns.size(); ++k) {
        if (delegate->boxRect(item, k).contains(pos))
            return model()->index(rowIndex.row(), delegate->annexColumns.at(k));
    }
    return QModelIndex();
}

void AnnexListView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex item = indexAt(event->pos());
    if (!item.isValid()) {
        QListView::mousePressEvent(event);
        return;
    }
    const QModelIndex cell = cellIndexFromPos(item, event->pos());
    QItemSelectionModel* selection = selectionModel();
    if (!cell.isValid() || !selection)
        return;
    if (event->modifiers() & Qt::ShiftModifier) {
        const QModelIndex current = selection->currentIndex();
        QItemSelection range;
        if (current.isValid() && current.model() == cell.model()) {
            range.select(model()->index(qMin(current.row(), cell.row()), qMin(current.column(), cell.column())),
                model()->index(qMax(current.row(), cell.row()), qMax(current.column(), cell.column())));
        }
        selection->select(
            range, QItemSelectionModel::Clear | QItemSelectionModel::Select | QItemSelectionModel::Current);
    } else {
        const bool toggle = event->modifiers() & Qt::ControlModifier;
        selection->select(cell, toggle ? QItemSelectionModel::Toggle : QItemSelectionModel::ClearAndSelect);
        selection->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
    }
    viewport()->update();
}

void AnnexListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QModelIndex item = indexAt(event->pos());
        // The chooser runs an event loop: the cell's row may move meanwhile.
        const QPersistentModelIndex cell = cellIndexFromPos(item, event->pos());
        if (cell.isValid()) {
            const QString path = selectFile(this);
            if (!path.isEmpty() && cell.isValid() && qobject_cast<MyTableModel*>(model()))
                model()->setData(cell, path, Qt::EditRole);
        }
    }
    QListView::mouseDoubleClickEvent(event);
}
