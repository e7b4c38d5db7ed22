#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

// The case-folded texts of a dictionary's columns, shared by every suggestion
// list over the dictionary: a list that closes leaves its texts here rather
// than freeing them one by one, which over a large dictionary held the window
// up, and the next list opened starts from them. Any change of the dictionary
// drops them.
class FoldedTexts : public QObject
{
    Q_OBJECT

public:
    // The texts of the model, made on first use; they live as long as the model.
    static FoldedTexts* of(QAbstractItemModel* model);

    // Connects slot to every signal the model sends before its rows or their texts change.
    template <typename Receiver>
    static void beforeChange(QAbstractItemModel* model, Receiver* receiver, void (Receiver::*slot)())
    {
        QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, receiver, slot);
        QObject::connect(model, &QAbstractItemModel::layoutAboutToBeChanged, receiver, slot);
        QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted, receiver, slot);
        QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, receiver, slot);
        QObject::connect(model, &QAbstractItemModel::rowsAboutToBeMoved, receiver, slot);
        QObject::connect(model, &QAbstractItemModel::dataChanged, receiver, slot);
    }

    // The texts of the column's first rows in the role, as far as any list read them.
    QVector<QString> texts(int column, int role) const { return m_texts.value({ column, role }); }
    // Kept when they reach further than those kept before.
    void keep(int column, int role, const QVector<QString>& texts);
    void drop();

private:
    explicit FoldedTexts(QAbstractItemModel* model);

    QHash<QPair<int, int>, QVector<QString>> m_texts;
};
