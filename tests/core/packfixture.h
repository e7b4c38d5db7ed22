#pragma once

#include "keepalive.h"
#include "packcontrol.h"
#include "packlistcontrol.h"
#include "resourcepaths.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QFile>
#include <QTextStream>

inline void initTestResourcePaths()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    initGlobalResourcePaths();
    QStringList& paths = globalResourcePaths();
    paths.insert(qMin(1, paths.size()), TestEnvironment::sourcePath("tests/fixtures/packholder"));
}

// The test package structures of tests/fixtures/packholder, read the first time
// each is asked for. The writable data folder stays first along the resource
// paths, as in the program, so dictionaries made by queries land there.
inline PackControl* fixturePack(const QString& name)
{
    static PackListControl* list = nullptr;
    if (!list) {
        initTestResourcePaths();
        list = keepAlive(new PackListControl(nullptr));
        list->readFromXmlFile("Verdano");
    }
    return list->setCurrentPack(name);
}

// A package structure of the program's own resources (copied beside the tests).
inline PackControl* resourcePack(const QString& name)
{
    initTestResourcePaths();
    auto* list = keepAlive(new PackListControl(nullptr));
    auto* pack = new PackControl(list);
    pack->name = name;
    pack->readFromXmlFile(QString());
    return pack;
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
