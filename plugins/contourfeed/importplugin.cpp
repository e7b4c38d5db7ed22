/*
 * Offers the MIF and DXF import operations and runs the chosen one through a dialog, returning its
 * string result. The status function is set first so that the error for an unknown operation
 * reaches the caller.
 */
#include "importplugin.h"

#include "dialog.h"
#include "statusrelay.h"

namespace {
const QString strImportFromMif = QStringLiteral("Объекты из MIF");
const QString strImportFromDxf = QStringLiteral("Объекты из DXF");
} // namespace

ImportPlugin::ImportPlugin(QObject* parent)
    : QObject(parent)
{ }

ImportPlugin::~ImportPlugin() = default;

QStringList ImportPlugin::operations() const
{
    return { strImportFromMif, strImportFromDxf };
}

QString ImportPlugin::operation(const QString& op, const QString& packName, const QString& tableName,
    const QString& coordTableName, const GeometryInfo& info, StatusFunc message)
{
    contourfeed::setStatusFunc(message);
    Dialog dialog;
    if (op != strImportFromMif && op != strImportFromDxf) {
        contourfeed::showStatus(QStringLiteral("Ошибка. Операция импорта \"%1\" планином не поддерживается.").arg(op));
        return QString();
    }
    // Only the two known names pass the check above, so the first argument is true exactly for the
    // DXF operation.
    dialog.setTarget(op != strImportFromMif, packName, tableName, coordTableName, info);
    // A cancelled dialog returns an empty string, as an unsupported operation does.
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.stringResult();
}
