/*
 * A free-text line edit that can fill itself from a query: the Q button, or Up/Down in an empty
 * field, emits needXQueryParams, and executeXQuery runs the named query with the form table and
 * row as variables and puts its result in the text.
 */
#include "mylineeditxquery.h"

#include "helpers.h"
#include "internalqueryexecutor.h"
#include "resourcepaths.h"
#include "subbuttonrect.h"

#include <QKeyEvent>
#include <QPushButton>

MyLineEditXQuery::MyLineEditXQuery(const QString& querySource, const QRegExp& rx, QWidget* parent)
    : MyLineEdit(rx, parent)
    , source(querySource)
    , m_button(new QPushButton(QStringLiteral("Q"), this))
{
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::ArrowCursor);
    connect(m_button, &QPushButton::clicked, this, &MyLineEditXQuery::needXQueryParams);
}

void MyLineEditXQuery::executeXQuery(
    const QString& querySubPath, const QString& sourceFileName, const QString& formTableName, int rowNumber)
{
    const InternalQueryExecutor::Variables variables {
        { QStringLiteral("inputFormTable"), formTableName },
        { QStringLiteral("inputRow"), rowNumber },
    };
    const QString name = checkExt(source, QStringLiteral("xq"));
    const QString query = locateInResource(querySubPath, name);
    // An empty result from locateInResource counts as a missing query: the user is told and the
    // field is cleared rather than left as it was.
    if (query.isEmpty()) {
        showStatus(QStringLiteral("Ошибка открытия файла запроса: %1").arg(name));
        setText(QString());
        return;
    }
    setText(InternalQueryExecutor::executeQuery(sourceFileName, query, variables));
}

void MyLineEditXQuery::keyPressEvent(QKeyEvent* e)
{
    // The base handling runs first, so its Return message and typing rules still apply.
    MyLineEdit::keyPressEvent(e);
    if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) && text().isEmpty())
        emit needXQueryParams();
}

void MyLineEditXQuery::resizeEvent(QResizeEvent* e)
{
    MyLineEdit::resizeEvent(e);
    placeSubButton(this, m_button);
}
