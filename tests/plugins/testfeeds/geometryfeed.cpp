// A geometry import plug-in for the host's tests: no dialog; it reports one line through the
// host's status function and returns the text the test set on it ("result"). The arguments of
// the last call are left on the object.
#include "importgeometryinterface.h"

#include <QObject>
#include <QVariant>

class ImportPlugin : public QObject, public ImportGeometryInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "ru.talvik.Verdano.ImportGeometryInterface")
    Q_INTERFACES(ImportGeometryInterface)

public:
    explicit ImportPlugin(QObject* parent = nullptr)
        : QObject(parent)
    { }

    QStringList operations() const override { return { QStringLiteral("Тестовые объекты") }; }

    QString operation(const QString& op, const QString& packName, const QString& tableName,
        const QString& coordTableName, const GeometryInfo& info, StatusFunc message) override
    {
        setProperty("lastCall", QStringList { op, packName, tableName, coordTableName });
        setProperty("lastInfo", QVariantList { info.nCol, info.xCol, info.yCol, info.leadingEmptyCells });
        if (message)
            message(QStringLiteral("Тестовый импорт: ") + op);
        if (!operations().contains(op))
            return QString();
        return property("result").toString();
    }
};

#include "geometryfeed.moc"
