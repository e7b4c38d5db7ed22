/*
 * Builds small definition trees for the table tests and records the signals a table emits. pack
 * makes a root node, and formTable, input and select hang nodes under a given parent, each filling
 * name, label and header from the name passed in. initTree then runs initControl on every node,
 * each child's subtree before the node itself. SignalLog connects to a SingleTable, and to the
 * child signals too when it is a NestTable, and appends one short text per signal to lines. take
 * hands the texts over and empties the list, so a test can check the signals of each step on its
 * own.
 */
#pragma once

// Small hand-made definition trees and a recorder of table signals, shared by
// the table tests.

#include "formtablecontrol.h"
#include "inputcontrol.h"
#include "keepalive.h"
#include "nesttable.h"
#include "packcontrol.h"

#include <QObject>
#include <QStringList>

namespace TableTrees {

// The root gets no parent and passes through keepAlive; label and header both become the name plus
// "-label", so the default gives name "P" and label "P-label".
inline PackControl* pack(const QString& name = QStringLiteral("P"))
{
    auto* node = keepAlive(new PackControl(nullptr));
    node->name = name;
    node->label = node->header = name + QStringLiteral("-label");
    return node;
}

// Named like pack: the name "T" gives label and header "T-label".
inline FormTableControl* formTable(AbstractControl* parent, const QString& name)
{
    auto* node = new FormTableControl(parent);
    node->name = name;
    node->label = node->header = name + QStringLiteral("-label");
    return node;
}

// Label and header are the bare name here, unlike pack and formTable; the type defaults to text
// and required to false.
inline InputControl* input(AbstractControl* parent, const QString& name,
    InputControl::InputType type = InputControl::InputType::Text, bool required = false)
{
    auto* node = new InputControl(parent);
    node->name = name;
    node->label = node->header = name;
    node->inputType = type;
    node->required = required;
    return node;
}

// A select input that refers to another form table by the name in foreign, with foreignKeyColumn
// and foreignDisplayColumn set from keyCol and displayCol, 0 and 1 by default.
inline InputControl* select(
    AbstractControl* parent, const QString& name, const QString& foreign, int keyCol = 0, int displayCol = 1)
{
    InputControl* node = input(parent, name, InputControl::InputType::Select);
    node->foreignFormTable = foreign;
    node->foreignKeyColumn = keyCol;
    node->foreignDisplayColumn = displayCol;
    return node;
}

// What the structure reader does once a subtree is read: children first.
inline void initTree(AbstractControl* node)
{
    // Depth first, so every child's whole subtree has run initControl before its parent does.
    for (AbstractControl* child : node->children)
        initTree(child);
    node->initControl();
}

} // namespace TableTrees

// Records the signals of a table as short texts, in the order they came.
class SignalLog : public QObject
{
public:
    explicit SignalLog(SingleTable* table)
        : m_table(table)
    {
        // add appends to lines through this, and pos writes a pair of ints as "a,b", so
        // cellValueChanged(2, 3) is logged as "value:2,3".
        auto add = [this](const QString& text) { lines.append(text); };
        auto pos = [](int a, int b) { return QStringLiteral("%1,%2").arg(a).arg(b); };
        // Every connection has this as its context object, so Qt drops the lambdas if the log is
        // destroyed before the table.
        connect(table, &SingleTable::modifiedStatusChanged, this,
            [add](bool v) { add(QStringLiteral("modified:%1").arg(v)); });
        connect(
            table, &SingleTable::emptyStatusChanged, this, [add](bool v) { add(QStringLiteral("empty:%1").arg(v)); });
        connect(
            table, &SingleTable::validStatusChanged, this, [add](bool v) { add(QStringLiteral("valid:%1").arg(v)); });
        connect(table, &SingleTable::emptyRowsValidStatusChanged, this,
            [add](bool v) { add(QStringLiteral("emptyRowsValid:%1").arg(v)); });
        connect(table, &SingleTable::cellValueChanged, this,
            [add, pos](int r, int c) { add(QStringLiteral("value:") + pos(r, c)); });
        connect(table, &SingleTable::cellStatusChanged, this,
            [add, pos](int r, int c) { add(QStringLiteral("cell:") + pos(r, c)); });
        connect(table, &SingleTable::rowStatusChanged, this, [add](int r) { add(QStringLiteral("row:%1").arg(r)); });
        connect(table, &SingleTable::beginInsertRows, this,
            [add, pos](int f, int l) { add(QStringLiteral("beginInsertRows:") + pos(f, l)); });
        connect(table, &SingleTable::endInsertRows, this, [add] { add(QStringLiteral("endInsertRows")); });
        connect(table, &SingleTable::beginRemoveRows, this,
            [add, pos](int f, int l) { add(QStringLiteral("beginRemoveRows:") + pos(f, l)); });
        connect(table, &SingleTable::endRemoveRows, this, [add] { add(QStringLiteral("endRemoveRows")); });
        connect(table, &SingleTable::beginResetRows, this, [add] { add(QStringLiteral("beginResetRows")); });
        connect(table, &SingleTable::endResetRows, this, [add] { add(QStringLiteral("endResetRows")); });
        // A change of the watched table itself logs just "table"; a change reported for another
        // table logs that table's xmlPath(false), which tells nested tables apart from the root.
        connect(table, &SingleTable::tableStatusChanged, this, [this, add](SingleTable* t) {
            add(t == m_table ? QStringLiteral("table") : QStringLiteral("table:") + t->xmlPath(false));
        });
        connect(table, &SingleTable::allGuidsRegenerated, this, [add] { add(QStringLiteral("guids")); });
        // Child signals exist only on NestTable; for any other SingleTable the cast gives null and
        // these connections are skipped.
        if (auto* nest = qobject_cast<NestTable*>(table)) {
            // A trailing "?" marks a child insert announced for a parent other than the watched
            // table, so a comparison of texts shows it as a mismatch.
            connect(nest, &NestTable::beginInsertChilds, this, [this, add, pos](NestTable* p, int f, int l) {
                add(QStringLiteral("beginInsertChilds:") + pos(f, l)
                    + (p == m_table ? QString() : QStringLiteral("?")));
            });
            connect(nest, &NestTable::endInsertChilds, this, [add] { add(QStringLiteral("endInsertChilds")); });
            connect(nest, &NestTable::beginRemoveChilds, this, [this, add, pos](NestTable* p, int f, int l) {
                add(QStringLiteral("beginRemoveChilds:") + pos(f, l)
                    + (p == m_table ? QString() : QStringLiteral("?")));
            });
            connect(nest, &NestTable::endRemoveChilds, this, [add] { add(QStringLiteral("endRemoveChilds")); });
        }
    }

    // Returns everything logged since the last take and clears lines, so each check sees only the
    // signals of the step just done.
    QStringList take()
    {
        QStringList result = lines;
        lines.clear();
        return result;
    }

    QStringList lines;

private:
    // Used only to tell the watched table from others in the table and child signals.
    SingleTable* m_table;
};
