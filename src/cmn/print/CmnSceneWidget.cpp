/*
 * Shows a client's scene as a page on screen and prints, previews and saves it under the same page
 * setup. RebuildScene measures the page with a temporary printer, and the client fills the scene
 * through SignalPopulateScene. Printing, previewing and saving work the same way: PrepareScene
 * makes a scene for that use, the client fills it, RenderInto paints it and ReleaseScene drops it.
 * They rely on the page size RebuildScene measured, so they do nothing without a screen scene.
 * Changes of printer, paper, orientation or margins go into pageSetup or orientation first and
 * then rebuild the scene.
 */
#include "CmnSceneWidget.h"

#include "CmnAppInfo.h"
#include "CmnDialog.h"
#include "CmnFileUtils.h"
#include "CmnGraphicsScene.h"
#include "CmnLengthUnits.h"
#include "CmnMessageBox.h"
#include "CmnPaperSizeName.h"
#include "CmnPrintDialog.h"
#include "CmnPrintFile.h"
#include "CmnPrintMarginsDialog.h"
#include "CmnPrintPreviewDialogEx.h"
#include "CmnPrintPreviewGraphicsView.h"
#include "CmnPrinter.h"
#include "CmnPushButton.h"
#include "CmnSaveImageParamsDialog.h"
#include "CmnScenePrintDialog.h"
#include "CmnWidgetFactories.h"
#include "CmnZoomFactorCombo.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <memory>

namespace {

// Limits for the zoom the user sets, where 1.0 is 100%: from 1% to 1000%. ApplyFit may go beyond
// them.
constexpr double kMinZoom = 0.01;
constexpr double kMaxZoom = 10.0;
// The "Would you like to view the file" question's remembered answer.
constexpr int kOfferToViewId = 100;

} // namespace

CCmnSceneWidget::CCmnSceneWidget(unsigned options, int orientation, const CmnScenePageSetup& pageSetup,
                                 CmnSceneToolBarLists* toolBarLists, QWidget* parent)
    : CCmnWidget(parent),
      options(options),
      initialOrientation(orientation),
      clientPageSetup(pageSetup),
      orientation(orientation)
{
    BuildUi(toolBarLists);
}

CCmnSceneWidget::~CCmnSceneWidget()
{
    // The view must not show a scene that is going away, and controls that report while they are destroyed
    // (a zoom edit losing focus) must not reach a widget that is no longer one.
    view->setScene(nullptr);
    // The children are deleted by the base class destructor, after this class's own members are
    // gone, so their connections to this widget are cut here.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

// The button takes the current iconSize, so BuildUi sets that before it adds the first button.
CCmnToolButton* CCmnSceneWidget::AddToolButton(const QString& icon, const QString& toolTip, bool checkable,
                                               bool autoRepeat)
{
    CCmnToolButton* button =
        CreateCmnToolButton(QStringLiteral(":/cmn/toolbuttons/") + icon, iconSize, toolTip, checkable, autoRepeat);
    button->setParent(this);
    return button;
}

// Runs once from the constructor. Without toolBarLists the controls are laid out in rows below the
// view; with it they are handed to the caller to place. No scene is made here, so the controls
// stay disabled until RebuildScene has shown one.
void CCmnSceneWidget::BuildUi(CmnSceneToolBarLists* toolBarLists)
{
    pageSetup = clientPageSetup;
    orientation = initialOrientation;
    itemName = tr("Document");
    documentName = tr("Document");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view = new CCmnPrintPreviewGraphicsView(this);
    view->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    view->setBackgroundBrush(QColor(Qt::lightGray));
    view->setInteractive(options & Interactive);
    view->setDragMode(QGraphicsView::ScrollHandDrag);
    view->setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    connect(view, &CCmnPrintPreviewGraphicsView::resized, this, &CCmnSceneWidget::Slot_resized_GraphicsView);
    layout->addWidget(view, 1);

    const int iconSide = style()->pixelMetric(QStyle::PM_ToolBarIconSize);
    iconSize = QSize(iconSide, iconSide);
    const bool textButtons = options & TextButtons;

    QList<QWidget*> commands;
    if (options & SaveControl) {
        if (textButtons)
            saveButton = new CCmnPushButton(this);
        else
            saveButton = AddToolButton(QStringLiteral("floppydisk"), QString(), false, false);
        connect(saveButton, &QAbstractButton::clicked, this, &CCmnSceneWidget::Slot_clicked_Save);
        commands << saveButton;
    }
    const bool canPrint = options & (PrintWithPrintDialog | PrintWithScenePrintDialog);
    // Print and preview share one button when both exist as text buttons and the client does not
    // forbid it. printButton and previewButton are then not created, which UpdateTexts and
    // UpdateEnabling allow for.
    if (textButtons && !(options & NeverCombinePrintButtons) && canPrint && (options & PreviewControl)) {
        // SLOT makes plain text of the slot names, so renaming one of these slots still compiles
        // here but breaks the connection at run time.
        commands << printButtonSet.Create(this, this, SLOT(Slot_triggered_Print()),
                                          SLOT(Slot_triggered_PrintPreview()));
    } else {
        if (canPrint) {
            if (textButtons)
                printButton = new CCmnPushButton(this);
            else
                printButton = AddToolButton(QStringLiteral("print"), QString(), false, false);
            connect(printButton, &QAbstractButton::clicked, this, &CCmnSceneWidget::Slot_clicked_Print);
            commands << printButton;
        }
        if (options & PreviewControl) {
            if (textButtons)
                previewButton = new CCmnPushButton(this);
            else
                previewButton = AddToolButton(QStringLiteral("printpreview"), QString(), false, false);
            connect(previewButton, &QAbstractButton::clicked, this, &CCmnSceneWidget::Slot_clicked_PrintPreview);
            commands << previewButton;
        }
    }

    // The list is read once and kept, because the printer combo refers to it by position: item 0
    // is the default and item i + 1 is printers[i].
    printers = QPrinterInfo::availablePrinters();
    const QString defaultName = QPrinterInfo::defaultPrinterName();
    printerCombo = new CCmnComboBox(this);
    printerCombo->setMaxVisibleItems(30);
    QString defaultText = tr("Default");
    for (int i = 0; i < printers.size(); ++i) {
        if (!defaultName.isEmpty() && printers[i].printerName() == defaultName) {
            defaultPrinterIndex = i;
            defaultText += QStringLiteral(" (") + defaultName + QLatin1Char(')');
        }
    }
    // Connected further down, so filling this combo does not start
    // Slot_currentIndexChanged_Printer.
    printerCombo->addItem(defaultText);
    for (const QPrinterInfo& info : printers)
        printerCombo->addItem(info.printerName());
    printerCombo->setToolTip(tr("Select the printer"));
    paperCombo = new CCmnComboBox(this);
    paperCombo->setMaxVisibleItems(30);
    paperCombo->setToolTip(tr("Select the paper size"));
    connect(printerCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CCmnSceneWidget::Slot_currentIndexChanged_Printer);
    connect(paperCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CCmnSceneWidget::Slot_currentIndexChanged_PaperSize);

    landscapeButton = AddToolButton(QStringLiteral("layout-landscape"), tr("Landscape"), true, false);
    portraitButton = AddToolButton(QStringLiteral("layout-portrait"), tr("Portrait"), true, false);
    orientationGroup = new QButtonGroup(this);
    // One of the two stays checked, since clicking the checked button of an exclusive group does
    // not release it.
    orientationGroup->setExclusive(true);
    orientationGroup->addButton(landscapeButton);
    orientationGroup->addButton(portraitButton);
    connect(landscapeButton, &QAbstractButton::clicked, this, &CCmnSceneWidget::Slot_clicked_Landscape);
    connect(portraitButton, &QAbstractButton::clicked, this, &CCmnSceneWidget::Slot_clicked_Portrait);
    marginsButton = AddToolButton(QStringLiteral("margins"), tr("Margins"), false, false);
    connect(marginsButton, &QAbstractButton::clicked, this, &CCmnSceneWidget::Slot_clicked_Margins);
    fitWidthButton = AddToolButton(QStringLiteral("fit-width"), tr("Fit Width"), true, false);
    fitPageButton = AddToolButton(QStringLiteral("fit-page"), tr("Fit Page"), true, false);
    connect(fitWidthButton, &QAbstractButton::clicked, this, &CCmnSceneWidget::Slot_clicked_FitWidth);
    connect(fitPageButton, &QAbstractButton::clicked, this, &CCmnSceneWidget::Slot_clicked_FitPage);
    fitPageButton->setChecked(true);
    // With NoZoomCombo the pointer stays null, and the code that uses the combo tests it.
    if (!(options & NoZoomCombo)) {
        zoomCombo = CmnCreateZoomFactorCombo(this);
        zoomCombo->setToolTip(tr("Zoom"));
        connect(zoomCombo->lineEdit(), &QLineEdit::editingFinished, this,
                &CCmnSceneWidget::Slot_editingFinished_ZoomFactor);
        // Picking an entry and finishing an edit share one slot, which reads the text of the edit
        // and not the index.
        connect(zoomCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &CCmnSceneWidget::Slot_editingFinished_ZoomFactor);
    }
    // Auto-repeat keeps zooming while the button is held down.
    zoomInButton = AddToolButton(QStringLiteral("zoom-in"), tr("Zoom In"), false, true);
    zoomOutButton = AddToolButton(QStringLiteral("zoom-out"), tr("Zoom Out"), false, true);
    connect(zoomInButton, &QAbstractButton::clicked, this, &CCmnSceneWidget::Slot_clicked_ZoomIn);
    connect(zoomOutButton, &QAbstractButton::clicked, this, &CCmnSceneWidget::Slot_clicked_ZoomOut);

    const QList<QWidget*> printerControls{printerCombo, paperCombo};
    const QList<QWidget*> orientationControls{landscapeButton, portraitButton};
    QList<QWidget*> zoomControls{fitWidthButton, fitPageButton};
    if (zoomCombo)
        zoomControls << zoomCombo;
    zoomControls << zoomInButton << zoomOutButton;
    if (toolBarLists) {
        toolBarLists->commands = commands.toVector();
        toolBarLists->printer = printerControls.toVector();
        toolBarLists->orientation = orientationControls.toVector();
        toolBarLists->margins = {marginsButton};
        toolBarLists->zoom = zoomControls.toVector();
    } else {
        const auto addRow = [layout](const QList<QWidget*>& widgets) {
            auto* row = new QHBoxLayout;
            for (QWidget* widget : widgets)
                row->addWidget(widget);
            row->addStretch(1);
            layout->addLayout(row);
        };
        if (!commands.isEmpty())
            addRow(commands);
        addRow(printerControls);
        addRow(orientationControls + QList<QWidget*>{marginsButton} + zoomControls);
    }

    {
        // The lock keeps these selections from rebuilding the scene through the slots while the
        // widget is still being built.
        CCmnSignalsLock lock(this);
        int printerIndex = -1;
        if (!pageSetup.printerName.isEmpty()) {
            for (int i = 0; i < printers.size() && printerIndex < 0; ++i) {
                if (printers[i].printerName().compare(pageSetup.printerName, Qt::CaseInsensitive) == 0)
                    printerIndex = i;
            }
        }
        // A printer that is no longer installed is forgotten, so that the combo, the paper list
        // and CreatePrinter agree on the default. The index of -1 then selects item 0 below.
        if (printerIndex < 0)
            pageSetup.printerName.clear();
        printerCombo->setCurrentIndex(printerIndex + 1);
        FillPaperCombo();
        (orientation == 1 ? landscapeButton : portraitButton)->setChecked(true);
    }
    UpdateTexts();
    UpdateEnabling();
}

void CCmnSceneWidget::SetItemName(const QString& name)
{
    itemName = name;
    UpdateTexts();
}

// Nothing on the widget shows this name; it is read when a printer is created, a preview opened or
// a file saved.
void CCmnSceneWidget::SetDocumentName(const QString& name)
{
    documentName = name;
}

// Returns the holder itself and not a copy, so that PrepareScene and ReleaseScene can replace or
// clear the scene in it. A context with none of the three tested bits gets the save scene.
QSharedPointer<CCmnGraphicsScene>& CCmnSceneWidget::ContextScene(ECmnSceneContextFlags context)
{
    if (context & CmnSceneContextScreen)
        return screenScene;
    if (context & CmnSceneContextPrint)
        return printScene;
    if (context & CmnSceneContextPrintPreview)
        return previewScene;
    return saveScene;
}

// Lists the papers of the chosen printer, or of the system's default when none is named. It may
// also change pageSetup.defaultPaper, so it has to run before a printer is created from the setup.
void CCmnSceneWidget::FillPaperCombo()
{
    CCmnSignalsLock lock(this);
    paperCombo->clear();
    QPrinterInfo info;
    for (const QPrinterInfo& candidate : printers) {
        if (!pageSetup.printerName.isEmpty()
            && candidate.printerName().compare(pageSetup.printerName, Qt::CaseInsensitive) == 0)
            info = candidate;
    }
    if (info.isNull())
        info = QPrinterInfo::defaultPrinter();
    // Made just to learn which paper the printer uses by itself, for a text such as "Default
    // (A4)".
    const CCmnPrinter printer(info, QPrinter::HighResolution);
    const QString currentName = CmnPaperSizeName(printer.pageLayout().pageSize().id(), false);
    QString defaultText = tr("Default");
    if (!currentName.isEmpty())
        defaultText += QStringLiteral(" (") + currentName + QLatin1Char(')');
    paperCombo->addItem(defaultText);
    bool previousCustom = false;
    for (const QPageSize& size : info.supportedPageSizes()) {
        const int code = size.id();
        // Only code 30 is a custom size: a run of them is one entry.
        const bool custom = code == QPageSize::Custom;
        if (custom && previousCustom)
            continue;
        previousCustom = custom;
        paperCombo->addItem(CmnPaperSizeName(code, true), code);
    }
    // A stored paper is taken up again when a printer is named and offers it. Otherwise item 0 is
    // selected and defaultPaper set, so that CreatePrinter does not ask for a paper the combo does
    // not show.
    int index = 0;
    if (!pageSetup.printerName.isEmpty() && !pageSetup.defaultPaper)
        index = qMax(0, paperCombo->findData(pageSetup.paperSize));
    if (index == 0)
        pageSetup.defaultPaper = true;
    paperCombo->setCurrentIndex(index);
}

// Builds a new printer from pageSetup and orientation; the caller owns it. Measuring, printing,
// previewing and writing PDF or PostScript files go through here, so that the page on screen has
// the geometry of the one that is output.
CCmnPrinter* CCmnSceneWidget::CreatePrinter() const
{
    CCmnPrinter* printer = nullptr;
    if (!pageSetup.printerName.isEmpty()) {
        for (const QPrinterInfo& info : printers) {
            if (!printer && info.printerName().compare(pageSetup.printerName, Qt::CaseInsensitive) == 0)
                printer = new CCmnPrinter(info, QPrinter::HighResolution);
        }
    }
    // Reached when no printer is named, and also when the named one is not in the list.
    if (!printer)
        printer = new CCmnPrinter(QPrinter::HighResolution);
    CmnSetPrinterCreator(printer);
    QString docName = CmnGetAppInfo()->applicationName;
    if (!documentName.isEmpty())
        docName += QStringLiteral(" - ") + documentName;
    printer->setDocName(docName);
    if (!pageSetup.defaultPaper)
        printer->setPageSize(QPageSize(QPageSize::PageSizeId(pageSetup.paperSize)));
    // Paper size and orientation come before the margins, because QPrinter checks margins against
    // the page layout in force when they are set.
    printer->setPageOrientation(orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    const CmnPrintMargins& margins = pageSetup.margins;
    // Full page takes precedence over margins of the client's own. With neither, the printer keeps
    // the margins it came with.
    if (margins.fullPage) {
        printer->setFullPage(true);
    } else if (!margins.useDefaultMargins) {
        // Measured from the paper's edges, whatever the print engine.
        const auto millimetres = [](const CmnLengthValue& length) {
            return CmnConvertLength(length.value, int(length.unit), 2);
        };
        printer->setPageMargins(QMarginsF(millimetres(margins.left), millimetres(margins.top),
                                          millimetres(margins.right), millimetres(margins.bottom)),
                                QPageLayout::Millimeter);
    }
    return printer;
}

// Drops the old scene of this context, lets the client supply one through SignalAllocateScene and
// makes a plain one if the holder is still empty. The holder keeps ownership: the returned pointer
// is good until the context is prepared again or released. pageRect and paperRect must have been
// measured before.
CCmnGraphicsScene* CCmnSceneWidget::PrepareScene(ECmnSceneContextFlags context)
{
    QSharedPointer<CCmnGraphicsScene>& scene = ContextScene(context);
    scene.reset();
    emit SignalAllocateScene(this, context);
    if (!scene)
        scene.reset(new CCmnGraphicsScene);
    scene->setSceneRect(pageRect);
    // On screen the paper around the page; elsewhere an opaque page.
    scene->addRect(context == CmnSceneContextScreen ? paperRect : pageRect, Qt::NoPen, QBrush(Qt::white));
    return scene.data();
}

void CCmnSceneWidget::ReleaseScene(ECmnSceneContextFlags context)
{
    ContextScene(context).reset();
}

// The view lets go of the scene before it is dropped. Without a scene UpdateEnabling turns the
// controls off.
void CCmnSceneWidget::ReleaseScreenScene()
{
    view->setScene(nullptr);
    screenScene.reset();
    UpdateEnabling();
}

// Measures the page, then makes, fills and shows a new screen scene. Callers change pageSetup and
// orientation first, since the temporary printer is built from them.
void CCmnSceneWidget::RebuildScene()
{
    ReleaseScreenScene();
    {
        const std::unique_ptr<CCmnPrinter> printer(CreatePrinter());
        printerResolution = QSizeF(printer->logicalDpiX(), printer->logicalDpiY());
        // Printer dots for one screen dot: 1200 dpi on a 96 dpi screen give 12.5. The zoom
        // functions use it to turn view scales into percentages of the real size.
        printerToScreen = double(printer->logicalDpiY()) / logicalDpiY();
        const QPageLayout layout = printer->pageLayout();
        const int resolution = printer->resolution();
        // Scene units are printer pixels with the origin at the top left of the printable area.
        // With margins of 100 pixels the page starts at (0, 0) and the paper at (-100, -100).
        const QRect page = layout.paintRectPixels(resolution);
        pageRect = QRectF(0, 0, page.width(), page.height());
        paperRect = QRectF(layout.fullRectPixels(resolution)).translated(-page.topLeft());
    }
    CCmnGraphicsScene* scene = PrepareScene(CmnSceneContextScreen);
    // Counted after PrepareScene has added its white rectangle. If the count is the same after the
    // signal, the client had nothing to show, and the widget goes back to the state without a
    // scene.
    const int before = scene->items().size();
    emit SignalPopulateScene(scene, CmnSceneContextScreen);
    // A client that rebuilt again from its handler has put its own scene in place already.
    if (screenScene.data() != scene)
        return;
    if (scene->items().size() == before) {
        ReleaseScreenScene();
        return;
    }
    view->setScene(scene);
    // Set to the paper and not the page, so that the margins can be scrolled into view.
    view->setSceneRect(paperRect);
    if (fitting)
        ApplyFit(false);
    UpdateZoomText();
    view->updateGeometry();
    UpdateEnabling();
}

// Scales the view to the paper for the current fit mode. Resizing and rebuilding pass false, which
// refits but does not scroll to the top; SetFitMode passes true.
void CCmnSceneWidget::ApplyFit(bool reposition)
{
    if (!screenScene || !(reposition || fitting))
        return;
    const QRectF target = paperRect;
    if (fitMode == FitPage) {
        view->fitInView(target, Qt::KeepAspectRatio);
        // One scroll step is the height of the paper as it now appears in the view.
        const int step = qRound(view->transform().mapRect(target).height());
        view->verticalScrollBar()->setSingleStep(step);
        view->verticalScrollBar()->setPageStep(step);
    } else if (fitMode == FitWidth && target.width() > 0) {
        // A viewport of 800 pixels and a paper 4000 units wide give a scale of 0.2. The height
        // plays no part, so a tall page runs out of view and is scrolled.
        const double scale = view->viewport()->width() / target.width();
        view->setTransform(QTransform::fromScale(scale, scale));
        // Keeps the horizontal position but moves to the top of the paper, so that choosing Fit
        // Width shows where the page begins.
        if (reposition && fitting) {
            QRectF visible = view->mapToScene(view->viewport()->rect()).boundingRect();
            visible.moveTop(target.top());
            view->ensureVisible(visible, 50, 50);
        }
    }
    // The scale relative to real size: 0.08 at 12.5 printer dots for one screen dot is 1.0, shown
    // as 100%. Zoom In and Zoom Out go on from this value.
    zoomFactor = view->transform().m11() * printerToScreen;
    UpdateZoomText();
}

// fitting is set before ApplyFit, which tests it, and stays on so that later resizes refit the
// view. The buttons are in no group, so both are set here.
void CCmnSceneWidget::SetFitMode(int mode)
{
    fitMode = mode;
    fitting = true;
    {
        CCmnSignalsLock lock(this);
        fitWidthButton->setChecked(mode == FitWidth);
        fitPageButton->setChecked(mode == FitPage);
    }
    ApplyFit(true);
}

// The reverse of the last step of ApplyFit: a factor of 1.0 at 12.5 printer dots for one screen
// dot gives a scale of 0.08. Turning fitting off keeps the zoom when the view is resized. The zoom
// text is left to the caller.
void CCmnSceneWidget::SetCustomZoom(double factor)
{
    fitting = false;
    fitMode = FitCustom;
    zoomFactor = qBound(kMinZoom, factor, kMaxZoom);
    const double scale = zoomFactor / printerToScreen;
    view->setTransform(QTransform::fromScale(scale, scale));
    CCmnSignalsLock lock(this);
    fitWidthButton->setChecked(false);
    fitPageButton->setChecked(false);
}

// Setting the text from code does not emit editingFinished, so this does not come back as a zoom
// request.
void CCmnSceneWidget::UpdateZoomText()
{
    if (zoomCombo)
        zoomCombo->lineEdit()->setText(QString::asprintf("%.1f%%", zoomFactor * 100.0));
}

void CCmnSceneWidget::Slot_resized_GraphicsView()
{
    // While a slot holds the lock, for instance during a rebuild, resizes are ignored;
    // RebuildScene fits the view itself.
    if (!SignalsLocked())
        ApplyFit(false);
}

void CCmnSceneWidget::Slot_clicked_FitWidth(bool)
{
    if (!SignalsLocked())
        SetFitMode(FitWidth);
}

void CCmnSceneWidget::Slot_clicked_FitPage(bool)
{
    if (!SignalsLocked())
        SetFitMode(FitPage);
}

void CCmnSceneWidget::Slot_clicked_ZoomIn(bool)
{
    if (SignalsLocked() || !screenScene)
        return;
    // Steps multiply, so zooming in and out again returns to the start: 100%, 110%, 100%. At the
    // limit this fails: 950% goes in to 1000% and back out to 909.1%.
    SetCustomZoom(zoomFactor * 1.1);
    UpdateZoomText();
}

void CCmnSceneWidget::Slot_clicked_ZoomOut(bool)
{
    if (SignalsLocked() || !screenScene)
        return;
    SetCustomZoom(zoomFactor / 1.1);
    UpdateZoomText();
}

void CCmnSceneWidget::Slot_editingFinished_ZoomFactor()
{
    if (SignalsLocked() || !zoomCombo)
        return;
    QString text = zoomCombo->lineEdit()->text();
    text.remove(QLatin1Char('%'));
    text = text.trimmed();
    bool ok = false;
    // Read in the user's locale first and then in the C locale, so that both 12,5 and 12.5 are
    // understood where the comma is the decimal separator. Unreadable text leaves the zoom as it
    // was.
    double value = locale().toDouble(text, &ok);
    if (!ok)
        value = text.toDouble(&ok);
    if (!ok)
        return;
    value = qBound(kMinZoom * 100, value, kMaxZoom * 100);
    SetCustomZoom(value / 100.0);
    CCmnSignalsLock lock(this);
    // Written here and not by UpdateZoomText, which would cut the entry to one decimal: 33.33
    // stays 33.33%.
    zoomCombo->lineEdit()->setText(QStringLiteral("%1%").arg(QString::number(value, 'g', 6)));
}

void CCmnSceneWidget::Slot_clicked_Landscape(bool checked)
{
    if (SignalsLocked() || !checked)
        return;
    // Held to the end of the slot, so it also covers the client's handlers of the signals sent by
    // the rebuild and below.
    CCmnSignalsLock lock(this);
    orientation = 1;
    RebuildScene();
    emit SignalOrientationChanged();
}

void CCmnSceneWidget::Slot_clicked_Portrait(bool checked)
{
    if (SignalsLocked() || !checked)
        return;
    CCmnSignalsLock lock(this);
    // Set before the rebuild, because CreatePrinter reads it.
    orientation = 0;
    RebuildScene();
    emit SignalOrientationChanged();
}

void CCmnSceneWidget::Slot_currentIndexChanged_Printer(int index)
{
    if (SignalsLocked())
        return;
    CCmnSignalsLock lock(this);
    // Item 0 is the default printer, so item 1 is printers[0]. The default is stored as an empty
    // name.
    if (index > 0 && index <= printers.size())
        pageSetup.printerName = printers[index - 1].printerName();
    else
        pageSetup.printerName.clear();
    // Comes before the rebuild, because a paper the new printer does not offer is replaced here by
    // its default.
    FillPaperCombo();
    RebuildScene();
    emit SignalPrintparamsChanged();
}

void CCmnSceneWidget::Slot_currentIndexChanged_PaperSize(int index)
{
    if (SignalsLocked())
        return;
    CCmnSignalsLock lock(this);
    if (index > 0) {
        pageSetup.paperSize = paperCombo->itemData(index).toInt();
        pageSetup.defaultPaper = false;
    } else {
        // paperSize keeps its old value, which CreatePrinter ignores while defaultPaper is set.
        pageSetup.defaultPaper = true;
    }
    RebuildScene();
    emit SignalPrintparamsChanged();
}

void CCmnSceneWidget::Slot_clicked_Margins(bool)
{
    if (SignalsLocked())
        return;
    CCmnSignalsLock lock(this);
    // The dialog works on a copy, so cancelling leaves the page setup and the scene as they were.
    CmnPrintMargins margins = pageSetup.margins;
    if (RunMarginsDialog(&margins) != QDialog::Accepted)
        return;
    pageSetup.margins = margins;
    RebuildScene();
    emit SignalPrintparamsChanged();
}

// Runs again when the item name changes. Tips take the name in lower case, as part of a sentence,
// and captions as given. Tool buttons get tips but no text.
void CCmnSceneWidget::UpdateTexts()
{
    const QString lower = itemName.toLower();
    const QString saveTip = tr("Save the %1 e.g. as a PDF file").arg(lower);
    const QString printTip = tr("Print the %1").arg(lower);
    const QString previewTip = tr("Print preview the %1").arg(lower);
    const bool textButtons = options & TextButtons;
    if (saveButton) {
        saveButton->setToolTip(saveTip);
        if (textButtons)
            saveButton->setText(tr("Save %1").arg(itemName));
    }
    if (printButtonSet.button) {
        printButtonSet.SetButtonText(tr("Print %1").arg(itemName));
        printButtonSet.SetPrintStatusTip(printTip);
        printButtonSet.SetPreviewStatusTip(previewTip);
    }
    if (printButton) {
        printButton->setToolTip(printTip);
        if (textButtons)
            printButton->setText(tr("Print %1").arg(itemName));
    }
    if (previewButton) {
        previewButton->setToolTip(previewTip);
        if (textButtons)
            previewButton->setText(tr("Print Preview %1").arg(itemName));
    }
}

void CCmnSceneWidget::UpdateEnabling()
{
    // Whether a screen scene exists decides for the whole set of controls. Entries that the
    // options left out are null and skipped.
    const bool on = screenScene;
    for (QWidget* widget : std::initializer_list<QWidget*>{saveButton, printButton, previewButton, fitWidthButton,
                                                           fitPageButton, zoomCombo, zoomInButton, zoomOutButton,
                                                           landscapeButton, portraitButton, marginsButton}) {
        if (widget)
            widget->setEnabled(on);
    }
    printButtonSet.SetEnabled(on);
    // A single entry in the printer combo leaves nothing to choose. Papers can be chosen just for
    // a named printer, since FillPaperCombo goes back to the default paper otherwise.
    const bool printerChoice = on && printerCombo->count() > 1;
    printerCombo->setEnabled(printerChoice);
    paperCombo->setEnabled(printerChoice && !pageSetup.printerName.isEmpty() && paperCombo->count() > 1);
}

// Takes a painter that is not yet active and begins and ends it itself. False means that the
// painter could not start on the device or did not end properly.
bool CCmnSceneWidget::RenderInto(QPainter* painter, QPaintDevice* device, CCmnGraphicsScene* scene) const
{
    if (!painter->begin(device))
        return false;
    painter->fillRect(painter->window(), QColor(255, 255, 255, 0));
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // Empty rectangles stand for the whole scene rectangle, which PrepareScene set to the page,
    // and the whole device. The scene is scaled to fit without distortion.
    scene->render(painter, QRectF(), QRectF(), Qt::KeepAspectRatio);
    return painter->end();
}

void CCmnSceneWidget::Warn(const QString& text)
{
    ShowMessageDontAskAgain(true, this, QString(), text, nullptr);
}

void CCmnSceneWidget::Slot_clicked_Print(bool)
{
    Print();
}

void CCmnSceneWidget::Slot_triggered_Print()
{
    Print();
}

// The scene is filled before the dialog appears and released at the end, whether the user prints
// or cancels. A cancelled dialog gives no message.
void CCmnSceneWidget::Print()
{
    if (!screenScene)
        return;
    CCmnGraphicsScene* scene = PrepareScene(CmnSceneContextPrint);
    emit SignalPopulateScene(scene, CmnSceneContextPrint);
    const std::unique_ptr<CCmnPrinter> printer(CreatePrinter());
    if ((options & (PrintWithPrintDialog | PrintWithScenePrintDialog)) && RunPrintDialog(printer.get()) == QDialog::Accepted) {
        // The callback uses the scene through a plain pointer, so the scene must not be released
        // before this call returns.
        const QString error = CmnPrintAsChosen(printer.get(), [this, scene](QPrinter* target) {
            QPainter painter;
            return RenderInto(&painter, target, scene);
        });
        if (!error.isEmpty())
            Warn(error);
    }
    ReleaseScene(CmnSceneContextPrint);
}

void CCmnSceneWidget::Slot_clicked_PrintPreview(bool)
{
    Preview();
}

void CCmnSceneWidget::Slot_triggered_PrintPreview()
{
    Preview();
}

// The scenes stay alive while the dialog is open, because Slot_paintRequested_printPreview draws
// from them whenever the dialog asks for its pages. They are released after the dialog has been
// destroyed.
void CCmnSceneWidget::Preview()
{
    if (!screenScene)
        return;
    CCmnGraphicsScene* scene = PrepareScene(CmnSceneContextPrintPreview);
    emit SignalPopulateScene(scene, CmnSceneContextPrintPreview);
    // Built ahead of time, so that printing from within the preview finds the client's print
    // version of the scene.
    if (options & SeparatePrintScene)
        emit SignalPopulateScene(PrepareScene(CmnSceneContextPrint), CmnSceneContextPrint);
    if (!scene->items().isEmpty()) {
        // Declared first: the dialog's pages belong to the printer and go before it.
        const std::unique_ptr<CCmnPrinter> printer(CreatePrinter());
        // Hands on the choice of print dialog, so that the preview gets the same kind as the
        // widget.
        const unsigned previewOptions =
            (options & PrintWithScenePrintDialog) ? unsigned(CCmnPrintPreviewDialogEx::ScenePrintDialog) : 0u;
        CCmnPrintPreviewDialogEx dialog(previewOptions, printer.get(), this);
        dialog.setWindowTitle(tr("Print Preview %1").arg(itemName));
        dialog.SetDocumentName(documentName);
        connect(&dialog, &CCmnPrintPreviewDialogEx::paintRequested, this,
                &CCmnSceneWidget::Slot_paintRequested_printPreview);
        RunPreviewDialog(&dialog);
    }
    ReleaseScene(CmnSceneContextPrintPreview);
    if (options & SeparatePrintScene)
        ReleaseScene(CmnSceneContextPrint);
}

void CCmnSceneWidget::Slot_paintRequested_printPreview(QPrinter* printer)
{
    CCmnGraphicsScene* scene = previewScene.data();
    // The same signal serves the pages on screen and real output. Real output takes the separate
    // print scene if there is one, and the preview scene otherwise.
    if (!CmnIsPrinterInPreviewMode(printer) && (options & SeparatePrintScene) && printScene)
        scene = printScene.data();
    if (!scene)
        return;
    QPainter painter;
    RenderInto(&painter, printer, scene);
}

void CCmnSceneWidget::Slot_clicked_Save(bool)
{
    if (!screenScene)
        return;
    // Asks for the name, completes it, confirms a replacement and only then has the client fill a
    // scene, so that cancelling early costs no drawing.
    const QStringList filters = CmnDrawingFileFilters();
    QString baseName = CmnGetAppInfo()->CompactProductName();
    if (baseName.isEmpty())
        baseName = documentName;
    QString fileName, filter;
    if (!AskSaveFileName(tr("Save %1").arg(itemName), baseName + QStringLiteral(".pdf"), filters, &fileName, &filter)
        || fileName.isEmpty())
        return;

    // A name without a suffix we can write takes the chosen filter's, so that "chart" under the PNG filter
    // is a PNG; the user is asked before any existing file of that name is replaced.
    fileName = CmnCompleteDrawingFileName(fileName, filter);
    if (!CmnConfirmReplaceFile(this, fileName))
        return;

    CCmnGraphicsScene* scene = PrepareScene(CmnSceneContextSave);
    emit SignalPopulateScene(scene, CmnSceneContextSave);
    // Stays false with an empty error when the user cancels the size dialog, so that neither a
    // warning nor the offer to view the file follows.
    bool written = false;
    const QString error = SaveTo(fileName, scene, &written);
    ReleaseScene(CmnSceneContextSave);
    if (!error.isEmpty())
        Warn(error);
    else if (written)
        CmnOfferToViewFile(this, fileName, kOfferToViewId);
}

// Chooses the writer by the kind of file the name stands for. Returns the error text, which is
// empty on success and also when the user cancelled; offerToView tells the two apart for SVG and
// raster files.
QString CCmnSceneWidget::SaveTo(const QString& fileName, CCmnGraphicsScene* scene, bool* offerToView)
{
    *offerToView = false;
    const CmnDrawingPainter paint = [this, scene](QPaintDevice* device) {
        QPainter painter;
        return RenderInto(&painter, device, scene);
    };
    const ECmnDrawingFileKind kind = CmnDrawingFileKindOf(fileName);
    // These kinds are pages written through a printer with the current page setup, so no size is
    // asked for.
    if (kind == ECmnDrawingFileKind::Pdf || kind == ECmnDrawingFileKind::PostScript) {
        const bool postScript = kind == ECmnDrawingFileKind::PostScript;
        const std::unique_ptr<CCmnPrinter> printer(CreatePrinter());
        const QString error =
            CmnPrintToFile(printer.get(), fileName, postScript, [&paint](QPrinter* target) { paint(target); });
        *offerToView = error.isEmpty() && !postScript;
        return error;
    }
    if (kind == ECmnDrawingFileKind::Svg)
        return SaveSvg(fileName, paint, offerToView);
    return SaveImage(fileName, paint, offerToView);
}

QString CCmnSceneWidget::SaveSvg(const QString& fileName, const CmnDrawingPainter& paint, bool* written)
{
    CmnSaveImageParams params;
    // The longer side is proposed as 1024 pixels and the other stays at -1, which Normalise reads
    // as not given: a page twice as wide as high gives 1024 x 512. A page without height counts as
    // square.
    params.aspectRatio = pageRect.height() > 0 ? pageRect.width() / pageRect.height() : 1.0;
    (params.aspectRatio > 1.0 ? params.width : params.height) = 1024;
    const unsigned kind = CmnSaveImageParams::FixedUnit | CmnSaveImageParams::FixedAspectRatio | CmnSaveImageParams::Svg;
    if (RunSaveImageParamsDialog(kind, &params) != QDialog::Accepted)
        return QString();
    // The fixed unit keeps the lengths in pixels, so rounding is enough here, unlike in SaveImage.
    const QString error = CmnSaveSvgDrawing(
        fileName, int(params.width + 0.5), int(params.height + 0.5), params.resolution, documentName,
        tr("A %1 created with %2").arg(itemName.toLower(), CmnGetAppInfo()->applicationName), paint);
    *written = error.isEmpty();
    return error;
}

QString CCmnSceneWidget::SaveImage(const QString& fileName, const CmnDrawingPainter& paint, bool* written)
{
    CmnSaveImageParams params;
    params.aspectRatio = pageRect.height() > 0 ? pageRect.width() / pageRect.height() : 1.0;
    (params.aspectRatio > 1.0 ? params.width : params.height) = 1024;
    if (RunSaveImageParamsDialog(CmnSaveImageParams::Raster, &params) != QDialog::Accepted)
        return QString();
    // The user may have chosen another unit, so lengths are turned into pixels at the chosen
    // resolution: 8 inches at 300 dpi give 2400.
    const auto toPixels = [&params](double length) {
        if (params.unit != QPrinter::DevicePixel)
            length = CmnConvertImageLength(QPrinter::DevicePixel, length, params.unit, params.resolution);
        return qint64(length + 0.5);
    };
    const QString error = CmnSaveRasterDrawing(fileName, toPixels(params.width), toPixels(params.height),
                                               params.resolution, params.quality, paint);
    *written = error.isEmpty();
    return error;
}

bool CCmnSceneWidget::AskSaveFileName(const QString& title, const QString& proposedName, const QStringList& filters,
                                      QString* fileName, QString* selectedFilter)
{
    return CmnAskDrawingFileName(this, QStringLiteral("Chart"), title, proposedName, filters, fileName,
                                 selectedFilter);
}

int CCmnSceneWidget::RunPrintDialog(QPrinter* printer)
{
    // When both print options are set, the full print dialog is the one shown.
    if (options & PrintWithPrintDialog) {
        CCmnPrintDialog dialog(printer, this);
        dialog.setWindowTitle(tr("Print %1").arg(itemName));
        return dialog.exec();
    }
    CCmnScenePrintDialog dialog(printer, this);
    dialog.setWindowTitle(tr("Print %1").arg(itemName));
    return dialog.Run();
}

int CCmnSceneWidget::RunPreviewDialog(CCmnPrintPreviewDialogEx* dialog)
{
    return CmnExecModal(dialog);
}

int CCmnSceneWidget::RunMarginsDialog(CmnPrintMargins* margins)
{
    CCmnPrintMarginsDialog dialog(*margins, this);
    const int result = dialog.Exec();
    // The caller's margins are written just on acceptance, so they are unchanged after a cancel.
    if (result == QDialog::Accepted)
        *margins = dialog.Margins();
    return result;
}

int CCmnSceneWidget::RunSaveImageParamsDialog(unsigned kind, CmnSaveImageParams* params)
{
    return CmnRunSaveImageParamsDialog(this, kind, params);
}
