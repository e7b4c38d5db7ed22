#pragma once

#include "defpolygon.h"

#include <QVector>

// Splits a designation into the text before its trailing run of ASCII digits and that run
// as a number: "н12" gives "н" and 12. Without trailing digits the prefix is the whole
// designation and the number -1; a run too long for an int gives 0.
void splitDef(const QString& def, QString& prefix, int& number);

// Orders objects by prefix, compared case-insensitively, then by number, so that :ЗУ2
// comes before :ЗУ10. Objects with equal keys keep their order.
void sortObjects(QVector<DefPolygon>& objects);
