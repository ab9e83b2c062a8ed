/*
 * Shows a print preview with a tool bar for zoom, navigation, orientation and view mode, and
 * prints from it. The options given to the constructor decide which groups exist; the pointers of
 * absent groups stay null and are tested before use. Actions drive the preview widget, whose
 * previewChanged signal brings the page number, page count and zoom text up to date. Printing goes
 * to a file when the printer's format is not native, else through a print dialog; success accepts
 * the dialog, while a failure is reported and leaves it open.
 */
#include "CmnPrintPreviewDialogEx.h"

#include "CmnControls.h"
#include "CmnDrawingFile.h"
#include "CmnFileUtils.h"
#include "CmnLabel.h"
#include "CmnLineEdit.h"
#include "CmnMessageBox.h"
#include "CmnPrintDialog.h"
#include "CmnPrintFile.h"
#include "CmnPrintPreviewWidgetEx.h"
#include "CmnPrinter.h"
#include "CmnSaveFileDialog.h"
#include "CmnScenePrintDialog.h"
#include "CmnWidgetFactories.h"
#include "CmnZoomFactorCombo.h"

#include <QActionGroup>
#include <QFormLayout>
#include <QIntValidator>
#include <QPageSetupDialog>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

// The base name is completed to a resource path: "go-next" becomes ":/cmn/toolbuttons/go-next".
void CmnSetToolButtonActionIcon(QAction* action, const QString& baseName)
{
    CmnInitControlsResources();
    action->setIcon(CmnLoadToolButtonIcon(QStringLiteral(":/cmn/toolbuttons/") + baseName));
}

// A null printer makes the dialog create one at screen resolution and own it; a printer passed in
// stays the caller's and must outlive the dialog.
CCmnPrintPreviewDialogEx::CCmnPrintPreviewDialogEx(unsigned options, QPrinter* printer, QWidget* parent,
                                                   Qt::WindowFlags flags)
    : CCmnDialog(parent, flags), options(options), printer(printer)
{
    // In this body the plain name is the parameter, which stays null when the dialog makes its own
    // printer. The member therefore has to be written as this->printer throughout.
    if (!this->printer) {
        this->printer = new CCmnPrinter(QPrinter::ScreenResolution);
        CmnSetPrinterCreator(this->printer);
        ownsPrinter = true;
    }
    preview = new CCmnPrintPreviewWidgetEx(this->printer, this);
    // A preview that paints its pages itself must not also have them painted by the listeners of
    // paintRequested. The question is put at each request, so its answer may change after
    // construction.
    connect(preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* target) {
        if (!preview->PaintsPreviewItself())
            emit paintRequested(target);
    });
    connect(preview, &QPrintPreviewWidget::previewChanged, this,
            &CCmnPrintPreviewDialogEx::Slot_previewChanged_PreviewWidget);
    // The tool bar needs the printer for its orientation and the preview as the central widget, so
    // both must exist by now.
    BuildToolBar();

    QString title = tr("Print Preview");
    if (!this->printer->docName().isEmpty())
        title += QStringLiteral(": ") + this->printer->docName();
    setWindowTitle(title);
    // Page setup applies to a valid native printer; with PDF output, for example, the action stays
    // disabled.
    if (pageSetupAction)
        pageSetupAction->setEnabled(this->printer->isValid()
                                    && this->printer->outputFormat() == QPrinter::NativeFormat);
    preview->setFocus();
    InitGeometry(QStringLiteral("CCmnPrintPreviewDialogEx"), false, 0.75, 0.75);
}

CCmnPrintPreviewDialogEx::~CCmnPrintPreviewDialogEx()
{
    // The pages belong to the printer: the preview goes first.
    delete preview;
    // Deleting the preview also took it out of its parent's children, so the main window does not
    // delete it a second time. A printer from the caller is left alone.
    if (ownsPrinter)
        delete printer;
}

// The group creates the action and becomes its parent, so a connection to the group's triggered
// signal covers it as well.
QAction* CCmnPrintPreviewDialogEx::AddAction(QActionGroup* group, const QString& text, const QString& icon,
                                             const QString& name, bool checkable)
{
    QAction* action = group->addAction(text);
    CmnSetToolButtonActionIcon(action, icon);
    action->setObjectName(name);
    action->setCheckable(checkable);
    return action;
}

void CCmnPrintPreviewDialogEx::BuildToolBar()
{
    // These actions are commands, not a choice between states, so the group is not exclusive.
    if (options & Navigation) {
        navGroup = new QActionGroup(this);
        navGroup->setExclusive(false);
        nextAction = AddAction(navGroup, tr("Next page"), QStringLiteral("go-next"),
                               QStringLiteral("m_pAction_NextPage"), false);
        previousAction = AddAction(navGroup, tr("Previous page"), QStringLiteral("go-previous"),
                                   QStringLiteral("m_pAction_PreviousPage"), false);
        firstAction = AddAction(navGroup, tr("First page"), QStringLiteral("go-first"),
                                QStringLiteral("m_pAction_FirstPage"), false);
        lastAction = AddAction(navGroup, tr("Last page"), QStringLiteral("go-last"),
                               QStringLiteral("m_pAction_LastPage"), false);
        connect(navGroup, &QActionGroup::triggered, this, &CCmnPrintPreviewDialogEx::Slot_triggered_NavGroup);
    }

    // A new action group is exclusive, and IsFitting reads that exclusivity as part of its state.
    // With Fit page checked further down, the dialog starts out fitting.
    fitGroup = new QActionGroup(this);
    fitWidthAction = AddAction(fitGroup, tr("Fit width"), QStringLiteral("fit-width"),
                               QStringLiteral("m_pAction_FitWidth"), true);
    fitPageAction = AddAction(fitGroup, tr("Fit page"), QStringLiteral("fit-page"),
                              QStringLiteral("m_pAction_FitPage"), true);
    connect(fitGroup, &QActionGroup::triggered, this, &CCmnPrintPreviewDialogEx::Slot_triggered_FitGroup);

    // Nothing is connected to this group: zooming runs from the tool buttons' clicked signals, set
    // up below.
    zoomGroup = new QActionGroup(this);
    zoomInAction = AddAction(zoomGroup, tr("Zoom in"), QStringLiteral("zoom-in"), QStringLiteral("m_pAction_ZoomIn"),
                             false);
    zoomOutAction = AddAction(zoomGroup, tr("Zoom out"), QStringLiteral("zoom-out"),
                              QStringLiteral("m_pAction_ZoomOut"), false);

    if (options & Orientation) {
        orientationGroup = new QActionGroup(this);
        portraitAction = AddAction(orientationGroup, tr("Portrait"), QStringLiteral("layout-portrait"),
                                   QStringLiteral("m_pAction_Portrait"), true);
        landscapeAction = AddAction(orientationGroup, tr("Landscape"), QStringLiteral("layout-landscape"),
                                    QStringLiteral("m_pAction_Landscape"), true);
        connect(portraitAction, &QAction::triggered, this,
                &CCmnPrintPreviewDialogEx::Slot_triggered_OrientationPortrait);
        connect(landscapeAction, &QAction::triggered, this,
                &CCmnPrintPreviewDialogEx::Slot_triggered_OrientationLandscape);
    }

    if (options & ViewModes) {
        modeGroup = new QActionGroup(this);
        singleModeAction = AddAction(modeGroup, tr("Show single page"), QStringLiteral("view-page-one"),
                                     QStringLiteral("m_pAction_ModeSingle"), true);
        facingModeAction = AddAction(modeGroup, tr("Show facing pages"), QStringLiteral("view-page-sided"),
                                     QStringLiteral("m_pAction_ModeFacing"), true);
        overviewModeAction = AddAction(modeGroup, tr("Show overview of all pages"), QStringLiteral("view-page-multi"),
                                       QStringLiteral("m_pAction_ModeOverview"), true);
        connect(modeGroup, &QActionGroup::triggered, this, &CCmnPrintPreviewDialogEx::Slot_triggered_ModeGroup);
    }

    printGroup = new QActionGroup(this);
    printAction = AddAction(printGroup, tr("Print"), QStringLiteral("print"), QStringLiteral("m_pAction_Print"),
                            false);
    connect(printAction, &QAction::triggered, this, &CCmnPrintPreviewDialogEx::Slot_triggered_PrinterPrint);
    if (options & PageSetup) {
        pageSetupAction = AddAction(printGroup, tr("Page setup"), QStringLiteral("page-setup"),
                                    QStringLiteral("m_pAction_PageSetup"), false);
        connect(pageSetupAction, &QAction::triggered, this,
                &CCmnPrintPreviewDialogEx::Slot_triggered_PrinterPageSetup);
    }

    // setChecked emits toggled but not triggered, and the slots are connected to triggered. The
    // initial marks can thus be set without touching the preview.
    fitPageAction->setChecked(true);
    if (singleModeAction)
        singleModeAction->setChecked(true);
    if (orientationGroup) {
        if (printer->pageLayout().orientation() == QPageLayout::Portrait)
            portraitAction->setChecked(true);
        else
            landscapeAction->setChecked(true);
    }

    if (options & Navigation) {
        pageNumEdit = new CCmnLineEdit(this);
        pageNumEdit->setContextMenuPolicy(Qt::NoContextMenu);
        pageNumEdit->setAlignment(Qt::AlignRight);
        pageNumEdit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The range starts as 1 to 1 because no page has been laid out yet; UpdatePageCount widens
        // it once the count is known.
        pageNumValidator = new QIntValidator(1, 1, pageNumEdit);
        pageNumEdit->setValidator(pageNumValidator);
        pageCountLabel = new CCmnLabel(this);
        connect(pageNumEdit, &QLineEdit::editingFinished, this, &CCmnPrintPreviewDialogEx::Slot_editingFinished_PageNum);
    }

    // Typing a zoom and picking one from the list end in the same slot, which reads the edit text
    // in both cases and needs no index.
    zoomCombo = CmnCreateZoomFactorCombo(this);
    connect(zoomCombo->lineEdit(), &QLineEdit::editingFinished, this,
            &CCmnPrintPreviewDialogEx::Slot_editingFinished_ZoomFactor);
    connect(zoomCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CCmnPrintPreviewDialogEx::Slot_editingFinished_ZoomFactor);

    auto* mainWindow = new CCmnPrintPreviewMainWindow(this);
    // A main window is a window of its own unless told otherwise; this one lives inside the dialog.
    mainWindow->setWindowFlags(Qt::Widget);
    auto* toolBar = new CCmnToolBar(mainWindow);
    toolBar->setMovable(false);
    toolBar->addAction(fitWidthAction);
    toolBar->addAction(fitPageAction);
    toolBar->addSeparator();
    toolBar->addWidget(zoomCombo);
    toolBar->addAction(zoomOutAction);
    toolBar->addAction(zoomInAction);
    if (orientationGroup) {
        toolBar->addSeparator();
        toolBar->addAction(portraitAction);
        toolBar->addAction(landscapeAction);
    }
    if (navGroup) {
        toolBar->addSeparator();
        toolBar->addAction(firstAction);
        toolBar->addAction(previousAction);
        // The edit takes the label's place and the count the field's, so that they read as one
        // row, such as "3 / 12".
        auto* pageBox = new QWidget(toolBar);
        auto* form = new QFormLayout(pageBox);
        form->setContentsMargins(0, 0, 0, 0);
        form->setLabelAlignment(Qt::AlignVCenter);
        form->setFormAlignment(Qt::AlignVCenter);
        form->setWidget(0, QFormLayout::LabelRole, pageNumEdit);
        form->setWidget(0, QFormLayout::FieldRole, pageCountLabel);
        toolBar->addWidget(pageBox);
        toolBar->addAction(nextAction);
        toolBar->addAction(lastAction);
    }
    if (modeGroup) {
        toolBar->addSeparator();
        toolBar->addAction(singleModeAction);
        toolBar->addAction(facingModeAction);
        toolBar->addAction(overviewModeAction);
    }
    toolBar->addSeparator();
    if (pageSetupAction)
        toolBar->addAction(pageSetupAction);
    toolBar->addAction(printAction);

    // The buttons, not the actions, repeat while held down.
    zoomInButton = qobject_cast<QToolButton*>(toolBar->widgetForAction(zoomInAction));
    // A tool bar has a button for an action only after the action was added, so this must follow
    // the addAction calls.
    zoomOutButton = qobject_cast<QToolButton*>(toolBar->widgetForAction(zoomOutAction));
    for (QToolButton* button : {zoomInButton, zoomOutButton}) {
        button->setAutoRepeat(true);
        // A held button clicks again every 200 ms, each click scaling by 1.1: five clicks take
        // 100% to about 161%.
        button->setAutoRepeatInterval(200);
        button->setAutoRepeatDelay(200);
    }
    connect(zoomInButton, &QToolButton::clicked, this, &CCmnPrintPreviewDialogEx::Slot_clicked_ZoomIn);
    connect(zoomOutButton, &QToolButton::clicked, this, &CCmnPrintPreviewDialogEx::Slot_clicked_ZoomOut);

    mainWindow->addToolBar(toolBar);
    // The main window becomes the preview's parent here.
    mainWindow->setCentralWidget(preview);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mainWindow);
}

void CCmnPrintPreviewDialogEx::SetPages(CCmnPrintPages* pages)
{
    preview->SetPages(pages);
}

// The window title was composed in the constructor and does not follow this name.
void CCmnPrintPreviewDialogEx::SetDocumentName(const QString& name)
{
    preview->SetDocumentName(name);
}

// The preview is prepared on the first showing, not in the constructor, so a caller has time to
// connect paintRequested or set pages. Hiding and showing again does not repeat it.
void CCmnPrintPreviewDialogEx::setVisible(bool visible)
{
    if (visible && !initialised) {
        initialised = true;
        preview->EnsurePreview();
    }
    CCmnDialog::setVisible(visible);
}

// Meant for connection to paintRequested; without a text document nothing is painted.
void CCmnPrintPreviewDialogEx::Slot_paintRequested_printPreviewTextDocument(QPrinter* target)
{
    if (textDocument)
        textDocument->print(target);
}

// An exclusive group with one of its actions checked means fitting. After a manual zoom the group
// is not exclusive and neither action is checked.
bool CCmnPrintPreviewDialogEx::IsFitting() const
{
    return fitGroup->isExclusive() && (fitWidthAction->isChecked() || fitPageAction->isChecked());
}

// Changes the buttons only; the caller scales the preview itself.
void CCmnPrintPreviewDialogEx::SetFitting(bool on)
{
    if (IsFitting() == on)
        return;
    fitGroup->setExclusive(on);
    if (on) {
        // A click checks its action before the slot runs, so a clicked Fit width is found checked
        // here. When neither is checked, as after the overview, Fit page is the default.
        QAction* action = fitWidthAction->isChecked() ? fitWidthAction : fitPageAction;
        action->setChecked(true);
        // An action checked while the group was not exclusive is not the group's checked one until re-added.
        if (fitGroup->checkedAction() != action) {
            fitGroup->removeAction(action);
            fitGroup->addAction(action);
        }
    } else {
        fitWidthAction->setChecked(false);
        fitPageAction->setChecked(false);
    }
}

// The clicked action passes through SetFitting first, which makes the group exclusive again after
// a manual zoom.
void CCmnPrintPreviewDialogEx::Slot_triggered_FitGroup(QAction* action)
{
    SetFitting(true);
    if (action == fitPageAction)
        preview->fitInView();
    else
        preview->fitToWidth();
}

// A manual step ends fitting, so both fit buttons come up. From 100% one click gives 110.0%, the
// next 121.0%.
void CCmnPrintPreviewDialogEx::Slot_clicked_ZoomIn()
{
    SetFitting(false);
    preview->zoomIn(1.1);
    UpdateZoomText();
}

void CCmnPrintPreviewDialogEx::Slot_clicked_ZoomOut()
{
    SetFitting(false);
    preview->zoomOut(1.1);
    UpdateZoomText();
}

// The group exists only with the Navigation option, so its actions are not null here.
// UpdateNavigation then disables the moves that lead nowhere from the new page.
void CCmnPrintPreviewDialogEx::Slot_triggered_NavGroup(QAction* action)
{
    const int current = preview->currentPage();
    if (action == previousAction)
        preview->setCurrentPage(current - 1);
    else if (action == nextAction)
        preview->setCurrentPage(current + 1);
    else if (action == firstAction)
        preview->setCurrentPage(1);
    else if (action == lastAction)
        preview->setCurrentPage(preview->pageCount());
    UpdateNavigation();
}

void CCmnPrintPreviewDialogEx::Slot_triggered_ModeGroup(QAction* action)
{
    const bool overview = action == overviewModeAction;
    if (overview) {
        preview->setViewMode(QPrintPreviewWidget::AllPagesView);
        SetFitting(false);
    } else {
        preview->setViewMode(action == facingModeAction ? QPrintPreviewWidget::FacingPagesView
                                                        : QPrintPreviewWidget::SinglePageView);
    }
    // The overview shows every page at once: neither fitting a page nor moving between pages applies.
    fitGroup->setEnabled(!overview);
    if (navGroup) {
        navGroup->setEnabled(!overview);
        pageNumEdit->setEnabled(!overview);
        pageCountLabel->setEnabled(!overview);
    }
    // Leaving the overview finds both fit actions unchecked and so checks Fit page. A change
    // between single and facing pages is already fitting and keeps Fit width if that was chosen.
    if (!overview)
        SetFitting(true);
}

// The line edit reports the end of editing only for input its validator accepts, so an empty field
// or a number outside the page range does not get here by Return.
void CCmnPrintPreviewDialogEx::Slot_editingFinished_PageNum()
{
    bool ok = false;
    const int page = pageNumEdit->text().toInt(&ok);
    if (ok)
        preview->setCurrentPage(page);
}

void CCmnPrintPreviewDialogEx::Slot_previewChanged_PreviewWidget()
{
    UpdateNavigation();
    UpdatePageCount();
    UpdateZoomText();
}

// Accepts a percentage with or without its sign; text that is no number leaves the preview as it
// was.
void CCmnPrintPreviewDialogEx::Slot_editingFinished_ZoomFactor()
{
    QString text = zoomCombo->lineEdit()->text();
    text.remove(QLatin1Char('%'));
    bool ok = false;
    double value = locale().toDouble(text.trimmed(), &ok);
    // The second reading takes a decimal point where the locale uses a comma, so both "12,5" and
    // "12.5" can be entered. UpdateZoomText writes a point in every locale.
    if (!ok)
        value = text.trimmed().toDouble(&ok);
    if (!ok)
        return;
    // The bounds are in percent: 5000 becomes 1000, a factor of 10, and the field is rewritten as
    // "1000%".
    value = qBound(1.0, value, 1000.0);
    preview->setZoomFactor(value / 100.0);
    zoomCombo->setEditText(QStringLiteral("%1%").arg(QString::number(value, 'g', 6)));
    SetFitting(false);
}

void CCmnPrintPreviewDialogEx::Slot_triggered_OrientationPortrait(bool)
{
    preview->SetOrientation(QPageLayout::Portrait);
}

void CCmnPrintPreviewDialogEx::Slot_triggered_OrientationLandscape(bool)
{
    preview->SetOrientation(QPageLayout::Landscape);
}

void CCmnPrintPreviewDialogEx::Slot_triggered_PrinterPageSetup()
{
    if (RunPageSetupDialog() != QDialog::Accepted)
        return;
    const QPageLayout::Orientation orientation = printer->pageLayout().orientation();
    // Checking the action does not trigger it, so the orientation slots stay quiet and
    // SetOrientation below runs once.
    if (orientationGroup)
        (orientation == QPageLayout::Portrait ? portraitAction : landscapeAction)->setChecked(true);
    // The paper may have changed as well as the orientation: the pages are painted again either way.
    preview->SetOrientation(orientation);
}

// On page 1 of 1 all four moves are disabled; on page 1 of 3 only next and last are enabled.
void CCmnPrintPreviewDialogEx::UpdateNavigation()
{
    if (!navGroup)
        return;
    const int current = preview->currentPage();
    const int count = preview->pageCount();
    nextAction->setEnabled(current < count);
    lastAction->setEnabled(current < count);
    previousAction->setEnabled(current > 1);
    firstAction->setEnabled(current > 1);
    pageNumEdit->setText(QString::number(current));
}

void CCmnPrintPreviewDialogEx::UpdatePageCount()
{
    if (!navGroup)
        return;
    const int count = preview->pageCount();
    const QString digits = QString::number(count);
    pageCountLabel->setText(QStringLiteral("/ %1").arg(digits));
    // The field is fixed at its minimum width plus one "8" per digit of the count: 120 pages add
    // the width of "888", so the tool bar does not shift while paging.
    const int width = pageNumEdit->minimumSizeHint().width()
                      + fontMetrics().horizontalAdvance(QString(digits.size(), QLatin1Char('8')));
    pageNumEdit->setMinimumWidth(width);
    pageNumEdit->setMaximumWidth(width);
    // An empty preview would otherwise give the invalid range 1 to 0.
    pageNumValidator->setRange(1, qMax(1, count));
}

void CCmnPrintPreviewDialogEx::UpdateZoomText()
{
    // Setting the text from code does not emit editingFinished, so this cannot run the zoom slot
    // in turn.
    zoomCombo->lineEdit()->setText(QString::asprintf("%.1f%%", preview->zoomFactor() * 100.0));
}

// An empty result means cancelled, which PrintToFile takes as the order to stop.
QString CCmnPrintPreviewDialogEx::AskExportFileName(const QString& title, const QString& suffix,
                                                    const QString& startName)
{
    CmnSaveFileQuestion question;
    question.kind = QStringLiteral("PrintFile");
    question.caption = title;
    question.filters = QStringList{QStringLiteral("*.") + suffix};
    question.proposedName = startName;
    QString name;
    return CmnAskSaveFileName(this, question, &name) ? name : QString();
}

// Either dialog works on the preview's own printer, so accepted choices are in place when printing
// starts.
int CCmnPrintPreviewDialogEx::RunPrintDialog()
{
    if (options & ScenePrintDialog) {
        CCmnScenePrintDialog dialog(printer, this);
        return dialog.Run();
    }
    CCmnPrintDialog dialog(printer, this);
    return dialog.exec();
}

int CCmnPrintPreviewDialogEx::RunPageSetupDialog()
{
    QPageSetupDialog dialog(printer, this);
    return CmnExecModal(&dialog);
}

void CCmnPrintPreviewDialogEx::WarnPrintFailed(const QString& message)
{
    ShowMessageDontAskAgain(true, this, QString(), message, nullptr);
}

void CCmnPrintPreviewDialogEx::PrintToFile()
{
    const bool postScript = CmnIsPrinterPostScriptOutput(printer);
    const QString suffix = postScript ? QStringLiteral("ps") : QStringLiteral("pdf");
    QString name = AskExportFileName(postScript ? tr("Export to PostScript") : tr("Export to PDF"), suffix,
                                     printer->outputFileName());
    if (name.isEmpty())
        return;
    // "chart" becomes "chart.pdf", while a name with any suffix is kept as entered. The completed
    // name may belong to another existing file than the one typed, hence the new question.
    if (CmnFileSuffix(name).isEmpty()) {
        name += QLatin1Char('.') + suffix;
        // A platform dialog that ignores the default suffix asked about the name as typed, if at all.
        if (!CmnConfirmReplaceFile(this, name))
            return;
    }
    // The lambda can ignore its argument because the preview prints through this same printer,
    // which CmnPrintToFile has by then pointed at its temporary file.
    const QString error = CmnPrintToFile(printer, name, postScript, [this](QPrinter*) { preview->print(); });
    if (!error.isEmpty()) {
        WarnPrintFailed(error);
        return;
    }
    // The preview closes before the offer to view the finished file appears.
    accept();
    CmnOfferToViewFile(this, name, 100);
}

void CCmnPrintPreviewDialogEx::Slot_triggered_PrinterPrint()
{
    // A printer already set to a file format skips the print dialog and asks for a file name
    // instead.
    if (printer->outputFormat() != QPrinter::NativeFormat) {
        PrintToFile();
        return;
    }
    if (RunPrintDialog() != QDialog::Accepted)
        return;
    // The lambda reports success each time, so a failure is recognised by the printer's state or
    // by the checks on a written file. If the user chose a file in the dialog, CmnPrintAsChosen
    // writes it through CmnPrintToFile.
    const QString error = CmnPrintAsChosen(printer, [this](QPrinter*) {
        preview->print();
        return true;
    });
    if (!error.isEmpty()) {
        WarnPrintFailed(error);
        return;
    }
    accept();
}
