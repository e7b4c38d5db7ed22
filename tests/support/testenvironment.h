#pragma once

#include "hangceiling.h"

#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

// Gives a test process its own home, data, config and cache folders, the
// program's organisation and application names, the Russian locale, and
// restores the current directory when the process ends.
class TestEnvironment
{
public:
    TestEnvironment();  // before the application object: sets the environment
    ~TestEnvironment(); // restores the current directory
    void initApplication(); // after the application object

    static QString root();
    // A file or folder under the source tree, for fixtures.
    static QString sourcePath(const QString& relative);

private:
    QTemporaryDir m_dir;
    QString m_savedCwd;
};

#define VERDANO_TEST_MAIN(TestObject)                                                                      \
    int main(int argc, char** argv)                                                                        \
    {                                                                                                      \
        TestEnvironment environment;                                                                       \
        QApplication app(argc, argv);                                                                      \
        environment.initApplication();                                                                     \
        TestObject tc;                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                              \
    }
