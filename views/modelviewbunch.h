#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

class AnnexImageView;
class AnnexListView;
class ImageCache;
class MyFormView;
class MyTableModel;
class MyTableView;
class NestTable;
class QAbstractItemModel;
class QAbstractItemView;
class QItemSelectionModel;
class SingleTable;
class SpatialView;

// The editor's models and views. A package has many table instances (each
// nested table of each row is one) but few kinds of form table: every instance
// gets its own grid model and selection model, which carry its data, current
// row and selection; every kind gets one view of each view kind, re-bound to
// whichever instance is shown.
//
// An instance's entries go the moment its table is destroyed (its row was
// removed), so no view reads a dead table and a new table at the same address
// never gets a stale model.
class ModelViewBunch : public QObject
{
    Q_OBJECT
public:
    explicit ModelViewBunch(QObject* parent = nullptr);
    ~ModelViewBunch() override;

    MyTableModel* tableModel(NestTable* table);
    QItemSelectionModel* tableSelection(NestTable* table);

    // The view of the table's kind, made on first request and bound to this
    // instance on every call. Views have no parent: the caller places them,
    // the cache frees them.
    MyFormView* formView(NestTable* table);
    MyTableView* tableView(NestTable* table);
    SpatialView* spatialView(NestTable* table);
    AnnexListView* annexListView(NestTable* table);
    AnnexImageView* annexImageView(NestTable* table);

    const QHash<QString, MyFormView*>& formViews() const { return m_formViews; }

    QHash<int, QAbstractItemModel*> modelHashFromTableHash(const QHash<int, SingleTable*>& tables);
    QHash<int, MyFormView*> formHashFromTableHash(const QHash<int, SingleTable*>& tables);
    void attachModelAndSelectionToView(QAbstractItemView* view, NestTable* table);

    ImageCache* imageCache() const { return m_imageCache; }

public slots:
    void clear();

private:
    void forgetTable(NestTable* table);
    template<class View>
    void keepView(QHash<QString, View*>& hash, const QString& kind, View* view);
    void bindItemView(QAbstractItemView* view, NestTable* table);

    QHash<NestTable*, MyTableModel*> m_models;
    QHash<NestTable*, QItemSelectionModel*> m_selections;
    QHash<QString, MyFormView*> m_formViews;
    QHash<QString, MyTableView*> m_tableViews;
    QHash<QString, SpatialView*> m_spatialViews;
    QHash<QString, AnnexListView*> m_annexListViews;
    QHash<QString, AnnexImageView*> m_annexImageViews;
    ImageCache* m_imageCache;
    // Models and selection models handed to deleteLater by clear(): one whose
    // table dies before the event loop runs goes at once.
    QMultiHash<NestTable*, QPointer<QObject>> m_retired;
};
