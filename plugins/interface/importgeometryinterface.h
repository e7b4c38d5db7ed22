/*
 * Declares the plug-in contract for geometry imports: the host lists the operations, then calls
 * operation with one of them, the package, table and coordinate-table names, the table's column
 * layout and a status function for progress lines.
 */
#pragma once

#include "geometryinfo.h"
#include "statusfunc.h"

#include <QString>
#include <QStringList>
#include <QtPlugin>

// An import of objects with their coordinate catalogues: its operations return one "FormTable".
class ImportGeometryInterface
{
public:
    virtual ~ImportGeometryInterface() = default;
    virtual QStringList operations() const = 0;
    virtual QString operation(const QString& op, const QString& packName, const QString& tableName,
                              const QString& coordTableName, const GeometryInfo& info, StatusFunc message)
        = 0;
};

#define ImportGeometryInterface_iid "ru.talvik.Verdano.ImportGeometryInterface/1.0"
Q_DECLARE_INTERFACE(ImportGeometryInterface, ImportGeometryInterface_iid)
