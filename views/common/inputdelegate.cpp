#include "inputdelegate.h"

#include "delegatehelpers.h"

bool InputDelegate::eventFilter(QObject* object, QEvent* event)
{
    return commitOnReturn(this, object, event) || QStyledItemDelegate::eventFilter(object, event);
}
