#pragma once

#include "CmnControls.h"
#include "CmnDrawingFile.h"
#include "CmnPrintButtonSet.h"
#include "CmnScenePageSetup.h"

#include <QList>
#include <QPrinterInfo>
#include <QRectF>
#include <QSharedPointer>
#include <QSizeF>
#include <QVector>

class CCmnComboBox;
class CCmnGraphicsScene;
class CCmnPrintPreviewDialogEx;
class CCmnPrintPreviewGraphicsView;
class CCmnPrinter;
struct CmnSaveImageParams;
class QAbstractButton;
class QButtonGroup;
class QPainter;
class QPrinter;

// Where a scene widget puts its controls when its client lays them out itself.
struct CmnSceneToolBarLists
{
    QVector<QWidget*> commands;    // save, print and preview
    QVector<QWidget*> printer;     // printer and paper combos
    QVector<QWidget*> orientation; // landscape and portrait
    QVector<QWidget*> margins;
    QVector<QWidget*> zoom;        // fit width, fit page, zoom combo, zoom in, zoom out
};

// Shows a scene that its client draws, laid out on a printed page, and prints, previews and saves it.
// Scene units are device pixels of the high-resolution printer for the chosen printer, paper, orientation
// and margins: (0, 0) is the top left of the printable page. For every use (screen, print, preview, save)
// the widget lets the client allocate a scene of its own class (SignalAllocateScene) and then draw it
// (SignalPopulateScene).
class CCmnSceneWidget : public CCmnWidget
{
    Q_OBJECT
public:
    enum EOptions : unsigned
    {
        NoZoomCombo = 0x001,
        Interactive = 0x002,
        PreviewControl = 0x004,
        PrintWithPrintDialog = 0x008,
        PrintWithScenePrintDialog = 0x010,
        TextButtons = 0x020,
        NeverCombinePrintButtons = 0x040,
        SeparatePrintScene = 0x080,
        SaveControl = 0x100,
    };
    enum EFitMode
    {
        FitCustom = 0,
        FitWidth = 1,
        FitPage = 2,
    };

    // Orientation 0 portrait, 1 landscape. With tool bar lists the controls go into them (cleared first)
    // instead of rows under the view.
    CCmnSceneWidget(unsigned options, int orientation, const CmnScenePageSetup& pageSetup,
                    CmnSceneToolBarLists* toolBarLists = nullptr, QWidget* parent = nullptr);
    ~CCmnSceneWidget() override;

    // The word naming what is shown, in button texts and titles.
    void SetItemName(const QString& name);
    // The PDF document name and SVG title.
    void SetDocumentName(const QString& name);
    const QString& ItemName() const { return itemName; }
    const QString& DocumentName() const { return documentName; }

    // The context's scene; a SignalAllocateScene handler may assign a scene of its own class to it.
    QSharedPointer<CCmnGraphicsScene>& ContextScene(ECmnSceneContextFlags context);
    // Recomputes the page and draws the screen scene again; call it whenever what is drawn changed.
    void RebuildScene();

    // The page and the paper around it in scene units, and the printer's dots per inch.
    const QRectF& PageRect() const { return pageRect; }
    const QRectF& PaperRect() const { return paperRect; }
    const QSizeF& PrinterResolution() const { return printerResolution; }
    // Printer dots per screen pixel, vertically.
    double PrinterToScreenFactor() const { return printerToScreen; }
    // The shown size as a fraction of true size.
    double ZoomFactor() const { return zoomFactor; }
    int FitMode() const { return fitMode; }
    int Orientation() const { return orientation; }
    const CmnScenePageSetup& PageSetup() const { return pageSetup; }

    CCmnPrintPreviewGraphicsView* View() const { return view; }
    QAbstractButton* SaveButton() const { return saveButton; }
    QAbstractButton* PrintButton() const { return printButton; }
    QAbstractButton* PreviewButton() const { return previewButton; }
    const CmnPrintButtonSet& PrintButtonSet() const { return printButtonSet; }
    CCmnToolButton* FitWidthButton() const { return fitWidthButton; }
    CCmnToolButton* FitPageButton() const { return fitPageButton; }
    CCmnComboBox* ZoomCombo() const { return zoomCombo; }
    CCmnToolButton* ZoomInButton() const { return zoomInButton; }
    CCmnToolButton* ZoomOutButton() const { return zoomOutButton; }
    CCmnComboBox* PrinterCombo() const { return printerCombo; }
    CCmnComboBox* PaperCombo() const { return paperCombo; }
    CCmnToolButton* LandscapeButton() const { return landscapeButton; }
    CCmnToolButton* PortraitButton() const { return portraitButton; }
    CCmnToolButton* MarginsButton() const { return marginsButton; }

signals:
    void SignalAllocateScene(CCmnSceneWidget* widget, ECmnSceneContextFlags context);
    void SignalPopulateScene(CCmnGraphicsScene* scene, ECmnSceneContextFlags context);
    void SignalOrientationChanged();
    void SignalPrintparamsChanged();

public slots:
    void Slot_clicked_Save(bool);
    void Slot_clicked_Print(bool);
    void Slot_clicked_PrintPreview(bool);
    void Slot_triggered_Print();
    void Slot_triggered_PrintPreview();
    void Slot_paintRequested_printPreview(QPrinter* printer);
    void Slot_resized_GraphicsView();
    void Slot_clicked_FitWidth(bool);
    void Slot_clicked_FitPage(bool);
    void Slot_clicked_ZoomIn(bool);
    void Slot_clicked_ZoomOut(bool);
    void Slot_editingFinished_ZoomFactor();
    void Slot_clicked_Landscape(bool checked);
    void Slot_clicked_Portrait(bool checked);
    void Slot_currentIndexChanged_Printer(int index);
    void Slot_currentIndexChanged_PaperSize(int index);
    void Slot_clicked_Margins(bool);

protected:
    // The dialogs, which tests answer in their own way. AskSaveFileName gives the name as entered (with or
    // without a suffix) and the chosen filter, false when cancelled; the widget completes the name and
    // asks about replacing an existing file itself.
    virtual bool AskSaveFileName(const QString& title, const QString& proposedName, const QStringList& filters,
                                 QString* fileName, QString* selectedFilter);
    virtual int RunPrintDialog(QPrinter* printer);
    virtual int RunPreviewDialog(CCmnPrintPreviewDialogEx* dialog);
    virtual int RunMarginsDialog(CmnPrintMargins* margins);
    virtual int RunSaveImageParamsDialog(unsigned kind, CmnSaveImageParams* params);

private:
    void BuildUi(CmnSceneToolBarLists* toolBarLists);
    CCmnToolButton* AddToolButton(const QString& icon, const QString& toolTip, bool checkable, bool autoRepeat);
    void FillPaperCombo();
    CCmnPrinter* CreatePrinter() const;
    CCmnGraphicsScene* PrepareScene(ECmnSceneContextFlags context);
    void ReleaseScene(ECmnSceneContextFlags context);
    void ReleaseScreenScene();
    void ApplyFit(bool reposition);
    void SetFitMode(int mode);
    void SetCustomZoom(double factor);
    void UpdateZoomText();
    void UpdateTexts();
    void UpdateEnabling();
    bool RenderInto(QPainter* painter, QPaintDevice* device, CCmnGraphicsScene* scene) const;
    void Print();
    void Preview();
    QString SaveTo(const QString& fileName, CCmnGraphicsScene* scene, bool* offerToView);
    QString SaveSvg(const QString& fileName, const CmnDrawingPainter& paint, bool* written);
    QString SaveImage(const QString& fileName, const CmnDrawingPainter& paint, bool* written);
    void Warn(const QString& text);

    unsigned options;
    int initialOrientation;
    CmnScenePageSetup clientPageSetup;
    QString documentName;
    QString itemName;
    QList<QPrinterInfo> printers;
    int defaultPrinterIndex = -1;
    CmnScenePageSetup pageSetup;
    int orientation;
    QSharedPointer<CCmnGraphicsScene> screenScene;
    QSharedPointer<CCmnGraphicsScene> printScene;
    QSharedPointer<CCmnGraphicsScene> previewScene;
    QSharedPointer<CCmnGraphicsScene> saveScene;
    QAbstractButton* saveButton = nullptr;
    QAbstractButton* printButton = nullptr;
    QAbstractButton* previewButton = nullptr;
    CmnPrintButtonSet printButtonSet;
    CCmnPrintPreviewGraphicsView* view = nullptr;
    QSizeF printerResolution;
    double printerToScreen = 1.0;
    QRectF pageRect;
    QRectF paperRect;
    int fitMode = FitPage;
    double zoomFactor = 1.0;
    bool fitting = true;
    QSize iconSize;
    CCmnToolButton* fitWidthButton = nullptr;
    CCmnToolButton* fitPageButton = nullptr;
    CCmnComboBox* zoomCombo = nullptr;
    CCmnToolButton* zoomInButton = nullptr;
    CCmnToolButton* zoomOutButton = nullptr;
    CCmnComboBox* printerCombo = nullptr;
    CCmnComboBox* paperCombo = nullptr;
    QButtonGroup* orientationGroup = nullptr;
    CCmnToolButton* landscapeButton = nullptr;
    CCmnToolButton* portraitButton = nullptr;
    CCmnToolButton* marginsButton = nullptr;
};
