#include "mytableview.h"

#include "delegatehelpers.h"
#include "formtablecontrol.h"
#include "globalsettings.h"
#include "helpers.h"
#include "inputcontrolwidget.h"
#include "mycombodelegate.h"
#include "myfilerefeditdelegate.h"
#include "mylineeditxquerydelegate.h"
#include "names.h"
#include "ownerrowmodel.h"
#include "singletable.h"
#include "tablecolumns.h"
#include "viewhelpers.h"

#include <QAbstractItemDelegate>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>

using Type = InputControl::InputType;

MyTableView::MyTableView(FormTableControl* control, QWidget* parent)
    : QTableView(parent)
    , m_control(control)
{
    setObjectName(control->name);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    // Fitting columns to their contents reads this many rows around the visible
    // ones, whatever the table's size, so a large table opens as fast as a small one.
    horizontalHeader()->setResizeContentsPrecision(100);
    if (control->ref)
        setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int c = 0; c < control->realChildren.size(); ++c) {
        auto* input = static_cast<InputControl*>(control->realChildren.at(c));
        QAbstractItemDelegate* delegate = InputControlWidget::createInputDelegate(input);
        // The view owns its delegates: nothing else would free them.
        delegate->setParent(this);
        setItemDelegateForColumn(c, delegate);
        if (auto* file = qobject_cast<MyFileRefEditDelegate*>(delegate))
            connect(file, &MyFileRefEditDelegate::hasExtraFiles, this, &MyTableView::procExtraFiles);
        if (auto* query = qobject_cast<MyLineEditXQueryDelegate*>(delegate))
            connect(query, &MyLineEditXQueryDelegate::needXQueryParams, this, &MyTableView::prepareXQueryParams);
    }
}

void MyTableView::setModel(QAbstractItemModel* model)
{
    QTableView::setModel(model);
    if (!model)
        return;
    updateExternalRows();
    if (!tableColumnsRead(this, objectName(), g_curPackName))
        tableColumnsResizeToContents(this, gst[Key::sizeMaxColWidth].toInt());
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &MyTableView::tableViewColumnResized,
        Qt::UniqueConnection);
}

void MyTableView::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    // Widths fitted to another font cut the values short; a new font refits them.
    if (event->type() == QEvent::FontChange && model())
        tableColumnsResizeToContents(this, gst[Key::sizeMaxColWidth].toInt());
}

bool MyTableView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // A key typed over a cell replaces its value, as in any spreadsheet; Qt
    // selects the text of a plain line edit only, so a number or a spelled
    // text would take the key at its cursor. A cell reached by Tab is typed
    // over in the same way. F2 and a double click keep the text.
    if (m_tabbing && !event && !indexWidget(index)) {
        if (!QTableView::edit(index, trigger, nullptr))
            return false;
        if (QWidget* editor = indexWidget(index))
            selectWholeText(editor->focusProxy() ? editor->focusProxy() : editor);
        return true;
    }
    const bool typed = trigger == AnyKeyPressed && event && event->type() == QEvent::KeyPress
        && !static_cast<QKeyEvent*>(event)->text().isEmpty();
    if (!typed || indexWidget(index))
        return QTableView::edit(index, trigger, event);
    if (!QTableView::edit(index, trigger, nullptr))
        return false;
    QWidget* editor = indexWidget(index);
    if (!editor)
        return true;
    QWidget* target = editor->focusProxy() ? editor->focusProxy() : editor;
    selectWholeText(target);
    QCoreApplication::sendEvent(target, event);
    return true;
}

bool MyTableView::tabWraps(bool next)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return false;
    const QModelIndex to = QTableView::moveCursor(next ? MoveNext : MovePrevious, Qt::NoModifier);
    if (!to.isValid())
        return false;
    const auto place = [this](const QModelIndex& index) {
        return qMakePair(verticalHeader()->visualIndex(index.row()), horizontalHeader()->visualIndex(index.column()));
    };
    return next ? place(to) <= place(current) : place(to) >= place(current);
}

bool MyTableView::focusNextPrevChild(bool next)
{
    // Tab on the last cell (Shift+Tab on the first) stays: going round would put
    // the next keys over the values of a row the user did not choose, and going
    // out of the grid into another widget.
    if (tabKeyNavigation() && isEnabled() && tabWraps(next))
        return true;
    return QTableView::focusNextPrevChild(next);
}

void MyTableView::keyPressEvent(QKeyEvent* event)
{
    QWidget* editor = state() == EditingState ? indexWidget(currentIndex()) : nullptr;
    QTableView::keyPressEvent(event);
    // A row key from an open editor that finds no row to go to still leaves the
    // editor, as it does where it moves: the next keys type over the cell instead
    // of adding to what it shows.
    if (editor && !event->isAccepted() && isRowKey(event->key()) && indexWidget(currentIndex()) == editor) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
        event->accept();
    }
}

void MyTableView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Out of the last cell's editor by Tab, or the first's by Shift+Tab: the
    // value is committed and the keyboard stays on its cell.
    if ((hint == QAbstractItemDelegate::EditNextItem && tabWraps(true))
        || (hint == QAbstractItemDelegate::EditPreviousItem && tabWraps(false)))
        hint = QAbstractItemDelegate::SubmitModelCache;
    m_tabbing = hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
    QTableView::closeEditor(editor, hint);
    m_tabbing = false;
}

void MyTableView::bindComboDelegates(
    const QHash<int, QAbstractItemModel*>& dictionaryModels, const QHash<int, QAbstractItemModel*>& externalModels)
{
    for (auto it = dictionaryModels.cbegin(); it != dictionaryModels.cend(); ++it) {
        auto* delegate = qobject_cast<MyComboDelegate*>(itemDelegateForColumn(it.key()));
        if (!delegate)
            continue;
        delegate->dictionaryModel = it.value();
        if (externalModels.contains(it.key())) {
            delegate->externalModel = externalModels.value(it.key());
            m_externalModels.insert(it.key(), delegate->externalModel);
        }
    }
    updateExternalRows();
}

void MyTableView::updateExternalRows()
{
    const SingleTable* table = modelTable(model());
    for (auto it = m_externalModels.cbegin(); it != m_externalModels.cend(); ++it) {
        const int c = it.key();
        auto* delegate = qobject_cast<MyComboDelegate*>(itemDelegateForColumn(c));
        const SingleTable* external = table ? table->externalTables.value(c) : nullptr;
        if (!delegate || !table || !external) {
            if (delegate)
                delegate->externalModel = it.value();
            continue;
        }
        // Without an external model the delegate reads the edited row itself.
        if (external == table) {
            delegate->externalModel = nullptr;
            continue;
        }
        const int row = externalOwnerRow(table, c);
        if (row < 0 || modelTable(it.value()) != external) {
            delegate->externalModel = it.value();
            continue;
        }
        OwnerRowModel*& ownerRow = m_ownerRows[c];
        if (!ownerRow)
            ownerRow = new OwnerRowModel(this);
        ownerRow->setSource(it.value(), row);
        delegate->externalModel = ownerRow;
    }
}

void MyTableView::tableViewColumnResized(int, int, int)
{
    if (!m_widthTimer) {
        m_widthTimer = new QTimer(this);
        m_widthTimer->setInterval(1000);
        connect(m_widthTimer, &QTimer::timeout, this, &MyTableView::tableViewColumnsWrite);
    }
    m_widthTimer->start();
}

void MyTableView::tableViewColumnsWrite()
{
    if (m_widthTimer)
        m_widthTimer->stop();
    tableColumnsWrite(this, objectName(), g_curPackName);
}

int MyTableView::columnOfDelegate(const QObject* delegate) const
{
    for (int c = 0; c < m_control->realChildren.size(); ++c) {
        if (itemDelegateForColumn(c) == delegate)
            return c;
    }
    return -1;
}

void MyTableView::prepareXQueryParams()
{
    auto* delegate = qobject_cast<MyLineEditXQueryDelegate*>(sender());
    QString querySubPath;
    QString sourceFileName;
    QString formTableName;
    int rowNumber = 0;
    if (!delegate || !getXQueryParams(selectionModel(), querySubPath, sourceFileName, formTableName, rowNumber))
        return;
    emit xqueryParamsReady(querySubPath, sourceFileName, formTableName, rowNumber);
    // The delegate relays the run to its open editor, the one that asked.
    emit delegate->executeXQuery(querySubPath, sourceFileName, formTableName, rowNumber);
}

void MyTableView::procExtraFiles(const QStringList& extraFiles)
{
    appendExtraFiles(model(), extraFiles, columnOfDelegate(sender()));
}
