#pragma once

#include "CmnDialogEx.h"

class CCmnCheckBox;
class CCmnComboBox;
class CCmnLabel;
class CCmnLineEdit;
class CCmnSlider;

// The size, resolution and quality of a picture about to be written to a file.
struct CmnSaveImageParams
{
    enum EKind : unsigned
    {
        Raster = 1,          // the quality row is shown
        FixedUnit = 2,       // both unit combos disabled
        FixedAspectRatio = 4, // the lock check box disabled
        Svg = 8,             // "SVG File Parameters"
        Pdf = 16,            // "PDF File Parameters"
        PostScript = 32,     // "PostScript File Parameters"
    };

    unsigned kind = 0;
    bool lockAspectRatio = true;
    double aspectRatio = 1.0; // width / height
    // In the unit below; 0.001 or less means not given.
    double width = -1.0;
    double height = -1.0;
    int unit = 6; // a QPrinter::Unit: 6 device pixels, 1 points, 0 millimetres, 2 inches
    int resolution = 300; // dots per inch
    int quality = 75;     // 0..100

    // Completes a proposal (Run does this first): nothing given gives 1024 x 768 pixels; one side gives the
    // other from the aspect ratio when locked, else the same length; both sides locked take the height
    // from the width, unlocked set the aspect ratio.
    void Normalise();
};

// A length converted between QPrinter::Unit codes (millimetres, points, inches, device pixels at the
// resolution); other codes count as inches.
double CmnConvertImageLength(int targetUnit, double value, int sourceUnit, int resolution);

// Asks for the width and height of a picture with their unit, its resolution, whether the aspect ratio is
// locked and, for raster images, its quality. The caller fills Params with a proposal, runs the dialog and
// reads Params back.
class CCmnSaveImageParamsDialog : public CCmnDialogEx
{
    Q_OBJECT
public:
    // Raster images may be at most this many pixels a side and in all.
    static constexpr int kMaxRasterSide = 20000;
    static constexpr qint64 kMaxRasterPixels = 200000000;

    explicit CCmnSaveImageParamsDialog(unsigned kind, QWidget* parent = nullptr);

    bool ExchangeData(CCmnDataExchange& dx) override;
    // Normalises the parameters and runs the dialog; 1 when accepted.
    virtual int Run();

    CmnSaveImageParams params;

    CCmnLineEdit* WidthEdit() const { return widthEdit; }
    CCmnLineEdit* HeightEdit() const { return heightEdit; }
    CCmnLineEdit* ResolutionEdit() const { return resolutionEdit; }
    CCmnComboBox* WidthUnitCombo() const { return widthUnitCombo; }
    CCmnComboBox* HeightUnitCombo() const { return heightUnitCombo; }
    CCmnCheckBox* LockCheckBox() const { return lockCheckBox; }
    CCmnLabel* DpiLabel() const { return dpiLabel; }
    CCmnSlider* QualitySlider() const { return qualitySlider; }
    CCmnLabel* QualityLabel() const { return qualityLabel; }

private slots:
    void Slot_stateChanged_CheckBox_LockAspectRatio(int state);
    void Slot_currentIndexChanged_WidthUnits(int index);
    void Slot_currentIndexChanged_HeightUnits(int index);
    void Slot_textChanged_Width(const QString& text);
    void Slot_textChanged_Height(const QString& text);
    void Slot_textChanged_Resolution(const QString& text);
    void Slot_valueChanged_Slider(int value);

private:
    void HeightFromWidth();
    void ConvertUnits(bool force);
    void UpdateDpiText();
    void UpdateQualityText();
    int CurrentResolution() const;

    CCmnLineEdit* widthEdit;
    CCmnComboBox* widthUnitCombo;
    CCmnLineEdit* heightEdit;
    CCmnComboBox* heightUnitCombo;
    CCmnLineEdit* resolutionEdit;
    CCmnCheckBox* lockCheckBox;
    CCmnLabel* dpiLabel;
    CCmnSlider* qualitySlider = nullptr;
    CCmnLabel* qualityLabel = nullptr;
    int workingUnit = 6;
};
