#pragma once

#include <QObjectList>

// Deletes the given children of parent. Qt looks every deleted object up in its
// parent's children from the front, so deleting the last of many children one by
// one would walk all the others; the doomed ones are moved to the front first,
// searched for from the back, where recently added children lie. The cost is the
// number of doomed children plus the distance of the earliest one from the end.
void deleteChildren(QObject* parent, const QObjectList& doomed);
