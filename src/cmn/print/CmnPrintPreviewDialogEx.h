#pragma once

#include "CmnDialog.h"

#include <QMainWindow>
#include <QTextDocument>
#include <QPointer>

class CCmnComboBox;
class CCmnLabel;
class CCmnLineEdit;
class CCmnPrintPages;
class CCmnPrintPreviewWidgetEx;
class QAction;
class QActionGroup;
class QIntValidator;
class QPrinter;
class QToolButton;

// The print preview's tool bar window inside the dialog; it offers no menu for hiding the tool bar.
class CCmnPrintPreviewMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    using QMainWindow::QMainWindow;
    QMenu* createPopupMenu() override { return nullptr; }
};

// Sets the action's icon from the framework's tool-button icons (":/cmn/toolbuttons/" + base name).
void CmnSetToolButtonActionIcon(QAction* action, const QString& baseName);

// The print preview: a tool bar with fit, zoom, orientation, navigation, view modes, page setup and print
// around the pages its owner paints through paintRequested. Printing to a file format exports into a file
// chosen by the user, replacing an existing file only when everything was written.
class CCmnPrintPreviewDialogEx : public CCmnDialog
{
    Q_OBJECT
public:
    enum EOptions : unsigned
    {
        Navigation = 1,         // first, previous, page number with "/ N", next, last
        Orientation = 2,        // portrait and landscape
        PageSetup = 4,          // the page setup dialog
        ViewModes = 8,          // single page, facing pages, overview of all pages
        ScenePrintDialog = 16,  // print asks with CCmnScenePrintDialog instead of CCmnPrintDialog
    };

    // Without a printer the dialog makes and owns a screen-resolution CCmnPrinter.
    CCmnPrintPreviewDialogEx(unsigned options, QPrinter* printer, QWidget* parent = nullptr,
                             Qt::WindowFlags flags = Qt::WindowFlags());
    ~CCmnPrintPreviewDialogEx() override;

    void SetDocumentName(const QString& name);
    // A document for Slot_paintRequested_printPreviewTextDocument; not owned.
    void SetTextDocument(QTextDocument* document) { textDocument = document; }
    // Pages the preview paints as they come into view (see CCmnPrintPreviewWidgetEx::SetPages); not owned. The
    // owner still prints through paintRequested.
    void SetPages(CCmnPrintPages* pages);
    CCmnPrintPreviewWidgetEx* PreviewWidget() const { return preview; }
    QPrinter* Printer() const { return printer; }
    CCmnComboBox* ZoomFactorCombo() const { return zoomCombo; }
    CCmnLineEdit* PageNumberEdit() const { return pageNumEdit; }
    CCmnLabel* PageCountLabel() const { return pageCountLabel; }
    QToolButton* ZoomInButton() const { return zoomInButton; }
    QToolButton* ZoomOutButton() const { return zoomOutButton; }

    void setVisible(bool visible) override;

signals:
    void paintRequested(QPrinter* printer);

public slots:
    void Slot_paintRequested_printPreviewTextDocument(QPrinter* printer);

protected:
    // Dialogs that tests answer in their own way. The export name is empty when cancelled; the file dialog
    // adds the suffix before it asks about replacing a file.
    virtual QString AskExportFileName(const QString& title, const QString& suffix, const QString& startName);
    virtual int RunPrintDialog();
    virtual int RunPageSetupDialog();

private slots:
    void Slot_triggered_FitGroup(QAction* action);
    void Slot_clicked_ZoomIn();
    void Slot_clicked_ZoomOut();
    void Slot_triggered_NavGroup(QAction* action);
    void Slot_triggered_ModeGroup(QAction* action);
    void Slot_editingFinished_PageNum();
    void Slot_triggered_PrinterPrint();
    void Slot_triggered_PrinterPageSetup();
    void Slot_previewChanged_PreviewWidget();
    void Slot_editingFinished_ZoomFactor();
    void Slot_triggered_OrientationPortrait(bool checked);
    void Slot_triggered_OrientationLandscape(bool checked);

private:
    QAction* AddAction(QActionGroup* group, const QString& text, const QString& icon, const QString& name,
                       bool checkable);
    void BuildToolBar();
    bool IsFitting() const;
    void SetFitting(bool on);
    void UpdateNavigation();
    void UpdatePageCount();
    void UpdateZoomText();
    void PrintToFile();
    void WarnPrintFailed(const QString& message);

    unsigned options;
    CCmnPrintPreviewWidgetEx* preview = nullptr;
    QPrinter* printer;
    bool ownsPrinter = false;
    bool initialised = false;
    CCmnLineEdit* pageNumEdit = nullptr;
    QIntValidator* pageNumValidator = nullptr;
    CCmnLabel* pageCountLabel = nullptr;
    CCmnComboBox* zoomCombo = nullptr;
    QActionGroup* navGroup = nullptr;
    QAction* nextAction = nullptr;
    QAction* previousAction = nullptr;
    QAction* firstAction = nullptr;
    QAction* lastAction = nullptr;
    QActionGroup* fitGroup = nullptr;
    QAction* fitWidthAction = nullptr;
    QAction* fitPageAction = nullptr;
    QActionGroup* zoomGroup = nullptr;
    QAction* zoomInAction = nullptr;
    QAction* zoomOutAction = nullptr;
    QToolButton* zoomInButton = nullptr;
    QToolButton* zoomOutButton = nullptr;
    QActionGroup* orientationGroup = nullptr;
    QAction* portraitAction = nullptr;
    QAction* landscapeAction = nullptr;
    QActionGroup* modeGroup = nullptr;
    QAction* singleModeAction = nullptr;
    QAction* facingModeAction = nullptr;
    QAction* overviewModeAction = nullptr;
    QActionGroup* printGroup = nullptr;
    QAction* printAction = nullptr;
    QAction* pageSetupAction = nullptr;
    QPointer<QTextDocument> textDocument;
};
