#pragma once

class QString;

// Whether a label is a survey point number as surveyors write them: digits, after one Latin
// or Cyrillic letter at most ("12", "н5", "т121"), then one letter or a part after a slash or
// a dot ("12а", "н3/2", "1.1"). Such labels name points; the others name objects. A plot's
// name (":ЗУ1", "ЗУ1") is none.
bool isSurveyNumber(const QString& label);
