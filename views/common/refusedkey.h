#pragma once

class QKeyEvent;
class QObject;
class QString;

// Whether a key that types left the editor's text as it was: its character was refused.
bool keyRefused(const QKeyEvent* e, const QString& before, const QString& after);

// Says on the status line which typed character a field did not take, and why: no key the
// user types may vanish without a word. Characters refused one after another in one field
// showing `shown` are one line, updated, naming them all.
void tellRefusedKey(QObject* field, const QString& shown, const QString& typed, const QString& why);

// Writes line for a refusal in field while it shows `shown`: in place of the line of the
// refusal before when that was in the same field showing the same, with nothing told between.
void tellRefusal(QObject* field, const QString& shown, const QString& line);
