/*
 * Provides the attachment-settings and package-folder fixtures that tests build on.
 * registerAnnexSettings adds the attachment group to the shared global settings, and
 * resetAnnexSettings registers it if needed, then writes the same defaults back so each test
 * starts alike. PackageFolder makes a temporary root holding "package" and "outside" folders,
 * makes package the current directory for its lifetime, and puts the previous directory back when
 * destroyed.
 */
#pragma once

#include "globalsettings.h"
#include "names.h"
#include "settingsgroup.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// The attachment settings with the program's defaults, registered once.
inline void registerAnnexSettings()
{
    // The check keeps repeated calls from adding the group a second time.
    if (mutableGst.groupIndexes.contains(Key::AnnexSettings))
        return;
    SettingsGroup annex(Key::AnnexSettings);
    annex.addKey(Key::annexMove, false);
    annex.addKey(Key::annexFolder, QStringLiteral("AddFiles"));
    annex.addKey(Key::annexRename, false);
    annex.addKey(Key::annexTemplate, QStringLiteral("file####"));
    annex.addKey(Key::annexExcept, true);
    annex.addKey(Key::annexExcMask, QStringLiteral("TerritoryToGKN_*.xml;MapPlan_*.xml"));
    annex.addKey(Key::annexNotWatch, false);
    mutableGst << annex;
}

inline void resetAnnexSettings()
{
    // Registering first makes sure every key below exists before it is assigned.
    registerAnnexSettings();
    mutableGst[Key::annexMove] = false;
    mutableGst[Key::annexFolder] = QStringLiteral("AddFiles");
    mutableGst[Key::annexRename] = false;
    mutableGst[Key::annexTemplate] = QStringLiteral("file####");
    mutableGst[Key::annexExcept] = true;
    mutableGst[Key::annexExcMask] = QStringLiteral("TerritoryToGKN_*.xml;MapPlan_*.xml");
    mutableGst[Key::annexNotWatch] = false;
}

// A temporary package folder that is the current directory while it lives,
// beside a temporary folder standing for the rest of the disk. Both are kept
// when the test failed.
class PackageFolder
{
public:
    PackageFolder()
        : m_savedCwd(QDir::currentPath())
    {
        QDir().mkpath(m_root.path() + QStringLiteral("/package"));
        QDir().mkpath(m_root.path() + QStringLiteral("/outside"));
        // The canonical form resolves links in the temporary location, so paths built from it
        // match what QDir::currentPath reports.
        m_path = QDir(m_root.path() + QStringLiteral("/package")).canonicalPath();
        QDir::setCurrent(m_path);
    }
    ~PackageFolder()
    {
        // The body runs before m_root is destroyed, so the process leaves the folder before it can
        // be removed.
        QDir::setCurrent(m_savedCwd);
        m_root.setAutoRemove(!QTest::currentTestFailed());
    }
    QString path() const { return m_path; }
    QString file(const QString& name) const { return m_path + QLatin1Char('/') + name; }
    QString outside(const QString& name = QString()) const
    {
        const QString base = QDir(m_root.path() + QStringLiteral("/outside")).canonicalPath();
        // An empty name gives the outside folder itself.
        return name.isEmpty() ? base : base + QLatin1Char('/') + name;
    }

private:
    QTemporaryDir m_root;
    QString m_savedCwd;
    QString m_path;
};
