/*
 * Asks for the size, resolution and quality of a picture and keeps its edits consistent while the
 * user types. Run completes params with Normalise, and ExchangeData moves the values between
 * params and the controls, in the direction dx.save gives. In between, the slots work on the texts
 * of the controls and read just aspectRatio from params. workingUnit is the unit the edit texts
 * are in at the moment, so it has to change together with them. The slots return at once while a
 * CCmnSignalsLock is held, which lets one control be written without another slot answering.
 */
#include "CmnSaveImageParamsDialog.h"

#include "CmnControls.h"
#include "CmnDataExchange.h"
#include "CmnExchangeFields.h"
#include "CmnLabel.h"
#include "CmnLineEdit.h"
#include "CmnTextUtils.h"
#include "CmnWidgetFactories.h"
#include "CmnWidgetUtils.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QPrinter>

#include <cmath>

namespace {

// Lengths and ratios up to this value count as not given, which takes in zero and the default of
// -1.
constexpr double kNotGiven = 0.001;

// The edits show numbers the way the data exchange reads them, whatever the user's locale.
QString FormatLength(double value, int unit)
{
    // Adding 0.5 before the cut rounds to the nearest pixel: 1023.6 gives 1024, 1023.4 gives 1023.
    if (unit == QPrinter::DevicePixel)
        return QString::number(qint64(value + 0.5));
    return QString::number(value, 'f', 3);
}

// Text that is not a number gives false and a value of 0, so callers test the result before using
// the value.
bool ParseLength(const QString& text, double* value)
{
    bool ok = false;
    *value = text.trimmed().toDouble(&ok);
    return ok;
}

// Rounds to whole pixels: 210 mm at 300 dpi are 2480.3 pixels and give 2480. With 64 bits the
// product of two sides fits as well, even for 10000 inches at 1200 dpi, 12 million pixels a side.
qint64 ToPixels(double value, int unit, int resolution)
{
    return qint64(CmnConvertImageLength(QPrinter::DevicePixel, value, unit, resolution) + 0.5);
}

} // namespace

// The tests ask for "greater than", so a NaN ratio or length also counts as not given.
void CmnSaveImageParams::Normalise()
{
    // A missing ratio would make a locked side infinite.
    if (!(aspectRatio > kNotGiven))
        aspectRatio = 1.0;
    const bool hasWidth = width > kNotGiven;
    const bool hasHeight = height > kNotGiven;
    if (!hasWidth && !hasHeight) {
        // The unit is overwritten too, because the default size is in pixels: under a unit of
        // inches it would mean 1024 inches.
        unit = QPrinter::DevicePixel;
        width = 1024;
        height = 768;
        aspectRatio = 1024.0 / 768.0;
    } else if (!hasHeight) {
        // Locked, a width of 1024 at ratio 2 gives a height of 512; unlocked, the picture becomes
        // a square.
        if (lockAspectRatio) {
            height = width / aspectRatio;
        } else {
            aspectRatio = 1.0;
            height = width;
        }
    } else if (!hasWidth) {
        if (lockAspectRatio) {
            width = height * aspectRatio;
        } else {
            width = height;
            aspectRatio = 1.0;
        }
    } else if (lockAspectRatio) {
        // The ratio wins over the given height: 1000 x 900 at ratio 2 becomes 1000 x 500.
        height = width / aspectRatio;
    } else {
        aspectRatio = width / qMax(1.0, height);
    }
    // An unlocked pair can give a ratio too small to divide by: 5 x 10000 gives 0.0005, which is
    // replaced by 1.
    if (!(aspectRatio > kNotGiven))
        aspectRatio = 1.0;
}

// Goes through inches, so a unit needs one factor in and one out: 25.4 mm become 1 inch, then 72
// points, or 300 pixels at 300 dpi.
double CmnConvertImageLength(int targetUnit, double value, int sourceUnit, int resolution)
{
    // An empty resolution edit arrives here as 0; counting it as 1 keeps the division for device
    // pixels finite.
    const double dpi = qMax(1, resolution);
    double inches = value;
    switch (sourceUnit) {
    case QPrinter::Millimeter: inches = value / 25.4; break;
    case QPrinter::Point: inches = value / 72.0; break;
    case QPrinter::DevicePixel: inches = value / dpi; break;
    default: break;
    }
    switch (targetUnit) {
    case QPrinter::Millimeter: return inches * 25.4;
    case QPrinter::Point: return inches * 72.0;
    case QPrinter::DevicePixel: return inches * dpi;
    default: return inches;
    }
}

CCmnSaveImageParamsDialog::CCmnSaveImageParamsDialog(unsigned kind, QWidget* parent) : CCmnDialogEx(parent)
{
    // ExchangeData reads the kind from params for the raster size check, so a caller that assigns
    // a whole CmnSaveImageParams has to keep this value.
    params.kind = kind;
    // One rule for typing and for the exchange: 1 to 10000 with three decimals.
    auto* lengthValidator = new QDoubleValidator(1.0, 10000.0, 3, this);
    // Standard notation refuses input such as 1e3, and the C locale makes the point the decimal
    // separator, as ParseLength expects.
    lengthValidator->setNotation(QDoubleValidator::StandardNotation);
    lengthValidator->setLocale(QLocale::c());
    auto* resolutionValidator = new QIntValidator(72, 1200, this);
    resolutionValidator->setLocale(QLocale::c());

    const auto makeEdit = [this](QValidator* validator) {
        auto* edit = new CCmnLineEdit(this);
        edit->setValidator(validator);
        CmnSetMinimumWidthInChars(edit, 8);
        CmnSetMaximumWidthInChars(edit, 8);
        return edit;
    };
    // Both combos must list the units in the same order, because the slots and the exchange copy
    // the index from one to the other. The item data carries the unit code, so the texts can be
    // translated freely.
    const auto makeUnitCombo = [this] {
        auto* combo = new CCmnComboBox(this);
        combo->addItem(tr("Pixels"), int(QPrinter::DevicePixel));
        combo->addItem(tr("Points"), int(QPrinter::Point));
        combo->addItem(tr("Millimeters"), int(QPrinter::Millimeter));
        combo->addItem(tr("Inches"), int(QPrinter::Inch));
        return combo;
    };
    widthEdit = makeEdit(lengthValidator);
    widthUnitCombo = makeUnitCombo();
    heightEdit = makeEdit(lengthValidator);
    heightUnitCombo = makeUnitCombo();
    resolutionEdit = makeEdit(resolutionValidator);
    lockCheckBox = new CCmnCheckBox(tr("Lock aspect ratio"), this);
    dpiLabel = new CCmnLabel(tr("dpi"), this);

    auto* grid = new QGridLayout;
    const auto addRow = [&](int row, const QString& text, QWidget* buddy, QLayout* controls) {
        auto* label = new CCmnLabel(text, this);
        label->setBuddy(buddy);
        grid->addWidget(label, row, 0);
        grid->addLayout(controls, row, 1);
    };
    addRow(0, tr("Width:"), widthEdit,
           CmnBuildBoxLayout(CmnBoxTrailingStretch | CmnBoxNoMargins, {widthEdit, widthUnitCombo, lockCheckBox}));
    addRow(1, tr("Height:"), heightEdit,
           CmnBuildBoxLayout(CmnBoxTrailingStretch | CmnBoxNoMargins, {heightEdit, heightUnitCombo}));
    addRow(2, tr("Resolution:"), resolutionEdit,
           CmnBuildBoxLayout(CmnBoxTrailingStretch | CmnBoxNoMargins, {resolutionEdit, dpiLabel}));
    // For other kinds both quality pointers stay null, which ExchangeData, UpdateQualityText and
    // the connections below test.
    if (kind & CmnSaveImageParams::Raster) {
        qualitySlider = new CCmnSlider(Qt::Horizontal, this);
        qualitySlider->setRange(0, 100);
        qualitySlider->setPageStep(25);
        qualitySlider->setSingleStep(5);
        qualityLabel = new CCmnLabel(this);
        auto* label = new CCmnLabel(tr("Quality:"), this);
        label->setBuddy(qualitySlider);
        grid->addWidget(label, 3, 0);
        grid->addWidget(qualitySlider, 3, 1);
        grid->addWidget(qualityLabel, 4, 1);
    }
    MainLayout()->addLayout(grid);

    // This stops the user but not the code: ExchangeData still selects params.unit in the disabled
    // combos.
    if (kind & CmnSaveImageParams::FixedUnit) {
        widthUnitCombo->setEnabled(false);
        heightUnitCombo->setEnabled(false);
    }
    if (kind & CmnSaveImageParams::FixedAspectRatio)
        lockCheckBox->setEnabled(false);
    if (kind & CmnSaveImageParams::Svg)
        setWindowTitle(tr("SVG File Parameters"));
    else if (kind & CmnSaveImageParams::Pdf)
        setWindowTitle(tr("PDF File Parameters"));
    else if (kind & CmnSaveImageParams::PostScript)
        setWindowTitle(tr("PostScript File Parameters"));
    else
        setWindowTitle(tr("Image File Parameters"));
    SetInitialFocusWidget(widthEdit);

    // Connected last, because adding the first item to an empty combo already emits
    // currentIndexChanged, and the slots would run on a half-built dialog.
    connect(widthEdit, &QLineEdit::textChanged, this, &CCmnSaveImageParamsDialog::Slot_textChanged_Width);
    connect(heightEdit, &QLineEdit::textChanged, this, &CCmnSaveImageParamsDialog::Slot_textChanged_Height);
    connect(resolutionEdit, &QLineEdit::textChanged, this, &CCmnSaveImageParamsDialog::Slot_textChanged_Resolution);
    connect(widthUnitCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CCmnSaveImageParamsDialog::Slot_currentIndexChanged_WidthUnits);
    connect(heightUnitCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CCmnSaveImageParamsDialog::Slot_currentIndexChanged_HeightUnits);
    connect(lockCheckBox, &QCheckBox::stateChanged, this,
            &CCmnSaveImageParamsDialog::Slot_stateChanged_CheckBox_LockAspectRatio);
    if (qualitySlider)
        connect(qualitySlider, &QSlider::valueChanged, this, &CCmnSaveImageParamsDialog::Slot_valueChanged_Slider);
}

// workingUnit is set after Normalise, which may change the unit, and before the edits are filled
// in that unit.
int CCmnSaveImageParamsDialog::Run()
{
    params.Normalise();
    workingUnit = params.unit;
    return Exec();
}

bool CCmnSaveImageParamsDialog::ExchangeData(CCmnDataExchange& dx)
{
    // The exchange writes the edits itself: the slots must not answer it.
    CCmnSignalsLock lock(this);
    if (!CmnExchangeCheckBox(dx, lockCheckBox, &params.lockAspectRatio)
        || !CmnExchangeDoubleEdit(dx, widthEdit, &params.width, CmnDxRequired, 0.0, 1.0, 10000.0, 3))
        return false;
    int unit = params.unit;
    if (!CmnExchangeComboIndex(dx, widthUnitCombo, &unit, CmnDxItemData))
        return false;
    params.unit = unit;
    // The height combo is not exchanged itself. It follows the width combo here on loading, and
    // through the slots when the user picks a unit.
    if (!dx.save)
        heightUnitCombo->setCurrentIndex(widthUnitCombo->currentIndex());
    if (!CmnExchangeDoubleEdit(dx, heightEdit, &params.height, CmnDxRequired, 0.0, 1.0, 10000.0, 3)
        || !CmnExchangeIntEdit(dx, resolutionEdit, &params.resolution, CmnDxRequired, 300, 72, 1200))
        return false;
    if (qualitySlider && !CmnExchangeSlider(dx, qualitySlider, &params.quality))
        return false;
    // On loading, the unit equals workingUnit, so the forced conversion changes no length. It
    // rewrites the edits through FormatLength, which shows pixels without decimals, and refreshes
    // the dpi text.
    if (!dx.save) {
        UpdateQualityText();
        ConvertUnits(true);
    } else if ((params.kind & CmnSaveImageParams::Raster) && dx.Validates(0)) {
        // Up to 10000 inches at 1200 dpi could ask for an image no memory holds.
        const qint64 pixelWidth = ToPixels(params.width, params.unit, params.resolution);
        const qint64 pixelHeight = ToPixels(params.height, params.unit, params.resolution);
        if (pixelWidth > kMaxRasterSide || pixelHeight > kMaxRasterSide
            || pixelWidth * pixelHeight > kMaxRasterPixels) {
            return dx.Fail(tr("The image would be %1 x %2 pixels. An image can be at most %3 pixels wide or high "
                              "and %4 pixels in all: choose a smaller size or resolution.")
                               .arg(CmnFormatInt64Grouped(pixelWidth), CmnFormatInt64Grouped(pixelHeight),
                                    CmnFormatIntGrouped(kMaxRasterSide), CmnFormatInt64Grouped(kMaxRasterPixels)),
                           QString(), QString(), QString(), widthEdit);
        }
    }
    return FinishExchange(dx);
}

// Gives 0 while the edit is empty or unreadable, and the unfinished number while the user types,
// such as 30 on the way to 300.
int CCmnSaveImageParamsDialog::CurrentResolution() const
{
    return resolutionEdit->text().trimmed().toInt();
}

// An unreadable width leaves the height alone. The lock keeps Slot_textChanged_Height from
// computing the width back from the rounded height: at ratio 3, a width of 1000 gives 333, and
// that would turn the width into 999.
void CCmnSaveImageParamsDialog::HeightFromWidth()
{
    double width = 0.0;
    if (!ParseLength(widthEdit->text(), &width))
        return;
    CCmnSignalsLock lock(this);
    heightEdit->setText(FormatLength(width / params.aspectRatio, workingUnit));
}

// Rewrites the edits from workingUnit to the unit chosen in the width combo: 300 pixels at 300 dpi
// become 1.000 inch. With force it runs even when the unit is the same, and it treats the height
// on its own, so that loading shows the height params holds.
void CCmnSaveImageParamsDialog::ConvertUnits(bool force)
{
    const int newUnit = widthUnitCombo->currentData().toInt();
    if (!force && newUnit == workingUnit)
        return;
    const int resolution = CurrentResolution();
    CCmnSignalsLock lock(this);
    double width = 0.0;
    const bool hasWidth = ParseLength(widthEdit->text(), &width);
    if (hasWidth) {
        width = CmnConvertImageLength(newUnit, width, workingUnit, resolution);
        widthEdit->setText(FormatLength(width, newUnit));
    }
    double height = 0.0;
    // Under a locked ratio the height comes from the converted width before rounding, not from its
    // own rounded text, so repeated changes of unit do not pull the sides apart.
    if (!force && lockCheckBox->isChecked()) {
        if (hasWidth)
            heightEdit->setText(FormatLength(width / params.aspectRatio, newUnit));
    } else if (ParseLength(heightEdit->text(), &height)) {
        heightEdit->setText(FormatLength(CmnConvertImageLength(newUnit, height, workingUnit, resolution), newUnit));
    }
    // Set after both conversions, which need the old unit, and before UpdateDpiText, which needs
    // the new one.
    workingUnit = newUnit;
    UpdateDpiText();
}

// Pixel counts are added when the lengths are in another unit and both can be read: 210 x 297 mm
// at 300 dpi shows 2480 by 3508.
void CCmnSaveImageParamsDialog::UpdateDpiText()
{
    double width = 0.0;
    double height = 0.0;
    if (workingUnit == QPrinter::DevicePixel || !ParseLength(widthEdit->text(), &width)
        || !ParseLength(heightEdit->text(), &height)) {
        dpiLabel->setText(tr("dpi"));
        return;
    }
    const int resolution = CurrentResolution();
    dpiLabel->setText(tr("dpi (%1 x %2 pixels)")
                          .arg(CmnFormatInt64Grouped(ToPixels(width, workingUnit, resolution)),
                               CmnFormatInt64Grouped(ToPixels(height, workingUnit, resolution))));
}

void CCmnSaveImageParamsDialog::UpdateQualityText()
{
    if (!qualityLabel)
        return;
    const int quality = qualitySlider->value();
    // 0 and 100 name the ends of the scale, and 75 is the default of CmnSaveImageParams::quality;
    // keep them in step.
    if (quality == 0)
        qualityLabel->setText(tr("Minimum image quality (smallest file size)"));
    else if (quality == 100)
        qualityLabel->setText(tr("Maximum image quality (largest file size)"));
    else if (quality == 75)
        qualityLabel->setText(tr("Default image quality"));
    else
        qualityLabel->setText(tr("%1% image quality").arg(quality));
}

void CCmnSaveImageParamsDialog::Slot_stateChanged_CheckBox_LockAspectRatio(int state)
{
    if (SignalsLocked())
        return;
    // Locking snaps the height to params.aspectRatio, not to the ratio of the two numbers typed
    // while unlocked. Unlocking changes no length.
    if (state == Qt::Checked)
        HeightFromWidth();
    UpdateDpiText();
}

void CCmnSaveImageParamsDialog::Slot_currentIndexChanged_WidthUnits(int index)
{
    if (SignalsLocked())
        return;
    {
        // The lock covers just the mirrored index, whose signal would otherwise start the other
        // combo's slot and a second conversion.
        CCmnSignalsLock lock(this);
        heightUnitCombo->setCurrentIndex(index);
    }
    ConvertUnits(false);
}

void CCmnSaveImageParamsDialog::Slot_currentIndexChanged_HeightUnits(int index)
{
    if (SignalsLocked())
        return;
    {
        CCmnSignalsLock lock(this);
        widthUnitCombo->setCurrentIndex(index);
    }
    ConvertUnits(false);
}

void CCmnSaveImageParamsDialog::Slot_textChanged_Width(const QString&)
{
    if (SignalsLocked())
        return;
    if (lockCheckBox->isChecked())
        HeightFromWidth();
    UpdateDpiText();
}

void CCmnSaveImageParamsDialog::Slot_textChanged_Height(const QString& text)
{
    if (SignalsLocked())
        return;
    double height = 0.0;
    // The mirror of HeightFromWidth: a height of 768 at ratio 4:3 gives a width of 1024. The width
    // is written under the lock so that it does not recompute the height being typed.
    if (lockCheckBox->isChecked() && ParseLength(text, &height)) {
        CCmnSignalsLock lock(this);
        widthEdit->setText(FormatLength(height * params.aspectRatio, workingUnit));
    }
    UpdateDpiText();
}

void CCmnSaveImageParamsDialog::Slot_textChanged_Resolution(const QString&)
{
    if (SignalsLocked())
        return;
    // The lengths stay as typed in their unit; a new resolution changes the pixel counts in the
    // label.
    UpdateDpiText();
}

void CCmnSaveImageParamsDialog::Slot_valueChanged_Slider(int)
{
    if (SignalsLocked())
        return;
    UpdateQualityText();
}
