/*
 * Checks GapVector against QVector as a reference. A seeded random run of edits must keep both
 * equal at every step. A copy must compare equal yet change on its own. Removing QString elements
 * must release their shared data, and resize, append and value are checked at both ends of the
 * sequence.
 */
#include "testenvironment.h"

#include "gapvector.h"

#include <QRandomGenerator>
#include <QVector>
#include <QtTest>

// The gap sequence under the table cells and status flags: after any run of
// inserts, removals and writes at random places it holds what a plain vector
// holds, with heap-owning elements so that a lost or doubled one shows.
class TestGapVector : public QObject
{
    Q_OBJECT
private slots:
    void matchesAPlainVector();
    void freesWhatItRemoves();
    void growsAndShrinksAtTheEnd();
};

namespace {

// Compares both iteration and indexed access. The final count catches an iterator that stops
// before size.
template <typename T>
void compareWhole(const GapVector<T>& actual, const QVector<T>& expected)
{
    QCOMPARE(actual.size(), expected.size());
    QCOMPARE(actual.isEmpty(), expected.isEmpty());
    int i = 0;
    for (const T& value : actual) {
        QCOMPARE(value, expected.at(i));
        QCOMPARE(actual.at(i), expected.at(i));
        ++i;
    }
    QCOMPARE(i, expected.size());
}

} // namespace

void TestGapVector::matchesAPlainVector()
{
    // The fixed seed keeps the run repeatable. Each step picks an insert with chance 2/5, and a
    // removal, a write or a resize with 1/5 each. The count is 1 to 3 or 1 to 40 with equal
    // chance. The position never exceeds the size, so resize here only shrinks or keeps the size,
    // and removals are clipped at the end.
    QRandomGenerator random(7);
    for (int round = 0; round < 100; ++round) {
        GapVector<QString> actual;
        QVector<QString> expected;
        for (int step = 0; step < 200; ++step) {
            const int size = expected.size();
            const int position = random.bounded(size + 1);
            const int count = 1 + random.bounded(random.bounded(2) ? 3 : 40);
            const QString value = QString::number(step);
            switch (random.bounded(5)) {
            case 0:
            case 1:
                actual.insert(position, count, value);
                expected.insert(position, count, value);
                break;
            case 2:
                if (position < size) {
                    const int removed = qMin(count, size - position);
                    actual.remove(position, removed);
                    expected.remove(position, removed);
                }
                break;
            case 3:
                if (position < size) {
                    actual[position] = value + QStringLiteral("w");
                    expected[position] = value + QStringLiteral("w");
                }
                break;
            default:
                actual.resize(position);
                expected.resize(position);
                break;
            }
            compareWhole(actual, expected);
        }
        // The copy must compare equal, and a write to it must leave the original unchanged.
        GapVector<QString> copy = actual;
        QVERIFY(copy == actual);
        if (!copy.isEmpty()) {
            copy[0] += QStringLiteral("!");
            QVERIFY(copy != actual);
        }
        actual.clear();
        QVERIFY(actual.isEmpty());
    }
}

// isDetached is true only while probe is the sole holder of its string data. After the partial
// removals 19 copies of it remain stored, so it must stay shared until the last one goes.
void TestGapVector::freesWhatItRemoves()
{
    QString probe = QString::number(123456);
    GapVector<QString> values;
    values.insert(0, 50, probe);
    values.remove(10, 30);
    values.insert(5, 3, QString());
    values.remove(0, 1);
    QVERIFY(!probe.isDetached());
    // No copy may stay behind in the gap once every element is gone.
    values.remove(0, values.size());
    QVERIFY(probe.isDetached());
}

void TestGapVector::growsAndShrinksAtTheEnd()
{
    // Trace: the vector starts as three 7s. resize(6) pads it with 0s. Inserting two 5s at 1 gives
    // 7,5,5,7,7,0,0,0, and resize(4) cuts this to 7,5,5,7. value returns the given default both
    // past the end and below zero.
    GapVector<int> values(3, 7);
    QCOMPARE(values.size(), 3);
    values.resize(6);
    compareWhole(values, QVector<int>({ 7, 7, 7, 0, 0, 0 }));
    values.insert(1, 2, 5);
    values.resize(4);
    compareWhole(values, QVector<int>({ 7, 5, 5, 7 }));
    values.append(9);
    compareWhole(values, QVector<int>({ 7, 5, 5, 7, 9 }));
    QCOMPARE(values.value(4), 9);
    QCOMPARE(values.value(5, -1), -1);
    QCOMPARE(values.value(-1, -1), -1);
}

VERDANO_TEST_MAIN(TestGapVector)
#include "tst_gapvector.moc"
