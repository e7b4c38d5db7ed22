#include "suggestcompletion.h"

#include "globalsettings.h"
#include "helpers.h"
#include "names.h"
#include "popupkeyrelay.h"
#include "suggestdelegate.h"
#include "suggesteditoreventfilter.h"
#include "suggestproxymodel.h"
#include "tablecolumns.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDataWidgetMapper>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>

SuggestCompletion::SuggestCompletion(QComboBox* combo)
    : QObject(combo)
    , editor(combo)
    , m_sourceModel(combo->model())
    , maxColumnWidth(gst[Key::sizeMaxColWidth].toInt())
    , modelName(combo->model()->objectName())
{
    const int column = combo->modelColumn();

    comboModel = new SuggestProxyModel(this);
    comboModel->setSourceModel(m_sourceModel);
    comboModel->setFilterKeyColumn(column);
    // The combo box shows the dictionary itself until an external value filters
    // it: a proxy that passes every row still maps them all when the combo box
    // first counts them, which over a large dictionary held up the key that
    // opened the editor.

    comboView = new QTreeView;
    combo->setView(comboView);
    combo->setMinimumContentsLength(30);
    // Sized by those 30 characters: fitting the longest entry would measure
    // every row of the dictionary when the combo box is first shown.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setEditable(true);
    combo->setCompleter(nullptr);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCurrentIndex(-1);
    setupList(comboView);

    m_popupModel = new SuggestProxyModel(this);
    m_popupModel->setSourceModel(m_sourceModel);
    m_popupModel->setFilterKeyColumn(column);
    m_popupModel->textFilter = true;
    m_popupModel->prepareTexts();

    // The pop-up gets its model at its first showing: the first key filters
    // the rows anyway, and a model set now would have them all mapped first.
    popup = new QTreeView;
    setupList(popup);
    popup->setWindowFlags(Qt::Popup);
    popup->setFocusPolicy(Qt::NoFocus);
    popup->setFocusProxy(combo);
    popup->setMouseTracking(false);
    popup->setFrameStyle(QFrame::Box | QFrame::Plain);
    popup->setEditTriggers(QAbstractItemView::NoEditTriggers);
    popup->setSelectionBehavior(QAbstractItemView::SelectRows);
    popup->setSelectionMode(QAbstractItemView::SingleSelection);
    popup->installEventFilter(this);

    // Rows of a large dictionary that the first keys left out come in when its
    // texts are read: a pop-up that found nothing then may open.
    // One the user closed stays closed until the next key.
    connect(m_popupModel, &SuggestProxyModel::filteredInFull, this, [this] {
        if (!m_dismissed && !popup->isVisible() && editor->hasFocus()
            && editor->currentText() == m_popupModel->filterText())
            showCompletion();
    });
    connect(popup, &QTreeView::clicked, this, &SuggestCompletion::doneCompletion);
    connect(combo, &QComboBox::editTextChanged, this, &SuggestCompletion::autoSuggest);
    connect(combo, QOverload<int>::of(&QComboBox::activated), this, &SuggestCompletion::resetSelectedInFiltered);
    combo->installEventFilter(new SuggestEditorEventFilter(this));
    connect(comboView->header(), &QHeaderView::sectionResized, this, &SuggestCompletion::tableViewColumnResized);
    connect(popup->header(), &QHeaderView::sectionResized, this, &SuggestCompletion::tableViewColumnResized);
}

SuggestCompletion::~SuggestCompletion()
{
    delete popup;
}

void SuggestCompletion::setupList(QTreeView* view)
{
    view->setRootIsDecorated(false);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setUniformRowHeights(true);
    // Fitting reads this many rows around the visible ones, whatever the
    // dictionary's size.
    view->header()->setResizeContentsPrecision(100);
    // The delegate first: fitted widths must leave room for the bold match.
    view->setItemDelegateForColumn(editor->modelColumn(), new SuggestDelegate(editor, view));
    if (view->model())
        readWidths(view);
}

void SuggestCompletion::attachPopupModel()
{
    if (popup->model() == m_popupModel)
        return;
    popup->setModel(m_popupModel);
    readWidths(popup);
}

void SuggestCompletion::readWidths(QTreeView* view)
{
    // Fitting lays out every row of the list: over a large dictionary that
    // waits until the list is first shown, not the editor.
    if (!tableColumnsRead(view, modelName, g_curPackName)) {
        (view == popup ? m_popupUnfitted : m_comboUnfitted) = true;
        view->installEventFilter(this);
    }
}

void SuggestCompletion::fitColumns(QTreeView* view)
{
    bool& unfitted = view == popup ? m_popupUnfitted : m_comboUnfitted;
    if (!unfitted)
        return;
    unfitted = false;
    m_applyingWidths = true;
    tableColumnsResizeToContents(view, maxColumnWidth);
    m_applyingWidths = false;
}

void SuggestCompletion::filterComboList()
{
    if (editor->model() == comboModel)
        return;
    showInComboBox(comboModel);
    // The list's header was made anew for the proxy.
    readWidths(comboView);
}

void SuggestCompletion::showInComboBox(QAbstractItemModel* model)
{
    // The combo box takes the new model's first row: no typing to suggest for.
    const int column = editor->modelColumn();
    m_settingList = true;
    editor->setModel(model);
    editor->setModelColumn(column);
    m_settingList = false;
}

QAbstractItemModel* SuggestCompletion::comboListModel() const
{
    return editor->model();
}

void SuggestCompletion::setExternalCombo(QComboBox* other)
{
    filterComboList();
    comboModel->externalCombo = other;
    m_popupModel->externalCombo = other;
    connect(
        other, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &SuggestCompletion::procExternalComboChanged);
    refilter();
}

void SuggestCompletion::setExternalColumn(int column)
{
    comboModel->externalColumn = column;
    m_popupModel->externalColumn = column;
}

void SuggestCompletion::setFilterColumn(int column)
{
    comboModel->filterColumn = column;
    m_popupModel->filterColumn = column;
}

void SuggestCompletion::setSourceModel(QAbstractItemModel* model)
{
    if (model == m_sourceModel)
        return;
    m_sourceModel = model;
    if (editor->model() != comboModel)
        showInComboBox(model);
    comboModel->setSourceModel(model);
    m_popupModel->setSourceModel(model);
    m_popupModel->prepareTexts();
    selectedInFiltered = false;
    refilter();
}

void SuggestCompletion::setExternalValue(const QVariant& value)
{
    filterComboList();
    comboModel->externalValue = value;
    m_popupModel->externalValue = value;
    refilter();
}

void SuggestCompletion::procExternalComboChanged()
{
    refilter();
}

void SuggestCompletion::refilter()
{
    // Only a text that really changes brings a text change to swallow; a flag
    // left set would eat the user's next key instead.
    refreshing = !editor->currentText().isEmpty();
    m_popupModel->updateFiltered();
    comboModel->updateFiltered();
    editor->setCurrentIndex(-1);
    refreshing = false;
}

void SuggestCompletion::setWorkColumn(int column)
{
    workColumn = column;
}

void SuggestCompletion::setDisplayColumn(int column)
{
    const int previous = m_popupModel->filterKeyColumn();
    if (column == previous)
        return;
    comboModel->setTextColumn(column);
    m_popupModel->setTextColumn(column);
    for (QTreeView* view : { comboView, popup }) {
        QAbstractItemDelegate* highlight = view->itemDelegateForColumn(previous);
        view->setItemDelegateForColumn(previous, nullptr);
        view->setItemDelegateForColumn(column, highlight);
    }
}

QVariant SuggestCompletion::valueInWorkModel(Qt::ItemDataRole role) const
{
    for (QObject* o = editor->parent(); o; o = o->parent()) {
        const QDataWidgetMapper* mapper = o->findChild<QDataWidgetMapper*>();
        if (!mapper)
            continue;
        const QAbstractItemModel* model = mapper->model();
        const int row = mapper->currentIndex();
        if (!model || row < 0 || workColumn < 0)
            return QVariant();
        return model->index(row, workColumn).data(role);
    }
    return QVariant();
}

QModelIndex SuggestCompletion::popupCurrentIndex() const
{
    return popup->currentIndex();
}

void SuggestCompletion::setRefreshing()
{
    refreshing = true;
}

void SuggestCompletion::resetSelectedInFiltered()
{
    selectedInFiltered = false;
}

void SuggestCompletion::autoSuggest()
{
    if (m_settingList)
        return;
    // The flags are for the program's own text changes, which may come while
    // the combo box is hidden: they are used up in any case.
    if (skipNextSuggest || refreshing) {
        skipNextSuggest = false;
        refreshing = false;
        return;
    }
    if (!editor->isVisible())
        return;
    const QString text = editor->currentText();
    const int r1 = comboView->currentIndex().row();
    const QString t1
        = r1 < 0 ? QString() : comboListModel()->index(r1, editor->modelColumn()).data(Qt::DisplayRole).toString();

    if (text.isEmpty()) {
        if (popup->isVisible())
            popup->hide();
        editor->setFocus();
        return;
    }
    // Whatever entry the box holds, the first one included, typed text is
    // offered its matches.
    if (text == t1 || text == valueInWorkModel(Qt::DisplayRole).toString())
        return;

    m_dismissed = false;
    m_popupModel->setFilterText(text);
    if (m_popupModel->rowCount() == 0)
        return;
    if (popup->isVisible()) {
        popup->setCurrentIndex(QModelIndex());
        popup->selectionModel()->clear();
    } else {
        showCompletion();
    }
}

void SuggestCompletion::showCompletion()
{
    if (m_popupModel->rowCount() == 0 || editor->currentText().isEmpty())
        return;
    attachPopupModel();
    fitColumns(popup);
    const int h = popup->sizeHintForRow(0);
    popup->resize(editor->width(), h * (editor->maxVisibleItems() + 1) + popup->header()->sizeHint().height() + 3);
    popup->move(editor->mapToGlobal(QPoint(0, editor->height())));
    popup->show();
    PopupKeyRelay::watch(popup);
}

void SuggestCompletion::doneCompletion()
{
    popup->hide();
    editor->setFocus(Qt::OtherFocusReason);
    const QModelIndex current = popup->currentIndex();
    if (!current.isValid())
        return;
    const QString text = m_popupModel->index(current.row(), editor->modelColumn()).data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return;
    // The pick belongs to the combo box's own row: the pop-up's rows move as
    // soon as its filter changes again.
    const QModelIndex source = m_popupModel->mapToSource(current);
    const QModelIndex comboIndex = comboListModel() == comboModel ? comboModel->mapFromSource(source) : source;
    skipNextSuggest = editor->currentText() != text;
    selectedInFiltered = true;
    if (comboIndex.isValid())
        editor->setCurrentIndex(comboIndex.row());
    editor->setEditText(text);
    skipNextSuggest = false;
    emit picked(comboIndex.row());
    if (editor->lineEdit())
        QMetaObject::invokeMethod(editor->lineEdit(), "returnPressed");
}

bool SuggestCompletion::eventFilter(QObject* object, QEvent* event)
{
    if (object == comboView && event->type() == QEvent::Show)
        fitColumns(comboView);
    if (object != popup)
        return QObject::eventFilter(object, event);
    if (event->type() == QEvent::MouseButtonPress) {
        m_dismissed = true;
        popup->hide();
        editor->setFocus();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(object, event);

    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!popup->currentIndex().isValid()) {
            // No row taken: the key is the combo box's, which takes the typed
            // text or tells that it names no entry; its cell's delegate sees
            // the key first and commits at once.
            popup->hide();
            editor->setFocus();
            QKeyEvent key(QEvent::KeyPress, static_cast<QKeyEvent*>(event)->key(),
                static_cast<QKeyEvent*>(event)->modifiers(), static_cast<QKeyEvent*>(event)->text());
            QCoreApplication::sendEvent(editor, &key);
            return true;
        }
        doneCompletion();
        editor->setFocus();
        popup->hide();
        return true;
    case Qt::Key_Escape:
        m_dismissed = true;
        editor->setFocus();
        popup->hide();
        return true;
    default:
        editor->setFocus();
        QCoreApplication::sendEvent(editor, event);
        // Consumed: the pop-up's own keyboard search would move its current
        // row behind the typing.
        return true;
    }
}

void SuggestCompletion::tableViewColumnResized(int, int, int)
{
    // Only a list on screen can be dragged; a hidden one resizes its sections
    // when it is laid out, which is no choice of the user's.
    const bool fromPopup = sender() == popup->header();
    if (m_applyingWidths || !(fromPopup ? popup : comboView)->isVisible())
        return;
    popupResized = fromPopup;
    if (!widthTimer) {
        widthTimer = new QTimer(this);
        widthTimer->setSingleShot(true);
        widthTimer->setInterval(1000);
        connect(widthTimer, &QTimer::timeout, this, &SuggestCompletion::tableViewColumnsWrite);
    }
    widthTimer->start();
}

void SuggestCompletion::tableViewColumnsWrite()
{
    if (widthTimer)
        widthTimer->stop();
    QTreeView* resized = popupResized ? popup : comboView;
    QTreeView* other = popupResized ? comboView : popup;
    tableColumnsWrite(resized, modelName, g_curPackName);
    // The other list follows without counting as a resize of its own.
    m_applyingWidths = true;
    tableColumnsRead(other, modelName, g_curPackName);
    m_applyingWidths = false;
}
