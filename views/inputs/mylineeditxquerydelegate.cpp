/*
 * Builds the query-enabled line editor for a cell, in the cell's font, and ties it to the
 * delegate's two signals, so the view answers an editor's parameter request through the delegate.
 */
#include "mylineeditxquerydelegate.h"

#include "delegatehelpers.h"
#include "mylineeditxquery.h"

MyLineEditXQueryDelegate::MyLineEditXQueryDelegate(const QString& querySource, const QRegExp& rx, QObject* parent)
    : MyLineEditDelegate(rx, parent)
    , source(querySource)
{ }

QWidget* MyLineEditXQueryDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new MyLineEditXQuery(source, regExp(), parent);
    editor->setPatternHint(patternHint());
    editor->setFont(cellFont(index));
    connect(editor, &MyLineEditXQuery::needXQueryParams, this, &MyLineEditXQueryDelegate::needXQueryParams);
    // Each editor made here stays connected, so one executeXQuery emission reaches every such
    // editor still alive.
    connect(this, &MyLineEditXQueryDelegate::executeXQuery, editor, &MyLineEditXQuery::executeXQuery);
    return editor;
}
