#include "delegatehelpers.h"

#include <QModelIndex>
#include <QVariant>

QFont cellFont(const QModelIndex& index)
{
    const QVariant font = index.data(Qt::FontRole);
    return font.canConvert<QFont>() ? qvariant_cast<QFont>(font) : QFont();
}
