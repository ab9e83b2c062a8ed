#pragma once

#include "CmnDialogEx.h"

class CCmnLabel;
class CCmnSpinBox;
class QPrinter;

// Asks how many copies of a scene to print, showing the printer and the paper it prints on.
class CCmnScenePrintDialog : public CCmnDialogEx
{
    Q_OBJECT
public:
    explicit CCmnScenePrintDialog(QPrinter* printer, QWidget* parent = nullptr);

    bool ExchangeData(CCmnDataExchange& dx) override;
    // 1 when accepted: the printer's copy count has then been set.
    virtual int Run();

    int Copies() const { return copies; }
    CCmnSpinBox* CopiesSpinBox() const { return copiesSpinBox; }
    CCmnLabel* PrinterNameLabel() const { return printerNameLabel; }
    CCmnLabel* PaperSizeLabel() const { return paperSizeLabel; }

private:
    int copies = 1;
    QPrinter* printer;
    CCmnLabel* printerNameLabel;
    CCmnLabel* paperSizeLabel;
    CCmnSpinBox* copiesSpinBox;
};
