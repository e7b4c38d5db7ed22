// A Qt plug-in that implements neither import interface: the host must pass it over.
#include <QObject>
#include <QtPlugin>

class ImportPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "ru.talvik.Verdano.SomethingElse")

public:
    explicit ImportPlugin(QObject* parent = nullptr)
        : QObject(parent)
    { }
};

#include "nofeed.moc"
