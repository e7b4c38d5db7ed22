#pragma once

#include <QList>
#include <QStandardItemModel>
#include <QStringList>

// A dictionary as a select reads it, named as its table: a key, a name and a district a row.
inline QStandardItemModel* dictionaryModel(QObject* parent, const QString& name, const QList<QStringList>& rows)
{
    auto* model = new QStandardItemModel(0, 3, parent);
    model->setObjectName(name);
    for (const QStringList& row : rows) {
        QList<QStandardItem*> items;
        for (const QString& text : row)
            items << new QStandardItem(text);
        model->appendRow(items);
    }
    return model;
}
