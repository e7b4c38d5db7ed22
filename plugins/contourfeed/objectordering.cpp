#include "objectordering.h"

#include <QRegularExpression>

#include <algorithm>

void splitDef(const QString& def, QString& prefix, int& number)
{
    static const QRegularExpression trailingNumber(QStringLiteral("^(.*?)(\\d+)$"));
    const QRegularExpressionMatch match = trailingNumber.match(def);
    if (!match.hasMatch()) {
        prefix = def;
        number = -1;
        return;
    }
    prefix = match.captured(1);
    number = match.capturedRef(2).toInt(nullptr, 10);
}

void sortObjects(QVector<DefPolygon>& objects)
{
    struct Key
    {
        QString folded;
        int number;
        int position;
    };
    // Each designation is split and case-folded once, not at every comparison.
    QVector<Key> keys;
    keys.reserve(objects.size());
    for (int i = 0; i < objects.size(); ++i) {
        Key key;
        QString prefix;
        splitDef(objects.at(i).def, prefix, key.number);
        key.folded = prefix.toCaseFolded();
        key.position = i;
        keys.append(key);
    }
    // Stable, so objects whose designations differ only in letter case keep their order
    // from run to run.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        const int byPrefix = a.folded.compare(b.folded);
        return byPrefix < 0 || (byPrefix == 0 && a.number < b.number);
    });
    QVector<DefPolygon> sorted;
    sorted.reserve(objects.size());
    for (const Key& key : keys)
        sorted.append(objects.at(key.position));
    objects = sorted;
}
