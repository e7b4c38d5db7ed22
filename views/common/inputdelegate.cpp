#include "inputdelegate.h"

#include "delegatehelpers.h"

bool InputDelegate::eventFilter(QObject* object, QEvent* event)
{
    return commitUnfinished(this, object, event) || commitOnReturn(this, object, event)
        || QStyledItemDelegate::eventFilter(object, event);
}
