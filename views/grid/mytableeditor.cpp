/*
 * Carries out a grid's editing commands (clipboard, clearing, inserting and deleting rows) and its
 * row navigation, on a table model through its selection model. setSelectionModel binds both and
 * wires the signals that keep an optional current-row edit and row-count label in step. Most
 * commands do nothing while the editor is unbound, and the changing ones also do nothing while
 * canChange is false. Inserts ask where through a replaceable question, by default the insert
 * dialog, parented to the first main window found. Text moves as tab-separated cells in
 * newline-separated rows.
 */
#include "mytableeditor.h"

#include "globalsettings.h"
#include "mytablemodel.h"
#include "names.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QIntValidator>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeData>
#include <QStyle>
#include <QVector>

MyTableEditor::MyTableEditor(QObject* parent)
    : QObject(parent)
    , m_insertQuestion(&InsertDialog::ask)
{
    getMainWindow();
}

MyTableEditor::MyTableEditor(QAbstractTableModel* model, QItemSelectionModel* selectionModel, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_selectionModel(selectionModel)
    , m_insertQuestion(&InsertDialog::ask)
{
    getMainWindow();
}

void MyTableEditor::getMainWindow()
{
    // Null when no QMainWindow exists yet; the question is then asked without a parent window.
    m_mainWindow = nullptr;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (auto* main = qobject_cast<QMainWindow*>(window)) {
            m_mainWindow = main;
            return;
        }
    }
}

void MyTableEditor::setSelectionModel(QItemSelectionModel* selectionModel)
{
    // The old pair is disconnected first, so rebinding, even to the same models, leaves exactly
    // one connection each.
    if (m_selectionModel)
        disconnect(
            m_selectionModel, &QItemSelectionModel::currentRowChanged, this, &MyTableEditor::procCurrentRowChanged);
    if (m_model) {
        disconnect(m_model, &QAbstractItemModel::rowsInserted, this, &MyTableEditor::procRowCountChanged);
        disconnect(m_model, &QAbstractItemModel::rowsRemoved, this, &MyTableEditor::procRowCountChanged);
        disconnect(m_model, &QAbstractItemModel::modelReset, this, &MyTableEditor::procRowCountChanged);
    }
    m_selectionModel = selectionModel;
    // The model comes from the selection model. A model that is not a table model leaves m_model
    // null, and rowCount then reports 0.
    m_model = selectionModel
        ? qobject_cast<QAbstractTableModel*>(const_cast<QAbstractItemModel*>(selectionModel->model()))
        : nullptr;
    if (m_selectionModel)
        connect(m_selectionModel, &QItemSelectionModel::currentRowChanged, this, &MyTableEditor::procCurrentRowChanged);
    if (m_model) {
        connect(m_model, &QAbstractItemModel::rowsInserted, this, &MyTableEditor::procRowCountChanged);
        connect(m_model, &QAbstractItemModel::rowsRemoved, this, &MyTableEditor::procRowCountChanged);
        connect(m_model, &QAbstractItemModel::modelReset, this, &MyTableEditor::procRowCountChanged);
    }
    // Refreshes the edit and the label for the new model at once, without waiting for a signal.
    procRowCountChanged();
    procCurrentRowChanged();
}

void MyTableEditor::setCurrentRowEdit(QLineEdit* edit)
{
    m_currentRowEdit = edit;
    if (!edit)
        return;
    // A first width; resizeCurrentRowEdit replaces it on the next change of the row count.
    edit->setFixedWidth(50);
    edit->setAlignment(Qt::AlignRight);
    auto* validator = new QIntValidator(this);
    // Only a lower bound is set; toSpecRow clamps the typed row to the table.
    validator->setBottom(0);
    edit->setValidator(validator);
    // editingFinished fires on Return or on focus loss, and only for text the validator accepts.
    connect(edit, &QLineEdit::editingFinished, this, &MyTableEditor::procNewCurRowSpecifed);
}

void MyTableEditor::setInsertQuestion(InsertQuestion question)
{
    // An empty function falls back to the dialog, so m_insertQuestion is always callable.
    m_insertQuestion = question ? std::move(question) : InsertQuestion(&InsertDialog::ask);
}

int MyTableEditor::rowCount() const
{
    return m_model ? m_model->rowCount() : 0;
}

int MyTableEditor::currentRow() const
{
    const QModelIndex current = m_selectionModel ? m_selectionModel->currentIndex() : QModelIndex();
    // Gives -1 without a current index; currentColumn gives 0 instead, so its result can always
    // build an index.
    return current.isValid() ? current.row() : -1;
}

int MyTableEditor::currentColumn() const
{
    const QModelIndex current = m_selectionModel ? m_selectionModel->currentIndex() : QModelIndex();
    return current.isValid() ? current.column() : 0;
}

bool MyTableEditor::getCurrentRowColumn(int* row, int* column) const
{
    const QModelIndex current = m_selectionModel ? m_selectionModel->currentIndex() : QModelIndex();
    if (row)
        *row = current.isValid() ? current.row() : -1;
    if (column)
        *column = current.isValid() ? current.column() : -1;
    return current.isValid();
}

void MyTableEditor::setCurrentRowColumn(int row, int column, bool selectRow)
{
    if (!isBound() || rowCount() == 0)
        return;
    const QModelIndex index = m_model->index(row, column);
    // A target cell that is already selected only moves the cursor, so a selection of several
    // cells stays intact.
    if (index.isValid() && m_selectionModel->isSelected(index)) {
        m_selectionModel->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        return;
    }
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::Select | QItemSelectionModel::Current;
    // Otherwise the cell, or its whole row when selectRow is set, is selected as it becomes
    // current.
    if (selectRow)
        flags |= QItemSelectionModel::Rows;
    m_selectionModel->setCurrentIndex(index, flags);
}

// The selection model lists indexes range by range, each range row by row, so
// its first and last indexes are the corners of the first and the last range.
// Reading the ranges spares building the list of every selected cell.
bool MyTableEditor::selectionEnds(int* firstRow, int* firstCol, int* lastRow, int* lastCol) const
{
    if (!m_selectionModel)
        return false;
    const QItemSelection selection = m_selectionModel->selection();
    const QItemSelectionRange* first = nullptr;
    const QItemSelectionRange* last = nullptr;
    for (const QItemSelectionRange& range : selection) {
        // Invalid or empty ranges are skipped, so the corners always come from real cells.
        if (!range.isValid() || range.isEmpty())
            continue;
        if (!first)
            first = &range;
        last = &range;
    }
    if (!first)
        return false;
    *firstRow = first->top();
    *firstCol = first->left();
    *lastRow = last->bottom();
    *lastCol = last->right();
    return true;
}

QString MyTableEditor::getSelectionText() const
{
    QString text;
    if (!isBound())
        return text;
    // Copies the shown or the stored value, according to a setting read on each copy.
    const int role = gst[Key::behavCopyUserData].toBool() ? Qt::DisplayRole : Qt::EditRole;
    const QModelIndexList indexes = m_selectionModel->selectedIndexes();
    int previousRow = -1;
    for (int i = 0; i < indexes.size(); ++i) {
        const QModelIndex& index = indexes.at(i);
        // A cell in the same row as the one before is joined by a tab; otherwise a new line
        // begins. For example, cells (0,0), (0,1) and (1,0) holding a, b and c give "a\tb\nc\n".
        if (i > 0)
            text += index.row() == previousRow ? QLatin1Char('\t') : QLatin1Char('\n');
        text += m_model->data(index, role).toString();
        previousRow = index.row();
    }
    // The trailing newline is dropped again by setSelectionText on paste.
    if (!indexes.isEmpty())
        text += QLatin1Char('\n');
    return text;
}

void MyTableEditor::setSelectionText(const QString& text)
{
    int top = 0;
    int left = 0;
    int bottom = -1;
    int right = -1;
    if (!isBound() || !selectionEnds(&top, &left, &bottom, &right))
        return;
    QStringList lines = text.split(QLatin1Char('\n'));
    // A text that ends in a newline splits with a final empty line, removed here. An empty text
    // keeps its single line, so the modulo below never divides by zero.
    if (lines.size() >= 2 && lines.last().isEmpty())
        lines.removeLast();
    const int width = right - left + 1;
    for (int r = top; r <= bottom; ++r) {
        // Lines repeat over a taller selection: two lines pasted into five rows fill them as 1, 2,
        // 1, 2, 1.
        const QStringList cells = lines.at((r - top) % lines.size()).split(QLatin1Char('\t'));
        // Cells beyond the selection's width, or beyond the line's own length, are left as they
        // were.
        for (int j = 0; j < width && j < cells.size(); ++j)
            m_model->setData(m_model->index(r, left + j), cells.at(j), Qt::EditRole);
    }
}

QString MyTableEditor::clipboardText(bool* hasText) const
{
    const QMimeData* mime = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
    *hasText = mime && mime->hasText();
    // hasText tells an empty clipboard text from a clipboard with no text at all.
    return *hasText ? mime->text() : QString();
}

void MyTableEditor::copy()
{
    if (!isBound())
        return;
    const QString text = getSelectionText();
    // An empty selection text leaves the clipboard as it was.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void MyTableEditor::cut()
{
    if (!canChange())
        return;
    // Copies first, since clearing would leave only empty cells to copy.
    copy();
    clearSelected();
}

void MyTableEditor::clearSelected()
{
    if (!canChange())
        return;
    const QModelIndexList indexes = m_selectionModel->selectedIndexes();
    // A null QVariant is written through setData to clear each selected cell.
    for (const QModelIndex& index : indexes)
        m_model->setData(index, QVariant(), Qt::EditRole);
}

void MyTableEditor::paste()
{
    if (!canChange() || !m_selectionModel->hasSelection())
        return;
    bool hasText = false;
    const QString text = clipboardText(&hasText);
    if (hasText)
        setSelectionText(text);
}

void MyTableEditor::pasteInsert()
{
    if (!canChange())
        return;
    bool hasText = false;
    const QString text = clipboardText(&hasText);
    if (!hasText)
        return;
    // Counts one row per line, including a last line without a trailing newline: "a\nb\n" and
    // "a\nb" both give 2.
    int count = text.count(QLatin1Char('\n')) + (text.endsWith(QLatin1Char('\n')) ? 0 : 1);
    int row = 0;
    // A one-row view takes a single row at the top without asking.
    if (m_oneRow) {
        count = 1;
    } else if (rowCount() > 0) {
        InsertDialog::InsertType position = InsertDialog::InsertAbove;
        // The count asked for is ignored, since the clipboard's lines set it; withCount false
        // hides it anyway.
        int unused = 1;
        if (!m_insertQuestion(false, m_mainWindow, &position, &unused))
            return;
        // An empty table needs no question, so its rows go at 0.
        row = getInsRow(position);
    }
    m_model->insertRows(row, count);
    // The new rows are selected so that setSelectionText fills exactly them.
    selectRows(row, count);
    setSelectionText(text);
    setCurrentRow(row + count - 1, false);
}

int MyTableEditor::getInsRow(InsertDialog::InsertType type) const
{
    if (type == InsertDialog::InsertAtEnd)
        return rowCount();
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    // Without a selection, rows go at the top.
    if (!selectionEnds(&top, &left, &bottom, &right))
        return 0;
    // Below inserts after the bottom of the last range: a selection of rows 3 to 5 gives row 6.
    return type == InsertDialog::InsertAbove ? top : bottom + 1;
}

void MyTableEditor::selectRows(int first, int count)
{
    if (!isBound() || count < 1)
        return;
    // Selects the block from column 0 to the last column, replacing any earlier selection.
    const QItemSelection block(m_model->index(first, 0), m_model->index(first + count - 1, m_model->columnCount() - 1));
    m_selectionModel->select(block, QItemSelectionModel::ClearAndSelect);
}

void MyTableEditor::setCurrentRow(int row, bool select)
{
    if (!isBound() || rowCount() == 0)
        return;
    // Keeps the current column. NoUpdate moves only the cursor and leaves the selection as it is.
    const QModelIndex index = m_model->index(row, currentColumn());
    if (select)
        m_selectionModel->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        m_selectionModel->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void MyTableEditor::insertRowAfterCurrent()
{
    // A one-row view takes a row only while it is empty.
    if (!canChange() || (m_oneRow && rowCount() > 0))
        return;
    const int current = currentRow();
    // Without a current row, the new row goes at the end.
    const int row = current >= 0 ? current + 1 : rowCount();
    m_model->insertRows(row, 1);
    setCurrentRow(row, true);
}

void MyTableEditor::insertRowsBeforeOrAfterSelected()
{
    if (!canChange())
        return;
    int row = 0;
    int count = 1;
    if (m_oneRow) {
        if (rowCount() > 0)
            return;
    } else {
        InsertDialog::InsertType position = InsertDialog::InsertAbove;
        if (!m_insertQuestion(true, m_mainWindow, &position, &count))
            return;
        row = getInsRow(position);
    }
    m_model->insertRows(row, count);
    selectRows(row, count);
    setCurrentRow(row + count - 1, false);
}

void MyTableEditor::deleteCurrentRow()
{
    if (!canChange() || !m_selectionModel->hasSelection())
        return;
    // Only the current row goes, even when other rows are selected.
    const int row = currentRow();
    if (row < 0)
        return;
    m_model->removeRows(row, 1);
    // The next row takes the removed row's place; after deleting the last row, the cursor moves up
    // one.
    if (rowCount() > 0)
        setCurrentRow(qMin(row, rowCount() - 1), true);
}

// Only the rows that hold a selected cell go: views that select rows one by one
// (the attachment list, the map) leave unselected rows between them.
void MyTableEditor::deleteSelectedRows()
{
    if (!canChange() || !m_selectionModel->hasSelection())
        return;
    const int rows = rowCount();
    QVector<bool> selected(rows, false);
    // top stays at rows when no range of this model marks a row, and the method then stops.
    int top = rows;
    {
        // Scoped: the ranges hold persistent indexes, which every removal would update.
        const QItemSelection selection = m_selectionModel->selection();
        for (const QItemSelectionRange& range : selection) {
            if (!range.isValid() || range.model() != m_model)
                continue;
            // Ranges are clamped to the table, so stale rows beyond the end mark nothing.
            for (int r = qMax(range.top(), 0); r <= range.bottom() && r < rows; ++r)
                selected[r] = true;
            top = qMin(top, range.top());
        }
    }
    if (top >= rows)
        return;
    // The selection goes with its rows; kept, each removal would rework all its ranges.
    m_selectionModel->clearSelection();
    // MyTableModel takes the whole set in one call.
    if (auto* tableModel = qobject_cast<MyTableModel*>(m_model.data())) {
        // All at once: run by run, every run would shift the rows below it.
        QVector<int> doomed;
        for (int r = 0; r < rows; ++r) {
            if (selected.at(r))
                doomed.append(r);
        }
        tableModel->removeRowSet(doomed);
    } else {
        // From the bottom up, so the rows still to remove keep their numbers.
        for (int r = rows - 1; r >= 0;) {
            if (!selected.at(r)) {
                --r;
                continue;
            }
            const int last = r;
            while (r >= 0 && selected.at(r))
                --r;
            // With rows 1, 2 and 5 selected out of 6, this removes row 5 first, then rows 1 to 2.
            m_model->removeRows(r + 1, last - r);
        }
    }
    // The first selected row becomes current, or the last row left when that one is gone.
    if (rowCount() > 0)
        setCurrentRow(qMin(top, rowCount() - 1), true);
}

void MyTableEditor::moveTo(int row)
{
    // Keeps row selection mode: when the current row is selected as a whole, the new row is
    // selected as a whole too.
    setCurrentRowColumn(row, currentColumn(), m_selectionModel->isRowSelected(currentRow(), QModelIndex()));
}

void MyTableEditor::toFirst()
{
    if (isBound() && rowCount() > 0)
        moveTo(0);
}

void MyTableEditor::toPrevious()
{
    if (!isBound() || rowCount() == 0)
        return;
    const int c = currentRow();
    // At the first row nothing happens; without a current row, the cursor goes to row 0.
    if (c != 0)
        moveTo(c < 0 ? 0 : c - 1);
}

void MyTableEditor::toNext()
{
    if (!isBound() || rowCount() == 0)
        return;
    const int c = currentRow();
    // At the last row nothing happens; without a current row, the cursor goes to row 0.
    if (c != rowCount() - 1)
        moveTo(c < 0 ? 0 : c + 1);
}

void MyTableEditor::toLast()
{
    if (isBound() && rowCount() > 0)
        moveTo(rowCount() - 1);
}

int MyTableEditor::toSpecRow(int row)
{
    if (!isBound() || rowCount() == 0)
        return -1;
    // A row past either end is clamped: 50 typed into 10 rows goes to row 9.
    const int limited = qBound(0, row, rowCount() - 1);
    if (limited != currentRow())
        moveTo(limited);
    // Returns the clamped row even when no move was needed.
    return limited;
}

void MyTableEditor::procCurrentRowChanged()
{
    if (!m_currentRowEdit)
        return;
    const int row = currentRow();
    // The row is shown one-based, so no current row (-1) shows as 0.
    m_currentRowEdit->setText(QString::number(row + 1));
}

void MyTableEditor::procRowCountChanged()
{
    const int rows = rowCount();
    if (rows > 0) {
        if (m_rowCountLabel)
            m_rowCountLabel->setText(QStringLiteral(" / %1").arg(rows));
        // Rows that come or go above the current one renumber it without a change of the
        // current index, and a removal from the top lets the selection model announce a
        // row number that is gone once the rows are.
        procCurrentRowChanged();
    } else {
        if (m_currentRowEdit)
            m_currentRowEdit->setText(QStringLiteral("0"));
        if (m_rowCountLabel)
            m_rowCountLabel->setText(QStringLiteral(" / 0"));
    }
    // Runs for empty tables too, so the edit keeps room for at least two digits.
    resizeCurrentRowEdit();
}

void MyTableEditor::resizeCurrentRowEdit()
{
    if (!m_model || !m_currentRowEdit)
        return;
    const int digits = QString::number(rowCount()).size();
    // Leaves room for the row count's digits, at least two, plus one spare letter: 150 rows give
    // four X widths plus both frames.
    const QString letters(qMax(digits, 2) + 1, QLatin1Char('X'));
    const int frame = m_currentRowEdit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_currentRowEdit);
    m_currentRowEdit->setFixedWidth(m_currentRowEdit->fontMetrics().horizontalAdvance(letters) + 2 * frame);
}

void MyTableEditor::procNewCurRowSpecifed()
{
    if (!m_currentRowEdit)
        return;
    // Text that is not a number gives 0, hence row -1, which is clamped to the first row.
    const int typed = m_currentRowEdit->text().toInt();
    const QString shown = QString::number(toSpecRow(typed - 1) + 1);
    // Written back so the edit shows the row actually reached: 0 typed becomes 1, and an empty
    // table shows 0.
    if (m_currentRowEdit->text() != shown)
        m_currentRowEdit->setText(shown);
}
