#include "OrderedSelection.h"

#include <QRandomGenerator>
#include <QtTest>

#include <vector>

class TestOrderedSelection : public QObject
{
    Q_OBJECT

private slots:
    void findsTheKthPresentSlot_data();
    void findsTheKthPresentSlot();
};

void TestOrderedSelection::findsTheKthPresentSlot_data()
{
    QTest::addColumn<int>("count");
    // Sizes around the words of 64 slots and the powers of two of the tree over them.
    for (int count : {0, 1, 2, 63, 64, 65, 127, 128, 129, 1000, 4097, 20000})
        QTest::newRow(qPrintable(QString::number(count))) << count;
}

// Against a plain list of the present slots, removed from in random order until none is left; every present
// slot is asked for after each round of removals, and the first and last after every one.
void TestOrderedSelection::findsTheKthPresentSlot()
{
    QFETCH(int, count);
    COrderedSelection selection;
    selection.Reset(count);
    std::vector<int> expected(static_cast<size_t>(count));
    for (int slot = 0; slot < count; ++slot)
        expected[size_t(slot)] = slot;
    QRandomGenerator random(quint32(count) + 1);
    const auto checkAll = [&]() {
        QCOMPARE(selection.Count(), int(expected.size()));
        for (int k = 0; k < int(expected.size()); ++k)
            QCOMPARE(selection.Find(k), expected[size_t(k)]);
    };
    checkAll();
    const int round = qMax(1, count / 8);
    int removed = 0;
    while (!expected.empty()) {
        const int k = int(random.bounded(quint32(expected.size())));
        selection.Remove(expected[size_t(k)]);
        expected.erase(expected.begin() + k);
        if (!expected.empty()) {
            QCOMPARE(selection.Find(0), expected.front());
            QCOMPARE(selection.Find(int(expected.size()) - 1), expected.back());
        }
        if (++removed % round == 0)
            checkAll();
    }
    QCOMPARE(selection.Count(), 0);
    // Reset brings every slot back.
    selection.Reset(count);
    QCOMPARE(selection.Count(), count);
    if (count > 0)
        QCOMPARE(selection.Find(count - 1), count - 1);
}

QTEST_GUILESS_MAIN(TestOrderedSelection)
#include "tst_orderedselection.moc"
