#pragma once

#include <QObject>
#include <QScopedPointer>
#include <QString>
#include <QTemporaryDir>

// The start every window test over the sample package shares: the shell's resources and
// Russian Qt texts once, and for each test no settings, no recent files and the sample in
// a folder of its own, kept when the test fails.
class SampleWindowTest : public QObject
{
    Q_OBJECT

protected:
    QScopedPointer<QTemporaryDir> m_dir;
    QString m_sample;

private slots:
    void initTestCase();
    void init();
    void cleanup();
};
