/*
 * Offers the host one import operation. Running it shows the address dialog modally and returns
 * the dialog's result string. Cancelling the dialog or naming any other operation gives an empty
 * string.
 */
#include "importplugin.h"

#include "dialog.h"

#include <QtDebug>

namespace {
const QString strImportDadata = QStringLiteral("Адрес по подсказкам DaData");
}

ImportPlugin::ImportPlugin(QObject* parent)
    : QObject(parent)
{
}

QStringList ImportPlugin::operations() const
{
    return {strImportDadata};
}

QString ImportPlugin::operation(const QString& op, const QString&, const QString&)
{
    if (op != strImportDadata) {
        qDebug("Unsupported operation");
        return QString();
    }
    return doImportDadata();
}

QString ImportPlugin::doImportDadata()
{
    // Each call builds a fresh dialog, so nothing carries over from one import to the next except
    // what the dialog saves itself.
    placehint::Dialog dialog;
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.stringResult();
}
