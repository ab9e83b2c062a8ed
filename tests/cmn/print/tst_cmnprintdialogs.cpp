/*
 * Exercises the paper size names, the print, scene print and margins dialogs and the print button
 * set. A modal dialog blocks its caller, so such a test first builds a CmnModalAnswerer, whose
 * function reads and changes the controls while the dialog runs; the results are compared once
 * exec, Run or Exec has returned. The settings made in initTestCase are shared by all tests, so
 * marginsInTheUsersUnit sets the unit back at its end.
 */
#include "../app/CmnModalAnswerer.h"

#include "CmnAppInfo.h"
#include "CmnAppSettings.h"
#include "CmnControls.h"
#include "CmnLabel.h"
#include "CmnPaperSizeName.h"
#include "CmnPrintButtonSet.h"
#include "CmnPrintDialog.h"
#include "CmnPrintMarginsDialog.h"
#include "CmnPrinter.h"
#include "CmnPushButton.h"
#include "CmnScenePrintDialog.h"
#include "CmnSettingsGroup.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

class TestCmnPrintDialogs : public QObject
{
    Q_OBJECT

public slots:
    // Targets of the two actions in buttonSet, found by name through SLOT(). They stand under
    // public slots because QtTest runs the private slots as tests.
    void Print() { ++printCalls; }
    void Preview() { ++previewCalls; }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void paperSizeNames_data();
    void paperSizeNames();
    void printDialogSetsTheCreator();
    void printToFileProposesTheLastFolder();
    void scenePrintDialogSetsCopies_data();
    void scenePrintDialogSetsCopies();
    void marginsEnabling_data();
    void marginsEnabling();
    void marginsFollowTheCheckBoxes();
    void marginsInTheUsersUnit();
    void buttonSet();

private:
    // Never reset: buttonSet compares the totals with 1 and 2, so another test that triggered
    // these slots would upset it.
    int printCalls = 0;
    int previewCalls = 0;
};

void TestCmnPrintDialogs::initTestCase()
{
    // Test mode moves the standard paths away from the user's own, and so comes before the
    // settings are created.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("BrindlowTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_cmnprintdialogs"));
    CmnCreateAppSettings();
    CmnCreatePreferenceHiddenSettings();
    CmnGetAppInfo()->applicationName = QStringLiteral("Brindlow");
}

void TestCmnPrintDialogs::cleanupTestCase()
{
    CmnDeletePreferenceHiddenSettings();
    CmnDeleteAppSettings();
}

void TestCmnPrintDialogs::paperSizeNames_data()
{
    // The rows sit on the edges of the code range: 0 is the lowest, 30 the custom size, 31 and 118
    // the ends of the Qt 5 block, while 119 and -1 lie one step outside and give Unknown. With
    // dimensions, the size follows in the unit of that format: code 2 gives inches, code 0
    // millimetres.
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("withDimensions");
    QTest::addColumn<QString>("name");
    QTest::newRow("A4") << 0 << true << "A4 (210 x 297mm)";
    QTest::newRow("A4 bare") << 0 << false << "A4";
    QTest::newRow("Letter") << 2 << true << "Letter (8.5 x 11in)";
    QTest::newRow("B10") << 16 << true << "B10 (31 x 44mm)";
    QTest::newRow("envelope") << 25 << true << "U.S. Common 10 Envelope (105 x 241mm)";
    QTest::newRow("DLE") << 26 << false << "DLE";
    QTest::newRow("Ledger") << 28 << true << "Ledger (431.8 x 279.4mm)";
    QTest::newRow("Tabloid") << 29 << true << "Tabloid (279.4 x 431.8mm)";
    // A custom size has no dimensions to name, so the flag adds nothing.
    QTest::newRow("custom") << 30 << true << "Custom";
    QTest::newRow("first of Qt 5") << 31 << true << "A10 (26 x 37mm)";
    QTest::newRow("Qt 5 in inches") << 53 << true << "Letter Extra (9.5 x 12in)";
    QTest::newRow("last of Qt 5") << 118 << true << "Envelope You 4 (105 x 235mm)";
    QTest::newRow("last bare") << 118 << false << "Envelope You 4";
    QTest::newRow("beyond") << 119 << true << "Unknown";
    QTest::newRow("negative") << -1 << true << "Unknown";
    QTest::newRow("huge") << 100000 << false << "Unknown";
}

void TestCmnPrintDialogs::paperSizeNames()
{
    QFETCH(int, code);
    QFETCH(bool, withDimensions);
    QFETCH(QString, name);
    QCOMPARE(CmnPaperSizeName(code, withDimensions), name);
}

void TestCmnPrintDialogs::printDialogSetsTheCreator()
{
    CCmnPrinter printer;
    printer.setCreator(QStringLiteral("someone else"));
    CCmnPrintDialog dialog(&printer);
    QCOMPARE(printer.creator(), QStringLiteral("Brindlow"));
    CmnModalAnswerer answerer;
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(answerer.seen, QStringList(QStringLiteral("CCmnPrintDialog")));
}

// The file a print to file writes is proposed in the folder the last one was written to, under the document's
// name, as the export dialogs propose theirs.
void TestCmnPrintDialogs::printToFileProposesTheLastFolder()
{
    // A folder remembered by an earlier test or run would spoil the first proposal.
    CmnGetPreferenceHiddenSettings()->clear();
    QTemporaryDir first;
    QTemporaryDir second;
    // Runs one dialog and returns the proposed name through the pointer. Nothing is printed:
    // accepting is enough for the folder to be remembered. Printer and dialog are new each time,
    // so the folder can pass between calls only through state that outlives them.
    const auto printToFile = [](const QString& folder, QString* proposed) {
        CCmnPrinter printer;
        printer.setDocName(QStringLiteral("Records"));
        CCmnPrintDialog dialog(&printer);
        dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange);
        CmnModalAnswerer answerer({[&](QWidget*) {
            // The controls belong to Qt's own dialog and are reached by their object names. A
            // failed check leaves only this function, before either pointer is used.
            auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
            auto* fileName = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
            QVERIFY2(printers && fileName, "the print dialog has no printer list or file name");
            printers->setCurrentIndex(printers->count() - 1); // "Print to File (PDF)"
            *proposed = fileName->text();
            // Selected first so that the typed path replaces the proposal, which has already been
            // copied out.
            fileName->selectAll();
            QTest::keyClicks(fileName, QDir(folder).filePath(QStringLiteral("herd.pdf")));
            dialog.accept();
        }});
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(printer.outputFileName(), QDir(folder).filePath(QStringLiteral("herd.pdf")));
    };
    QString proposed;
    printToFile(first.path(), &proposed);
    QVERIFY2(!proposed.startsWith(first.path()), qPrintable(proposed));
    printToFile(second.path(), &proposed);
    // The folder comes from the previous call and the name from the document: after herd.pdf was
    // accepted in the first folder, the next proposal is Records.pdf in that folder.
    QVERIFY2(proposed == QDir(first.path()).filePath(QStringLiteral("Records.pdf")),
             qPrintable(QStringLiteral("proposed %1 after printing into %2").arg(proposed, first.path())));
    printToFile(first.path(), &proposed);
    QVERIFY2(proposed == QDir(second.path()).filePath(QStringLiteral("Records.pdf")),
             qPrintable(QStringLiteral("proposed %1 after printing into %2").arg(proposed, second.path())));
}

void TestCmnPrintDialogs::scenePrintDialogSetsCopies_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("typed");
    QTest::addColumn<int>("copies");
    QTest::newRow("accepted") << true << 3 << 3;
    // The spin box held 3, but rejecting leaves the printer's count at 1.
    QTest::newRow("cancelled") << false << 3 << 1;
    // The keys arrive one at a time: 1 and 15 are within the range, the 0 that would make 150 is
    // refused, and 15 is left.
    QTest::newRow("typed beyond the range") << true << 150 << 15;
}

void TestCmnPrintDialogs::scenePrintDialogSetsCopies()
{
    QFETCH(bool, accept);
    QFETCH(int, typed);
    QFETCH(int, copies);
    CCmnPrinter printer;
    printer.setPageSize(QPageSize(QPageSize::A4));
    CCmnScenePrintDialog dialog(&printer);
    QString paperText;
    CmnModalAnswerer answerer({[&](QWidget*) {
        paperText = dialog.PaperSizeLabel()->text();
        QCOMPARE(dialog.CopiesSpinBox()->value(), 1);
        // Typing 3 beside the 1 already there would give a two-digit number.
        dialog.CopiesSpinBox()->selectAll();
        QTest::keyClicks(dialog.CopiesSpinBox(), QString::number(typed));
        if (accept)
            dialog.accept();
        else
            dialog.reject();
    }});
    QCOMPARE(dialog.Run(), int(accept ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Print"));
    QCOMPARE(paperText, QStringLiteral("A4 (210 x 297mm)"));
    QCOMPARE(printer.copyCount(), copies);
}

void TestCmnPrintDialogs::marginsEnabling_data()
{
    // Two rules are covered in all four combinations: the default box is enabled unless the page
    // is full, and the lengths are enabled only when neither box is checked. With both checked,
    // full page wins and the default box is disabled too.
    QTest::addColumn<bool>("useDefault");
    QTest::addColumn<bool>("fullPage");
    QTest::addColumn<bool>("defaultEnabled");
    QTest::addColumn<bool>("lengthsEnabled");
    QTest::newRow("explicit margins") << false << false << true << true;
    QTest::newRow("printer defaults") << true << false << true << false;
    QTest::newRow("full page") << false << true << false << false;
    QTest::newRow("full page over defaults") << true << true << false << false;
}

void TestCmnPrintDialogs::marginsEnabling()
{
    QFETCH(bool, useDefault);
    QFETCH(bool, fullPage);
    QFETCH(bool, defaultEnabled);
    QFETCH(bool, lengthsEnabled);
    CmnPrintMargins margins;
    margins.useDefaultMargins = useDefault;
    margins.fullPage = fullPage;
    CCmnPrintMarginsDialog dialog(margins);
    CmnModalAnswerer answerer({[&](QWidget*) {
        QCOMPARE(dialog.UseDefaultCheckBox()->isChecked(), useDefault);
        QCOMPARE(dialog.FullPageCheckBox()->isChecked(), fullPage);
        QCOMPARE(dialog.UseDefaultCheckBox()->isEnabled(), defaultEnabled);
        // The widgets are indexed 0 to 3; marginsInTheUsersUnit shows 0 as left, 1 as right and 2
        // as top.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(dialog.LengthWidget(i)->isEnabled(), lengthsEnabled);
            QCOMPARE(dialog.LengthLabel(i)->isEnabled(), lengthsEnabled);
        }
        dialog.reject();
    }});
    QCOMPARE(dialog.Exec(), int(QDialog::Rejected));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Margins"));
}

void TestCmnPrintDialogs::marginsFollowTheCheckBoxes()
{
    CmnPrintMargins margins;
    margins.useDefaultMargins = false;
    CCmnPrintMarginsDialog dialog(margins);
    // Shown without a modal loop, so the clicks can be sent from here with no answerer.
    dialog.show();
    QVERIFY(dialog.LengthWidget(0)->isEnabled());
    QTest::mouseClick(dialog.FullPageCheckBox(), Qt::LeftButton);
    QVERIFY(!dialog.UseDefaultCheckBox()->isEnabled());
    QVERIFY(!dialog.LengthWidget(3)->isEnabled());
    // The rule never changes a check state.
    QVERIFY(!dialog.UseDefaultCheckBox()->isChecked());
    // Clearing full page gives both back, as the default box was never checked.
    QTest::mouseClick(dialog.FullPageCheckBox(), Qt::LeftButton);
    QVERIFY(dialog.UseDefaultCheckBox()->isEnabled());
    QVERIFY(dialog.LengthWidget(3)->isEnabled());
    QTest::mouseClick(dialog.UseDefaultCheckBox(), Qt::LeftButton);
    QVERIFY(!dialog.LengthWidget(1)->isEnabled());
    QVERIFY(!dialog.LengthLabel(1)->isEnabled());
}

void TestCmnPrintDialogs::marginsInTheUsersUnit()
{
    // Unit 1 is centimetres, 0 inches and 2 millimetres, as the conversions below show: 1.0 in
    // unit 0 appears as 2.54 and 20.0 in unit 2 as 2.0.
    CmnGetAppSettings()->measurementUnits = 1;
    CmnPrintMargins margins;
    margins.useDefaultMargins = false;
    margins.left = {0, 1.0};
    margins.top = {2, 20.0};

    // Cancelling keeps the caller's record, however the controls were changed.
    {
        CCmnPrintMarginsDialog cancelled(margins);
        CmnModalAnswerer cancelAnswer({[&](QWidget*) {
            cancelled.LengthWidget(0)->setValue(5.0);
            cancelled.reject();
        }});
        QCOMPARE(cancelled.Exec(), int(QDialog::Rejected));
        QCOMPARE(margins.left.value, 1.0);
    }

    CCmnPrintMarginsDialog dialog(margins);
    double shownLeft = 0.0;
    double shownTop = 0.0;
    CmnModalAnswerer answerer({[&](QWidget*) {
        shownLeft = dialog.LengthWidget(0)->value();
        shownTop = dialog.LengthWidget(2)->value();
        QVERIFY(dialog.LengthWidget(0)->suffix().contains(QStringLiteral("cm")));
        dialog.LengthWidget(1)->setValue(3.5);
        dialog.accept();
    }});
    QCOMPARE(dialog.Exec(), int(QDialog::Accepted));
    QCOMPARE(shownLeft, 2.54);
    QCOMPARE(shownTop, 2.0);
    const CmnPrintMargins& accepted = dialog.Margins();
    QVERIFY(!accepted.useDefaultMargins);
    // Accepting returns the lengths in the user's unit, not the one they came in: left went in as
    // 1.0 inch and comes out as 2.54 although nobody edited it.
    QCOMPARE(accepted.right.unit, 1u);
    QCOMPARE(accepted.right.value, 3.5);
    QCOMPARE(accepted.left.value, 2.54);
    // Back to inches for the tests that follow.
    CmnGetAppSettings()->measurementUnits = 0;
}

void TestCmnPrintDialogs::buttonSet()
{
    // Before Create the pointers are null, and the setters have to accept that and create nothing.
    CmnPrintButtonSet never;
    never.SetTexts(QStringLiteral("Pedigree"));
    never.SetEnabled(false);
    never.SetButtonText(QStringLiteral("x"));
    QVERIFY(!never.button && !never.printAction && !never.previewAction);

    QWidget parent;
    CmnPrintButtonSet set;
    // Create connects the actions to the counters above by slot name. The action texts are there
    // at once, the button's own text only after SetTexts.
    CCmnPushButton* button = set.Create(&parent, this, SLOT(Print()), SLOT(Preview()));
    QCOMPARE(button, set.button);
    QVERIFY(button->text().isEmpty());
    QCOMPARE(set.printAction->text(), QStringLiteral("Print..."));
    QCOMPARE(set.previewAction->text(), QStringLiteral("Print Preview..."));
    QCOMPARE(button->menu()->actions(), (QList<QAction*>{set.printAction, set.previewAction}));

    set.SetTexts(QStringLiteral("Pedigree"));
    QCOMPARE(button->text(), QStringLiteral("Print Pedigree"));
    QCOMPARE(set.printAction->statusTip(), QStringLiteral("Print the pedigree"));
    QCOMPARE(set.previewAction->statusTip(), QStringLiteral("Print preview the pedigree"));

    set.printAction->trigger();
    set.previewAction->trigger();
    // One call against two, so crossed connections would show in the counts.
    set.previewAction->trigger();
    QCOMPARE(printCalls, 1);
    QCOMPARE(previewCalls, 2);

    set.SetEnabled(false);
    QVERIFY(!button->isEnabled());
    QVERIFY(!set.printAction->isEnabled());
    QVERIFY(!set.previewAction->isEnabled());
    set.SetEnabled(true);
    QVERIFY(button->isEnabled() && set.printAction->isEnabled() && set.previewAction->isEnabled());
}

// The class with Q_OBJECT is declared in a source file, so its moc output is included below;
// without it the link fails.
QTEST_MAIN(TestCmnPrintDialogs)
#include "tst_cmnprintdialogs.moc"
