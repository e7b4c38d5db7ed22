/*
 * Runs every CellEditor kind through one shared path. commitTo writes the kind's value and, when
 * the cell then holds new, non-empty text, shows the kind's reason on the status line. typeKey
 * brackets the editor's own key handler with readings of shown text and refusal. Widgets of no
 * CellEditor kind get plain Qt behaviour.
 */
#include "celleditor.h"

#include "helpers.h"
#include "refusedkey.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QWidget>

// By default a kind claims no key, so views keep their moves.
bool CellEditor::wantsKey(const QKeyEvent*) const
{
    return false;
}

void commitTo(QWidget* editor, QAbstractItemModel* cells, const QModelIndex& index)
{
    auto* kind = dynamic_cast<CellEditor*>(editor);
    if (!kind) {
        const QMetaProperty user = editor->metaObject()->userProperty();
        cells->setData(index, user.read(editor), Qt::EditRole);
        return;
    }
    // Nothing written, yet committed() still runs, as after a write.
    if (!kind->hasChange()) {
        kind->committed();
        return;
    }
    // Read before the write: a kept text equal to what the cell already held is not reported
    // again.
    const QVariant before = index.data(Qt::EditRole);
    cells->setData(index, kind->valueToCommit(), Qt::EditRole);
    kind->committed();
    // The cell keeps text it cannot read as it was typed.
    const QVariant held = index.data(Qt::EditRole);
    if (sameValue(held, before) || held.userType() != QMetaType::QString || held.toString().isEmpty())
        return;
    const QString reason = kind->keptReason(held.toString());
    if (!reason.isEmpty())
        showStatus(QCoreApplication::translate("CellEditor", "%1: оно сохранено в ячейке и помечено как ошибочное")
                       .arg(reason));
}

void typeKey(QWidget* editor, QKeyEvent* e, void (*handle)(QWidget*, QKeyEvent*))
{
    auto* kind = dynamic_cast<CellEditor*>(editor);
    if (!kind) {
        handle(editor, e);
        return;
    }
    const QString before = kind->shownText();
    // Drops a refusal left from an earlier key, so only this key's refusal is read after handle.
    kind->takeRefusal();
    handle(editor, e);
    const QString after = kind->shownText();
    const QString why = kind->takeRefusal();
    if (!why.isEmpty() && keyRefused(e, before, after))
        tellRefusedKey(editor, after, e->text(), why);
}

bool editorWantsKey(const QObject* editor, const QKeyEvent* e)
{
    const auto* kind = dynamic_cast<const CellEditor*>(editor);
    return kind && kind->wantsKey(e);
}
