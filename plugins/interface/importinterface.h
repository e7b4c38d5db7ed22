#pragma once

#include <QString>
#include <QStringList>
#include <QtPlugin>

// A plain import: its operations return a run of "Row" or "Cell" elements for the current table.
class ImportInterface
{
public:
    virtual ~ImportInterface() = default;
    virtual QStringList operations() const = 0;
    virtual QString operation(const QString& op, const QString& packName, const QString& tableName) = 0;
};

#define ImportInterface_iid "ru.talvik.Verdano.ImportInterface/1.0"
Q_DECLARE_INTERFACE(ImportInterface, ImportInterface_iid)
