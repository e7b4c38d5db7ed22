#pragma once

class QKeyEvent;
class QString;

// Whether a key that types left the editor's text as it was: its character was refused.
bool keyRefused(const QKeyEvent* e, const QString& before, const QString& after);

// Says on the status line which typed character a field did not take, and why: no key the
// user types may vanish without a word.
void tellRefusedKey(const QString& typed, const QString& why);
