/*
 * Checks the counted wait cursor against Qt's stack of override cursors. Tests raise and lower the
 * count, suspend and resume the cursor, and then compare both the count and the real stack depth,
 * which shows at most one override however deeply operations nest. Count and stack are shared by
 * the process, so each test has to leave both empty.
 */
#include "CmnBusyCursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QtTest>

class TestCmnBusyCursor : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void nestedOperations();
    void suspension();
    void unbalancedEndsAreIgnored();
    void guardLowersOnEveryPath();

private:
    // The number of override cursors stacked, and whether the top one is the wait cursor.
    static int OverrideDepth();
    static bool IsWaiting();
};

// Qt offers no depth query, so the stack is emptied while counting and then rebuilt. Prepending
// puts the bottom cursor first: for A below B the list ends as A, B and is pushed in that order.
int TestCmnBusyCursor::OverrideDepth()
{
    int depth = 0;
    QList<QCursor> removed;
    while (QGuiApplication::overrideCursor()) {
        // The cursor is copied before the restore, which destroys the object the pointer refers
        // to.
        removed.prepend(*QGuiApplication::overrideCursor());
        QGuiApplication::restoreOverrideCursor();
        ++depth;
    }
    for (const QCursor& cursor : removed)
        QGuiApplication::setOverrideCursor(cursor);
    return depth;
}

bool TestCmnBusyCursor::IsWaiting()
{
    return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

// Qt Test runs this after each test function, so a test may end with the cursor raised; what is
// left over is lowered here.
void TestCmnBusyCursor::cleanup()
{
    while (CmnBusyCursorCount() > 0)
        CmnAddBusyCursor(-1);
    QCOMPARE(OverrideDepth(), 0);
}

void TestCmnBusyCursor::nestedOperations()
{
    CmnAddBusyCursor(1);
    QVERIFY(IsWaiting());
    CmnAddBusyCursor(1);
    CmnAddBusyCursor(-1);
    QVERIFY(IsWaiting());
    QCOMPARE(CmnBusyCursorCount(), 1);
    QCOMPARE(OverrideDepth(), 1);
    CmnAddBusyCursor(-1);
    QCOMPARE(OverrideDepth(), 0);
}

void TestCmnBusyCursor::suspension()
{
    CmnAddBusyCursor(1);
    // Suspensions nest: after two begins, the first end still leaves the normal cursor.
    CmnBeginSuspendBusyCursor();
    QCOMPARE(OverrideDepth(), 0);
    CmnBeginSuspendBusyCursor();
    CmnAddBusyCursor(1);
    CmnAddBusyCursor(-1);
    CmnEndSuspendBusyCursor();
    QCOMPARE(OverrideDepth(), 0);
    CmnEndSuspendBusyCursor();
    QVERIFY(IsWaiting());
    QCOMPARE(OverrideDepth(), 1);

    // The operation ends inside a modal window: the cursor stays normal after it too.
    CmnBeginSuspendBusyCursor();
    CmnAddBusyCursor(-1);
    CmnEndSuspendBusyCursor();
    QCOMPARE(OverrideDepth(), 0);

    // An operation that starts inside a modal window shows the wait cursor once the window closes.
    CmnBeginSuspendBusyCursor();
    CmnAddBusyCursor(1);
    QCOMPARE(OverrideDepth(), 0);
    CmnEndSuspendBusyCursor();
    QVERIFY(IsWaiting());
}

void TestCmnBusyCursor::unbalancedEndsAreIgnored()
{
    CmnAddBusyCursor(-1);
    QCOMPARE(CmnBusyCursorCount(), 0);
    CmnAddBusyCursor(1);
    // Lowering by 2 from a count of 1 is ignored as a whole, not cut off at zero.
    CmnAddBusyCursor(-2);
    QCOMPARE(CmnBusyCursorCount(), 1);
    QVERIFY(IsWaiting());

    // An end without a begin must not be credited to the next begin, which still has to hide the
    // cursor.
    CmnEndSuspendBusyCursor();
    CmnBeginSuspendBusyCursor();
    QCOMPARE(OverrideDepth(), 0);
    CmnEndSuspendBusyCursor();
    QVERIFY(IsWaiting());
    CmnAddBusyCursor(-1);
    QCOMPARE(OverrideDepth(), 0);
}

void TestCmnBusyCursor::guardLowersOnEveryPath()
{
    const auto work = [](bool early) {
        CCmnBusyCursorGuard busy;
        if (early)
            return IsWaiting();
        CCmnBusyCursorGuard nested;
        // The result is computed before the guards are destroyed, so it sees both of them.
        return CmnBusyCursorCount() == 2;
    };
    QVERIFY(work(true));
    QCOMPARE(CmnBusyCursorCount(), 0);
    QVERIFY(work(false));
    QCOMPARE(CmnBusyCursorCount(), 0);
    QCOMPARE(OverrideDepth(), 0);
}

QTEST_MAIN(TestCmnBusyCursor)
#include "tst_cmnbusycursor.moc"
