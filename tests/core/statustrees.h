#pragma once

// Groups for the hand-made definition trees of the status and required-item
// tests, and a recorder of what reaches the root of a status tree.

#include "tabletrees.h"
#include "treeitem.h"

#include "groupcontrol.h"

namespace TableTrees {

inline GroupControl* group(AbstractControl* parent, const QString& name, bool required = false, bool exclusive = false)
{
    auto* node = new GroupControl(parent);
    node->name = name;
    node->label = node->header = name;
    node->required = required;
    node->exclusive = exclusive;
    return node;
}

} // namespace TableTrees

// Records the signals of a status tree's root as short texts: the node's label
// path and, for insertions and removals, the rows.
class TreeLog : public QObject
{
public:
    explicit TreeLog(TreeItem* root)
    {
        auto path = [](TreeItem* item) { return item->labelPath(false, true); };
        auto rows = [](int first, int last) { return QStringLiteral(":%1,%2").arg(first).arg(last); };
        connect(root, &TreeItem::itemStatusChanged, this,
            [this, path](TreeItem* item) { lines << QStringLiteral("status ") + path(item); });
        connect(root, &TreeItem::beginInsertChilds, this, [this, path, rows](TreeItem* item, int first, int last) {
            lines << QStringLiteral("beginInsert ") + path(item) + rows(first, last);
        });
        connect(root, &TreeItem::endInsertChilds, this, [this] { lines << QStringLiteral("endInsert"); });
        connect(root, &TreeItem::beginRemoveChilds, this, [this, path, rows](TreeItem* item, int first, int last) {
            lines << QStringLiteral("beginRemove ") + path(item) + rows(first, last);
        });
        connect(root, &TreeItem::endRemoveChilds, this, [this] { lines << QStringLiteral("endRemove"); });
    }

    QStringList take()
    {
        QStringList result = lines;
        lines.clear();
        return result;
    }
    // The nodes whose status was announced, each once, in the order first seen.
    QStringList statusPaths()
    {
        QStringList result;
        for (const QString& line : qAsConst(lines)) {
            if (line.startsWith(QLatin1String("status ")) && !result.contains(line.mid(7)))
                result << line.mid(7);
        }
        lines.clear();
        return result;
    }

    QStringList lines;
};
