/*
 * Checks the preview dialog as a user meets it: where the pages lie, how they are zoomed and
 * browsed, and which tool bar controls the options bring. Showing the dialog emits paintRequested,
 * on which PrintTestOwner paints its pages, so owner and printer are set up before show; SetPages
 * replaces that signal, for the preview, by a CCmnPrintPages that is asked for pages as they come
 * into view. The tests then work the actions, found by object name with FindAction, and compare
 * the dialog's controls with the state of the preview widget and its scene.
 */
#include "../app/CmnModalAnswerer.h"
#include "PrintTestOwner.h"

#include "CmnAppSettings.h"
#include "CmnAppInfo.h"
#include "CmnControls.h"
#include "CmnLabel.h"
#include "CmnLineEdit.h"
#include "CmnPrintPages.h"
#include "CmnPrintPreviewDialogEx.h"
#include "CmnPrintPreviewGraphicsView.h"
#include "CmnPrintPreviewWidgetEx.h"
#include "CmnZoomFactorCombo.h"

#include <QAction>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QPainter>
#include <QPrinter>
#include <QSignalSpy>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>

#include <algorithm>

namespace {

// The top left corners of the page items in page order (the items stack in reverse order of creation).
QList<QPointF> PagePositions(CCmnPrintPreviewWidgetEx* widget)
{
    QList<QPointF> positions;
    // The default order of items() is topmost first, which would list the last page first. Index 0
    // is page 1 here.
    const QList<QGraphicsItem*> items = widget->GraphicsView()->scene()->items(Qt::AscendingOrder);
    for (QGraphicsItem* item : items)
        positions.append(item->pos());
    return positions;
}

// Pages that fill their printable area and note which were painted.
class CCountingPages : public CCmnPrintPages
{
public:
    // Read again when the pages are laid out anew, so a test can change count and then force a new
    // layout.
    int PageCount(QPrinter*) override { return count; }
    void PaintPage(QPainter* painter, QPrinter* printer, int page) override
    {
        // Page numbers start at 1. Each painting is noted, so a page painted twice appears twice
        // and the size of the list is at least the number of different pages.
        painted.append(page);
        // Solid black over the whole area lets a single pixel show whether a page was drawn. The
        // rectangle starts at the painter's origin; only its size comes from pageRect.
        painter->fillRect(QRectF(QPointF(0, 0), printer->pageRect(QPrinter::DevicePixel).size()), Qt::black);
    }
    int count = 40;
    QList<int> painted;
};

// Gives null when no action has that name, which optionsChooseTheToolBar uses to tell whether an
// option brought an action. The other tests use the result directly, so their options have to
// include the action.
QAction* FindAction(QObject* dialog, const char* name)
{
    return dialog->findChild<QAction*>(QString::fromLatin1(name));
}

// Answers the page setup dialog by turning the page to landscape.
class PageSetupPreviewDialog : public CCmnPrintPreviewDialogEx
{
public:
    using CCmnPrintPreviewDialogEx::CCmnPrintPreviewDialogEx;
    int accept = QDialog::Accepted;

protected:
    int RunPageSetupDialog() override
    {
        if (accept == QDialog::Accepted)
            Printer()->setPageOrientation(QPageLayout::Landscape);
        return accept;
    }
};

} // namespace

class TestCmnPrintPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void zoomCombo();
    void zoomValidator_data();
    void zoomValidator();
    void facingPages();
    void overviewColumns_data();
    void overviewColumns();
    void zoomInThreeTimes();
    void zoomTextCommits_data();
    void zoomTextCommits();
    void fitActions();
    void navigation();
    void noPages();
    void previewFlagAndOrientation();
    void pageSetup_data();
    void pageSetup();
    void textDocument();
    void pagesPaintedAsTheyComeIntoView();
    void optionsChooseTheToolBar();
    void graphicsViewReportsResizes();
};

void TestCmnPrintPreview::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("BrindlowTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_cmnprintpreview"));
    CmnCreateAppSettings();
    CmnGetAppInfo()->applicationName = QStringLiteral("Brindlow");
}

void TestCmnPrintPreview::cleanupTestCase()
{
    CmnDeleteAppSettings();
}

void TestCmnPrintPreview::zoomCombo()
{
    QWidget parent;
    CCmnComboBox* combo = CmnCreateZoomFactorCombo(&parent);
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    QCOMPARE(items, QStringList({"12.5%", "25%", "50%", "100%", "125%", "150%", "200%", "400%", "800%"}));
    QVERIFY(combo->isEditable());
    // A zoom that is typed must not join the list of presets.
    QCOMPARE(combo->insertPolicy(), QComboBox::NoInsert);
    QVERIFY(qobject_cast<CCmnLineEdit*>(combo->lineEdit()));
    QCOMPARE(combo->lineEdit()->contextMenuPolicy(), Qt::NoContextMenu);
}

void TestCmnPrintPreview::zoomValidator_data()
{
    // The three states separate what can be committed, what may still be typed and what is
    // refused. Four digits are possible because 1000 is, so 2500 is Intermediate, as is 0.5 below
    // the bottom; a fifth digit or a second decimal cannot become a valid value and is Invalid.
    // The percent sign is optional and changes no verdict, as 25000 and 25000% show.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");
    QTest::newRow("percent") << "125%" << int(QValidator::Acceptable);
    QTest::newRow("bare") << "5" << int(QValidator::Acceptable);
    QTest::newRow("one decimal") << "12.5%" << int(QValidator::Acceptable);
    QTest::newRow("two decimals") << "12.55" << int(QValidator::Invalid);
    QTest::newRow("above the top") << "2500" << int(QValidator::Intermediate);
    QTest::newRow("below the bottom") << "0.5" << int(QValidator::Intermediate);
    QTest::newRow("five digits") << "25000" << int(QValidator::Invalid);
    QTest::newRow("five digits and percent") << "25000%" << int(QValidator::Invalid);
    QTest::newRow("letters") << "abc" << int(QValidator::Invalid);
}

void TestCmnPrintPreview::zoomValidator()
{
    QFETCH(QString, text);
    QFETCH(int, state);
    CCmnPrintPreviewZoomFactorValidator validator(1.0, 1000.0, 1, nullptr);
    // The decimal point in the rows must not depend on the language of the machine.
    validator.setLocale(QLocale::c());
    // validate() takes the text by reference and could change it; the percent sign has to survive.
    const QString before = text;
    int pos = text.size();
    QCOMPARE(int(validator.validate(text, pos)), state);
    QCOMPARE(text, before);
}

void TestCmnPrintPreview::facingPages()
{
    PrintTestOwner owner(3);
    CCmnPrintPreviewDialogEx dialog(15, nullptr);
    connect(&dialog, &CCmnPrintPreviewDialogEx::paintRequested, &dialog, [&owner](QPrinter* p) { owner.Paint(p); });
    dialog.show();
    FindAction(&dialog, "m_pAction_ModeFacing")->trigger();
    CCmnPrintPreviewWidgetEx* widget = dialog.PreviewWidget();
    QCOMPARE(widget->pageCount(), 3);
    const QList<QPointF> positions = PagePositions(widget);
    QCOMPARE(positions.size(), 3);
    // items() starts with the topmost page here, but the pages share one size, so any of them
    // gives the cell.
    const QRectF cell = widget->GraphicsView()->scene()->items().first()->boundingRect();
    // Page 1 stands alone on the right; pages 2 and 3 face each other below.
    QCOMPARE(positions[0], QPointF(cell.width(), 0));
    QCOMPARE(positions[1], QPointF(0, cell.height()));
    QCOMPARE(positions[2], QPointF(cell.width(), cell.height()));
    QCOMPARE(dialog.PageCountLabel()->text(), QStringLiteral("/ 3"));
}

void TestCmnPrintPreview::overviewColumns_data()
{
    // The expected columns agree with the square root of the page count, rounded up for portrait
    // and down for landscape, then raised to an even number. Five portrait pages: 2.24 becomes 3,
    // then 4, in 2 rows. Ten landscape pages: 3.16 becomes 3, then 4, in 3 rows.
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::newRow("5 portrait") << 5 << false << 4 << 2;
    QTest::newRow("4 portrait") << 4 << false << 2 << 2;
    QTest::newRow("5 landscape") << 5 << true << 2 << 3;
    QTest::newRow("10 landscape") << 10 << true << 4 << 3;
}

void TestCmnPrintPreview::overviewColumns()
{
    QFETCH(int, pages);
    QFETCH(bool, landscape);
    QFETCH(int, columns);
    QFETCH(int, rows);
    PrintTestOwner owner(pages);
    CCmnPrinter printer(QPrinter::ScreenResolution);
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    CCmnPrintPreviewDialogEx dialog(15, &printer);
    connect(&dialog, &CCmnPrintPreviewDialogEx::paintRequested, &dialog, [&owner](QPrinter* p) { owner.Paint(p); });
    dialog.show();
    FindAction(&dialog, "m_pAction_ModeOverview")->trigger();
    const QList<QPointF> positions = PagePositions(dialog.PreviewWidget());
    QCOMPARE(positions.size(), pages);
    // Counting the different x and y values gives columns and rows without knowing the cell size.
    // Exact comparison is enough as the pages of one column share the same x.
    QList<qreal> xs;
    QList<qreal> ys;
    for (const QPointF& p : positions) {
        if (!xs.contains(p.x()))
            xs.append(p.x());
        if (!ys.contains(p.y()))
            ys.append(p.y());
    }
    QCOMPARE(xs.size(), columns);
    // All rows of data have more pages than columns, so positions[columns] exists: with 5 pages in
    // 4 columns it is the fifth page.
    QCOMPARE(ys.size(), rows);
    // Reading order: the second row starts at the left.
    QCOMPARE(positions[columns], QPointF(0, ys[1]));
    // The overview shows all pages: neither fitting nor navigation applies.
    QVERIFY(!FindAction(&dialog, "m_pAction_FitPage")->isEnabled());
    QVERIFY(!FindAction(&dialog, "m_pAction_FitPage")->isChecked());
    QVERIFY(!FindAction(&dialog, "m_pAction_NextPage")->isEnabled());
    QVERIFY(!dialog.PageNumberEdit()->isEnabled());
    // Back in the single page mode the fit page action is checked again, so the overview hides the
    // fit choice without losing it.
    FindAction(&dialog, "m_pAction_ModeSingle")->trigger();
    QVERIFY(FindAction(&dialog, "m_pAction_FitPage")->isEnabled());
    QVERIFY(FindAction(&dialog, "m_pAction_FitPage")->isChecked());
    QVERIFY(dialog.PageNumberEdit()->isEnabled());
}

void TestCmnPrintPreview::zoomInThreeTimes()
{
    PrintTestOwner owner(2);
    CCmnPrintPreviewDialogEx dialog(15, nullptr);
    connect(&dialog, &CCmnPrintPreviewDialogEx::paintRequested, &dialog, [&owner](QPrinter* p) { owner.Paint(p); });
    dialog.show();
    QVERIFY(FindAction(&dialog, "m_pAction_FitPage")->isChecked());
    // The typed 100 gives the steps a known start; the zoom that fits the page depends on the
    // window.
    QLineEdit* edit = dialog.ZoomFactorCombo()->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("100"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(edit->text(), QStringLiteral("100%"));
    QVERIFY(!FindAction(&dialog, "m_pAction_FitPage")->isChecked());
    // Each click multiplies the zoom by 1.1: from 1.0 over 1.1 and 1.21 to 1.331, shown with one
    // decimal as 133.1%. One step out divides again and gives 121.0%.
    for (int i = 0; i < 3; ++i)
        dialog.ZoomInButton()->click();
    QCOMPARE(edit->text(), QStringLiteral("133.1%"));
    QVERIFY(qAbs(dialog.PreviewWidget()->zoomFactor() - 1.331) < 1e-9);
    dialog.ZoomOutButton()->click();
    QCOMPARE(edit->text(), QStringLiteral("121.0%"));
    QVERIFY(dialog.ZoomInButton()->autoRepeat());
    QCOMPARE(dialog.ZoomInButton()->autoRepeatInterval(), 200);
}

void TestCmnPrintPreview::zoomTextCommits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("zoom"); // 0: the zoom stays where it was
    // The text is in percent, the zoom is a factor: 5 becomes 0.05 and 250% becomes 2.5. Values
    // outside 1 to 1000 can be typed but not committed; their shown column is not used.
    QTest::newRow("five") << "5" << "5%" << 0.05;
    QTest::newRow("with percent") << "250%" << "250%" << 2.5;
    QTest::newRow("top") << "1000" << "1000%" << 10.0;
    QTest::newRow("above the top") << "2500" << "" << 0.0;
    QTest::newRow("below the bottom") << "0.5" << "" << 0.0;
}

void TestCmnPrintPreview::zoomTextCommits()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(double, zoom);
    PrintTestOwner owner(1);
    CCmnPrintPreviewDialogEx dialog(0, nullptr);
    connect(&dialog, &CCmnPrintPreviewDialogEx::paintRequested, &dialog, [&owner](QPrinter* p) { owner.Paint(p); });
    dialog.show();
    // Taken after show, when the page has been fitted to the window.
    const double before = dialog.PreviewWidget()->zoomFactor();
    QLineEdit* edit = dialog.ZoomFactorCombo()->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key_Return);
    // An exact comparison, since 0.0 is a marker copied from the table and not a computed zoom.
    if (zoom == 0.0) {
        QCOMPARE(dialog.PreviewWidget()->zoomFactor(), before);
        QVERIFY(FindAction(&dialog, "m_pAction_FitPage")->isChecked());
        return;
    }
    QCOMPARE(edit->text(), shown);
    QVERIFY(qAbs(dialog.PreviewWidget()->zoomFactor() - zoom) < 1e-9);
    QCOMPARE(dialog.PreviewWidget()->zoomMode(), QPrintPreviewWidget::CustomZoom);
}

void TestCmnPrintPreview::fitActions()
{
    PrintTestOwner owner(2);
    CCmnPrintPreviewDialogEx dialog(15, nullptr);
    connect(&dialog, &CCmnPrintPreviewDialogEx::paintRequested, &dialog, [&owner](QPrinter* p) { owner.Paint(p); });
    // In a window wider than it is high, a portrait page is limited by its height, so fitting the
    // width has to give the larger zoom.
    dialog.resize(700, 500);
    dialog.show();
    QCOMPARE(dialog.PreviewWidget()->zoomMode(), QPrintPreviewWidget::FitInView);
    const double fitPage = dialog.PreviewWidget()->zoomFactor();
    FindAction(&dialog, "m_pAction_FitWidth")->trigger();
    QCOMPARE(dialog.PreviewWidget()->zoomMode(), QPrintPreviewWidget::FitToWidth);
    QVERIFY(FindAction(&dialog, "m_pAction_FitWidth")->isChecked());
    QVERIFY(!FindAction(&dialog, "m_pAction_FitPage")->isChecked());
    QVERIFY(dialog.PreviewWidget()->zoomFactor() > fitPage);
    // Zooming leaves fitting; fitting again checks the mode that was last chosen.
    dialog.ZoomInButton()->click();
    QVERIFY(!FindAction(&dialog, "m_pAction_FitWidth")->isChecked());
    FindAction(&dialog, "m_pAction_FitPage")->trigger();
    QVERIFY(FindAction(&dialog, "m_pAction_FitPage")->isChecked());
    QCOMPARE(dialog.PreviewWidget()->zoomFactor(), fitPage);
}

void TestCmnPrintPreview::navigation()
{
    PrintTestOwner owner(5);
    CCmnPrintPreviewDialogEx dialog(15, nullptr);
    connect(&dialog, &CCmnPrintPreviewDialogEx::paintRequested, &dialog, [&owner](QPrinter* p) { owner.Paint(p); });
    dialog.show();
    CCmnPrintPreviewWidgetEx* widget = dialog.PreviewWidget();
    // The pages and the tool bar are shown inside the dialog, not in a window of their own.
    QCOMPARE(widget->window(), &dialog);
    QVERIFY(widget->isVisible());
    QVERIFY(dialog.ZoomInButton()->isVisible());
    QCOMPARE(dialog.PageCountLabel()->text(), QStringLiteral("/ 5"));
    QCOMPARE(dialog.PageNumberEdit()->text(), QStringLiteral("1"));
    // On the first page the two ways back are disabled, on the last the two ways forward.
    QVERIFY(!FindAction(&dialog, "m_pAction_FirstPage")->isEnabled());
    QVERIFY(!FindAction(&dialog, "m_pAction_PreviousPage")->isEnabled());
    QVERIFY(FindAction(&dialog, "m_pAction_NextPage")->isEnabled());
    FindAction(&dialog, "m_pAction_NextPage")->trigger();
    QCOMPARE(widget->currentPage(), 2);
    QCOMPARE(dialog.PageNumberEdit()->text(), QStringLiteral("2"));
    FindAction(&dialog, "m_pAction_LastPage")->trigger();
    QCOMPARE(widget->currentPage(), 5);
    QVERIFY(!FindAction(&dialog, "m_pAction_NextPage")->isEnabled());
    QVERIFY(!FindAction(&dialog, "m_pAction_LastPage")->isEnabled());
    QVERIFY(FindAction(&dialog, "m_pAction_FirstPage")->isEnabled());
    FindAction(&dialog, "m_pAction_PreviousPage")->trigger();
    QCOMPARE(widget->currentPage(), 4);
    FindAction(&dialog, "m_pAction_FirstPage")->trigger();
    QCOMPARE(widget->currentPage(), 1);

    CCmnLineEdit* edit = dialog.PageNumberEdit();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("3"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(widget->currentPage(), 3);
    // A page beyond the count cannot be typed.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("9"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(widget->currentPage(), 3);
}

void TestCmnPrintPreview::noPages()
{
    PrintTestOwner owner(0);
    CCmnPrintPreviewDialogEx dialog(15, nullptr);
    connect(&dialog, &CCmnPrintPreviewDialogEx::paintRequested, &dialog, [&owner](QPrinter* p) { owner.Paint(p); });
    dialog.show();
    CCmnPrintPreviewWidgetEx* widget = dialog.PreviewWidget();
    QCOMPARE(widget->pageCount(), 0);
    // The current page stays 1 even with no page to show, so it must not be taken as proof that a
    // page exists.
    QCOMPARE(widget->currentPage(), 1);
    QVERIFY(widget->GraphicsView()->scene()->items().isEmpty());
    QCOMPARE(dialog.PageCountLabel()->text(), QStringLiteral("/ 0"));
    // Each of these has to cope with an empty scene; the checks at the end show that neither the
    // page nor the count moves.
    for (const char* name : {"m_pAction_NextPage", "m_pAction_LastPage", "m_pAction_ModeFacing",
                             "m_pAction_ModeOverview", "m_pAction_ModeSingle", "m_pAction_FitWidth"})
        FindAction(&dialog, name)->trigger();
    dialog.ZoomInButton()->click();
    QCOMPARE(widget->currentPage(), 1);
    QCOMPARE(widget->pageCount(), 0);
}

void TestCmnPrintPreview::previewFlagAndOrientation()
{
    PrintTestOwner owner(2);
    CCmnPrinter printer(QPrinter::ScreenResolution);
    printer.setPageOrientation(QPageLayout::Portrait);
    CCmnPrintPreviewDialogEx dialog(15, &printer);
    connect(&dialog, &CCmnPrintPreviewDialogEx::paintRequested, &dialog, [&owner](QPrinter* p) { owner.Paint(p); });
    QVERIFY(FindAction(&dialog, "m_pAction_Portrait")->isChecked());
    dialog.show();
    // A second show must not paint again: the list below has one entry.
    dialog.show();
    QCOMPARE(owner.previewModes, QList<bool>{true});
    const QRectF portrait = dialog.PreviewWidget()->GraphicsView()->scene()->items().first()->boundingRect();
    FindAction(&dialog, "m_pAction_Landscape")->trigger();
    QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
    QCOMPARE(owner.previewModes, (QList<bool>{true, true}));
    const QRectF landscape = dialog.PreviewWidget()->GraphicsView()->scene()->items().first()->boundingRect();
    QVERIFY(portrait.height() > portrait.width());
    QVERIFY(landscape.width() > landscape.height());
    // The flag is down again after the preview pass, so a later real print on this printer is not
    // taken for a preview.
    QVERIFY(!printer.IsPreviewMode());

    dialog.SetDocumentName(QStringLiteral("Pedigree"));
    dialog.PreviewWidget()->print();
    // print() on the widget reaches the owner by the same signal, this time without the preview
    // flag.
    QCOMPARE(owner.previewModes.last(), false);
    QCOMPARE(printer.docName(), QStringLiteral("Brindlow - Pedigree"));
}

void TestCmnPrintPreview::pageSetup_data()
{
    // 15 has the four lowest bits set and 13 lacks the one worth 2, which the row name and the
    // check at the end tie to the orientation actions.
    QTest::addColumn<int>("options");
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << 15 << true;
    QTest::newRow("cancelled") << 15 << false;
    QTest::newRow("accepted without orientation actions") << 13 << true;
}

void TestCmnPrintPreview::pageSetup()
{
    QFETCH(int, options);
    QFETCH(bool, accept);
    PrintTestOwner owner(2);
    CCmnPrinter printer(QPrinter::ScreenResolution);
    printer.setPageOrientation(QPageLayout::Portrait);
    PageSetupPreviewDialog dialog(unsigned(options), &printer);
    dialog.accept = accept ? QDialog::Accepted : QDialog::Rejected;
    connect(&dialog, &CCmnPrintPreviewDialogEx::paintRequested, &dialog, [&owner](QPrinter* p) { owner.Paint(p); });
    dialog.show();
    QAction* pageSetup = FindAction(&dialog, "m_pAction_PageSetup");
    // A file printer has no page setup of its own; the dialog is answered here all the same.
    pageSetup->setEnabled(true);
    pageSetup->trigger();
    const QRectF page = dialog.PreviewWidget()->GraphicsView()->scene()->items().first()->boundingRect();
    if (!accept) {
        // Refused: no second preview pass, and page and action stay as they were.
        QCOMPARE(owner.previewModes.size(), 1);
        QVERIFY(page.height() > page.width());
        QVERIFY(FindAction(&dialog, "m_pAction_Portrait")->isChecked());
        return;
    }
    QCOMPARE(owner.previewModes, (QList<bool>{true, true}));
    QVERIFY(page.width() > page.height());
    // With 13 the action does not exist and FindAction would give null.
    if (options & CCmnPrintPreviewDialogEx::Orientation)
        QVERIFY(FindAction(&dialog, "m_pAction_Landscape")->isChecked());
}

void TestCmnPrintPreview::textDocument()
{
    // Declared before the dialog, which is thereby destroyed first, while the document still
    // exists.
    QTextDocument document;
    QString text;
    // Enough lines for more than one page; the exact number of pages depends on the font, so it is
    // not compared.
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("Line %1\n").arg(i);
    document.setPlainText(text);
    CCmnPrintPreviewDialogEx dialog(15, nullptr);
    // The dialog answers its own signal here, with the slot that prints the text document set
    // below.
    connect(&dialog, &CCmnPrintPreviewDialogEx::paintRequested, &dialog,
            &CCmnPrintPreviewDialogEx::Slot_paintRequested_printPreviewTextDocument);
    dialog.SetTextDocument(&document);
    dialog.show();
    QVERIFY(dialog.PreviewWidget()->pageCount() > 1);

    // Without a document the slot has to paint nothing, which counts as no pages.
    CCmnPrintPreviewDialogEx empty(15, nullptr);
    connect(&empty, &CCmnPrintPreviewDialogEx::paintRequested, &empty,
            &CCmnPrintPreviewDialogEx::Slot_paintRequested_printPreviewTextDocument);
    empty.show();
    QCOMPARE(empty.PreviewWidget()->pageCount(), 0);
}

void TestCmnPrintPreview::pagesPaintedAsTheyComeIntoView()
{
    CCountingPages pages;
    CCmnPrintPreviewDialogEx dialog(15, nullptr);
    // Not connected to a painter: it counts the signal, which must stay silent while the preview
    // takes its pages from SetPages.
    QSignalSpy owner(&dialog, &CCmnPrintPreviewDialogEx::paintRequested);
    dialog.SetPages(&pages);
    dialog.resize(600, 800);
    dialog.show();
    // Pages are painted when the viewport is, so the window has to be on the screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.PreviewWidget()->pageCount(), 40);
    QCOMPARE(dialog.PageCountLabel()->text(), QStringLiteral("/ 40"));
    QCOMPARE(owner.count(), 0);

    // The first page in view is painted, and the last is not.
    QGraphicsView* view = dialog.PreviewWidget()->GraphicsView();
    // Retried, since painting happens in the event loop.
    QTRY_VERIFY(pages.painted.contains(1));
    QVERIFY(!pages.painted.contains(40));
    // The centre of the view lies on the fitted page, which is filled with black.
    const QImage shown = view->viewport()->grab().toImage();
    QVERIFY(shown.pixelColor(shown.width() / 2, shown.height() / 2) == QColor(Qt::black));

    // Going to the last page paints it.
    FindAction(&dialog, "m_pAction_LastPage")->trigger();
    QCOMPARE(dialog.PreviewWidget()->currentPage(), 40);
    view->viewport()->repaint();
    QTRY_VERIFY(pages.painted.contains(40));
    // Both ends have been painted, with repeats counted, and still there are fewer than 40
    // entries: pages in between were left out.
    QVERIFY(pages.painted.size() < 40);

    // The owner still prints, and another orientation lays the pages out anew.
    pages.count = 3;
    // Changing the orientation asks PageCount again, so the new count of 3 shows up.
    FindAction(&dialog, "m_pAction_Landscape")->trigger();
    QCOMPARE(dialog.PreviewWidget()->pageCount(), 3);
    QCOMPARE(owner.count(), 0);
    // Printing goes to the owner through paintRequested, and the count rises from 0 to 1.
    dialog.PreviewWidget()->print();
    QCOMPARE(owner.count(), 1);

    CCountingPages none;
    none.count = 0;
    CCmnPrintPreviewDialogEx empty(15, nullptr);
    empty.SetPages(&none);
    empty.show();
    QCOMPARE(empty.PreviewWidget()->pageCount(), 0);
}

void TestCmnPrintPreview::optionsChooseTheToolBar()
{
    CCmnPrinter printer(QPrinter::ScreenResolution);
    printer.setDocName(QStringLiteral("Herdbook"));
    CCmnPrintPreviewDialogEx bare(0, &printer);
    QCOMPARE(bare.windowTitle(), QStringLiteral("Print Preview: Herdbook"));
    for (const char* name : {"m_pAction_NextPage", "m_pAction_Portrait", "m_pAction_PageSetup", "m_pAction_ModeSingle"})
        QVERIFY2(!FindAction(&bare, name), name);
    QVERIFY(!bare.PageNumberEdit());
    QVERIFY(FindAction(&bare, "m_pAction_Print"));
    QVERIFY(FindAction(&bare, "m_pAction_FitWidth"));

    CCmnPrintPreviewDialogEx full(15, &printer);
    for (const char* name : {"m_pAction_NextPage", "m_pAction_Portrait", "m_pAction_PageSetup", "m_pAction_ModeSingle"})
        QVERIFY2(FindAction(&full, name), name);
    QVERIFY(FindAction(&full, "m_pAction_ModeSingle")->isChecked());
    // Page setup needs a real printer; a file printer has none to set up.
    QVERIFY(!FindAction(&full, "m_pAction_PageSetup")->isEnabled());
    QVERIFY(!FindAction(&full, "m_pAction_Print")->icon().isNull());

    // A printer of the dialog's own names the program as the creator of the files it writes.
    CCmnPrintPreviewDialogEx own(0, nullptr);
    QCOMPARE(own.Printer()->creator(), QStringLiteral("Brindlow"));
    // QPrinter is not a QObject, so its type is tested with dynamic_cast and not with
    // qobject_cast.
    QVERIFY(dynamic_cast<CCmnPrinter*>(own.Printer()));
}

void TestCmnPrintPreview::graphicsViewReportsResizes()
{
    CCmnPrintPreviewGraphicsView view;
    // Set up before show, so that the first resize is counted.
    QSignalSpy spy(&view, &CCmnPrintPreviewGraphicsView::resized);
    view.show();
    // How many resizes a show brings depends on the platform, so only the lower bound is checked
    // and the count becomes the base for the next step.
    QVERIFY(spy.count() >= 1);
    const int shown = spy.count();
    view.resize(view.width() + 50, view.height() + 30);
    QTRY_VERIFY(spy.count() > shown);
}

// One test or row can be run alone by naming it on the command line, such as overviewColumns:"5
// portrait".
QTEST_MAIN(TestCmnPrintPreview)
#include "tst_cmnprintpreview.moc"
