#pragma once

#include "importinterface.h"

#include <QObject>

// The coordinate import: numbered points from the lines and polylines of MIF and DXF drawings.
class ImportPlugin : public QObject, public ImportInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "ru.talvik.Verdano.ImportInterface")
    Q_INTERFACES(ImportInterface)
public:
    explicit ImportPlugin(QObject* parent = nullptr);
    ~ImportPlugin() override;

    QStringList operations() const override;
    QString operation(const QString& op, const QString& packName, const QString& tableName) override;
};
