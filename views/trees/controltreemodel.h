#pragma once

#include <QAbstractItemModel>
#include <QStringList>

class AbstractControl;
class PackControl;

// The definition tree of one package structure, for inspecting it: per node
// its kind, name, label and target paths. Either every node as defined, groups
// included, or the real tree, optionally with each form table's nested tables
// after its real children.
class ControlTreeModel : public QAbstractItemModel
{
public:
    ControlTreeModel(PackControl* root, bool wholeTree, bool withNested, QObject* parent);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    AbstractControl* nodeAt(const QModelIndex& index) const;
    const AbstractControl* nodeOrRoot(const QModelIndex& parent) const;
    int childCount(const AbstractControl* node) const;
    AbstractControl* child(const AbstractControl* node, int row) const;
    AbstractControl* parentOf(const AbstractControl* node) const;
    int positionOf(const AbstractControl* node, const AbstractControl* parent) const;

    PackControl* const m_root;
    const bool m_wholeTree;
    const bool m_withNested;
    const QStringList m_headers;
};
