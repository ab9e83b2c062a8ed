#include "RecordSetWaitWorkCompleteDialog.h"

#include "StandInWork.h"

// The wait dialog needs the widgets of the offscreen platform, whose screen objects are never freed.

#include <QPushButton>
#include <QTimer>
#include <QtTest>

// The dialog that waits for the work engine, over the gated stand-in work of the engine's tests.
class TestWaitWorkCompleteDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void waitDialog_data();
    void waitDialog();
};

void TestWaitWorkCompleteDialog::initTestCase()
{
    SystemSettings::CreateInstance();
    for (ETask task : StandInTasks)
        RegisterWorkItemStateCreator(task, &CreateStandInState<CGatedWork>);
}

void TestWaitWorkCompleteDialog::cleanupTestCase()
{
    SystemSettings::DestroyInstance();
}

void TestWaitWorkCompleteDialog::init()
{
    standIn.Reset();
}

void TestWaitWorkCompleteDialog::waitDialog_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<int>("result");

    QTest::newRow("work completes") << false << 1;
    QTest::newRow("cancel first") << true << 0;
}

void TestWaitWorkCompleteDialog::waitDialog()
{
    QFETCH(bool, cancel);
    QFETCH(int, result);

    CEngine engine(2);
    CRequester requester(engine.queue, engine.set);
    requester.Ask(TaskDescendants, Request(Gated, 1, 3));
    engine.queue.StartWorkThreads(false, nullptr);
    CRecordSetWaitWorkCompleteDialog dialog(&engine.set);
    QCOMPARE(dialog.labelText(), QStringLiteral("Waiting for calculations to complete..."));
    QCOMPARE(dialog.maximum(), 3);
    // Runs once the dialog's own event loop is going.
    QTimer::singleShot(0, &dialog, [&] {
        if (cancel) {
            QPushButton* button = dialog.findChild<QPushButton*>();
            QVERIFY(button);
            QCOMPARE(button->text(), QStringLiteral("Cancel"));
            button->click();
        } else {
            standIn.OpenGate();
        }
    });
    QCOMPARE(dialog.RunModal(), result);
    QCOMPARE(engine.queue.OutstandingWorkUnits() == 0, !cancel);
    standIn.OpenGate();
}

QTEST_MAIN(TestWaitWorkCompleteDialog)
#include "moc_StandInWork.cpp"
#include "tst_waitworkcompletedialog.moc"
