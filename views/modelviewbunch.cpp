#include "modelviewbunch.h"

#include "anneximageview.h"
#include "annexlistview.h"
#include "imagecache.h"
#include "myformview.h"
#include "mytablemodel.h"
#include "mytableview.h"
#include "nesttable.h"
#include "spatialview.h"

#include <QHeaderView>
#include <QItemSelectionModel>

namespace {

// An item view makes a selection model of its own at every setModel (a table
// view one more per header) and keeps it until that model goes. Views re-bound
// over and over would gather them, each one listening to its model.
void dropOwnSelectionModels(QAbstractItemView* view)
{
    QList<QAbstractItemView*> views { view };
    if (auto* table = qobject_cast<QTableView*>(view))
        views << table->horizontalHeader() << table->verticalHeader();
    for (QAbstractItemView* v : qAsConst(views)) {
        const auto own = v->findChildren<QItemSelectionModel*>(QString(), Qt::FindDirectChildrenOnly);
        for (QItemSelectionModel* selection : own) {
            if (selection != v->selectionModel())
                delete selection;
        }
    }
}

} // namespace

ModelViewBunch::ModelViewBunch(QObject* parent)
    : QObject(parent)
    , m_imageCache(ImageCache::instance())
{ }

ModelViewBunch::~ModelViewBunch()
{
    clear();
}

MyTableModel* ModelViewBunch::tableModel(NestTable* table)
{
    if (!table)
        return nullptr;
    MyTableModel*& model = m_models[table];
    if (!model) {
        model = new MyTableModel(table, this);
        connect(table, &QObject::destroyed, this, [this, table] { forgetTable(table); });
    }
    return model;
}

QItemSelectionModel* ModelViewBunch::tableSelection(NestTable* table)
{
    if (!table)
        return nullptr;
    if (QItemSelectionModel* selection = m_selections.value(table))
        return selection;
    auto* selection = new QItemSelectionModel(tableModel(table), this);
    m_selections.insert(table, selection);
    return selection;
}

void ModelViewBunch::forgetTable(NestTable* table)
{
    // Destroyed at once, not later: until the event loop runs, a view could
    // still paint through a model whose table is gone. The selection model
    // first, as it reads the model.
    delete m_selections.take(table);
    delete m_models.take(table);
    const QList<QPointer<QObject>> retired = m_retired.values(table);
    m_retired.remove(table);
    for (const QPointer<QObject>& object : retired) {
        if (qobject_cast<QItemSelectionModel*>(object))
            delete object.data();
    }
    for (const QPointer<QObject>& object : retired)
        delete object.data();
}

template<class View>
void ModelViewBunch::keepView(QHash<QString, View*>& hash, const QString& kind, View* view)
{
    hash.insert(kind, view);
    // A page that frees a view it was given must not leave it in the cache.
    connect(view, &QObject::destroyed, this, [&hash, kind, view] {
        if (hash.value(kind) == view)
            hash.remove(kind);
    });
}

void ModelViewBunch::bindItemView(QAbstractItemView* view, NestTable* table)
{
    MyTableModel* model = tableModel(table);
    if (view->model() != model)
        view->setModel(model);
    view->setSelectionModel(tableSelection(table));
    dropOwnSelectionModels(view);
}

MyFormView* ModelViewBunch::formView(NestTable* table)
{
    if (!table)
        return nullptr;
    const QString kind = table->objectName();
    MyFormView* view = m_formViews.value(kind);
    if (!view) {
        view = new MyFormView(table->control);
        // Entered before its lookups are bound: two kinds that show each
        // other's rows as external forms then find each other here.
        keepView(m_formViews, kind, view);
        if (!table->foreignTables.isEmpty())
            view->bindComboWidgets(
                modelHashFromTableHash(table->foreignTables), formHashFromTableHash(table->externalTables));
    }
    // A dictionary or top-level table is the same for every instance of the
    // kind; a table nested in the same row is the instance's own.
    const QHash<int, QAbstractItemModel*> lookups = modelHashFromTableHash(table->foreignTables);
    for (auto it = lookups.cbegin(); it != lookups.cend(); ++it)
        view->setDictionaryModel(it.key(), it.value());
    view->setModel(tableModel(table));
    view->setSelectionModel(tableSelection(table));
    return view;
}

MyTableView* ModelViewBunch::tableView(NestTable* table)
{
    if (!table)
        return nullptr;
    const QString kind = table->objectName();
    MyTableView* view = m_tableViews.value(kind);
    if (!view) {
        view = new MyTableView(table->control);
        keepView(m_tableViews, kind, view);
    }
    // Bound for every instance, as its lookups may be tables of its own row;
    // for the shared ones this sets what is already there.
    if (!table->foreignTables.isEmpty())
        view->bindComboDelegates(
            modelHashFromTableHash(table->foreignTables), modelHashFromTableHash(table->externalTables));
    bindItemView(view, table);
    return view;
}

SpatialView* ModelViewBunch::spatialView(NestTable* table)
{
    if (!table)
        return nullptr;
    const QString kind = table->objectName();
    SpatialView* view = m_spatialViews.value(kind);
    if (!view) {
        view = new SpatialView;
        keepView(m_spatialViews, kind, view);
    }
    bindItemView(view, table);
    return view;
}

AnnexListView* ModelViewBunch::annexListView(NestTable* table)
{
    if (!table)
        return nullptr;
    const QString kind = table->objectName();
    AnnexListView* view = m_annexListViews.value(kind);
    if (!view) {
        view = new AnnexListView(m_imageCache);
        keepView(m_annexListViews, kind, view);
        connect(m_imageCache, &ImageCache::imageLoaded, view, &AnnexListView::imageArrived);
        // A box that said the picture loads says why it did not.
        connect(m_imageCache, &ImageCache::imageFailed, view, &AnnexListView::imageArrived);
        // A changed file leaves the cache: the repaint asks for it again.
        connect(m_imageCache, &ImageCache::imageRemoved, view, [view] { view->viewport()->update(); });
    }
    bindItemView(view, table);
    return view;
}

AnnexImageView* ModelViewBunch::annexImageView(NestTable* table)
{
    if (!table)
        return nullptr;
    const QString kind = table->objectName();
    AnnexImageView* view = m_annexImageViews.value(kind);
    if (!view) {
        view = new AnnexImageView(m_imageCache);
        keepView(m_annexImageViews, kind, view);
        // The fallback square is shown until the full image has come.
        connect(m_imageCache, &ImageCache::imageLoaded, view, [view](const QString& path) {
            if (path == view->currentImagePath())
                view->fitToWindow();
        });
        const auto repaintCurrent = [view](const QString& path) {
            if (path == view->currentImagePath())
                view->viewport()->update();
        };
        connect(m_imageCache, &ImageCache::imageRemoved, view, repaintCurrent);
        connect(m_imageCache, &ImageCache::imageFailed, view, repaintCurrent);
    }
    bindItemView(view, table);
    return view;
}

QHash<int, QAbstractItemModel*> ModelViewBunch::modelHashFromTableHash(const QHash<int, SingleTable*>& tables)
{
    QHash<int, QAbstractItemModel*> models;
    for (auto it = tables.cbegin(); it != tables.cend(); ++it) {
        if (auto* table = qobject_cast<NestTable*>(it.value()))
            models.insert(it.key(), tableModel(table));
    }
    return models;
}

QHash<int, MyFormView*> ModelViewBunch::formHashFromTableHash(const QHash<int, SingleTable*>& tables)
{
    QHash<int, MyFormView*> forms;
    for (auto it = tables.cbegin(); it != tables.cend(); ++it) {
        if (auto* table = qobject_cast<NestTable*>(it.value()))
            forms.insert(it.key(), formView(table));
    }
    return forms;
}

void ModelViewBunch::attachModelAndSelectionToView(QAbstractItemView* view, NestTable* table)
{
    if (view && table)
        bindItemView(view, table);
}

void ModelViewBunch::clear()
{
    for (MyFormView* view : qAsConst(m_formViews))
        view->deleteLater();
    m_formViews.clear();
    for (MyTableView* view : qAsConst(m_tableViews))
        view->deleteLater();
    m_tableViews.clear();
    for (SpatialView* view : qAsConst(m_spatialViews))
        view->deleteLater();
    m_spatialViews.clear();
    for (AnnexListView* view : qAsConst(m_annexListViews))
        view->deleteLater();
    m_annexListViews.clear();
    for (AnnexImageView* view : qAsConst(m_annexImageViews))
        view->deleteLater();
    m_annexImageViews.clear();

    for (auto it = m_retired.begin(); it != m_retired.end();)
        it = it.value().isNull() ? m_retired.erase(it) : std::next(it);
    for (auto it = m_selections.cbegin(); it != m_selections.cend(); ++it) {
        it.value()->deleteLater();
        m_retired.insert(it.key(), it.value());
    }
    m_selections.clear();
    for (auto it = m_models.cbegin(); it != m_models.cend(); ++it) {
        it.value()->deleteLater();
        m_retired.insert(it.key(), it.value());
    }
    m_models.clear();

    m_imageCache->clear();
}
