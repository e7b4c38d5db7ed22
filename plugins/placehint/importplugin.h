#pragma once

#include "importinterface.h"

#include <QObject>

// The address-suggestion import: one operation that fills an address from the suggestion service.
class ImportPlugin : public QObject, public ImportInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "ru.talvik.Verdano.ImportInterface")
    Q_INTERFACES(ImportInterface)
public:
    explicit ImportPlugin(QObject* parent = nullptr);

    QStringList operations() const override;
    QString operation(const QString& op, const QString& packName, const QString& tableName) override;
    Q_DECL_EXPORT QString doImportDadata();
};
