#pragma once

#include <QStringList>

// The signing library's reasons for what it declined to use (a key file others may read, a
// store folder others may write to, ...) as status lines, so that a failed preparation or an
// empty certificate list says why. Each reason is handed out once; the next opening of the
// store may find it again.
QStringList sealRefusalLines();

// Writes those lines to the status channel.
void showSealRefusals();

// The line of one refusal; `subject` as the library gives it.
QString sealRefusalLine(int reason, const char* subject);

// The line of a certificate the store holds no key of, named by its subject: the store
// does not hold the certificate itself either, so there is no file to name.
QString sealNoKeyLine(const QString& certSubject);
