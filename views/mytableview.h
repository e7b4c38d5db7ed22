#pragma once

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QTableView>

class FormTableControl;
class MyComboDelegate;
class OwnerRowModel;
class QTimer;

// All rows of a table instance as a grid, with the delegate of each column's
// input kind and column widths remembered per package structure. Made once
// per kind of form table and re-bound to whichever instance is shown.
class MyTableView : public QTableView
{
    Q_OBJECT

public:
    MyTableView(FormTableControl* control, QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    // Keys are column numbers. Called when the view is made, and again for each
    // instance that looks up the tables of its own row.
    void bindComboDelegates(
        const QHash<int, QAbstractItemModel*>& dictionaryModels, const QHash<int, QAbstractItemModel*>& externalModels);

    FormTableControl* control() const { return m_control; }

signals:
    void xqueryParamsReady(QString querySubPath, QString sourceFileName, QString formTableName, int rowNumber);

private slots:
    void prepareXQueryParams();
    void procExtraFiles(const QStringList& extraFiles);
    void tableViewColumnResized(int, int, int);
    void tableViewColumnsWrite();

protected:
    void changeEvent(QEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;

protected slots:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    // Whether Tab (next) or Shift+Tab from the current cell would go round to the
    // other end of the grid.
    bool tabWraps(bool next);
    int columnOfDelegate(const QObject* delegate) const;
    void updateExternalRows();

    FormTableControl* const m_control;
    QTimer* m_widthTimer = nullptr;
    // Dependent selects: the external model as the cache gave it, and the
    // owning row of it that the delegate reads instead when there is one.
    QHash<int, QPointer<QAbstractItemModel>> m_externalModels;
    QHash<int, OwnerRowModel*> m_ownerRows;
    // Tab or Shift+Tab is opening the next cell's editor.
    bool m_tabbing = false;
};
