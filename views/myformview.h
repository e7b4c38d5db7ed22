#pragma once

#include <QHash>
#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QStringList>

class FormTableControl;
class QAbstractItemModel;
class QDataWidgetMapper;
class QItemSelectionModel;
class SuggestCompletion;

// One row of a table instance as a form of labelled editors, one per column,
// bound to the grid model through a widget mapper. The view is made once per
// kind of form table and re-bound to whichever instance is shown; the editors
// carry the colours of their cells' status, and the focused editor is the
// current cell.
class MyFormView : public QScrollArea
{
    Q_OBJECT

public:
    MyFormView(FormTableControl* control, QWidget* parent = nullptr);
    ~MyFormView() override;

    void setModel(QAbstractItemModel* model);
    void setSelectionModel(QItemSelectionModel* selectionModel);
    // Keys are column numbers; called once, when the view is made.
    void bindComboWidgets(
        const QHash<int, QAbstractItemModel*>& dictionaryModels, const QHash<int, MyFormView*>& externalForms);
    // The dictionary of a select column. A table instance that looks up the
    // tables of its own row brings its own, swapped in before it is shown.
    QAbstractItemModel* dictionaryModel(int column) const;
    void setDictionaryModel(int column, QAbstractItemModel* model);
    // After a change of the display settings.
    void updateWidgetsBehaviour();

    static void colorWidget(QWidget* widget, bool invalid, bool modified, bool empty);

    FormTableControl* control() const { return m_control; }
    QWidget* page() const { return m_page; }
    QAbstractItemModel* model() const { return m_model; }
    QItemSelectionModel* selectionModel() const { return m_selectionModel; }
    QDataWidgetMapper* mapper() const { return m_mapper; }
    const QList<QWidget*>& widgets() const { return m_widgets; }

signals:
    void xqueryParamsReady(QString querySubPath, QString sourceFileName, QString formTableName, int rowNumber);

private slots:
    void procModelDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void procWidgetFocusChanged(QWidget* old, QWidget* now);
    void procSelectionCurrentRowChanged(const QModelIndex& current, const QModelIndex& previous);
    void prepareXQueryParams();
    void procExtraFiles(const QStringList& extraFiles);

private:
    void colorRow(int row, int firstCol, int lastCol);
    void clearEditors();
    void updateExternalValues();

    FormTableControl* const m_control;
    QWidget* m_page = nullptr;
    QPointer<QAbstractItemModel> m_model;
    QDataWidgetMapper* m_mapper;
    QList<QWidget*> m_widgets;
    QSet<QWidget*> m_widgetSet;
    QPointer<QItemSelectionModel> m_selectionModel;
    // Dependent selects whose external table is shown by another form: their
    // filter value comes from the external row that owns the bound instance.
    QHash<int, SuggestCompletion*> m_dependentSelects;
    QList<QMetaObject::Connection> m_externalLinks;
};
