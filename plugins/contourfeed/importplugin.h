#pragma once

#include "importgeometryinterface.h"

#include <QObject>

// The object import: objects with their coordinate catalogues from MIF and DXF drawings.
class ImportPlugin : public QObject, public ImportGeometryInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "ru.talvik.Verdano.ImportGeometryInterface")
    Q_INTERFACES(ImportGeometryInterface)
public:
    explicit ImportPlugin(QObject* parent = nullptr);
    ~ImportPlugin() override;

    QStringList operations() const override;
    QString operation(const QString& op, const QString& packName, const QString& tableName,
        const QString& coordTableName, const GeometryInfo& info, StatusFunc message) override;
};
