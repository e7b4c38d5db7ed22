#include "childdeletion.h"

#include <QObject>
#include <QSet>

#include <algorithm>

void deleteChildren(QObject* parent, const QObjectList& doomed)
{
    // All of them (a table or a node cleared): taken from the front, where Qt
    // looks first, each is found at once; no set of them is needed, nor a copy
    // of the list, which the first deletion would make Qt copy once more.
    if (doomed.size() == parent->children().size()) {
        const QObjectList& children = parent->children();
        while (!children.isEmpty())
            delete children.first();
        return;
    }
    // The instances of a row or two are compared directly: hashing every sibling
    // on the way costs more than the comparisons.
    const bool few = doomed.size() <= 8;
    const QSet<QObject*> set = few ? QSet<QObject*>() : QSet<QObject*>(doomed.cbegin(), doomed.cend());
    const auto isDoomed = [&](QObject* object) {
        return few ? std::find(doomed.cbegin(), doomed.cend(), object) != doomed.cend() : set.contains(object);
    };
    auto& siblings = const_cast<QObjectList&>(parent->children());
    int tail = siblings.size();
    for (int found = 0; tail > 0 && found < doomed.size();) {
        if (isDoomed(siblings.at(--tail)))
            ++found;
    }
    QObjectList kept;
    for (int i = tail; i < siblings.size(); ++i) {
        if (!isDoomed(siblings.at(i)))
            kept.append(siblings.at(i));
    }
    siblings.erase(siblings.begin() + tail, siblings.end());
    siblings.append(kept);
    for (QObject* child : doomed)
        siblings.prepend(child);
    // The last one prepended is first in line.
    for (int i = doomed.size() - 1; i >= 0; --i)
        delete doomed.at(i);
}
