/*
 * Checks the progress dialog: the phase numbers in its label, its cancel state, when it becomes
 * visible and whether it is wide enough. With numbering on, step texts and progress values
 * together form the label: a new text starts the next phase, and a falling value starts a lettered
 * sub-phase. Callers first initialise the dialog as modal, with or without a cancel button, and
 * then set texts, maximum and values.
 */
#include "CmnProgressDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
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
    void wholeTitleAndLabelShow_data();
    void wholeTitleAndLabelShow();
};

using Steps = QList<QPair<QString, int>>; // a step text when the string is not empty, else a value

// Each row is a sequence of calls and the label left after the last one. The texts "load" and
// "build" never appear in the expected labels, since numbering replaces them.
void TestCmnProgressDialog::phaseLabels_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QString>("label");

    const Steps firstPass{{"load", 0}, {{}, 0}, {{}, 50}, {{}, 100}};
    QTest::newRow("rising values stay in the phase") << firstPass << "Phase 1";
    QTest::newRow("a lower value starts a sub-phase") << firstPass + Steps{{{}, 10}} << "Phase 1.a";
    // 10 is below the previous 100 and opens sub-phase a; 20 and 90 rise and change nothing; 5 is
    // below 90 and opens b.
    QTest::newRow("second restart") << firstPass + Steps{{{}, 10}, {{}, 20}, {{}, 90}, {{}, 5}} << "Phase 1.b";
    // The 0 after "build" is lower than the 100 before it, yet opens no sub-phase: a new step
    // forgets the last value.
    QTest::newRow("new step arms without a sub-phase")
        << firstPass + Steps{{"build", 0}, {{}, 0}} << "Phase 2";
    // Within the new step 0 and 7 rise, and the fall from 7 to 3 gives the first sub-phase of
    // phase 2.
    QTest::newRow("new step then restart") << firstPass + Steps{{"build", 0}, {{}, 0}, {{}, 7}, {{}, 3}}
                                           << "Phase 2.a";
    Steps many{{"load", 0}, {{}, 100}};
    for (int i = 0; i < 27; ++i)
        many += Steps{{{}, 50}, {{}, 100}};
    // Each round falls from 100 to 50 once. The first 26 falls use up the letters a to z, and the
    // 27th starts over as a1.
    QTest::newRow("27th sub-phase") << many << "Phase 1.a1";
}

void TestCmnProgressDialog::phaseLabels()
{
    QFETCH(Steps, steps);
    QFETCH(QString, label);
    CCmnProgressDialog dialog;
    dialog.InitModal("Loading");
    dialog.EnablePhaseNumbering();
    // The steps reach this maximum and go on below it, so the phase count has to survive a
    // finished pass.
    dialog.setMaximum(100);
    for (const auto& step : steps) {
        if (!step.first.isEmpty())
            dialog.SetStepText(step.first);
        else
            dialog.SetProgressValue(step.second);
    }
    QCOMPARE(dialog.labelText(), label);
}

// Without EnablePhaseNumbering the step text itself is the label, and the fall from 5 to 1 leaves
// it alone.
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
    // The dialog creates the button itself, so the test finds it as a child.
    auto* button = dialog.findChild<QPushButton*>();
    QVERIFY(button);
    QCOMPARE(button->text(), QString("&Cancel"));
    dialog.cancel();
    QVERIFY(dialog.WasCanceled());
}

// Reaching the maximum ends the progress but must not count as a cancel.
void TestCmnProgressDialog::noCancelButton()
{
    CCmnProgressDialog dialog;
    dialog.InitModalNoCancel("Saving");
    QVERIFY(!dialog.findChild<QPushButton*>());
    dialog.BeginProgress(3);
    dialog.SetProgressValue(3);
    QVERIFY(!dialog.WasCanceled());
}

// A plain QProgressDialog starts a timer when it is constructed and shows itself once the minimum
// duration is over, even without progress. With a duration of 0 that would happen during the wait,
// which runs the event loop.
void TestCmnProgressDialog::doesNotPopUpByItself()
{
    CCmnProgressDialog dialog;
    dialog.setMinimumDuration(0);
    QTest::qWait(50);
    QVERIFY(!dialog.isVisible());
}

void TestCmnProgressDialog::wholeTitleAndLabelShow_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("export") << "Preparing Data" << "" << true;
    QTest::newRow("long title") << "Preparing Data of the Listing of Animals for Export" << "" << true;
    QTest::newRow("long title, no cancel") << "Computing Inbreeding and Pedigree Completeness" << "Saving" << false;
    // Here the label is much longer than the title, so the width has to come from the label.
    QTest::newRow("long label") << "Loading" << "Reading the records of the animals, their litters and families"
                                << true;
}

// The window frame shows the title in the space its icon and buttons leave, in a type at least as large as the
// dialog's and often bold: the dialog sized for its bar alone cut "Preparing Data" to "Prepar...g Data".
void TestCmnProgressDialog::wholeTitleAndLabelShow()
{
    QFETCH(QString, title);
    QFETCH(QString, label);
    QFETCH(bool, cancel);
    CCmnProgressDialog dialog;
    if (cancel)
        dialog.InitModal(title);
    else
        dialog.InitModalNoCancel(title);
    dialog.SetStepText(label);
    dialog.BeginProgress(100);
    // Without a waiting time the first progress value shows the dialog at once; its width is
    // measured only after that.
    dialog.setMinimumDuration(0);
    dialog.SetProgressValue(1);
    QVERIFY2(dialog.isVisible(), "the dialog did not show on progress");
    QFont titleFont = dialog.font();
    titleFont.setBold(true);
    const int buttons = 3 * dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &dialog);
    // Three title bar heights stand for the icon and buttons. If the bar is 24 pixels high and the
    // bold title 200 wide, the dialog must be at least 272 wide.
    const int needed = QFontMetrics(titleFont).horizontalAdvance(title) + buttons;
    QVERIFY2(dialog.width() >= needed,
             qPrintable(QStringLiteral("%1 pixels wide for a title that needs %2").arg(dialog.width()).arg(needed)));
    auto* shown = dialog.findChild<QLabel*>();
    QVERIFY(shown);
    // Checked apart from the dialog's width, because margins can leave the label narrower than its
    // window.
    QVERIFY2(shown->width() >= QFontMetrics(shown->font()).horizontalAdvance(label),
             qPrintable(QStringLiteral("the label is %1 pixels wide").arg(shown->width())));
}

QTEST_MAIN(TestCmnProgressDialog)
#include "tst_cmnprogressdialog.moc"
