#pragma once

#include "importinterface.h"

#include <QObject>

// The address-extract import: one operation that reads the address of a register extract.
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
