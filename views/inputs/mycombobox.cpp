#include "mycombobox.h"

#include "delegatehelpers.h"
#include "dictionarykeyindex.h"
#include "globalsettings.h"
#include "helpers.h"
#include "names.h"
#include "popupkeyrelay.h"
#include "refusedkey.h"
#include "suggestcompletion.h"
#include "suggestproxymodel.h"
#include "singletable.h"
#include "viewhelpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTimer>
#include <QTreeView>
#include <QWheelEvent>

MyComboBox::MyComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    setCurrentIndex(-1);
    setFocusPolicy(Qt::StrongFocus);
    setMaxVisibleItems(qMax(1, gst[Key::sizeComboLines].toInt() - 1));
    // The list and the keys emit this only for the user's own choice.
    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this] { m_chosen = true; });
}

SuggestCompletion* MyComboBox::completion() const
{
    return findChild<SuggestCompletion*>(QString(), Qt::FindDirectChildrenOnly);
}

void MyComboBox::setModelColumn(int column)
{
    displayColumn = column;
    QComboBox::setModelColumn(column);
    if (SuggestCompletion* c = completion())
        c->setDisplayColumn(column);
}

void MyComboBox::setModel(QAbstractItemModel* model)
{
    // Without a dictionary the combo keeps its own empty model.
    if (model)
        QComboBox::setModel(model);
    QComboBox::setModelColumn(displayColumn);
    if (SuggestCompletion* c = completion())
        c->resetSelectedInFiltered();
    m_heldKey.clear();
    moveTo(-1);
    emit keyTextChanged(QString());
}

bool MyComboBox::columnsFit(const QAbstractItemModel* model) const
{
    if (!model)
        return false;
    const int count = model->columnCount();
    return keyColumn >= 0 && keyColumn < count && modelColumn() >= 0 && modelColumn() < count;
}

QString MyComboBox::keyAt(const QAbstractItemModel* model, int row) const
{
    if (!columnsFit(model) || row < 0 || row >= model->rowCount())
        return QString();
    return model->index(row, keyColumn).data(Qt::EditRole).toString();
}

void MyComboBox::moveTo(int row)
{
    // The program's own change of the shown text is no typing to suggest for.
    SuggestCompletion* c = completion();
    if (c && isEditable() && itemText(row) != currentText())
        c->setRefreshing();
    setCurrentIndex(row);
    m_loadedText = currentText();
    m_chosen = false;
    m_unmatched = false;
    m_newSearch = true;
    updateMark();
}

void MyComboBox::setKeyText(const QString& key)
{
    SuggestCompletion* c = completion();
    if (c)
        c->resetSelectedInFiltered();
    m_heldKey = key;
    const int row = rowOfKey(key);
    moveTo(row);
    // A key its dictionary lacks is shown as the cell holds it, marked.
    if (row < 0 && !key.isEmpty() && isEditable()) {
        if (c && currentText() != key)
            c->setRefreshing();
        setEditText(key);
        m_loadedText = key;
        m_unmatched = true;
        updateMark();
    }
    emit keyTextChanged(keyText());
}

namespace {

// The first row holding the key, when the dictionary already knows it without
// walking: its shared key index once read, or the key texts its table read
// for showing the grid. Checked against the row itself, since either may lag a
// change the caller sees first.
bool knownFirstRow(QAbstractItemModel* model, int column, const QString& key, int* row)
{
    *row = -1;
    bool known = false;
    const DictionaryKeyIndex* index = DictionaryKeyIndex::of(model, column);
    if (index && index->isReady()) {
        *row = index->rowOf(key);
        known = true;
    } else if (const SingleTable* table = modelTable(model)) {
        *row = table->firstRowOfKey(column, key, &known);
    }
    if (!known)
        return false;
    return *row < 0 || model->index(*row, column).data(Qt::EditRole).toString() == key;
}

} // namespace

int MyComboBox::rowOfKey(const QString& key) const
{
    QAbstractItemModel* m = model();
    if (key.isEmpty() || !columnsFit(m))
        return -1;
    // Through a filtering proxy every row asked costs a mapping: the
    // dictionary itself is searched, in the proxy's own order as long as it
    // does not sort, and the first row the proxy shows is taken.
    const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(m);
    if (proxy && proxy->sourceModel() && proxy->sortColumn() < 0) {
        QAbstractItemModel* source = proxy->sourceModel();
        // The suggestion proxy keeps its source's columns: no row is mapped
        // to learn the key's.
        int sourceColumn = keyColumn;
        if (!qobject_cast<const SuggestProxyModel*>(proxy)) {
            const QModelIndex keyCell = proxy->mapToSource(proxy->index(0, keyColumn));
            sourceColumn = keyCell.isValid() ? keyCell.column() : keyColumn;
        }
        int first = -1;
        if (knownFirstRow(source, sourceColumn, key, &first)) {
            if (first < 0)
                return -1;
            const QModelIndex shown = proxy->mapFromSource(source->index(first, sourceColumn));
            if (shown.isValid())
                return shown.row();
            // Its first row is filtered out: a later one may pass.
        }
        const int rows = source->rowCount();
        for (int row = 0; row < rows; ++row) {
            const QModelIndex cell = source->index(row, sourceColumn);
            if (cell.data(Qt::EditRole).toString() != key)
                continue;
            const QModelIndex shown = proxy->mapFromSource(cell);
            if (shown.isValid())
                return shown.row();
        }
        return -1;
    }
    int first = -1;
    if (!proxy && knownFirstRow(m, keyColumn, key, &first))
        return first;
    const int rows = m->rowCount();
    for (int row = 0; row < rows; ++row) {
        if (m->index(row, keyColumn).data(Qt::EditRole).toString() == key)
            return row;
    }
    return -1;
}

bool MyComboBox::isChosen() const
{
    if (!isEditable())
        return m_chosen;
    const SuggestCompletion* c = completion();
    return (c && c->isSelectedInFiltered()) || currentText() != m_loadedText;
}

QString MyComboBox::keyForText(const QString& text, bool* found) const
{
    *found = true;
    if (text.isEmpty())
        return QString();
    const int row = currentIndex();
    if (row >= 0 && itemText(row) == text)
        return keyAt(model(), row);
    const QAbstractItemModel* m = model();
    if (columnsFit(m)) {
        const int rows = m->rowCount();
        for (int r = 0; r < rows; ++r) {
            const QString key = keyAt(m, r);
            if (key == text || m->index(r, modelColumn()).data(Qt::DisplayRole).toString() == text)
                return key;
        }
    }
    *found = false;
    return text;
}

QString MyComboBox::keyText() const
{
    if (!isChosen())
        return m_heldKey;
    if (!isEditable())
        return keyAt(model(), currentIndex());
    bool found = false;
    return keyForText(currentText(), &found);
}

void MyComboBox::markCommitted()
{
    if (SuggestCompletion* c = completion())
        c->resetSelectedInFiltered();
    bool found = true;
    if (isEditable())
        keyForText(currentText(), &found);
    m_heldKey = keyText();
    m_loadedText = currentText();
    m_chosen = false;
    m_unmatched = !found;
    m_newSearch = true;
    updateMark();
}

QVariant MyComboBox::valueToCommit()
{
    return keyText();
}

QString MyComboBox::keptReason(const QString& held) const
{
    // The cell's own rules may still find the entry.
    if (!m_unmatched || held != currentText())
        return QString();
    if (isKeptOut(held))
        return tr("Значение «%1» не допускается для этой записи").arg(held);
    return tr("В справочнике нет значения «%1»").arg(held);
}

bool MyComboBox::wantsKey(const QKeyEvent* e) const
{
    const SuggestCompletion* c = completion();
    return isRowKey(e->key()) && (view()->isVisible() || (c && c->popupView()->isVisible()));
}

bool MyComboBox::isKeptOut(const QString& text) const
{
    const SuggestCompletion* c = completion();
    const QAbstractItemModel* all = c ? c->sourceModel() : nullptr;
    if (!all || all == model() || !columnsFit(all))
        return false;
    const int rows = all->rowCount();
    for (int r = 0; r < rows; ++r) {
        if (keyAt(all, r) == text || all->index(r, modelColumn()).data(Qt::DisplayRole).toString() == text)
            return true;
    }
    return false;
}

bool MyComboBox::refuseUnmatchedText()
{
    if (!isEditable() || !isChosen())
        return false;
    bool found = true;
    keyForText(currentText(), &found);
    if (found)
        return false;
    m_unmatched = true;
    updateMark();
    if (isKeptOut(currentText()))
        showStatus(tr("Значение «%1» не допускается для этой записи: выберите значение из списка").arg(currentText()));
    else
        showStatus(tr("В справочнике нет значения «%1»: выберите его из списка").arg(currentText()));
    return true;
}

void MyComboBox::updateMark()
{
    if (!lineEdit())
        return;
    QPalette palette = lineEdit()->palette();
    palette.setColor(QPalette::Text, m_unmatched ? QColor(Qt::red) : this->palette().color(QPalette::Text));
    lineEdit()->setPalette(palette);
}

void MyComboBox::focusOutEvent(QFocusEvent* e)
{
    // Opening the suggestion pop-up takes the focus only for show: typing goes
    // on here, so the edit must not finish, which would also have the base
    // class look the typed text up in every row of the dictionary.
    if (e->reason() == Qt::PopupFocusReason) {
        const SuggestCompletion* c = completion();
        if (c && QApplication::activePopupWidget() == c->popupView())
            return;
    }
    // A closing editor has been committed or reverted already: the base class's
    // search of the typed text in every row, and the mark, would serve no one.
    if (m_closing) {
        const QSignalBlocker quiet(lineEdit());
        QComboBox::focusOutEvent(e);
        return;
    }
    QComboBox::focusOutEvent(e);
    // Opening the suggestion pop-up takes the focus only for show.
    if (e->reason() != Qt::PopupFocusReason && isEditable() && isChosen()) {
        bool found = true;
        keyForText(currentText(), &found);
        m_unmatched = !found;
        updateMark();
    }
}

void MyComboBox::focusInEvent(QFocusEvent* e)
{
    QComboBox::focusInEvent(e);
    m_newSearch = true;
}

void MyComboBox::keyPressEvent(QKeyEvent* e)
{
    const QString text = e->text();
    const bool typed = !text.isEmpty() && text.at(0).isPrint()
        && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (isEditable() || !typed || !model()) {
        QComboBox::keyPressEvent(e);
        return;
    }
    // Keys typed close together are one search, timed by the keys themselves:
    // keys that waited while the program was busy still join it. A search
    // starts afresh after a pause, in a new field or record, and after a commit.
    const bool goesOn = !m_newSearch && e->timestamp() - m_searchTime <= ulong(QApplication::keyboardInputInterval());
    // Only a space that begins a search opens the list; within one it is part
    // of the name typed.
    if (!goesOn && text == QLatin1String(" ")) {
        showPopup();
        return;
    }
    m_newSearch = false;
    m_searchTime = e->timestamp();
    searchList(goesOn ? m_search + text : text, !goesOn);
}

void MyComboBox::searchList(const QString& search, bool fresh)
{
    m_search = search;
    const QAbstractItemModel* m = model();
    const int rows = m->rowCount(rootModelIndex());
    // A new search begins after the entry held, so that a letter typed again
    // after a pause steps on to the next entry it begins, as in Qt's own lists.
    const int current = currentIndex();
    int from = qMax(0, current);
    if (fresh && current >= 0 && rows > 0)
        from = (current + 1) % rows;
    QModelIndexList found;
    if (rows > 0)
        found = m->match(m->index(from, modelColumn(), rootModelIndex()), Qt::DisplayRole, search, 1,
            Qt::MatchStartsWith | Qt::MatchWrap);
    // A key that begins no entry is no choice: the entry stays.
    if (found.isEmpty()) {
        tellRefusal(this, currentText(), tr("В справочнике нет значения, начинающегося с «%1»").arg(search));
        return;
    }
    const int row = found.first().row();
    if (row == current)
        return;
    setCurrentIndex(row);
    emit activated(row);
    emit textActivated(itemText(row));
}

void MyComboBox::showPopup()
{
    m_listKeys = false;
    m_listCancelled = false;
    QComboBox::showPopup();
    QWidget* list = view()->window();
    PopupKeyRelay::watch(list);
    for (QObject* watched : { static_cast<QObject*>(view()), static_cast<QObject*>(list) }) {
        watched->removeEventFilter(this);
        watched->installEventFilter(this);
    }
}

void MyComboBox::listHidden()
{
    const QModelIndex highlighted = view()->currentIndex();
    const bool moved = m_listKeys && !m_listCancelled && highlighted.isValid();
    m_listKeys = false;
    m_listCancelled = false;
    if (!moved)
        return;
    // Return or a click in the list chooses just after the list hides; a click
    // elsewhere closes it keeping the entry shown, and the entry the keys went
    // to must not be lost unseen.
    const int row = highlighted.row();
    const QString highlightedText = itemText(row);
    QTimer::singleShot(0, this, [this, row, highlightedText] {
        if (currentIndex() != row)
            showStatus(tr("Список закрыт без выбора: «%1» не выбрано, осталось «%2»")
                           .arg(highlightedText, currentText()));
    });
}

bool MyComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != view()) {
        if (watched == view()->window() && event->type() == QEvent::Hide)
            listHidden();
        return QComboBox::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QComboBox::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
        m_listCancelled = true;
        return QComboBox::eventFilter(watched, event);
    }
    const bool tab = (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (event->type() == QEvent::ShortcutOverride || !tab) {
        if (event->type() == QEvent::KeyPress)
            m_listKeys = true;
        return QComboBox::eventFilter(watched, event);
    }
    // Tab takes the highlighted entry, as Return does, and then goes where Tab
    // goes from the select: the list has no use for it.
    const QModelIndex highlighted = view()->currentIndex();
    m_listKeys = false;
    hidePopup();
    if (highlighted.isValid() && (highlighted.flags() & Qt::ItemIsEnabled) && highlighted.row() != currentIndex()) {
        const int row = highlighted.row();
        setCurrentIndex(row);
        emit activated(row);
        emit textActivated(itemText(row));
    }
    PopupKeyRelay::handOn(this, key);
    return true;
}

void MyComboBox::paintEvent(QPaintEvent* e)
{
    const QString missing = missingKey();
    if (isEditable() || missing.isEmpty()) {
        QComboBox::paintEvent(e);
        return;
    }
    // Marked as typed text that names no entry is.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = missing;
    painter.setPen(palette().color(QPalette::Text));
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.palette.setColor(QPalette::ButtonText, Qt::red);
    option.palette.setColor(QPalette::Text, Qt::red);
    painter.setPen(QColor(Qt::red));
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void MyComboBox::wheelEvent(QWheelEvent* e)
{
    // Scrolling a form must never change a choice under the pointer.
    e->ignore();
}
