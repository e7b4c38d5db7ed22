#include "fuzzenvironment.h"

#include "formtablecontrol.h"
#include "groupcontrol.h"
#include "helpers.h"
#include "inputcontrol.h"
#include "packcontrol.h"
#include "packlistcontrol.h"
#include "resourcepaths.h"
#include "testenvironment.h"

#include <QCoreApplication>
#include <QDir>

namespace {

TestEnvironment* g_environment = nullptr;

} // namespace

void startFuzzProcess()
{
    if (g_environment)
        return;
    // Both live until the process ends: libFuzzer never returns from its loop.
    g_environment = new TestEnvironment;
    static int argc = 1;
    static char name[] = "verdano-fuzz";
    static char* argv[] = { name, nullptr };
    new QCoreApplication(argc, argv);
    g_environment->initApplication();
    setGlobalMessageSender(nullptr);
    initGlobalResourcePaths();
    // The test package structures, for the structure reader's form table files.
    globalResourcePaths().append(TestEnvironment::sourcePath(QStringLiteral("tests/fixtures/packholder")));
    QDir().mkpath(fuzzWorkFolder());
}

QString fuzzWorkFolder()
{
    return TestEnvironment::root() + QStringLiteral("/fuzz");
}

// Each node is deleted as the very type it was made as.
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"

void deleteDefinitionTree(AbstractControl* root)
{
    // Children first, from a list rather than by recursion.
    QList<AbstractControl*> nodes { root };
    for (int i = 0; i < nodes.size(); ++i)
        nodes.append(nodes.at(i)->children);
    for (int i = nodes.size() - 1; i >= 0; --i) {
        AbstractControl* node = nodes.at(i);
        switch (node->controlType()) {
        case AbstractControl::ControlType::Group:
            delete static_cast<GroupControl*>(node);
            break;
        case AbstractControl::ControlType::Input:
            delete static_cast<InputControl*>(node);
            break;
        case AbstractControl::ControlType::FormTable:
            delete static_cast<FormTableControl*>(node);
            break;
        case AbstractControl::ControlType::Pack:
            delete static_cast<PackControl*>(node);
            break;
        case AbstractControl::ControlType::PackList:
            delete static_cast<PackListControl*>(node);
            break;
        }
    }
}
