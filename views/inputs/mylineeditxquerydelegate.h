/*
 * Declares a line-edit delegate that keeps a query source and relays an editor's request for query
 * parameters out and the parameters back in.
 */
#pragma once

#include "mylineeditdelegate.h"

class MyLineEditXQueryDelegate : public MyLineEditDelegate
{
    Q_OBJECT

public:
    MyLineEditXQueryDelegate(const QString& source, const QRegExp& rx, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    QString source;

signals:
    void needXQueryParams();
    void executeXQuery(
        const QString& querySubPath, const QString& sourceFileName, const QString& formTableName, int rowNumber);
};
