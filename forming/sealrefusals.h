#pragma once

#include <QStringList>

// The signing library's reasons for what it declined to use (a key file others may read, a
// store folder others may write to, ...) as status lines, so that a failed preparation or an
// empty certificate list says why.
QStringList sealRefusalLines();

// Writes those lines to the status channel.
void showSealRefusals();
