/*
 * Gives each test process its own folders. The constructor takes the root from VERDANO_TEST_ROOT,
 * or else from its own temporary folder, and exports it. It makes the subfolders and points HOME
 * and the XDG variables at them. initApplication runs once the application object exists and sets
 * names, locale and the status collector.
 */
#include "testenvironment.h"

#include "statuscollector.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>

namespace {
QString g_root;
}

TestEnvironment::TestEnvironment()
    : m_savedCwd(QDir::currentPath())
{
    // A child process started by a test shares its parent's folders.
    g_root = qEnvironmentVariable("VERDANO_TEST_ROOT");
    if (g_root.isEmpty()) {
        // Only when no root was inherited does m_dir's folder become the root; the export lets
        // child processes find it.
        g_root = m_dir.path();
        qputenv("VERDANO_TEST_ROOT", QFile::encodeName(g_root));
    }
    const QStringList folders = {QStringLiteral("home"), QStringLiteral("data"), QStringLiteral("config"),
                                 QStringLiteral("cache"), QStringLiteral("datadirs"), QStringLiteral("configdirs"),
                                 QStringLiteral("runtime")};
    for (const QString& f : folders)
        QDir(g_root).mkpath(f);
    auto set = [](const char* name, const QString& sub) {
        qputenv(name, QFile::encodeName(g_root + QLatin1Char('/') + sub));
    };
    set("HOME", QStringLiteral("home"));
    set("XDG_DATA_HOME", QStringLiteral("data"));
    set("XDG_CONFIG_HOME", QStringLiteral("config"));
    set("XDG_CACHE_HOME", QStringLiteral("cache"));
    set("XDG_DATA_DIRS", QStringLiteral("datadirs"));
    set("XDG_CONFIG_DIRS", QStringLiteral("configdirs"));
    set("XDG_RUNTIME_DIR", QStringLiteral("runtime"));
    // The XDG base directory rules ask for a runtime folder that only its owner may read, write or
    // enter.
    QFile::setPermissions(g_root + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TestEnvironment::~TestEnvironment()
{
    QDir::setCurrent(m_savedCwd);
}

void TestEnvironment::initApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("TALVIK"));
    QCoreApplication::setApplicationName(QStringLiteral("Verdano20"));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // Making the collector here registers its sender before any test function sends status lines.
    StatusCollector::instance();
}

QString TestEnvironment::root()
{
    return g_root;
}

QString TestEnvironment::sourcePath(const QString& relative)
{
    // VERDANO_SOURCE_DIR is fixed at build time, so sourcePath("fixtures/a.xml") is that folder
    // followed by "/fixtures/a.xml".
    return QStringLiteral(VERDANO_SOURCE_DIR) + QLatin1Char('/') + relative;
}
