#include "CmnProgressDialog.h"

#include <QPushButton>
#include <QtTest>

class TestCmnProgressDialog : public QObject
{
    Q_OBJECT

private slots:
    void phaseLabels_data();
    void phaseLabels();
    void stepTextsWithoutNumbering();
    void cancel();
    void noCancelButton();
    void doesNotPopUpByItself();
};

using Steps = QList<QPair<QString, int>>; // a step text when the string is not empty, else a value

void TestCmnProgressDialog::phaseLabels_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QString>("label");

    const Steps firstPass{{"load", 0}, {{}, 0}, {{}, 50}, {{}, 100}};
    QTest::newRow("rising values stay in the phase") << firstPass << "Phase 1";
    QTest::newRow("a lower value starts a sub-phase") << firstPass + Steps{{{}, 10}} << "Phase 1.a";
    QTest::newRow("second restart") << firstPass + Steps{{{}, 10}, {{}, 20}, {{}, 90}, {{}, 5}} << "Phase 1.b";
    QTest::newRow("new step arms without a sub-phase")
        << firstPass + Steps{{"build", 0}, {{}, 0}} << "Phase 2";
    QTest::newRow("new step then restart") << firstPass + Steps{{"build", 0}, {{}, 0}, {{}, 7}, {{}, 3}}
                                           << "Phase 2.a";
    Steps many{{"load", 0}, {{}, 100}};
    for (int i = 0; i < 27; ++i)
        many += Steps{{{}, 50}, {{}, 100}};
    QTest::newRow("27th sub-phase") << many << "Phase 1.a1";
}

void TestCmnProgressDialog::phaseLabels()
{
    QFETCH(Steps, steps);
    QFETCH(QString, label);
    CCmnProgressDialog dialog;
    dialog.InitModal("Loading");
    dialog.EnablePhaseNumbering();
    dialog.setMaximum(100);
    for (const auto& step : steps) {
        if (!step.first.isEmpty())
            dialog.SetStepText(step.first);
        else
            dialog.SetProgressValue(step.second);
    }
    QCOMPARE(dialog.labelText(), label);
}

void TestCmnProgressDialog::stepTextsWithoutNumbering()
{
    CCmnProgressDialog dialog;
    dialog.InitModal(QString());
    dialog.SetStepText("Reading records");
    dialog.BeginProgress(10);
    dialog.SetProgressValue(5);
    dialog.SetProgressValue(1);
    QCOMPARE(dialog.labelText(), QString("Reading records"));
    QCOMPARE(dialog.maximum(), 10);
    QCOMPARE(dialog.value(), 1);
    QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
}

void TestCmnProgressDialog::cancel()
{
    CCmnProgressDialog dialog;
    dialog.InitModal("Saving");
    QVERIFY(!dialog.WasCanceled());
    auto* button = dialog.findChild<QPushButton*>();
    QVERIFY(button);
    QCOMPARE(button->text(), QString("&Cancel"));
    dialog.cancel();
    QVERIFY(dialog.WasCanceled());
}

void TestCmnProgressDialog::noCancelButton()
{
    CCmnProgressDialog dialog;
    dialog.InitModalNoCancel("Saving");
    QVERIFY(!dialog.findChild<QPushButton*>());
    dialog.BeginProgress(3);
    dialog.SetProgressValue(3);
    QVERIFY(!dialog.WasCanceled());
}

void TestCmnProgressDialog::doesNotPopUpByItself()
{
    CCmnProgressDialog dialog;
    dialog.setMinimumDuration(0);
    QTest::qWait(50);
    QVERIFY(!dialog.isVisible());
}

QTEST_MAIN(TestCmnProgressDialog)
#include "tst_cmnprogressdialog.moc"
