/*
 * Keeps one host status function for the whole plug-in and passes each line to it once it is set.
 */
#include "statusrelay.h"

#include <QString>

namespace contourfeed {

namespace {
    StatusFunc statusFunc = nullptr;
} // namespace

void setStatusFunc(StatusFunc f)
{
    statusFunc = f;
}

void showStatus(const QString& text)
{
    if (statusFunc)
        statusFunc(text);
}

} // namespace contourfeed
