#pragma once

#include "CmnPrintMargins.h"

#include <QString>

// The uses a scene widget draws a scene for; each has a scene of its own.
enum ECmnSceneContextFlags : unsigned
{
    CmnSceneContextPrint = 1,
    CmnSceneContextPrintPreview = 2,
    CmnSceneContextSave = 4,
    CmnSceneContextScreen = 8,
};

// A scene client's page choices, copied whole.
struct CmnScenePageSetup
{
    QString printerName;       // empty: the system's default printer
    bool defaultPaper = true;  // true: the printer's own paper size
    int paperSize = 0;         // a QPageSize::PageSizeId, used when defaultPaper is false
    CmnPrintMargins margins;
};
