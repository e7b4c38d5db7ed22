#include "nodeicons.h"

#include "formtablecontrol.h"

// The images live in this static library: naming their initialiser keeps the
// linker from dropping them. Outside any namespace, as the macro requires.
static void initImages()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(images);
        return true;
    }();
    Q_UNUSED(done);
}

QIcon tableIcon(const AbstractControl* control)
{
    if (!control || control->controlType() != AbstractControl::ControlType::FormTable)
        return QIcon();
    initImages();
    static const QIcon dictionary(QStringLiteral(":/images/Table-Dictionary.png"));
    static const QIcon spatial(QStringLiteral(":/images/Table-Spatial.png"));
    static const QIcon one(QStringLiteral(":/images/Table-One.png"));
    static const QIcon normal(QStringLiteral(":/images/Table-Normal.png"));
    const auto* table = static_cast<const FormTableControl*>(control);
    if (table->ref)
        return dictionary;
    if (table->spatial)
        return spatial;
    return table->onlyOne ? one : normal;
}

QIcon groupIcon()
{
    initImages();
    static const QIcon group(QStringLiteral(":/images/Group.png"));
    return group;
}
