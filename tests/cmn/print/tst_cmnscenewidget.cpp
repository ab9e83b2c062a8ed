/*
 * Drives CCmnSceneWidget through its buttons, actions and slots, then checks the page geometry,
 * the files left in a temporary folder and the messages shown. TestSceneWidget stands in for the
 * widget's dialogs, so a click runs through without waiting for a user, and TestClient answers the
 * widget's signals by supplying and drawing a scene. A message box responder records the text of
 * each message and answers it. Most tests call MakeChart, which connects the client before the
 * scene is rebuilt, then set the answers in public fields, click, and compare what was recorded.
 * The folder, the responder and the message list are renewed for every test row, so rows don't
 * depend on each other.
 */
#include "FileSizeLimit.h"
#include "NotAFileTarget.h"
#include "SvgPrintedSize.h"

#include "CmnAppInfo.h"
#include "CmnControls.h"
#include "CmnDrawingFile.h"
#include "CmnGraphicsScene.h"
#include "CmnMessageBox.h"
#include "CmnPrintFile.h"
#include "CmnPrintPreviewDialogEx.h"
#include "CmnPrintPreviewGraphicsView.h"
#include "CmnPrintPreviewWidgetEx.h"
#include "CmnPrinter.h"
#include "CmnPushButton.h"
#include "CmnSaveImageParamsDialog.h"
#include "CmnSceneWidget.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QTimer>
#include <QDir>
#include <QImageWriter>
#include <QSignalSpy>
#include <QToolButton>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QImageReader>
#include <QLineEdit>
#include <QPageSize>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// Qt Test stores column values in QVariant, so the types used with addColumn and QFETCH in
// pageGeometry must be known to the meta-type system. The macro has to stand at global scope,
// before that use.
Q_DECLARE_METATYPE(CmnLengthValue)
Q_DECLARE_METATYPE(QMarginsF)

namespace {

// With this value the widget has a labelled save button and a print button set holding print and
// preview actions. toolButtonControls passes 0x00F instead and gets separate print and preview
// tool buttons.
constexpr unsigned kChartOptions = 0x134;

// Answers the widget's dialogs as a test tells it and counts what it was asked.
class TestSceneWidget : public CCmnSceneWidget
{
public:
    using CCmnSceneWidget::CCmnSceneWidget;

    // The save dialog: the name as typed and the filter chosen; an empty name cancels.
    QString typedName;
    // The same text as the first filter the widget offers, which savePdfAndPostScript checks. It
    // matters when the typed name has no suffix, since the suffix then comes from the filter.
    QString filter = QStringLiteral("PDF files (*.pdf)");
    QString saveTitle;
    // When true the call goes to the base class and a real QFileDialog opens, which the test must
    // drive from a timer. The recorded title, proposal and filters then stay empty.
    bool realSaveDialog = false;
    QString proposedName;
    QStringList filters;
    // The image parameters dialog: the proposal seen, then what the user changes.
    unsigned imageKind = 0;
    // Copied before Normalise runs, so a test can see a height that the widget left at zero or
    // below.
    CmnSaveImageParams proposal;
    // Runs after Normalise, so its changes are what the widget receives. When empty, the
    // normalised proposal is accepted as it is.
    std::function<void(CmnSaveImageParams&)> editImage;
    // The print dialog: accepted with this output file (empty: the printer as it is).
    bool acceptPrint = true;
    QString printFile;
    // Counts rejected dialogs too. Zero shows that a print command stopped before asking anything.
    int printDialogs = 0;
    // The preview dialog.
    QString previewTitle;
    // Starts at -1 so that a preview that never ran can be told from one with no pages.
    int previewPages = -1;
    // The margins dialog.
    CmnPrintMargins newMargins;
    bool acceptMargins = true;

protected:
    // Notes what the widget offered and hands back the prepared answer. Both outputs are written
    // even when the empty name makes it return false, so the return value alone tells a cancel.
    bool AskSaveFileName(const QString& title, const QString& proposed, const QStringList& offered, QString* name,
                         QString* selected) override
    {
        if (realSaveDialog)
            return CCmnSceneWidget::AskSaveFileName(title, proposed, offered, name, selected);
        saveTitle = title;
        proposedName = proposed;
        filters = offered;
        *name = typedName;
        *selected = filter;
        return !typedName.isEmpty();
    }
    // Takes its copy of the proposal first, then normalises, then lets the test edit. It always
    // accepts, so no test here cancels at this step.
    int RunSaveImageParamsDialog(unsigned kind, CmnSaveImageParams* params) override
    {
        imageKind = kind;
        proposal = *params;
        params->Normalise();
        if (editImage)
            editImage(*params);
        return QDialog::Accepted;
    }
    // The output file is set before the answer is chosen, so a rejected dialog still leaves the
    // printer pointing at the file. That is why print() can check that a cancelled run wrote
    // nothing to that path.
    int RunPrintDialog(QPrinter* printer) override
    {
        ++printDialogs;
        if (!printFile.isEmpty()) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(printFile);
        }
        return acceptPrint ? QDialog::Accepted : QDialog::Rejected;
    }
    // The dialog is never shown, so the pages are generated explicitly before they are counted.
    // Generating them is also what makes the widget ask its client for a preview scene.
    int RunPreviewDialog(CCmnPrintPreviewDialogEx* dialog) override
    {
        previewTitle = dialog->windowTitle();
        dialog->PreviewWidget()->GeneratePreview();
        previewPages = dialog->PreviewWidget()->pageCount();
        return QDialog::Accepted;
    }
    // A rejected dialog leaves the caller's margins untouched, as a real cancel would.
    int RunMarginsDialog(CmnPrintMargins* margins) override
    {
        if (acceptMargins)
            *margins = newMargins;
        return acceptMargins ? QDialog::Accepted : QDialog::Rejected;
    }
};

// A chart-like client: a frame on the page edges and a few labelled boxes, remembering each request.
class TestClient : public QObject
{
public:
    // Both connections use this object as their context, so they end when the client is destroyed.
    // The second lambda keeps a plain pointer to the widget, which must therefore live as long as
    // requests can arrive.
    explicit TestClient(CCmnSceneWidget* widget, bool draws = true) : draws(draws)
    {
        QObject::connect(widget, &CCmnSceneWidget::SignalAllocateScene, this,
                         [this](CCmnSceneWidget* w, ECmnSceneContextFlags context) {
                             // The request is noted before the scene is made. ContextScene gives
                             // access to the widget's own smart pointer for that context, so
                             // resetting it hands the new scene to the widget.
                             allocated << context;
                             w->ContextScene(context).reset(new CCmnGraphicsScene);
                         });
        QObject::connect(widget, &CCmnSceneWidget::SignalPopulateScene, this,
                         [this, widget](CCmnGraphicsScene* scene, ECmnSceneContextFlags context) {
                             populated << context;
                             // this->draws reads the field; a bare draws would mean the
                             // constructor's parameter, which the lambda does not capture. A
                             // client that doesn't draw still records the request and leaves the
                             // scene empty.
                             if (this->draws)
                                 Draw(scene, widget->PageRect());
                         });
    }

    // Boxes and text are placed as fractions of the page, so the drawing fits any paper,
    // orientation or printer resolution.
    static void Draw(CCmnGraphicsScene* scene, const QRectF& page)
    {
        scene->addRect(page.adjusted(10, 10, -10, -10), QPen(Qt::black, 20));
        const char* names[] = {"Sire", "Dam", "Subject"};
        for (int i = 0; i < 3; ++i) {
            // The boxes start at 0.1, 0.4 and 0.7 of the width and are 0.2 wide, so they never
            // overlap and the last ends at 0.9. They lie between 0.4 and 0.5 of the height, which
            // keeps the upper part of the page white for saveRaster.
            const QRectF box(page.width() * (0.1 + 0.3 * i), page.height() * 0.4, page.width() * 0.2,
                             page.height() * 0.1);
            scene->addRect(box, QPen(Qt::darkBlue, 10), QBrush(QColor(220, 230, 255)));
            QGraphicsSimpleTextItem* text = scene->addSimpleText(QString::fromLatin1(names[i]));
            // Text has its size in scene units, which are printer dots here, so unscaled it would
            // be tiny. A box 600 dots high gives a scale of 10.
            text->setScale(box.height() / 60.0);
            text->setPos(box.topLeft() + QPointF(box.width() * 0.1, box.height() * 0.2));
        }
    }

    bool draws;
    // Both lists keep the order of the requests, so a test can look at the last one, search for a
    // context or compare the whole sequence.
    QList<ECmnSceneContextFlags> allocated;
    QList<ECmnSceneContextFlags> populated;
};

CmnScenePageSetup ChartPageSetup()
{
    return CmnScenePageSetup();
}

// Reads at most size bytes. A file that can't be opened gives an empty array, so a comparison with
// a non-empty signature fails without a separate existence check.
QByteArray Head(const QString& path, int size)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(size) : QByteArray();
}

// An unreadable file and an empty one both give an empty array. Callers compare the result with
// known text, so either shows up as a mismatch.
QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE return from this function only, which is why it returns void. After a
// failure the test is marked as failed but its caller carries on. The file is closed, and so
// flushed, when the function ends.
void WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), qint64(data.size()));
}

// Asks the external pdfinfo tool, which must be on the PATH, and reads the number from its output.
// Returns -1 when the tool doesn't start, takes over 30 seconds, reports an error or prints no
// page count.
int PdfPages(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    // waitForFinished also returns false when the program could not be started, so a missing tool
    // ends here too.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return -1;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        // The label is six characters long, so a line such as "Pages:   1" leaves "   1", which is
        // trimmed and read as 1.
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

// The units used by the tests are 0 for inches, 1 for centimetres and 2 for millimetres, as the
// rows of pageGeometry show.
CmnLengthValue Length(unsigned unit, double value)
{
    CmnLengthValue length;
    length.unit = unit;
    length.value = value;
    return length;
}

} // namespace

// Qt Test calls the private slots by name, in the order declared. A slot ending in _data supplies
// the rows for the slot of the same name, and init and cleanup run around each row.
class TestCmnSceneWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void emptyClientDisablesEverything();
    void chartControlsAndTexts();
    void toolButtonControls();
    void pageGeometry_data();
    void pageGeometry();
    void orientationAndMargins();
    void fitAndZoom();
    void itemsAtUnderTransformedView();
    void savePdfAndPostScript_data();
    void savePdfAndPostScript();
    void savePostScriptWithoutConverter();
    void saveSvg();
    void saveRaster_data();
    void saveRaster();
    void nameWithoutSuffix_data();
    void nameWithoutSuffix();
    void saveDialogAddsFilterSuffix_data();
    void saveDialogAddsFilterSuffix();
    void replaceExisting_data();
    void replaceExisting();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void unwritableFolder();
    void notAFileIsRefused_data();
    void notAFileIsRefused();
    void print();
    void printerThatRefuses();
    void preview();

private:
    void Answer(bool yes);
    // A chart widget with a rebuilt scene; with margins, those instead of the printer's.
    TestSceneWidget* MakeChart(const CmnPrintMargins* margins = nullptr);
    // The name may hold a subfolder, as in "file/chart.pdf" in unwritableFolder. Nothing is
    // created here.
    QString Path(const QString& name) const { return dir->filePath(name); }

    // Members are destroyed in reverse order: client, then widget, then the folder. This matches
    // cleanup, and the folder is removed from disk with its object.
    QScopedPointer<QTemporaryDir> dir;
    QScopedPointer<TestSceneWidget> widget;
    QScopedPointer<TestClient> client;
    // The text of each message box in the order shown. Tests rely on both the count and the
    // position, so a message more or less is a failure.
    QStringList messages;
};

// The widget uses this name in the proposed file name and in the SVG description, both of which
// are compared word for word.
void TestCmnSceneWidget::initTestCase()
{
    CmnGetAppInfo()->applicationName = QStringLiteral("Brindlow");
}

// Replacing the pointer removes the previous row's folder. The default answer is to decline, so a
// test that wants an existing file replaced must call Answer(true) itself.
void TestCmnSceneWidget::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
    messages.clear();
    Answer(false);
}

// Runs after a failed check as well. The client goes first because its lambdas refer to the
// widget, and the responder is removed because it holds a pointer to this test object.
void TestCmnSceneWidget::cleanup()
{
    client.reset();
    widget.reset();
    CmnSetMessageBoxResponder(nullptr);
}

// Installs a responder for all later message boxes; a further call takes the place of the earlier
// one, so a test may change its answer midway.
void TestCmnSceneWidget::Answer(bool yes)
{
    CmnSetMessageBoxResponder([this, yes](CCmnMessageBoxEx* box) {
        // Recorded before the box is answered, so even a question that is declined counts as a
        // message.
        messages.append(box->text());
        // Only the replace question is answered Yes; offers to view a file are always declined.
        if (yes && box->text().contains(QLatin1String("replace")) && box->button(QMessageBox::Yes))
            box->button(QMessageBox::Yes)->click();
        else
            box->close();
    });
}

// The order matters: the names are set and the client connected before RebuildScene, because that
// call is what sends the requests for a scene. The returned pointer stays owned by the fixture and
// is valid until cleanup.
TestSceneWidget* TestCmnSceneWidget::MakeChart(const CmnPrintMargins* margins)
{
    CmnScenePageSetup setup = ChartPageSetup();
    if (margins)
        setup.margins = *margins;
    // The second argument is the orientation: 1 gives landscape and 0 portrait, which the button
    // checks in the two control tests confirm.
    widget.reset(new TestSceneWidget(kChartOptions, 1, setup));
    widget->SetItemName(QStringLiteral("Pedigree"));
    widget->SetDocumentName(QStringLiteral("Pedigree"));
    widget->resize(800, 600);
    client.reset(new TestClient(widget.data()));
    widget->RebuildScene();
    return widget.data();
}

// When the client adds nothing, the widget drops the scene it had allocated instead of showing a
// blank page, and turns off every command that would need one.
void TestCmnSceneWidget::emptyClientDisablesEverything()
{
    widget.reset(new TestSceneWidget(kChartOptions, 1, ChartPageSetup()));
    client.reset(new TestClient(widget.data(), false));
    widget->RebuildScene();
    // The client is asked exactly once, for the screen only. An empty result must not lead to a
    // second try.
    QCOMPARE(client->populated, QList<ECmnSceneContextFlags>{CmnSceneContextScreen});
    QVERIFY(!widget->View()->scene());
    QVERIFY(!widget->ContextScene(CmnSceneContextScreen));
    const QList<QWidget*> controls{widget->SaveButton(),      widget->PrintButtonSet().button,
                                   widget->FitWidthButton(),  widget->FitPageButton(),
                                   widget->ZoomCombo(),       widget->ZoomInButton(),
                                   widget->ZoomOutButton(),   widget->PrinterCombo(),
                                   widget->PaperCombo(),      widget->LandscapeButton(),
                                   widget->PortraitButton(),  widget->MarginsButton()};
    for (QWidget* control : controls)
        QVERIFY2(!control->isEnabled(), qPrintable(control->metaObject()->className()));
    QVERIFY(!widget->PrintButtonSet().printAction->isEnabled());

    // Commands do nothing without a screen scene.
    widget->typedName = Path(QStringLiteral("chart.pdf"));
    // The slots are called directly because a disabled button ignores clicks, so clicking would
    // not show that the commands themselves check for a scene.
    widget->Slot_clicked_Save(false);
    widget->Slot_triggered_Print();
    widget->Slot_triggered_PrintPreview();
    QVERIFY(!QFile::exists(widget->typedName));
    QCOMPARE(widget->printDialogs, 0);
    // Still the one request from the rebuild: none of the three commands got as far as asking for
    // a save, print or preview scene.
    QCOMPARE(client->populated.size(), 1);
}

// Pins the wording and the starting state of the controls. The item name keeps its capital in
// button texts and is put in lower case inside tips, as in "Save Pedigree" and "Print the
// pedigree".
void TestCmnSceneWidget::chartControlsAndTexts()
{
    MakeChart();
    QVERIFY(widget->View()->scene());
    // Printing and preview belong to the button set in this arrangement, so the two separate tool
    // buttons are null and must not be used unchecked.
    QVERIFY(!widget->PrintButton());
    QVERIFY(!widget->PreviewButton());
    auto* save = qobject_cast<QPushButton*>(widget->SaveButton());
    QVERIFY(save);
    QCOMPARE(save->text(), QStringLiteral("Save Pedigree"));
    QCOMPARE(save->toolTip(), QStringLiteral("Save the pedigree e.g. as a PDF file"));
    QCOMPARE(widget->PrintButtonSet().button->text(), QStringLiteral("Print Pedigree"));
    QCOMPARE(widget->PrintButtonSet().printAction->statusTip(), QStringLiteral("Print the pedigree"));
    QCOMPARE(widget->PrintButtonSet().previewAction->statusTip(), QStringLiteral("Print preview the pedigree"));
    QVERIFY(widget->LandscapeButton()->isChecked());
    QVERIFY(!widget->PortraitButton()->isChecked());
    QVERIFY(widget->FitPageButton()->isChecked());
    for (QWidget* control : QList<QWidget*>{save, widget->PrintButtonSet().button, widget->FitWidthButton(),
                                            widget->ZoomCombo(), widget->MarginsButton(), widget->LandscapeButton()})
        QVERIFY(control->isEnabled());
    QCOMPARE(widget->ZoomInButton()->toolTip(), QStringLiteral("Zoom In"));
    QCOMPARE(widget->MarginsButton()->toolTip(), QStringLiteral("Margins"));
    QCOMPARE(widget->PrinterCombo()->toolTip(), QStringLiteral("Select the printer"));
    QCOMPARE(widget->PaperCombo()->toolTip(), QStringLiteral("Select the paper size"));

    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    // The default entry comes on top of the installed printers: two printers give three entries,
    // none gives one. With only the default there is nothing to choose, so the combo is disabled.
    QCOMPARE(widget->PrinterCombo()->count(), printers.size() + 1);
    QVERIFY(widget->PrinterCombo()->itemText(0).startsWith(QLatin1String("Default")));
    QCOMPARE(widget->PrinterCombo()->isEnabled(), !printers.isEmpty());
    // The default printer's paper only, until a printer is named.
    QVERIFY(widget->PaperCombo()->itemText(0).startsWith(QLatin1String("Default")));
    QCOMPARE(widget->PaperCombo()->currentIndex(), 0);
    QVERIFY(!widget->PaperCombo()->isEnabled());
    QVERIFY(widget->PageSetup().defaultPaper);

    // The screen scene is the client's own, with the white paper underneath everything.
    auto* scene = widget->ContextScene(CmnSceneContextScreen).data();
    QCOMPARE(widget->View()->scene(), scene);
    QCOMPARE(scene->sceneRect(), widget->PageRect());
    // In ascending order the first item is the lowest in the stack, so this must be the paper. The
    // cast gives null if some other kind of item lies there.
    auto* paper = qgraphicsitem_cast<QGraphicsRectItem*>(scene->items(Qt::AscendingOrder).first());
    QVERIFY(paper);
    QCOMPARE(paper->rect(), widget->PaperRect());
    QCOMPARE(paper->brush().color(), QColor(Qt::white));
}

// Needs no client, because the controls are made by the constructor and no scene is rebuilt. With
// these options the missing controls are null pointers, not hidden widgets.
void TestCmnSceneWidget::toolButtonControls()
{
    widget.reset(new TestSceneWidget(0x00F, 0, ChartPageSetup()));
    widget->SetItemName(QStringLiteral("Chart"));
    QVERIFY(!widget->SaveButton());
    QVERIFY(!widget->PrintButtonSet().button);
    QVERIFY(qobject_cast<QToolButton*>(widget->PrintButton()));
    QVERIFY(qobject_cast<QToolButton*>(widget->PreviewButton()));
    QVERIFY(!widget->ZoomCombo());
    QCOMPARE(widget->PrintButton()->toolTip(), QStringLiteral("Print the chart"));
    QCOMPARE(widget->PreviewButton()->toolTip(), QStringLiteral("Print preview the chart"));
    QVERIFY(widget->PrintButton()->text().isEmpty());
    QVERIFY(widget->PortraitButton()->isChecked());

    // A client that lays out the controls itself gets them in lists.
    CmnSceneToolBarLists lists;
    // The list holds a null entry beforehand. Two entries afterwards, with the save button first,
    // show that the constructor starts the list afresh; appending would have given three.
    lists.commands << nullptr;
    TestSceneWidget listed(kChartOptions, 1, ChartPageSetup(), &lists);
    QCOMPARE(lists.commands.size(), 2);
    QCOMPARE(lists.commands.at(0), static_cast<QWidget*>(listed.SaveButton()));
    QCOMPARE(lists.printer.size(), 2);
    QCOMPARE(lists.orientation.size(), 2);
    QCOMPARE(lists.margins.size(), 1);
    QCOMPARE(lists.zoom.size(), 5);
}

// Each row gives the four margins and the same margins in millimetres. The sides differ within
// each row that sets its own, so a mix-up of left with right or top with bottom would show.
void TestCmnSceneWidget::pageGeometry_data()
{
    QTest::addColumn<bool>("useDefault");
    QTest::addColumn<bool>("fullPage");
    QTest::addColumn<CmnLengthValue>("left");
    QTest::addColumn<CmnLengthValue>("top");
    QTest::addColumn<CmnLengthValue>("right");
    QTest::addColumn<CmnLengthValue>("bottom");
    QTest::addColumn<QMarginsF>("expectedMm"); // negative: the printer's defaults
    // Three inches is far from the expected result, so using these values by mistake in the
    // default or full page rows would be noticed.
    const CmnLengthValue ignored = Length(0, 3.0);
    QTest::newRow("default margins") << true << false << ignored << ignored << ignored << ignored
                                     << QMarginsF(-1, -1, -1, -1);
    QTest::newRow("full page") << false << true << ignored << ignored << ignored << ignored << QMarginsF(0, 0, 0, 0);
    // One inch is 25.4 mm, so 1.0, 0.5, 0.25 and 2.0 inches become 25.4, 12.7, 6.35 and 50.8 mm.
    QTest::newRow("inches") << false << false << Length(0, 1.0) << Length(0, 0.5) << Length(0, 0.25)
                            << Length(0, 2.0) << QMarginsF(25.4, 12.7, 6.35, 50.8);
    QTest::newRow("centimetres") << false << false << Length(1, 2.0) << Length(1, 1.5) << Length(1, 3.0)
                                 << Length(1, 0.5) << QMarginsF(20, 15, 30, 5);
    QTest::newRow("millimetres") << false << false << Length(2, 15) << Length(2, 0) << Length(2, 7.5)
                                 << Length(2, 40) << QMarginsF(15, 0, 7.5, 40);
}

// Scene coordinates have their origin at the page's top left corner, inside the margins. The paper
// therefore starts at negative coordinates: with a one inch left margin at 1200 dots per inch its
// left edge is near -1200.
void TestCmnSceneWidget::pageGeometry()
{
    QFETCH(bool, useDefault);
    QFETCH(bool, fullPage);
    QFETCH(QMarginsF, expectedMm);
    CmnPrintMargins margins;
    margins.useDefaultMargins = useDefault;
    margins.fullPage = fullPage;
    QFETCH(CmnLengthValue, left);
    QFETCH(CmnLengthValue, top);
    QFETCH(CmnLengthValue, right);
    QFETCH(CmnLengthValue, bottom);
    margins.left = left;
    margins.top = top;
    margins.right = right;
    margins.bottom = bottom;
    MakeChart(&margins);

    // The default printer's paper, turned to landscape, in the printer's dots.
    const QPrinter reference(QPrinter::HighResolution);
    // Taken from the widget, not from the reference printer, because its rectangles are measured
    // in this resolution. The next checks require it to be the same in both directions.
    const double dpi = widget->PrinterResolution().height();
    QVERIFY(dpi >= 300);
    QCOMPARE(widget->PrinterResolution().width(), dpi);
    QSizeF paperPoints = reference.pageLayout().pageSize().size(QPageSize::Point);
    // The reference page size is normally upright, while the chart is landscape, so the longer
    // side has to become the width before comparing.
    if (paperPoints.width() < paperPoints.height())
        paperPoints.transpose();
    const double perMm = dpi / 25.4;
    const QRectF paper = widget->PaperRect();
    const QRectF page = widget->PageRect();
    QCOMPARE(page.topLeft(), QPointF(0, 0));
    // Points are 1/72 inch: a width of 842 points at 1200 dots per inch is about 14033 dots. Two
    // dots are allowed for rounding.
    QVERIFY2(qAbs(paper.width() - paperPoints.width() * dpi / 72) <= 2, qPrintable(QString::number(paper.width())));
    QVERIFY2(qAbs(paper.height() - paperPoints.height() * dpi / 72) <= 2, qPrintable(QString::number(paper.height())));
    QMarginsF expected = expectedMm * perMm;
    if (expectedMm.left() < 0) {
        // The printer's own margins, whatever they are.
        expected = reference.pageLayout().marginsPixels(int(dpi));
        // Without this check, a widget and a reference that both reported no side margins would
        // agree and pass.
        QVERIFY(page.width() < paper.width());
    }
    // The page layout keeps margins in whole points.
    const double point = dpi / 72 + 1;
    QVERIFY2(qAbs(-paper.left() - expected.left()) <= point, qPrintable(QString::number(paper.left())));
    QVERIFY2(qAbs(-paper.top() - expected.top()) <= point, qPrintable(QString::number(paper.top())));
    QVERIFY(qAbs(paper.right() - page.right() - expected.right()) <= point);
    QVERIFY(qAbs(paper.bottom() - page.bottom() - expected.bottom()) <= point);
    // Here no rounding is involved, so the two rectangles must match exactly.
    if (fullPage)
        QCOMPARE(paper, page);
}

// The spies are made after the chart is built, so they count only the signals caused by the clicks
// below.
void TestCmnSceneWidget::orientationAndMargins()
{
    MakeChart();
    QSignalSpy orientationSpy(widget.data(), &CCmnSceneWidget::SignalOrientationChanged);
    QSignalSpy paramsSpy(widget.data(), &CCmnSceneWidget::SignalPrintparamsChanged);
    const QRectF landscape = widget->PaperRect();
    QVERIFY(landscape.width() > landscape.height());

    QTest::mouseClick(widget->PortraitButton(), Qt::LeftButton);
    QCOMPARE(orientationSpy.count(), 1);
    QCOMPARE(widget->Orientation(), 0);
    QVERIFY(widget->PortraitButton()->isChecked());
    QVERIFY(!widget->LandscapeButton()->isChecked());
    // Turning the page swaps the sides of the same paper, so no tolerance is needed. The size
    // compared with was copied before the click.
    QCOMPARE(widget->PaperRect().size(), landscape.size().transposed());
    QCOMPARE(client->populated.last(), CmnSceneContextScreen);

    widget->newMargins.useDefaultMargins = false;
    widget->newMargins.left = Length(0, 1.0);
    widget->newMargins.top = Length(0, 1.0);
    widget->newMargins.right = Length(0, 1.0);
    widget->newMargins.bottom = Length(0, 1.0);
    QTest::mouseClick(widget->MarginsButton(), Qt::LeftButton);
    QCOMPARE(paramsSpy.count(), 1);
    // A margin of one inch is by definition as many dots as the resolution, so the paper's corner
    // lies exactly that far above and to the left of the page.
    QCOMPARE(widget->PaperRect().topLeft(), QPointF(-widget->PrinterResolution().width(), -widget->PrinterResolution().height()));

    // A cancelled margins dialog changes nothing.
    widget->acceptMargins = false;
    QTest::mouseClick(widget->MarginsButton(), Qt::LeftButton);
    QCOMPARE(paramsSpy.count(), 1);
    // Still the one from the portrait click: neither the accepted nor the cancelled margins dialog
    // reports a change of orientation.
    QCOMPARE(orientationSpy.count(), 1);
}

// Zoom is relative to true size, so it is the view's scale multiplied by printer dots per screen
// pixel. The window must really be shown first, because the fit modes depend on the final size of
// the viewport.
void TestCmnSceneWidget::fitAndZoom()
{
    MakeChart();
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget.data()));
    // Fit page shows the fraction of true size: view scale times printer dots per screen pixel.
    const double factor = widget->PrinterResolution().height() / widget->logicalDpiY();
    QCOMPARE(widget->PrinterToScreenFactor(), factor);
    // A worked case, checked only where these resolutions apply: 1200 / 96 = 12.5, so a view scale
    // of 0.08 would be shown as 100%.
    if (widget->logicalDpiY() == 96 && widget->PrinterResolution().height() == 1200)
        QCOMPARE(factor, 12.5);
    const double scale = widget->View()->transform().m11();
    QVERIFY(scale > 0 && scale < 1);
    QCOMPARE(widget->ZoomFactor(), scale * factor);
    const QRectF shown = widget->View()->transform().mapRect(widget->PaperRect());
    // Fitting concerns the whole paper, margins included, not just the page. One pixel is allowed
    // for rounding.
    QVERIFY(shown.width() <= widget->View()->viewport()->width() + 1);
    QVERIFY(shown.height() <= widget->View()->viewport()->height() + 1);
    QCOMPARE(widget->ZoomCombo()->lineEdit()->text(), QString::asprintf("%.1f%%", widget->ZoomFactor() * 100));

    QTest::mouseClick(widget->ZoomInButton(), Qt::LeftButton);
    QCOMPARE(widget->FitMode(), int(CCmnSceneWidget::FitCustom));
    QVERIFY(!widget->FitPageButton()->isChecked());
    // A step multiplies the scale by 1.1 and leaves the fit mode, otherwise the next fit would
    // undo it.
    QVERIFY(qAbs(widget->View()->transform().m11() - scale * 1.1) < 1e-9);
    QVERIFY(qAbs(widget->ZoomFactor() - scale * factor * 1.1) < 1e-9);
    QTest::mouseClick(widget->ZoomOutButton(), Qt::LeftButton);
    // Zooming out divides by the same 1.1, so one step in and one out restore the value. A factor
    // of 0.9 would end at 0.99 of it and fail here.
    QVERIFY(qAbs(widget->ZoomFactor() - scale * factor) < 1e-9);

    QTest::mouseClick(widget->FitWidthButton(), Qt::LeftButton);
    QCOMPARE(widget->FitMode(), int(CCmnSceneWidget::FitWidth));
    QVERIFY(widget->FitWidthButton()->isChecked());
    QVERIFY(!widget->FitPageButton()->isChecked());
    QVERIFY(qAbs(widget->View()->transform().mapRect(widget->PaperRect()).width()
                 - widget->View()->viewport()->width()) < 1.0);

    // A typed zoom is clamped and shown with its percent sign; rubbish is ignored.
    QLineEdit* edit = widget->ZoomCombo()->lineEdit();
    // The old text is selected so that the typed digits replace it; otherwise they would be added
    // to the percentage already shown.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("50"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(widget->ZoomFactor(), 0.5);
    QCOMPARE(edit->text(), QStringLiteral("50%"));
    // Half of true size: with a factor of 12.5 the view's scale is 0.5 / 12.5 = 0.04.
    QVERIFY(qAbs(widget->View()->transform().m11() - 0.5 / factor) < 1e-12);
    QVERIFY(!widget->FitWidthButton()->isChecked());
    // setText does not count as finishing an edit, so the signal is sent by hand. The text 5000%
    // would be a factor of 50, which is held at the upper limit of 10.0 and shown as 1000%.
    edit->setText(QStringLiteral("5000%"));
    emit edit->editingFinished();
    QCOMPARE(widget->ZoomFactor(), 10.0);
    QCOMPARE(edit->text(), QStringLiteral("1000%"));
    edit->setText(QStringLiteral("abc"));
    emit edit->editingFinished();
    QCOMPARE(widget->ZoomFactor(), 10.0);

    QTest::mouseClick(widget->FitPageButton(), Qt::LeftButton);
    QCOMPARE(widget->FitMode(), int(CCmnSceneWidget::FitPage));
    // The window has not changed size since the start, so fitting the page again must return to
    // the first zoom whatever happened in between.
    QVERIFY(qAbs(widget->ZoomFactor() - scale * factor) < 1e-9);
}

// Checks how a scene point is matched to items when one item keeps its size on screen. Passing the
// viewport lets the scene use that view's transform; passing null means scene units alone.
void TestCmnSceneWidget::itemsAtUnderTransformedView()
{
    CCmnGraphicsScene scene(0, 0, 10000, 10000);
    QGraphicsRectItem* bottom = scene.addRect(0, 0, 1000, 1000);
    QGraphicsRectItem* top = scene.addRect(500, 500, 1000, 1000);
    top->setZValue(1);
    // A marker of fixed screen size: where it is hit depends on the view's scale.
    QGraphicsRectItem* marker = scene.addRect(0, 0, 20, 20);
    marker->setPos(2000, 2000);
    marker->setFlag(QGraphicsItem::ItemIgnoresTransformations);
    QGraphicsView view(&scene);
    view.resize(400, 400);
    // The shift is applied before the scale, so a scene point p lands at 0.1 * (p - (300, 200));
    // the marker at (2000, 2000) comes to (170, 180) before any scrolling.
    view.setTransform(QTransform::fromScale(0.1, 0.1).translate(-300, -200));

    // The same list is passed to each call, and each result is compared as a whole, so ItemsAt
    // must replace what the list held before.
    QList<QGraphicsItem*> found;
    scene.ItemsAt(found, QPointF(700, 700), view.viewport());
    // The point is inside both rectangles, 0 to 1000 and 500 to 1500. The one with the higher z
    // value has to come first.
    QCOMPARE(found, (QList<QGraphicsItem*>{top, bottom}));
    scene.ItemsAt(found, QPointF(100, 100), view.viewport());
    QCOMPARE(found, QList<QGraphicsItem*>{bottom});
    // 20 screen pixels at a scale of 0.1 cover 200 scene units.
    scene.ItemsAt(found, QPointF(2150, 2150), view.viewport());
    QCOMPARE(found, QList<QGraphicsItem*>{marker});
    // Without a view the marker is its own 20 units.
    scene.ItemsAt(found, QPointF(2150, 2150), nullptr);
    QVERIFY(found.isEmpty());
    scene.ItemsAt(found, QPointF(2010, 2010), nullptr);
    QCOMPARE(found, QList<QGraphicsItem*>{marker});
    scene.ItemsAt(found, QPointF(5000, 5000), view.viewport());
    QVERIFY(found.isEmpty());
}

void TestCmnSceneWidget::savePdfAndPostScript_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("magic");
    QTest::newRow("pdf") << "chart.pdf" << QByteArray("%PDF-");
    QTest::newRow("ps") << "chart.ps" << QByteArray("%!PS");
    QTest::newRow("PS in upper case") << "chart.PS" << QByteArray("%!PS");
}

// Follows a save from the click to the finished file. The suffix selects the format regardless of
// case, while the file keeps the name exactly as typed.
void TestCmnSceneWidget::savePdfAndPostScript()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, magic);
    // PostScript output depends on an external converter, so those rows are skipped where none is
    // found. savePostScriptWithoutConverter covers that case.
    if (magic == "%!PS" && CmnFindPostScriptConverter().isEmpty())
        QSKIP("No PostScript converter is installed");
    MakeChart();
    widget->typedName = Path(name);
    QTest::mouseClick(widget->SaveButton(), Qt::LeftButton);
    QCOMPARE(widget->saveTitle, QStringLiteral("Save Pedigree"));
    QCOMPARE(widget->proposedName, QStringLiteral("Brindlow.pdf"));
    QCOMPARE(widget->filters.first(), QStringLiteral("PDF files (*.pdf)"));
    // Only the first filter and the last two have a fixed place. PNG must be somewhere in the
    // list, but the other image filters are left open.
    QCOMPARE(widget->filters.mid(widget->filters.size() - 2),
             (QStringList{"Scaled Vector Graphics files (*.svg)", "PostScript files (*.ps)"}));
    QVERIFY(widget->filters.contains(QStringLiteral("Portable Network Graphics files (*.png)")));
    QCOMPARE(client->populated.last(), CmnSceneContextSave);
    // The scene drawn for saving is separate from the one on screen and must be released when the
    // save is done.
    QVERIFY(!widget->ContextScene(CmnSceneContextSave));
    QCOMPARE(Head(Path(name), magic.size()), magic);
    // The requested file must be the only visible one, so no intermediate file may be left beside
    // it.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{name});
    if (magic == "%PDF-") {
        QCOMPARE(PdfPages(Path(name)), 1);
        // Only the offer to view the new file.
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.first().contains(QLatin1String("view")));
    } else {
        QVERIFY(messages.isEmpty());
    }
}

// Points PATH at an empty folder so that no converter can be found, whatever the machine has
// installed. The message must name the tool that is missing.
void TestCmnSceneWidget::savePostScriptWithoutConverter()
{
    MakeChart();
    QTemporaryDir emptyPath;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(emptyPath.path()));
    widget->typedName = Path(QStringLiteral("chart.ps"));
    QTest::mouseClick(widget->SaveButton(), Qt::LeftButton);
    // Restored before the first check, because a failing check returns at once and would leave
    // later tests with the empty PATH.
    qputenv("PATH", path);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().contains(QLatin1String("pdftops")), qPrintable(messages.first()));
    // Hidden files are listed too, so a leftover temporary file would also be noticed.
    QVERIFY(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestCmnSceneWidget::saveSvg()
{
    // A page twice as wide as high: the paper's full width and half its height.
    CmnPrintMargins margins;
    margins.useDefaultMargins = false;
    const QPrinter reference;
    QSizeF paperMm = reference.pageLayout().pageSize().size(QPageSize::Millimeter);
    if (paperMm.width() < paperMm.height())
        paperMm.transpose();
    // What remains of the height is shared between top and bottom. For A4 that is (210 - 297 / 2)
    // / 2 = 30.75 mm each, leaving a page of 297 by 148.5 mm.
    const double vertical = (paperMm.height() - paperMm.width() / 2) / 2;
    margins.left = margins.right = Length(2, 0);
    margins.top = margins.bottom = Length(2, vertical);
    MakeChart(&margins);
    // Not exact, because the page layout rounds the margins.
    QVERIFY(qAbs(widget->PageRect().width() / widget->PageRect().height() - 2.0) < 0.001);

    widget->typedName = Path(QStringLiteral("chart.svg"));
    widget->editImage = [](CmnSaveImageParams& params) { params.resolution = 150; };
    QTest::mouseClick(widget->SaveButton(), Qt::LeftButton);
    QCOMPARE(widget->imageKind, 14u);
    QCOMPARE(widget->proposal.width, 1024.0);
    // The proposed height is open. It follows from the page's shape, so a width of 1024 on this
    // 2:1 page gives the 512 in the viewBox.
    QVERIFY(widget->proposal.height <= 0);
    const QByteArray svg = Contents(Path(QStringLiteral("chart.svg")));
    QVERIFY2(svg.contains("viewBox=\"0 0 1024 512\""), svg.left(600).constData());
    // Printed at the resolution asked for, not at 72 dots per inch.
    QString message;
    // At 150 dots per inch, 1024 by 512 pixels print at about 6.83 by 3.41 inches. At 72 they
    // would print about twice as large.
    QVERIFY2(SvgPrintedAt(Path(QStringLiteral("chart.svg")), QSizeF(1024, 512), 150, &message),
             qPrintable(message));
    QVERIFY(svg.contains("<title>Pedigree</title>"));
    QVERIFY(svg.contains("<desc>A pedigree created with Brindlow</desc>"));
    QVERIFY(svg.trimmed().endsWith("</svg>"));
    QCOMPARE(messages.size(), 1); // the offer to view it
}

// A negative width keeps the widget's proposal. Only the width in the expected size counts; the
// height is worked out from the page's shape, as it depends on the default paper.
void TestCmnSceneWidget::saveRaster_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("width");
    QTest::addColumn<QSize>("expectedSize");
    QTest::newRow("png as proposed") << "chart.png" << QByteArray("png") << 6 << -1.0 << QSize(1024, 0);
    // Five inches at the 100 dots per inch set by the test make 500 pixels. The tiff row gives its
    // width in pixels, so the resolution does not change it.
    QTest::newRow("jpeg in inches") << "chart.jpg" << QByteArray("jpeg") << 2 << 5.0 << QSize(500, 0);
    QTest::newRow("tiff") << "chart.tif" << QByteArray("tiff") << 6 << 300.0 << QSize(300, 0);
}

void TestCmnSceneWidget::saveRaster()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(int, unit);
    QFETCH(double, width);
    QFETCH(QSize, expectedSize);
    if (!QImageWriter::supportedImageFormats().contains(format))
        QSKIP("The image format is not installed");
    MakeChart();
    const double aspect = widget->PageRect().width() / widget->PageRect().height();
    QByteArray smallest;
    // The higher quality comes first, so the JPEG written in the second pass must be smaller. The
    // other formats are saved twice as well, but their sizes are not compared.
    for (int quality : {90, 5}) {
        widget->typedName = Path(name);
        widget->editImage = [=](CmnSaveImageParams& params) {
            params.quality = quality;
            if (width > 0) {
                params.unit = unit;
                params.resolution = 100;
                params.width = width;
                // Keeps the page's own proportions, which the height check further down assumes.
                params.height = width / aspect;
            }
        };
        // The second pass saves over the file of the first, so the replace question must be
        // answered with Yes or the old picture would be read again.
        Answer(true);
        QTest::mouseClick(widget->SaveButton(), Qt::LeftButton);
        QCOMPARE(widget->imageKind, 1u);
        QCOMPARE(widget->proposal.width, 1024.0);
        QImageReader reader(Path(name));
        QCOMPARE(reader.format(), format);
        QCOMPARE(reader.size().width(), expectedSize.width());
        QCOMPARE(reader.size().height(), int(expectedSize.width() / aspect + 0.5));
        const QImage image = reader.read();
        // The page is white and the frame at its edge is black.
        QCOMPARE(QColor(image.pixel(image.width() / 2, image.height() / 5)).lightness() > 240, true);
        // The frame is only 20 printer dots wide. On a page 13000 dots wide saved at 300 pixels it
        // covers less than half a pixel and may be blended to grey, so the darkest of the top
        // three rows is compared with a mild limit.
        int edge = 255;
        for (int y = 0; y < 3; ++y)
            edge = qMin(edge, QColor(image.pixel(image.width() / 2, y)).lightness());
        QVERIFY2(edge < 200, qPrintable(QString::number(edge)));
        const QByteArray bytes = Contents(Path(name));
        if (format == "jpeg" && !smallest.isEmpty())
            QVERIFY(bytes.size() < smallest.size());
        smallest = bytes;
    }
}

void TestCmnSceneWidget::nameWithoutSuffix_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QByteArray>("magic");
    QTest::newRow("pdf filter") << "PDF files (*.pdf)" << "chart.pdf" << QByteArray("%PDF-");
    // The escape ends before the P, which is not a hexadecimal digit, so the array holds one byte
    // 0x89 followed by "PNG".
    QTest::newRow("png filter") << "Portable Network Graphics files (*.png)" << "chart.png"
                                << QByteArray("\x89PNG");
    QTest::newRow("svg filter") << "Scaled Vector Graphics files (*.svg)" << "chart.svg" << QByteArray("<?xml");
}

// The chosen filter has to decide both the suffix and the format. The listing shows the final
// name, and the first bytes show that the contents match it.
void TestCmnSceneWidget::nameWithoutSuffix()
{
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    QFETCH(QByteArray, magic);
    MakeChart();
    widget->typedName = Path(QStringLiteral("chart"));
    widget->filter = filter;
    QTest::mouseClick(widget->SaveButton(), Qt::LeftButton);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{expected});
    QCOMPARE(Head(Path(expected), magic.size()), magic);
}

// The number is how often the Down key is pressed in the filter combo, starting from the first
// filter. The second filter is JPEG, hence the skip when that format is not installed.
void TestCmnSceneWidget::saveDialogAddsFilterSuffix_data()
{
    QTest::addColumn<int>("filterSteps");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first filter") << 0 << "chart.pdf";
    QTest::newRow("next filter") << 1 << "chart.jpg";
}

// Uses the real dialog. The click doesn't return until the dialog closes, so the steps are queued
// on a timer beforehand and run inside the dialog's own event loop.
void TestCmnSceneWidget::saveDialogAddsFilterSuffix()
{
    QFETCH(int, filterSteps);
    QFETCH(QString, expected);
    if (!QImageWriter::supportedImageFormats().contains("jpg"))
        QSKIP("JPEG is not installed");
    MakeChart();
    widget->realSaveDialog = true;
    QString title;
    // The user picks a filter in the dialog's own combo and types a bare name.
    QTimer::singleShot(0, this, [&] {
        QFileDialog* dialog = nullptr;
        // The timer may fire before the dialog has become the active one, so the lookup is
        // repeated until it succeeds or times out.
        QTRY_VERIFY((dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())));
        title = dialog->windowTitle();
        // The name typed below has no path, so it is resolved against this folder.
        dialog->setDirectory(dir->path());
        // These object names belong to Qt's own file dialog. A native system dialog has no such
        // children, so the widget must not use one here.
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        for (int i = 0; i < filterSteps; ++i)
            QTest::keyClick(types, Qt::Key_Down);
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        edit->setText(QStringLiteral("chart"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QTest::mouseClick(widget->SaveButton(), Qt::LeftButton);
    // The lambda writes the title by reference. That works because the dialog has closed by the
    // time the click returns.
    QCOMPARE(title, QStringLiteral("Save Pedigree"));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{expected});
}

void TestCmnSceneWidget::replaceExisting_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("replace");
    QTest::newRow("chart.png kept") << "chart.png" << false;
    QTest::newRow("chart without suffix kept") << "chart" << false;
    QTest::newRow("chart without suffix replaced") << "chart" << true;
}

void TestCmnSceneWidget::replaceExisting()
{
    QFETCH(QString, typed);
    QFETCH(bool, replace);
    MakeChart();
    const QString target = Path(QStringLiteral("chart.png"));
    WriteFile(target, "old picture");
    Answer(replace);
    widget->typedName = Path(typed);
    widget->filter = QStringLiteral("Portable Network Graphics files (*.png)");
    QTest::mouseClick(widget->SaveButton(), Qt::LeftButton);
    QVERIFY(!messages.isEmpty());
    // The question must name chart.png even when only "chart" was typed. The suffix has to be
    // added before looking for an existing file, or that file would be overwritten without asking.
    QVERIFY2(messages.first().contains(QLatin1String("chart.png already exists")), qPrintable(messages.first()));
    if (replace) {
        QCOMPARE(Head(target, 4), QByteArray("\x89PNG"));
    } else {
        QCOMPARE(Contents(target), QByteArray("old picture"));
        QCOMPARE(messages.size(), 1);
        // After a refusal the client is never asked to draw, so the question comes before any work
        // on the scene.
        QVERIFY(!client->populated.contains(CmnSceneContextSave));
    }
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"chart.png"});
}

void TestCmnSceneWidget::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("pdf") << "chart.pdf";
    QTest::newRow("svg") << "chart.svg";
    QTest::newRow("png") << "chart.png";
    QTest::newRow("ps") << "chart.ps";
}

// A save that breaks off must leave the old file byte for byte as it was, so the target can't be
// written in place before the new contents are complete.
void TestCmnSceneWidget::failedSaveKeepsOldFile()
{
    QFETCH(QString, name);
    MakeChart();
    const QString target = Path(name);
    WriteFile(target, "old contents");
    Answer(true);
    widget->typedName = target;
    {
        // Any file grows no further than 200 bytes: every writer fails part way.
        FileSizeLimit limit(200);
        // The limit ends with this block, after the old file was written and before the results
        // are read, so it affects the save alone.
        QTest::mouseClick(widget->SaveButton(), Qt::LeftButton);
    }
    // The first message is the question whether to replace the file, the second the failure. No
    // offer to view the file may follow a failed save.
    QCOMPARE(messages.size(), 2);
    QVERIFY2(messages.last().startsWith(QStringLiteral("Failed to save to '%1'").arg(target)),
             qPrintable(messages.last()));
    QCOMPARE(Contents(target), QByteArray("old contents"));
    // Hidden entries are included, so a partly written temporary file would be found.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

void TestCmnSceneWidget::unwritableFolder()
{
    MakeChart();
    // A folder that cannot exist, since its parent is a file: no privilege gets round that.
    WriteFile(Path(QStringLiteral("file")), "x");
    for (const QString& name : {QStringLiteral("chart.pdf"), QStringLiteral("chart.svg"), QStringLiteral("chart.png")}) {
        // Cleared for each format so that the count of one applies to each save on its own.
        // Nothing exists at the path, so no replace question comes before the failure.
        messages.clear();
        widget->typedName = Path(QStringLiteral("file/") + name);
        QTest::mouseClick(widget->SaveButton(), Qt::LeftButton);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().startsWith(QLatin1String("Failed to save to")), qPrintable(messages.first()));
    }
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"file"});
}

void TestCmnSceneWidget::notAFileIsRefused_data()
{
    // The shared rows must supply the columns name, print and notAFile, which the test fetches.
    AddDrawingNotAFileRows();
}

// A chart saved or printed under a name taken by a FIFO, a device or a folder is refused with a message that names
// it, which stays as it was: the file would replace it.
void TestCmnSceneWidget::notAFileIsRefused()
{
    QFETCH(QString, name);
    QFETCH(bool, print);
    QFETCH(ENotAFile, notAFile);
    const QString suffix = QFileInfo(name).suffix();
    // Only raster formats depend on installed image plugins, so the rows for the other kinds
    // always run.
    if (CmnDrawingFileKindOf(name) == ECmnDrawingFileKind::Raster
        && !QImageWriter::supportedImageFormats().contains(suffix.toLatin1()))
        QSKIP("the image format is not installed");
    MakeChart();
    const QString path = Path(name);
    MAKE_NOT_A_FILE(notAFile, path);
    // Any replace question is answered with Yes, so the refusal can't be the result of a declined
    // question.
    Answer(true);
    if (print) {
        widget->printFile = path;
        widget->PrintButtonSet().printAction->trigger();
    } else {
        widget->typedName = path;
        QTest::mouseClick(widget->SaveButton(), Qt::LeftButton);
    }
    QVERIFY(!messages.isEmpty());
    const QString refusal = QStringLiteral("%1 is not a file").arg(QDir::toNativeSeparators(path));
    // The last message is the one checked, because a replace question may have come first. The
    // path is compared with the system's own separators, as the message shows it.
    QVERIFY2(messages.last().endsWith(refusal), qPrintable(messages.last()));
    QVERIFY2(IsStillNotAFile(notAFile, path), "replaced");
    // FIFOs and device files are listed only with QDir::System, and temporary leftovers only with
    // QDir::Hidden. Without the first flag the entry itself would seem to be missing.
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{name});
}

void TestCmnSceneWidget::print()
{
    MakeChart();
    widget->printFile = Path(QStringLiteral("printed.pdf"));
    widget->PrintButtonSet().printAction->trigger();
    QCOMPARE(widget->printDialogs, 1);
    QVERIFY(client->populated.contains(CmnSceneContextPrint));
    // As with saving, the scene made for printing is gone once the job is done.
    QVERIFY(!widget->ContextScene(CmnSceneContextPrint));
    QCOMPARE(PdfPages(widget->printFile), 1);
    QVERIFY(messages.isEmpty());

    // Cancelled: nothing printed, nothing said.
    widget->acceptPrint = false;
    widget->printFile = Path(QStringLiteral("cancelled.pdf"));
    widget->PrintButtonSet().printAction->trigger();
    QVERIFY(!QFile::exists(widget->printFile));
    QVERIFY(messages.isEmpty());
}

// No print file is set, so the dialog accepts the printer unchanged. The failure must be reported
// in exactly one message.
void TestCmnSceneWidget::printerThatRefuses()
{
    MakeChart();
    // With a printer installed the same steps would send a real page, so the test runs only on
    // machines without one.
    if (!QPrinterInfo::availablePrinters().isEmpty())
        QSKIP("A real printer would print");
    // A file printer without a file cannot start.
    widget->PrintButtonSet().printAction->trigger();
    QCOMPARE(widget->printDialogs, 1);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith(QLatin1String("Printing failed")), qPrintable(messages.first()));
}

void TestCmnSceneWidget::preview()
{
    MakeChart();
    // Removes the screen request made while building the chart, so the comparison below covers the
    // preview alone.
    client->populated.clear();
    widget->PrintButtonSet().previewAction->trigger();
    QCOMPARE(widget->previewTitle, QStringLiteral("Print Preview Pedigree"));
    QCOMPARE(widget->previewPages, 1);
    // One request for one page: the preview must not ask for its drawing twice or reuse the screen
    // context.
    QCOMPARE(client->populated, QList<ECmnSceneContextFlags>{CmnSceneContextPrintPreview});
    QVERIFY(!widget->ContextScene(CmnSceneContextPrintPreview));
}

// Supplies main with a QApplication, which widgets need before they can be created. The include
// after it brings in the meta-object code, needed because the Q_OBJECT class is declared in a
// source file.
QTEST_MAIN(TestCmnSceneWidget)
#include "tst_cmnscenewidget.moc"
