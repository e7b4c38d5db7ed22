/*
 * Offers the host one import operation. It runs the extract dialog modally and returns the
 * dialog's Cell list, or an empty string when the dialog is cancelled or another operation is
 * named.
 */
#include "importplugin.h"

#include "dialog.h"

#include <QtDebug>

namespace {
const QString strImportExtract = QStringLiteral("Адрес из выписки");
}

ImportPlugin::ImportPlugin(QObject* parent)
    : QObject(parent)
{
}

QStringList ImportPlugin::operations() const
{
    return {strImportExtract};
}

QString ImportPlugin::operation(const QString& op, const QString&, const QString&)
{
    if (op != strImportExtract) {
        qDebug("Unsupported operation");
        return QString();
    }
    return doImportDadata();
}

QString ImportPlugin::doImportDadata()
{
    // Each call builds a fresh dialog, which reads its saved size and path again.
    placesplit::Dialog dialog;
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.stringResult();
}
