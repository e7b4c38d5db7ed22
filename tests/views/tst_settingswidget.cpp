/*
 * Hands an empty QObject with no test slots to the project's test main macro.
 */
#include "testenvironment.h"

class Stub : public QObject
{
    Q_OBJECT
};

VERDANO_TEST_MAIN(Stub)
#include "tst_settingswidget.moc"
