// A plain import plug-in for the host's tests. Its dialog is a bare box that the test accepts or
// rejects; the text an accepted dialog returns is set by the test on the plug-in object
// ("result"), and the arguments of the last call are left there too.
#include "importinterface.h"

#include <QDialog>
#include <QObject>
#include <QVariant>

class ImportPlugin : public QObject, public ImportInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "ru.talvik.Verdano.ImportInterface")
    Q_INTERFACES(ImportInterface)

public:
    explicit ImportPlugin(QObject* parent = nullptr)
        : QObject(parent)
    { }

    QStringList operations() const override
    {
        return { QStringLiteral("Тестовые строки"), QStringLiteral("Тестовые ячейки") };
    }

    QString operation(const QString& op, const QString& packName, const QString& tableName) override
    {
        setProperty("lastCall", QStringList { op, packName, tableName });
        if (!operations().contains(op))
            return QString();
        QDialog dialog;
        dialog.setObjectName(QStringLiteral("testFeedDialog"));
        dialog.setWindowTitle(op);
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        return property("result").toString();
    }
};

#include "plainfeed.moc"
