/*
 * Extends the flat table with a grid of nested table instances. Each row gets one instance per
 * nested form-table kind, stored row by row in nestedChildren, so an instance's slot is row *
 * nestedCount + kind. Row appends, inserts, removals and clears of the base class are wrapped so
 * that instances are created or destroyed with their rows, bracketed by begin/end child signals
 * for views. A child reports its status changes to its owner by a direct call through
 * announceFlag. The owner keeps counters of non-empty, invalid and bad-empty-row children, so its
 * own status checks need not walk its instances. Instance positions are renumbered lazily, and the
 * pending-GUID state climbs the parent chain through updateGuidsPending.
 */
#include "nesttable.h"

#include "childdeletion.h"
#include "formtablecontrol.h"
#include "names.h"
#include "packcontrol.h"

#include <QMetaMethod>

namespace {

// Walks realParent links upward, starting above the control itself, and returns the nearest
// Pack-type ancestor, or null if there is none; the result is stored once in packControl at
// construction.
PackControl* findPackControl(const AbstractControl* control)
{
    for (AbstractControl* node = control->realParent; node; node = node->realParent) {
        if (node->controlType() == AbstractControl::ControlType::Pack)
            return static_cast<PackControl*>(node);
    }
    return nullptr;
}

// An instance whose definition has ref set counts as a dictionary. It is left out of the empty,
// valid and empty-rows counters and out of setNotModified, but still counts for pending GUIDs.
bool isDictionary(const NestTable* table)
{
    return table->control->ref;
}

} // namespace

// No instances are created here: they come with rows through appendRows and insertRows, so a new
// table starts with an empty nestedChildren.
NestTable::NestTable(FormTableControl* control, QObject* parent)
    : SingleTable(control, parent)
    , nestedCount(control->nestedFormTables.size())
    , packControl(findPackControl(control))
    , m_hasGuids(control->hasInputControlType(InputControl::InputType::Guid, true))
{ }

// The owner is the QObject parent when that parent is a NestTable; for a top-level table, whose
// parent is some other object, this yields null.
NestTable* NestTable::parentTable() const
{
    return qobject_cast<NestTable*>(parent());
}

NestTable* NestTable::nestedChild(int row, int kind) const
{
    // Example: with nestedCount 3, kind 1 of row 2 sits in slot 2*3+1 = 7. A row or kind out of
    // range gives null.
    if (row < 0 || row >= rowCount || kind < 0 || kind >= nestedCount)
        return nullptr;
    const int index = row * nestedCount + kind;
    // Between the row signals and the creation of the row's instances they are not there yet.
    return index < nestedChildren.size() ? nestedChildren.at(index) : nullptr;
}

NestTable* NestTable::nestedChild(int row, const QString& name) const
{
    // A name that indexByNameNested does not turn into a kind in range yields null through the
    // range check of the other overload.
    return nestedChild(row, control->indexByNameNested(name));
}

void NestTable::appendRows(int count)
{
    // rowCount is compared before and after the base call because the base may add nothing, for a
    // count below 1 or an onlyOne table that already has a row. Instances are made only for rows
    // actually added.
    const int first = rowCount;
    SingleTable::appendRows(count);
    if (nestedCount > 0 && rowCount > first)
        createNestedChildren(first, rowCount - first);
    updateGuidsPending();
}

void NestTable::insertRows(int first, int count)
{
    // The same before-and-after comparison is used here. The new instances go in at first *
    // nestedCount, which shifts the instances of every later row; setPositionsFrom marks those
    // positions stale.
    const int before = rowCount;
    SingleTable::insertRows(first, count);
    if (nestedCount > 0 && rowCount > before)
        createNestedChildren(first, rowCount - before);
    updateGuidsPending();
}

void NestTable::removeRows(int first, int count)
{
    // The range is checked here as well because deleteNestedChildren runs before the base call and
    // would otherwise reach for instances that do not exist.
    if (count < 1 || first < 0 || first + count > rowCount)
        return;
    // Instances are removed before their rows, so views see the children go while the owning rows
    // still exist.
    if (nestedCount > 0)
        deleteNestedChildren(first, count);
    SingleTable::removeRows(first, count);
    updateGuidsPending();
}

void NestTable::removeRuns(const QVector<QPair<int, int>>& runs)
{
    // The instances go run by run, as the status tree and the tree views know
    // only removals of adjacent instances; the rows then go in one pass.
    if (nestedCount > 0) {
        // Runs are taken from the bottom up, so the slots of runs still to go keep their numbers
        // while later ones are removed.
        for (int i = runs.size() - 1; i >= 0; --i)
            deleteNestedChildren(runs.at(i).first, runs.at(i).second);
    }
    // By the time the base remaps the rows, nestedChildren already matches the rows that remain.
    SingleTable::removeRuns(runs);
    updateGuidsPending();
}

void NestTable::clear()
{
    if (!nestedChildren.isEmpty()) {
        // Every instance goes at once here, so the counters are zeroed directly instead of being
        // lowered child by child through forgetChild.
        emit beginRemoveChilds(this, 0, nestedChildren.size() - 1);
        deleteInstances(0, nestedChildren.size());
        nestedChildren.clear();
        m_nonEmptyChildren = 0;
        m_invalidChildren = 0;
        m_badEmptyRowsChildren = 0;
        m_pendingGuidChildren = 0;
        emit endRemoveChilds();
    }
    SingleTable::clear();
    // This is re-evaluated after the base clear so that the parent's count of pending children
    // follows this table's new state.
    updateGuidsPending();
}

void NestTable::createNestedChildren(int first, int count)
{
    const int n = nestedCount;
    if (n == 0 || count < 1)
        return;
    // Example: first 2, count 1, nestedCount 3 gives slots 6 to 8, and slot i gets kind i % 3,
    // because every row's block lists the kinds in the same order.
    const int from = first * n;
    const int to = (first + count) * n;
    emit beginInsertChilds(this, from, to - 1);
    // Null slots are inserted first, so indices are already right while the instances are built.
    nestedChildren.insert(from, to - from, nullptr);
    // A table passes on the status changes of all its descendants, also those
    // emitted from outside. Connected by meta-method, which needs no slot object.
    static const QMetaMethod status = QMetaMethod::fromSignal(&SingleTable::tableStatusChanged);
    for (int i = from; i < to; ++i) {
        // Each instance is a QObject child of this table, and parentTable relies on that.
        auto* child = new NestTable(static_cast<FormTableControl*>(control->nestedFormTables.at(i % n)), this);
        nestedChildren[i] = child;
        // A signal-to-signal connection: a descendant's tableStatusChanged is re-emitted by each
        // ancestor in turn.
        connect(child, status, this, status);
    }
    // Every instance after the inserted block moved by count * n, so positions are stale from the
    // first new slot on.
    setPositionsFrom(from);
    // Bound only once the whole row is there, so that a reference to another
    // nested table finds the one of the same row.
    for (int i = from; i < to; ++i)
        nestedChildren.at(i)->bindForeignExternalTables();
    emit endInsertChilds();
}

void NestTable::deleteNestedChildren(int first, int count)
{
    const int n = nestedCount;
    if (n == 0 || count < 1)
        return;
    const int from = first * n;
    const int to = (first + count) * n;
    emit beginRemoveChilds(this, from, to - 1);
    // Each instance's flags are subtracted before it goes, so checkEmpty and checkValid stay
    // consistent with the instances that remain.
    for (int i = from; i < to; ++i)
        forgetChild(nestedChildren.at(i));
    deleteInstances(from, to);
    nestedChildren.remove(from, to - from);
    setPositionsFrom(from);
    emit endRemoveChilds();
    // The removed instances may have been the last ones with pending GUIDs.
    updateGuidsPending();
}

void NestTable::deleteInstances(int from, int to)
{
    // Gathers the instances of slots [from, to) for deleteChildren. The slots themselves are left
    // for the caller to remove or clear.
    QObjectList doomed;
    doomed.reserve(to - from);
    for (int i = from; i < to; ++i)
        doomed.append(nestedChildren.at(i));
    deleteChildren(this, doomed);
}

void NestTable::setPositionsFrom(int first)
{
    // Keeps only the lowest stale slot, and -1 means every position is current. Example: stale
    // from 9, then from 3, gives 3; a later mark from 6 leaves 3.
    if (m_positionsStaleFrom < 0 || first < m_positionsStaleFrom)
        m_positionsStaleFrom = first;
}

void NestTable::refreshPositions() const
{
    if (m_positionsStaleFrom < 0)
        return;
    // Const because it only writes mutable fields. Each instance from the stale slot to the end
    // gets its slot index.
    for (int i = m_positionsStaleFrom; i < nestedChildren.size(); ++i)
        nestedChildren.at(i)->m_position = i;
    m_positionsStaleFrom = -1;
}

int NestTable::ownerRowIn(const SingleTable* ancestor) const
{
    // An instance sits in row position / nestedCount of the table that owns it.
    const NestTable* table = this;
    // Each step up turns a position into the row of its owner. Example: position 7 under an owner
    // with nestedCount 3 gives row 2. If this table is the ancestor itself, row stays -1.
    int row = -1;
    while (table != ancestor) {
        const NestTable* owner = table->parentTable();
        // The walk fails with -1 if the chain ends before reaching the ancestor, or if a position
        // or nested count is unusable.
        if (!owner || table->position() < 0 || owner->nestedCount <= 0)
            return -1;
        row = table->position() / owner->nestedCount;
        table = owner;
    }
    // A row at or past the ancestor's rowCount also gives -1.
    return row < ancestor->rowCount ? row : -1;
}

void NestTable::recheckSelectsFilteredBy(const SingleTable* external, int externalRow, int col)
{
    SingleTable::recheckSelectsFilteredBy(external, externalRow, col);
    // Below the controlling table only the instances of its row depend on the cell.
    const int first = external == this ? externalRow * nestedCount : 0;
    const int end = external == this ? first + nestedCount : nestedChildren.size();
    for (int i = first; i < end && i < nestedChildren.size(); ++i) {
        // A slot can still be null while createNestedChildren fills the block, so null slots are
        // skipped.
        if (NestTable* child = nestedChildren.at(i))
            child->recheckSelectsFilteredBy(external, externalRow, col);
    }
}

int NestTable::position() const
{
    // The owner's pending renumbering runs first, so the value returned is current. A top-level
    // table keeps -1.
    if (const NestTable* parentT = parentTable())
        parentT->refreshPositions();
    return m_position;
}

void NestTable::forgetChild(const NestTable* child)
{
    // The GUID counter includes dictionaries while the other three do not, which matches
    // countChildFlag.
    m_pendingGuidChildren -= int(child->m_guidsPending);
    if (isDictionary(child))
        return;
    m_nonEmptyChildren -= int(!child->empty);
    m_invalidChildren -= int(!child->valid);
    m_badEmptyRowsChildren -= int(!child->emptyRowsValid);
}

void NestTable::countChildFlag(const NestTable* child, int& count, bool set)
{
    // set adds one and clear removes one. Dictionaries are never counted, so they are never
    // uncounted either.
    if (!isDictionary(child))
        count += set ? 1 : -1;
}

void NestTable::announceFlag(Flag flag, bool value)
{
    // The owner's reaction can recurse further up through its own announceFlag before the base
    // emits this table's signals.
    if (NestTable* parentT = parentTable())
        parentT->procChildFlagChanged(this, flag, value);
    SingleTable::announceFlag(flag, value);
}

void NestTable::announceAllGuidsRegenerated()
{
    if (NestTable* parentT = parentTable())
        parentT->procChildGuidsRegenerated(this);
    SingleTable::announceAllGuidsRegenerated();
}

void NestTable::procChildFlagChanged(NestTable* child, Flag flag, bool value)
{
    switch (flag) {
    case Flag::Modified:
        procChildModifiedChanged(value);
        break;
    case Flag::Empty:
        // The counter tracks non-empty children, so a child becoming empty (value true) lowers it.
        countChildFlag(child, m_nonEmptyChildren, !value);
        procChildEmptyChanged(value);
        break;
    case Flag::Valid:
        countChildFlag(child, m_invalidChildren, !value);
        procChildValidChanged(value);
        break;
    case Flag::EmptyRowsValid:
        countChildFlag(child, m_badEmptyRowsChildren, !value);
        procChildEmptyRowsValidChanged(value);
        break;
    }
}

void NestTable::procChildModifiedChanged(bool isModified)
{
    // A table becomes unmodified only by its own setNotModified.
    if (isModified)
        setModified(true);
}

void NestTable::procChildEmptyChanged(bool isEmpty)
{
    // If a child emptied, own emptiness is recomputed from the counter and the rows. If a child
    // filled, this table cannot be empty.
    if (isEmpty != empty)
        setEmpty(isEmpty ? checkEmpty() : false);
}

void NestTable::procChildValidChanged(bool isValid)
{
    // If a child became valid, this table is valid only if the counter and its own cells agree. If
    // a child became invalid, this table is invalid at once.
    if (isValid != valid)
        setValid(isValid ? checkValid() : false);
}

void NestTable::procChildEmptyRowsValidChanged(bool isValid)
{
    if (isValid != emptyRowsValid)
        setEmptyRowsValid(isValid ? checkEmptyRowsValid() : false);
}

void NestTable::procChildGuidsRegenerated(NestTable* child)
{
    // Refreshing the child may lower m_pendingGuidChildren. If nothing here stays pending, the
    // announcement climbs one more level.
    child->updateGuidsPending();
    if (!hasNotRegeneratedGuids())
        announceAllGuidsRegenerated();
}

bool NestTable::hasNotRegeneratedGuids() const
{
    // A table with m_hasGuids false never reports pending GUIDs, whatever its cells and instances
    // hold.
    return m_hasGuids && (!allOwnGuidsRegenerated() || m_pendingGuidChildren > 0);
}

// A table's own GUID cells can become all regenerated only by a cell write, which
// the parent hears of through allGuidsRegenerated, or by a row removal or clear;
// new GUID cells come only with new rows. Counting keeps a GUID edit in a large
// object table from asking every nested instance.
void NestTable::updateGuidsPending()
{
    const bool pending = hasNotRegeneratedGuids();
    // Only a change moves the parent's counter, so each instance is counted at most once there.
    if (pending == m_guidsPending)
        return;
    m_guidsPending = pending;
    if (NestTable* parentT = parentTable()) {
        parentT->m_pendingGuidChildren += pending ? 1 : -1;
        // The parent's own state may flip in turn, which continues the update toward the top.
        parentT->updateGuidsPending();
    }
}

void NestTable::setNotModified()
{
    // Dictionary instances keep their modified state. Children are reset before this table's own
    // cells and flag.
    for (NestTable* child : qAsConst(nestedChildren)) {
        if (!isDictionary(child))
            child->setNotModified();
    }
    SingleTable::setNotModified();
}

void NestTable::getIndexesByInputType(QList<MyIndex>& list, InputControl::InputType type, bool withNull) const
{
    // The result lists this table's own cells first, then each instance's cells in slot order,
    // recursively.
    SingleTable::getIndexesByInputType(list, type, withNull);
    for (const NestTable* child : nestedChildren)
        child->getIndexesByInputType(list, type, withNull);
}

bool NestTable::checkEmptyRow(int row) const
{
    // A row is empty only if its own cells are all null and every non-dictionary instance of the
    // row is empty. Slots not yet created count as no content.
    if (!SingleTable::checkEmptyRow(row))
        return false;
    for (int k = 0; k < nestedCount; ++k) {
        const NestTable* child = nestedChild(row, k);
        if (child && !isDictionary(child) && !child->empty)
            return false;
    }
    return true;
}

bool NestTable::checkEmptyRowsValid() const
{
    // With the counters, these checks cost nothing per instance, however many rows the table has.
    return m_badEmptyRowsChildren == 0 && SingleTable::checkEmptyRowsValid();
}

bool NestTable::checkEmpty() const
{
    return m_nonEmptyChildren == 0 && SingleTable::checkEmpty();
}

bool NestTable::checkValid() const
{
    return m_invalidChildren == 0 && SingleTable::checkValid();
}

NestTable* NestTable::findIf(bool (*pred)(NestTable*)) const
{
    // Searches depth first through matching children only, and a non-matching child's subtree is
    // never entered. The first matching child wins, and the deepest match below it is returned if
    // there is one, otherwise that child itself.
    for (NestTable* child : nestedChildren) {
        if (!pred(child))
            continue;
        if (child->nestedCount > 0) {
            if (NestTable* deeper = child->findIf(pred))
                return deeper;
        }
        return child;
    }
    return nullptr;
}

void NestTable::findIf(QList<NestTable*>& list, bool (*pred)(NestTable*)) const
{
    // Unlike the other overload, this one visits every subtree whether or not its root matched,
    // and collects all matches.
    for (NestTable* child : nestedChildren) {
        if (pred(child))
            list.append(child);
        child->findIf(list, pred);
    }
}

SingleTable* NestTable::childTableNamed(const QObject* child, const QString& name) const
{
    // The children are the nested instances only: a name that is no nested kind
    // is not among them, and they need not be walked.
    const int kind = control->indexByNameNested(name);
    if (kind < 0)
        return nullptr;
    const NestTable* instance = qobject_cast<const NestTable*>(child);
    // When the asker is one of this table's own instances, the sibling instance of the same row is
    // returned. Example: position 5 with nestedCount 2 gives row 2.
    if (instance && instance->parent() == this && instance->position() >= 0)
        return nestedChild(instance->position() / nestedCount, kind);
    return SingleTable::childTableNamed(child, name);
}

QString NestTable::labelText(bool marks) const
{
    const NestTable* parentT = parentTable();
    if (!parentT)
        return SingleTable::labelText(marks);
    // Example: position 5 under an owner with nestedCount 2 is row 2, and the fallback text shows
    // it one-based as 3.
    const int row = position() / parentT->nestedCount;
    const int col = control->tabLabelParentColumn;
    // The text comes from the owner row's cell in tabLabelParentColumn. A missing column or an
    // empty value falls back to a numbered row label.
    QString text = col >= 0 ? parentT->data(row, col).toString() : QString();
    if (text.isEmpty())
        text = QStringLiteral("Ряд %1").arg(row + 1);
    return control->labelText(marks) + QStringLiteral(", ") + text;
}

QString NestTable::labelPath(bool marks, bool skipTop) const
{
    if (!parentTable())
        return SingleTable::labelPath(marks, skipTop);
    QStringList labels;
    // Labels are collected from the top-level table down to this one and joined with '/', with the
    // pack label in front unless skipTop is set.
    for (const NestTable* table = this; table; table = table->parentTable())
        labels.prepend(table->labelText(marks));
    if (!skipTop && packControl)
        labels.prepend(packControl->labelText(marks));
    return labels.join(QLatin1Char('/'));
}

QString NestTable::xmlPath(bool byName) const
{
    QStringList steps;
    const NestTable* table = this;
    // Each level up adds two one-based steps in front: the row in the owner (position / n + 1),
    // then the kind within that row (position % n + 1). Example: position 7 with n 3 gives row 3,
    // kind 2.
    for (const NestTable* parentT = parentTable(); parentT; table = parentT, parentT = parentT->parentTable()) {
        const int n = parentT->nestedCount;
        const int position = table->position();
        steps.prepend(xmlStep(TagName::FormTableTag, table->objectName(), position % n + 1, byName));
        steps.prepend(xmlStep(TagName::RowTag, QString(), position / n + 1, byName));
    }
    // The loop stops at the top-level table, and that table's base path starts the string.
    steps.prepend(table->SingleTable::xmlPath(byName));
    return steps.join(QLatin1Char('/'));
}
