#pragma once

#include "insertdialog.h"

#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QObject>
#include <QPointer>

#include <functional>

// The editing commands of whatever table the user looks at: clipboard, clearing,
// inserting and deleting rows, moving the current row, and the tool-bar field
// of the current row. It works only through the bound table's model and the
// selection model that all views of that table share.
class MyTableEditor : public QObject
{
    Q_OBJECT
public:
    // Where to insert and how many rows; false when the user cancelled. The
    // default shows InsertDialog modally.
    using InsertQuestion
        = std::function<bool(bool withCount, QWidget* parent, InsertDialog::InsertType* position, int* count)>;

    explicit MyTableEditor(QObject* parent);
    MyTableEditor(QAbstractTableModel* model, QItemSelectionModel* selectionModel, QObject* parent);

    void getMainWindow();
    void setSelectionModel(QItemSelectionModel* selectionModel);
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    void setOneRow(bool oneRow) { m_oneRow = oneRow; }
    void setCurrentRowEdit(QLineEdit* edit);
    void setRowCountLabel(QLabel* label) { m_rowCountLabel = label; }
    // A null question restores the dialog.
    void setInsertQuestion(InsertQuestion question);

    bool getCurrentRowColumn(int* row, int* column) const;
    void setCurrentRowColumn(int row, int column, bool selectRow);

    QString getSelectionText() const;
    void setSelectionText(const QString& text);
    int getInsRow(InsertDialog::InsertType type) const;
    void selectRows(int first, int count);
    void setCurrentRow(int row, bool select);
    int toSpecRow(int row);
    void resizeCurrentRowEdit();

public slots:
    void cut();
    void copy();
    void paste();
    void pasteInsert();
    void clearSelected();
    void insertRowAfterCurrent();
    void insertRowsBeforeOrAfterSelected();
    void deleteCurrentRow();
    void deleteSelectedRows();
    void toFirst();
    void toPrevious();
    void toNext();
    void toLast();

    void procCurrentRowChanged();
    void procRowCountChanged();
    void procNewCurRowSpecifed();

private:
    bool isBound() const { return m_model && m_selectionModel; }
    bool canChange() const { return isBound() && !m_readOnly; }
    int rowCount() const;
    int currentRow() const;
    int currentColumn() const;
    // Row and column of the first and the last index the selection model lists;
    // false when nothing is selected.
    bool selectionEnds(int* firstRow, int* firstCol, int* lastRow, int* lastCol) const;
    void moveTo(int row);
    QString clipboardText(bool* hasText) const;

    QPointer<QAbstractTableModel> m_model;
    QPointer<QItemSelectionModel> m_selectionModel;
    QPointer<QMainWindow> m_mainWindow;
    bool m_readOnly = false;
    bool m_oneRow = false;
    QPointer<QLineEdit> m_currentRowEdit;
    QPointer<QLabel> m_rowCountLabel;
    InsertQuestion m_insertQuestion;
};
