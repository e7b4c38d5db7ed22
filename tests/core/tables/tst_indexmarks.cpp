/*
 * Checks IndexMarks, an ordered set of non-negative row indexes, against the renumbering that
 * SingleTable applies to a QSet when rows are inserted or removed. insertGap moves every member at
 * or after the position up by count. removeRange drops the members inside the range and moves
 * later ones down by count. Table rows cover the edge positions, a seeded random run compares with
 * the QSet functions after every step, and the last tests cover equality, ascending iteration and
 * the results of insert and remove.
 */
#include "testenvironment.h"

#include "indexmarks.h"
#include "singletable.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

QSet<int> toSet(const QList<int>& values)
{
    return QSet<int>(values.begin(), values.end());
}

// Adds members one at a time through insert, the same call the random test uses.
IndexMarks toMarks(const QList<int>& values)
{
    IndexMarks marks;
    for (int value : values)
        marks.insert(value);
    return marks;
}

} // namespace

// The flag set that keeps the status marks of a table: row shifts as the hash
// sets had them, at the edges of its flags as well.
class TestIndexMarks : public QObject
{
    Q_OBJECT
private slots:
    void shifts_data();
    void shifts();
    void shiftsMatchHashSets();
    void equalityIgnoresFlagLength();
    void membersInOrder();
};

// Worked rows: inserting 5 at 2 into {1,2,3} keeps 1 and moves 2 and 3 to 7 and 8. Removing 3 at 1
// from {0,1,3,4,6} drops 1 and 3 and moves 4 and 6 to 1 and 3. A position past the last member
// changes nothing in either direction.
void TestIndexMarks::shifts_data()
{
    QTest::addColumn<bool>("insert");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<QList<int>>("after");
    QTest::newRow("insert at 0") << true << 0 << 2 << QList<int> { 0, 3 } << QList<int> { 2, 5 };
    QTest::newRow("insert on the last member") << true << 3 << 1 << QList<int> { 0, 3 } << QList<int> { 0, 4 };
    QTest::newRow("insert past the last member") << true << 4 << 3 << QList<int> { 0, 3 } << QList<int> { 0, 3 };
    QTest::newRow("insert a range in the middle")
        << true << 2 << 5 << QList<int> { 1, 2, 3 } << QList<int> { 1, 7, 8 };
    QTest::newRow("insert into no members") << true << 0 << 4 << QList<int> {} << QList<int> {};
    QTest::newRow("remove at 0") << false << 0 << 1 << QList<int> { 0, 1, 4 } << QList<int> { 0, 3 };
    QTest::newRow("remove the last member") << false << 4 << 1 << QList<int> { 1, 4 } << QList<int> { 1 };
    QTest::newRow("remove a range over the end")
        << false << 3 << 10 << QList<int> { 1, 3, 4 } << QList<int> { 1 };
    QTest::newRow("remove past the last member") << false << 7 << 2 << QList<int> { 1, 4 } << QList<int> { 1, 4 };
    QTest::newRow("remove a range in the middle")
        << false << 1 << 3 << QList<int> { 0, 1, 3, 4, 6 } << QList<int> { 0, 1, 3 };
    QTest::newRow("remove every member") << false << 0 << 5 << QList<int> { 0, 2, 4 } << QList<int> {};
}

void TestIndexMarks::shifts()
{
    QFETCH(bool, insert);
    QFETCH(int, position);
    QFETCH(int, count);
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, after);
    IndexMarks marks = toMarks(before);
    if (insert)
        marks.insertGap(position, count);
    else
        marks.removeRange(position, count);
    QCOMPARE(marks.values(), after);
    QCOMPARE(marks.size(), after.size());
    QCOMPARE(marks.isEmpty(), after.isEmpty());
    // Also probes -1 and indexes well past every member, so a stray flag beyond the last member
    // would show.
    for (int i = -1; i < 20; ++i)
        QCOMPARE(marks.contains(i), after.contains(i));
}

// Random shifts of random sets: the flags agree with the hash-set renumbering
// after every step.
void TestIndexMarks::shiftsMatchHashSets()
{
    // length is the row count of the table being mimicked, and members stay below it. At length 0
    // an insertion is forced, since there is nothing to remove. Removals are clipped at the end.
    QRandomGenerator random(41);
    for (int round = 0; round < 200; ++round) {
        QSet<int> expected;
        IndexMarks marks;
        int length = 1 + random.bounded(40);
        for (int i = 0; i < length; ++i) {
            if (random.bounded(3) == 0) {
                expected.insert(i);
                marks.insert(i);
            }
        }
        for (int step = 0; step < 20; ++step) {
            const bool insert = length == 0 || random.bounded(2) == 0;
            const int position = random.bounded(length + 1);
            const int count = 1 + random.bounded(5);
            if (insert) {
                SingleTable::correctIndexesForInsert(position, count, expected);
                marks.insertGap(position, count);
                length += count;
            } else if (position < length) {
                const int removed = qMin(count, length - position);
                SingleTable::correctIndexesForRemove(position, removed, expected);
                marks.removeRange(position, removed);
                length -= removed;
            }
            // member may equal length. Such a member is never inserted, only removed, which must
            // leave both sets unchanged.
            const int member = random.bounded(length + 1);
            if (random.bounded(2) == 0 && member < length) {
                expected.insert(member);
                marks.insert(member);
            } else {
                expected.remove(member);
                marks.remove(member);
            }
            QCOMPARE(toSet(marks.values()), expected);
            QCOMPARE(marks.size(), expected.size());
            QVERIFY(marks == expected);
        }
    }
}

// Inserting 90 extends the flags of grown far beyond those of small. After 90 is removed, the two
// must still compare equal both ways, and an empty set must equal a cleared one and an empty QSet.
void TestIndexMarks::equalityIgnoresFlagLength()
{
    IndexMarks grown { 1, 90 };
    grown.remove(90);
    const IndexMarks small { 1 };
    QVERIFY(grown == small);
    QVERIFY(small == grown);
    QVERIFY(grown != IndexMarks({ 2 }));
    QVERIFY(grown != IndexMarks({ 1, 2 }));
    QVERIFY(IndexMarks() != IndexMarks({ 5 }));
    grown.clear();
    QVERIFY(grown == IndexMarks());
    QVERIFY(grown == QSet<int>());
}

// insert returns true only for a new member and rejects -1. values and cbegin follow ascending
// order whatever the order of insertion. remove returns whether the member was present.
void TestIndexMarks::membersInOrder()
{
    IndexMarks marks;
    for (int i : { 9, 0, 4, 17 })
        QVERIFY(marks.insert(i));
    QVERIFY(!marks.insert(4));
    QVERIFY(!marks.insert(-1));
    QCOMPARE(marks.values(), QList<int>({ 0, 4, 9, 17 }));
    QCOMPARE(*marks.cbegin(), 0);
    QCOMPARE(QSet<int>(marks), QSet<int>({ 0, 4, 9, 17 }));
    QVERIFY(marks.remove(0));
    QVERIFY(!marks.remove(0));
    QCOMPARE(*marks.cbegin(), 4);
}

VERDANO_TEST_MAIN(TestIndexMarks)
#include "tst_indexmarks.moc"
