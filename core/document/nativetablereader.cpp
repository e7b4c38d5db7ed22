#include "nativetablereader.h"

#include "formtablecontrol.h"
#include "helpers.h"
#include "inputcontrol.h"
#include "names.h"
#include "nesttable.h"
#include "xmltokens.h"

NativeTableReader::NativeTableReader(XmlTokens& tokens)
    : m_tokens(tokens)
{ }

int NativeTableReader::keyColumn(const FormTableControl* control)
{
    // A leading select column holds a reference, not the row's own key.
    const AbstractControl* first = control->realChildren.value(0);
    if (first && first->controlType() == AbstractControl::ControlType::Input
        && static_cast<const InputControl*>(first)->inputType == InputControl::InputType::Select)
        return 1;
    return 0;
}

int NativeTableReader::appendRow(NestTable* table)
{
    // A one-row table that has its row appends nothing: its row takes the cells.
    table->appendRows(1);
    if (m_pulse && ++m_rowsSincePulse == PulseRows) {
        m_rowsSincePulse = 0;
        m_pulse();
    }
    return table->rowCount - 1;
}

bool NativeTableReader::readTable(NestTable* table, bool loading, int row)
{
    XmlTokens& r = m_tokens;
    using Tag = XmlTokens::Tag;
    if (loading)
        table->startLoading();

    const FormTableControl* control = table->control;
    const int keyPos = keyColumn(control);
    const bool startsAtTable = r.isStartElement() && r.tag() == Tag::FormTable;
    const bool update = startsAtTable && isTrue(r.updateAttribute());
    if (update)
        m_keyIndexes.remove(table);

    bool handleCurrent = !startsAtTable;
    int position = -1;
    int cellColumn = -1;
    QString droppedName;
    // The Cells of the current Row placed by position, by column, with their names.
    QHash<int, QString> byPosition;
    bool inCell = false;
    QString cellText;
    int currentRow = row;

    while (!r.atEnd()) {
        if (handleCurrent)
            handleCurrent = false;
        else
            r.readNext();

        if (r.isStartElement()) {
            const Tag tag = r.tag();
            if (tag == Tag::Row) {
                position = -1;
                byPosition.clear();
                inCell = false;
                // In update mode every Row finds its own row by its key.
                currentRow = update ? -1 : appendRow(table);
            } else if (tag == Tag::Cell) {
                ++position;
                inCell = true;
                cellText = QString();
                const QStringView cellName = r.nameAttribute();
                cellColumn = columnByName(control, cellName, position);
                if (cellColumn >= table->colCount)
                    cellColumn = -1;
                // Only a Cell placed by position can be dropped; its name is kept for the warning.
                droppedName = cellColumn < 0 ? cellName.toString() : QString();
            } else if (tag == Tag::FormTable) {
                readNestedTable(table, currentRow, loading);
            }
        } else if (r.isCharacters()) {
            // Comments and CDATA sections split a Cell's text into several pieces.
            if (inCell)
                r.appendText(cellText);
        } else if (r.isEndElement()) {
            const Tag tag = r.tag();
            if (tag == Tag::Cell && inCell) {
                inCell = false;
                if (update && position < keyPos)
                    continue;
                if (update && position == keyPos)
                    currentRow = findRowForUpdate(table, cellText);
                if (currentRow < 0)
                    currentRow = appendRow(table);
                if (currentRow < 0)
                    continue;
                const QVariant value = cellText.isEmpty() ? QVariant() : QVariant(cellText);
                // A named Cell finds its column wherever a column was added or removed before it.
                if (cellColumn >= 0) {
                    // A Cell put there by its position loses its place to the one named for it.
                    const auto placed = byPosition.find(cellColumn);
                    if (placed != byPosition.end()) {
                        noteDropped(table, placed.value(), cellColumn);
                        byPosition.erase(placed);
                    }
                    table->setData(currentRow, cellColumn, value);
                } else if (position < table->colCount && table->data(currentRow, position).isNull()) {
                    table->setData(currentRow, position, value);
                    if (!value.isNull())
                        byPosition.insert(position, droppedName);
                } else if (!value.isNull()) {
                    noteDropped(table, droppedName, position);
                }
            } else if (tag == Tag::FormTable && startsAtTable) {
                break;
            }
        }
    }

    if (update)
        m_keyIndexes.remove(table);
    if (loading)
        table->finishLoading();
    return !r.hasError();
}

void NativeTableReader::noteDropped(const NestTable* table, const QString& name, int position)
{
    if (m_droppedCells++ > 0)
        return;
    m_firstDropped = name.isEmpty() ? QStringLiteral("№%1").arg(position + 1) : name;
    m_firstDroppedTable = table->labelText(false);
}

QString NativeTableReader::droppedCellsWarning() const
{
    if (m_droppedCells == 0)
        return QString();
    return QStringLiteral("Предупреждение. Пропущено ячеек, которым нет места в структуре: %1; первая из них - %2 "
                          "в форме-таблице с именем %3")
        .arg(m_droppedCells)
        .arg(m_firstDropped, m_firstDroppedTable);
}

void NativeTableReader::readNestedTable(NestTable* table, int row, bool loading)
{
    const QString name = m_tokens.nameAttribute().toString();
    NestTable* child = row >= 0 ? table->nestedChild(row, name) : nullptr;
    // Dictionaries are filled from their own files only.
    if (child && child->control->ref)
        child = nullptr;
    if (!child) {
        m_tokens.skipCurrentElement();
        warn(QStringLiteral("Предупреждение. Загружаемая вложенная форма-таблица с именем %1 не найдена в "
                            "структуре формы-таблицы с именем %2")
                 .arg(name, table->labelText(false)));
        return;
    }
    readTable(child, loading, -1);
}

int NativeTableReader::columnByName(const FormTableControl* control, QStringView name, int position)
{
    if (name.isEmpty())
        return -1;
    auto it = m_columnNames.find(control);
    if (it == m_columnNames.end()) {
        ColumnNames columns;
        const int count = control->realChildren.size();
        columns.names.reserve(count);
        columns.foundByOwnName.reserve(count);
        for (int i = 0; i < count; ++i) {
            const QString& n = control->realChildren.at(i)->name;
            columns.names.append(n);
            columns.foundByOwnName.append(!n.isEmpty() && control->indexByNameReal(n) == i);
        }
        it = m_columnNames.insert(control, columns);
    }
    // Files written by the program name their cells in column order: no lookup needed.
    if (position >= 0 && position < it->names.size() && it->foundByOwnName.at(position)
        && name == it->names.at(position))
        return position;
    return control->indexByNameReal(name.toString());
}

NativeTableReader::KeyIndex NativeTableReader::buildKeyIndex(const NestTable* table)
{
    KeyIndex index;
    const int keyPos = keyColumn(table->control);
    index.reserve(table->rowCount);
    for (int r = 0; r < table->rowCount; ++r) {
        // The stored form is what the program writes ("12.50", a GUID without braces).
        const QString text = table->stringData(r, keyPos, false);
        if (text.isEmpty())
            continue;
        KeyEntry& entry = index[text];
        entry.row = r;
        ++entry.count;
    }
    return index;
}

int NativeTableReader::lookUp(const KeyIndex& index, const QString& key)
{
    if (key.isEmpty())
        return -1;
    const auto exact = index.constFind(key);
    if (exact != index.constEnd())
        return exact->row;
    // A shortened key is trusted only when it points at a single row.
    int found = -1;
    int matches = 0;
    for (auto it = index.constBegin(); it != index.constEnd(); ++it) {
        if (!it.key().endsWith(key, Qt::CaseInsensitive))
            continue;
        matches += it->count;
        if (matches > 1)
            return -1;
        found = it->row;
    }
    return found;
}

int NativeTableReader::findRowForUpdate(NestTable* table, const QString& key)
{
    if (key.isEmpty())
        return -1;
    auto it = m_keyIndexes.find(table);
    if (it == m_keyIndexes.end())
        it = m_keyIndexes.insert(table, buildKeyIndex(table));
    return lookUp(*it, key);
}

int NativeTableReader::selectRowByKey(const NestTable* table, const QString& key)
{
    if (key.isEmpty())
        return -1;
    return lookUp(buildKeyIndex(table), key);
}
