/*
 * Offers the host two import operations, one for MIF and one for DXF, and runs the coordinate
 * dialog for either of them. The operation name picks the dialog's mode, and any other name gives
 * an empty string.
 */
#include "importplugin.h"

#include "dialog.h"

#include <QtDebug>

namespace {
const QString strImportFromMif = QStringLiteral("Координаты из MIF");
const QString strImportFromDxf = QStringLiteral("Координаты из DXF");
} // namespace

ImportPlugin::ImportPlugin(QObject* parent)
    : QObject(parent)
{ }

ImportPlugin::~ImportPlugin() = default;

QStringList ImportPlugin::operations() const
{
    return { strImportFromMif, strImportFromDxf };
}

QString ImportPlugin::operation(const QString& op, const QString&, const QString&)
{
    Dialog dialog;
    QString result;
    if (op == strImportFromMif || op == strImportFromDxf) {
        // Only the two known names reach this line, so any name other than the MIF one means DXF.
        dialog.setDxfMode(op != strImportFromMif);
        // Accepting built the result: a second build would hold two copies of a large one.
        if (dialog.exec() == QDialog::Accepted)
            result = dialog.acceptedResult();
    } else {
        qDebug("Unsupported operation");
    }
    return result;
}
