#include "myformview.h"

#include "formitemdelegate.h"
#include "formtablecontrol.h"
#include "globalsettings.h"
#include "inputcontrolwidget.h"
#include "mycombobox.h"
#include "mydateedit.h"
#include "myfilerefedit.h"
#include "mylineeditxquery.h"
#include "names.h"
#include "singletable.h"
#include "statuslook.h"
#include "suggestcompletion.h"
#include "viewhelpers.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QDataWidgetMapper>
#include <QItemSelectionModel>
#include <QMetaMethod>

using Type = InputControl::InputType;

MyFormView::MyFormView(FormTableControl* control, QWidget* parent)
    : QScrollArea(parent)
    , m_control(control)
    , m_mapper(new QDataWidgetMapper(this))
{
    m_page = InputControlWidget::createFormTableWidget(control, m_widgets);
    m_mapper->setItemDelegate(new FormItemDelegate(m_mapper));
    // A dictionary is never saved: nothing typed or generated there may reach it.
    m_mapper->setSubmitPolicy(control->ref ? QDataWidgetMapper::ManualSubmit : QDataWidgetMapper::AutoSubmit);
    m_widgetSet = QSet<QWidget*>(m_widgets.begin(), m_widgets.end());
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setWidget(m_page);
    setObjectName(control->name);
    connect(qApp, &QApplication::focusChanged, this, &MyFormView::procWidgetFocusChanged);

    // Wired once, with the editors: a later binding must not run a query or
    // append a file twice.
    for (int c = 0; c < m_widgets.size() && c < control->realChildren.size(); ++c) {
        const auto* input = static_cast<const InputControl*>(control->realChildren.at(c));
        QWidget* editor = m_widgets.at(c);
        if (auto* file = qobject_cast<MyFileRefEdit*>(editor); file && input->inputType == Type::FileRef)
            connect(file, &MyFileRefEdit::hasExtraFiles, this, &MyFormView::procExtraFiles);
        if (auto* query = qobject_cast<MyLineEditXQuery*>(editor); query && input->inputType == Type::XQuery)
            connect(query, &MyLineEditXQuery::needXQueryParams, this, &MyFormView::prepareXQueryParams);
    }
}

MyFormView::~MyFormView()
{
    // The editors die after this body; a focus change on the way must not
    // reach a view that is half gone.
    disconnect(qApp, &QApplication::focusChanged, this, &MyFormView::procWidgetFocusChanged);
    // A focused editor still commits as it dies; the change it makes must not
    // come back to this view either.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    if (m_selectionModel)
        disconnect(m_selectionModel, nullptr, this, nullptr);
}

void MyFormView::setModel(QAbstractItemModel* model)
{
    if (m_model)
        disconnect(m_model, &QAbstractItemModel::dataChanged, this, &MyFormView::procModelDataChanged);
    m_model = model;
    m_mapper->setModel(model);
    if (!model)
        return;
    connect(model, &QAbstractItemModel::dataChanged, this, &MyFormView::procModelDataChanged);
    const int count = qMin(m_widgets.size(), model->columnCount());
    for (int c = 0; c < count; ++c)
        m_mapper->addMapping(m_widgets.at(c), c);
    // Before the mapper loads the editors: a new filter clears a combo's choice.
    updateExternalValues();
}

void MyFormView::updateExternalValues()
{
    for (const QMetaObject::Connection& link : qAsConst(m_externalLinks))
        disconnect(link);
    m_externalLinks.clear();
    SingleTable* table = modelTable(m_model);
    for (auto it = m_dependentSelects.cbegin(); it != m_dependentSelects.cend(); ++it) {
        const int c = it.key();
        SuggestCompletion* completion = it.value();
        const int row = externalOwnerRow(table, c);
        SingleTable* external = table ? table->externalTables.value(c) : nullptr;
        const int externalCol = static_cast<const InputControl*>(m_control->realChildren.at(c))->externalColumn;
        if (row < 0 || !external) {
            // No owning row: the other form's current choice, as before.
            completion->setExternalValue(QVariant());
            continue;
        }
        const QVariant value = external->data(row, externalCol);
        // An owning row without a choice offers no entries, as an empty choice does.
        completion->setExternalValue(value.isNull() ? QVariant(QStringLiteral("")) : value);
        m_externalLinks.append(
            connect(external, &SingleTable::cellValueChanged, this, [this, external, row, externalCol](int r, int col) {
                if (r == row && col == externalCol)
                    updateExternalValues();
            }));
    }
}

void MyFormView::setSelectionModel(QItemSelectionModel* selectionModel)
{
    if (m_selectionModel) {
        disconnect(m_selectionModel, &QItemSelectionModel::currentRowChanged, m_mapper,
            &QDataWidgetMapper::setCurrentModelIndex);
        disconnect(m_selectionModel, &QItemSelectionModel::currentRowChanged, this,
            &MyFormView::procSelectionCurrentRowChanged);
    }
    m_selectionModel = selectionModel;
    if (!selectionModel)
        return;
    connect(
        selectionModel, &QItemSelectionModel::currentRowChanged, m_mapper, &QDataWidgetMapper::setCurrentModelIndex);
    connect(selectionModel, &QItemSelectionModel::currentRowChanged, this, &MyFormView::procSelectionCurrentRowChanged);
    const QModelIndex current = selectionModel->currentIndex();
    if (current.isValid()) {
        m_mapper->setCurrentModelIndex(current);
        // The editors still wear the colours of the instance shown before.
        procSelectionCurrentRowChanged(current, QModelIndex());
        return;
    }
    const QModelIndex first = m_model ? m_model->index(0, 0) : QModelIndex();
    if (first.isValid())
        selectionModel->setCurrentIndex(first, QItemSelectionModel::SelectCurrent);
    else
        clearEditors(); // an instance without rows shows nothing of the one before
}

void MyFormView::clearEditors()
{
    for (QWidget* editor : qAsConst(m_widgets)) {
        m_mapper->itemDelegate()->setEditorData(editor, QModelIndex());
        colorWidget(editor, false, false, false);
    }
}

void MyFormView::bindComboWidgets(
    const QHash<int, QAbstractItemModel*>& dictionaryModels, const QHash<int, MyFormView*>& externalForms)
{
    for (auto it = dictionaryModels.cbegin(); it != dictionaryModels.cend(); ++it) {
        const int c = it.key();
        auto* combo = qobject_cast<MyComboBox*>(m_widgets.value(c));
        if (!combo || c >= m_control->realChildren.size())
            continue;
        combo->setModel(it.value());
        const auto* input = static_cast<const InputControl*>(m_control->realChildren.at(c));
        if (!input->extended)
            continue;
        auto* completion = new SuggestCompletion(combo);
        completion->setWorkColumn(c);
        if (input->externalColumn < 0 || input->filterColumn < 0)
            continue;
        MyFormView* form = externalForms.value(c, this);
        if (!form || input->externalColumn >= form->m_control->realChildren.size())
            continue;
        const QString externalName = form->m_control->realChildren.at(input->externalColumn)->name;
        auto* external = form->findChild<QComboBox*>(externalName);
        if (!external)
            continue;
        completion->setExternalColumn(input->foreignKeyColumn);
        completion->setFilterColumn(input->filterColumn);
        completion->setExternalCombo(external);
        if (form != this)
            m_dependentSelects.insert(c, completion);
    }
    updateExternalValues();
}

QAbstractItemModel* MyFormView::dictionaryModel(int column) const
{
    auto* combo = qobject_cast<MyComboBox*>(m_widgets.value(column));
    if (!combo)
        return nullptr;
    auto* completion = combo->findChild<SuggestCompletion*>(QString(), Qt::FindDirectChildrenOnly);
    return completion ? completion->sourceModel() : combo->model();
}

void MyFormView::setDictionaryModel(int column, QAbstractItemModel* model)
{
    auto* combo = qobject_cast<MyComboBox*>(m_widgets.value(column));
    if (!combo || !model || dictionaryModel(column) == model)
        return;
    // A suggesting select keeps its proxies: only what they read changes.
    if (auto* completion = combo->findChild<SuggestCompletion*>(QString(), Qt::FindDirectChildrenOnly))
        completion->setSourceModel(model);
    else
        combo->setModel(model);
}

void MyFormView::updateWidgetsBehaviour()
{
    const bool userData = gst[Key::behavDisplayUserData].toBool();
    for (int c = 0; c < m_widgets.size() && c < m_control->realChildren.size(); ++c) {
        const auto* input = static_cast<const InputControl*>(m_control->realChildren.at(c));
        if (auto* combo = qobject_cast<MyComboBox*>(m_widgets.at(c)))
            combo->setModelColumn(userData ? input->foreignDisplayColumn : input->foreignKeyColumn);
        else if (auto* date = qobject_cast<MyDateEdit*>(m_widgets.at(c)))
            date->updateDateFormatFromLocale();
    }
}

void MyFormView::colorWidget(QWidget* widget, bool invalid, bool modified, bool empty)
{
    QPalette palette = QApplication::palette();
    QFont font = QApplication::font();
    StatusLook look;
    look.invalid = invalid;
    look.modified = modified;
    look.emptyBack = empty;
    const QVariant back = look.background();
    if (back.isValid())
        palette.setBrush(QPalette::Base, back.value<QBrush>());
    const QVariant text = look.foreground();
    if (text.isValid())
        palette.setBrush(QPalette::Text, text.value<QBrush>());
    // Bold and italic add up, modified first, as the settings switch them on.
    if ((modified && gst[Key::modifiedTextBold].toBool()) || (invalid && gst[Key::invalidTextBold].toBool()))
        font.setWeight(QFont::Bold);
    if ((modified && gst[Key::modifiedTextItalic].toBool()) || (invalid && gst[Key::invalidTextItalic].toBool()))
        font.setItalic(true);
    widget->setPalette(palette);
    widget->setFont(font);
}

void MyFormView::colorRow(int row, int firstCol, int lastCol)
{
    const SingleTable* table = modelTable(m_model);
    if (!table || row < 0 || row >= table->rowCount)
        return;
    const bool empty = table->emptyRows.contains(row);
    const int base = row * table->colCount;
    for (int c = qMax(0, firstCol); c <= lastCol && c < m_widgets.size() && c < table->colCount; ++c)
        colorWidget(
            m_widgets.at(c), table->invalidCells.contains(base + c), table->dirtyCells.contains(base + c), empty);
}

void MyFormView::procModelDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    const int row = m_mapper->currentIndex();
    if (row < 0)
        return;
    // A whole-table repaint of an empty table comes with invalid indexes.
    const int top = topLeft.isValid() ? topLeft.row() : 0;
    const int bottom = bottomRight.isValid() ? bottomRight.row() : row;
    if (row < top || row > bottom)
        return;
    const int left = topLeft.isValid() ? topLeft.column() : 0;
    const int right = bottomRight.isValid() ? bottomRight.column() : m_widgets.size() - 1;
    colorRow(row, left, right);
}

void MyFormView::procWidgetFocusChanged(QWidget*, QWidget* now)
{
    // The focus may sit inside an editor: the line edit of an editable select.
    while (now && now != m_page && !m_widgetSet.contains(now))
        now = now->parentWidget();
    if (!m_selectionModel || !m_model || !now || !m_widgetSet.contains(now))
        return;
    const int row = m_selectionModel->currentIndex().row();
    if (row >= 0)
        m_selectionModel->setCurrentIndex(
            m_model->index(row, m_widgets.indexOf(now)), QItemSelectionModel::SelectCurrent);
}

void MyFormView::procSelectionCurrentRowChanged(const QModelIndex& current, const QModelIndex&)
{
    if (m_model && current.row() >= 0)
        colorRow(current.row(), 0, m_widgets.size() - 1);
}

void MyFormView::prepareXQueryParams()
{
    auto* editor = qobject_cast<MyLineEditXQuery*>(sender());
    QString querySubPath;
    QString sourceFileName;
    QString formTableName;
    int rowNumber = 0;
    if (!editor || !getXQueryParams(m_selectionModel, querySubPath, sourceFileName, formTableName, rowNumber))
        return;
    emit xqueryParamsReady(querySubPath, sourceFileName, formTableName, rowNumber);
    // Only the editor that asked runs its query.
    editor->executeXQuery(querySubPath, sourceFileName, formTableName, rowNumber);
}

void MyFormView::procExtraFiles(const QStringList& extraFiles)
{
    auto* editor = qobject_cast<QWidget*>(sender());
    const int column = m_widgets.indexOf(editor);
    const int row = m_mapper->currentIndex();
    // The editor lets go of the focus to commit the first file, but a window that has not
    // got the focus back from the chooser yet sends no focus change: the first file is
    // written here, before the new rows can make the mapper load the old value again.
    if (m_model && !m_control->ref && column >= 0 && row >= 0)
        m_mapper->itemDelegate()->setModelData(editor, m_model, m_model->index(row, column));
    appendExtraFiles(m_model, extraFiles, column);
}
