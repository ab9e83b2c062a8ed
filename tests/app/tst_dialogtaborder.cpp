/*
 * Walks the Tab key through the program's dialogs and fails where the focus order departs from the
 * order on the screen. The rows of the first test hold builders instead of dialogs, because Qt
 * Test fills in the rows before it calls init(), and the process records are made only there; each
 * dialog is built when its row runs. The export wizard has a test of its own, since its pages are
 * reached by stepping forward. Both tests leave the walk to TabOrderWalk::Faults and pass when its
 * list is empty.
 */
#include "AppTestMessageBoxes.h"
#include "AppTestSetup.h"
#include "TabOrderWalk.h"

#include "DocumentSettingsDialog.h"
#include "ExportColsPanel.h"
#include "ExportColumnSelection.h"
#include "PreferencesDialog.h"
#include "RunMain.h"
#include "SimulationSettingsDialog.h"

#include "CmnDataExchange.h"
#include "CmnExportCSVWizard.h"
#include "CmnHighlightCtrl.h"
#include "CmnPrintMarginsDialog.h"
#include "CmnSaveImageParamsDialog.h"
#include "CmnTabDialog.h"

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Builds a window as it is before it is shown, with its controls loaded, at the page or tab to walk.
using Build = std::function<std::unique_ptr<QWidget>()>;

// A tab dialog at one of its tabs.
template <class TDialog, class... TArgs>
Build TabDialogAt(int tab, TArgs... args)
{
    // Everything is captured by value, because the builder is stored in a data row and called long
    // after this function has returned.
    return [=] {
        auto dialog = std::make_unique<TDialog>(args...);
        dialog->BuildDialog();
        dialog->ExchangeAllTabs(false);
        dialog->TabWidget()->setCurrentIndex(tab);
        // Ownership goes to the caller as a QWidget, whose virtual destructor deletes the whole
        // dialog.
        return std::unique_ptr<QWidget>(std::move(dialog));
    };
}

// A dialog with its controls loaded.
Build DialogOf(const std::function<CCmnDialogEx*()>& make)
{
    // The capture copies the function itself, not the reference to it, so the builder outlives the
    // temporary it was made from.
    return [=] {
        std::unique_ptr<CCmnDialogEx> dialog(make());
        dialog->FinishLayout();
        CCmnDataExchange dx(false, dialog.get());
        dialog->ExchangeData(dx);
        return std::unique_ptr<QWidget>(std::move(dialog));
    };
}

} // namespace

// QTest::addColumn and QFETCH carry values in a QVariant, which needs the type declared.
Q_DECLARE_METATYPE(Build)

class TestDialogTabOrder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void tabFollowsTheScreen_data();
    void tabFollowsTheScreen();
    void exportWizardPages_data();
    void exportWizardPages();

private:
    QTemporaryDir settingsDir;
    QStringList messages;
    // The responder installed in init() holds the addresses of this and of messages, so both are
    // members and not locals.
    int answer = QMessageBox::Ok;
};

void TestDialogTabOrder::initTestCase()
{
    QVERIFY(settingsDir.isValid());
    SetUpProgramForTest(settingsDir.path());
}

void TestDialogTabOrder::init()
{
    messages.clear();
    CreateProcessRecords();
    AnswerMessageBoxes(&messages, &answer);
}

void TestDialogTabOrder::cleanup()
{
    // Removed first, so that no responder is left pointing at this object's members after the
    // test.
    CmnSetMessageBoxResponder(nullptr);
    DeleteProcessRecords();
}

void TestDialogTabOrder::tabFollowsTheScreen_data()
{
    QTest::addColumn<Build>("build");
    const QStringList preferenceTabs{"General", "Highlighting", "Terminology", "System"};
    // The names only label the rows; the index picks the tab, so the list has to keep the order of
    // the dialog's tabs.
    for (int tab = 0; tab < preferenceTabs.size(); ++tab)
        QTest::newRow(qPrintable("Preferences > " + preferenceTabs[tab])) << TabDialogAt<CPreferencesDialog>(tab);
    for (int tab = 0; tab < 8; ++tab)
        QTest::newRow(qPrintable(QStringLiteral("Document Settings, tab %1").arg(tab + 1)))
            << TabDialogAt<CDocumentSettingsDialog>(tab, QSharedPointer<CRecordSet>(), static_cast<QWidget*>(nullptr));
    QTest::newRow("Simulate Pedigree") << DialogOf([] { return new CSimulationSettingsDialog(nullptr); });
    QTest::newRow("Highlight") << DialogOf([] { return new CCmnHighlightDialog(QStringLiteral("Sample"), CCmnHighlight(), false); });
    QTest::newRow("Page Margins") << DialogOf([] { return new CCmnPrintMarginsDialog(CmnPrintMargins()); });
    QTest::newRow("Image File Parameters")
        << DialogOf([] { return new CCmnSaveImageParamsDialog(CmnSaveImageParams::Raster); });
    QTest::newRow("Export Columns") << DialogOf([] {
        // The dialog is given the address of the selection and is used after this lambda returns,
        // so a plain local would be gone by then. Each build sets the columns anew.
        static ExportColumnSelection selection;
        selection.SetColumns({0, 1, 2, 3});
        return new CExportColsDialog(&selection, {"ID", "Sire", "Dam", "Sex"});
    });
}

// The Tab key goes through each dialog's controls as they stand on the screen: rows top to bottom, each row left
// to right, a group box's controls together.
void TestDialogTabOrder::tabFollowsTheScreen()
{
    QFETCH(Build, build);
    const std::unique_ptr<QWidget> window = build();
    // Controls on a disabled tab cannot take the focus, so there would be no order to check.
    if (auto* tabs = qobject_cast<CCmnTabDialog*>(window.get()); tabs && !tabs->TabWidget()->currentWidget()->isEnabled())
        QSKIP("The tab is not offered here");
    const QStringList faults = TabOrderWalk::Faults(window.get());
    QVERIFY2(faults.isEmpty(), qPrintable("Tab goes back: " + faults.join(QStringLiteral("; "))));
}

void TestDialogTabOrder::exportWizardPages_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("customize");
    QTest::newRow("Character Encoding") << 0 << false;
    QTest::newRow("Character Encoding, customized") << 0 << true;
    QTest::newRow("Column Formatting") << 1 << false;
    QTest::newRow("Column Formatting, customized") << 1 << true;
}

void TestDialogTabOrder::exportWizardPages()
{
    QFETCH(int, page);
    QFETCH(bool, customize);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    CCmnExportCSVWizard wizard(dir.filePath(QStringLiteral("out.csv")), 0, 20);
    wizard.show();
    // The wizard opens at page 0, so page 1 takes one step.
    for (int i = 0; i < page; ++i)
        wizard.next();
    if (customize) {
        QAbstractButton* customizeBox = nullptr;
        // The mnemonic mark is taken out before comparing: "&Customize" becomes "Customize", and
        // the prefix fits both "Custom" and "Customize".
        for (QAbstractButton* box : wizard.currentPage()->findChildren<QAbstractButton*>())
            if (box->text().remove(QLatin1Char('&')).startsWith(QLatin1String("Custom")))
                customizeBox = box;
        QVERIFY2(customizeBox, "The page has no Customize or Custom choice");
        // click() emits clicked() as a user's click does, which setChecked() would not, so
        // whatever the page ties to the choice happens before the walk.
        customizeBox->click();
    }
    const QStringList faults = TabOrderWalk::Faults(&wizard);
    QVERIFY2(faults.isEmpty(), qPrintable("Tab goes back: " + faults.join(QStringLiteral("; "))));
}

QTEST_MAIN(TestDialogTabOrder)
#include "tst_dialogtaborder.moc"
