#pragma once

#include <QTest>

#include <unistd.h>

// Runs a block with the effective user of nobody, for whom folder permissions count.
class AsUnprivileged
{
public:
    AsUnprivileged()
        : m_switched(geteuid() == 0 && seteuid(65534) == 0)
    { }
    ~AsUnprivileged()
    {
        if (m_switched)
            QVERIFY(seteuid(0) == 0);
    }

private:
    bool m_switched;
};
