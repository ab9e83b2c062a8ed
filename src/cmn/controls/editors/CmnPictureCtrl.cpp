/*
 * Loads a picture, applies brightness, contrast and gamma, and shows it fitted to a widget above
 * the sliders that adjust it. The picture record is the shared state: a new path or a changed
 * level drops its pixmap, and the next EnsurePixmap takes one from the pixmap cache or reads the
 * file and runs the levels over it. The control's slots change the record first and then call
 * UpdatePicture, which hands the rebuilt pixmap to the widget. After a change of the path or the
 * whole record, UpdateAdjustControls must follow so that the sliders and their enabled state
 * match.
 */
#include "CmnPictureCtrl.h"

#include "CmnAppSettings.h"
#include "CmnFileOpener.h"
#include "CmnFileUtils.h"
#include "CmnLabel.h"
#include "CmnMessageBox.h"
#include "CmnPushButton.h"
#include "CmnWidgetUtils.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QPainter>
#include <QPixmapCache>
#include <QtMath>

#include <new>

namespace {

const QString kLastPicFolderKey = QStringLiteral("CmnLastPicFolder");

int ClampChannel(int value)
{
    return qBound(0, value, 255);
}

// The per-channel function of the levels; C++ integer division truncates toward zero as required.
class CLevels
{
public:
    // The levels are stored as given, so the caller must bound them first; a gamma of 0 would
    // divide by zero below.
    CLevels(int brightness, int contrast, int gamma) : brightness(brightness), contrast(contrast), gamma(gamma) {}

    bool IsNeutral() const { return brightness == 0 && contrast == 100 && gamma == 100; }

    // Maps one channel value from 0..255 to 0..255. Each stage clamps its result, so the next one
    // starts from a valid channel, and a neutral stage is skipped.
    int operator()(int c) const
    {
        // Brightness 50 adds 50 * 255 / 100 = 127, so a channel of 100 becomes 227.
        if (brightness != 0)
            c = ClampChannel(c + (brightness * 255) / 100);
        // Contrast stretches the distance from the middle value 127: at 200 a channel of 100
        // becomes -27 * 200 / 100 + 127 = 73. At 0 every channel becomes 127.
        if (contrast != 100)
            c = ClampChannel(((c - 127) * contrast) / 100 + 127);
        // A gamma above 100 brightens the middle tones and leaves 0 and 255 in place: at 200 a
        // channel of 64 becomes the root of 64 / 255, times 255, cut to 127.
        if (gamma != 100)
            c = ClampChannel(int(std::pow(c / 255.0, 100.0 / gamma) * 255.0));
        return c;
    }

private:
    int brightness;
    int contrast;
    int gamma;
};

} // namespace

void CmnPicture::Clear()
{
    *this = CmnPicture();
}

// The levels survive a new path, and the pixmap is dropped even when the path is the same.
void CmnPicture::SetPath(const QString& newPath)
{
    path = newPath;
    pixmap = QPixmap();
}

void CmnPicture::SetBrightness(int value)
{
    value = qBound(kMinBrightness, value, kMaxBrightness);
    // The comparison uses the bounded value, so a request beyond the limit keeps the pixmap when
    // the level is already at that limit.
    if (value != brightness) {
        brightness = value;
        pixmap = QPixmap();
    }
}

void CmnPicture::SetContrast(int value)
{
    value = qBound(kMinContrast, value, kMaxContrast);
    if (value != contrast) {
        contrast = value;
        pixmap = QPixmap();
    }
}

void CmnPicture::SetGamma(int value)
{
    value = qBound(kMinGamma, value, kMaxGamma);
    if (value != gamma) {
        gamma = value;
        pixmap = QPixmap();
    }
}

QString CmnPicture::CacheKey() const
{
    // One pass over the pattern: a path holding "%2" must not take the numbers meant for the pattern.
    return QStringLiteral("%1,%2,%3,%4")
        .arg(path, QString::number(brightness), QString::number(contrast), QString::number(gamma));
}

void CmnPicture::EnsurePixmap()
{
    // A pixmap that is present is taken as current, so code that writes the path or a level
    // directly must also reset the pixmap.
    if (!pixmap.isNull() || path.isEmpty())
        return;
    const QString key = CacheKey();
    if (QPixmapCache::find(key, &pixmap))
        return;
    try {
        const QImage image(path);
        // A failed load is not cached, so a later call tries the file again.
        if (image.isNull())
            return;
        pixmap = QPixmap::fromImage(AdjustPictureLevels(image, brightness, contrast, gamma));
    } catch (const std::bad_alloc&) {
        // Running out of memory for a large picture ends like a failed load, with a null pixmap,
        // instead of passing the exception on to the caller.
        pixmap = QPixmap();
        return;
    }
    if (!pixmap.isNull())
        QPixmapCache::insert(key, pixmap);
}

bool CmnIsFilePath(const QString& path)
{
    // The empty test comes first because at(0) needs at least one character.
    return !path.isEmpty() && path.at(0) != QLatin1Char(':');
}

QImage AdjustPictureLevels(const QImage& image, int brightness, int contrast, int gamma)
{
    const CLevels levels(qBound(CmnPicture::kMinBrightness, brightness, CmnPicture::kMaxBrightness),
                         qBound(CmnPicture::kMinContrast, contrast, CmnPicture::kMaxContrast),
                         qBound(CmnPicture::kMinGamma, gamma, CmnPicture::kMaxGamma));
    QImage result = image.copy();
    if (levels.IsNeutral() || result.isNull())
        return result;

    // Pixels of an indexed image are positions in the colour table, so changing the table
    // recolours the picture without touching them. Note that qRgb sets full alpha.
    if (!result.colorTable().isEmpty()) {
        QVector<QRgb> colours = result.colorTable();
        for (QRgb& colour : colours)
            colour = qRgb(levels(qRed(colour)), levels(qGreen(colour)), levels(qBlue(colour)));
        result.setColorTable(colours);
        return result;
    }

    // The loop below reads each pixel as a 32-bit QRgb, so other formats must be converted first.
    if (result.format() != QImage::Format_RGB32)
        result = result.convertToFormat(QImage::Format_RGB32);
    // The levels are worked out once for each of the 256 channel values, which spares a power
    // calculation per pixel.
    uchar table[256];
    for (int c = 0; c < 256; ++c)
        table[c] = uchar(levels(c));
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const QRgb pixel = line[x];
            line[x] = 0xFF000000u | (QRgb(table[qRed(pixel)]) << 16) | (QRgb(table[qGreen(pixel)]) << 8)
                      | table[qBlue(pixel)];
        }
    }
    return result;
}

// Only the choice of side depends on the current copy. Scaling starts from the source, so repeated
// resizing does not add up losses.
QPixmap CmnFitPictureToSize(const QPixmap& source, const QPixmap& current, const QSize& area)
{
    const int areaWidth = area.width(), areaHeight = area.height();
    const int width = current.width(), height = current.height();
    if (source.isNull() || areaWidth < 1 || areaHeight < 1 || width < 1 || height < 1)
        return QPixmap();
    const double widthRatio = double(width) / areaWidth, heightRatio = double(height) / areaHeight;
    bool toWidth = false, toHeight = false;
    // The side that overflows more decides: a 200x80 copy in a 100x50 area has ratios 2 and 1.6,
    // so it is scaled to width 100 and becomes 100x40.
    if (width > areaWidth) {
        toWidth = height <= areaHeight || widthRatio > heightRatio;
        toHeight = !toWidth;
    } else if (height > areaHeight) {
        toHeight = true;
    } else if (width < areaWidth && height < areaHeight) {
        // The smaller growth factor wins, or the other side would overflow: 50x20 in 100x50 could
        // grow 2 or 2.5 times, so it is scaled to the width.
        const double growWidth = double(areaWidth) / width, growHeight = double(areaHeight) / height;
        toWidth = growWidth < growHeight;
        toHeight = growWidth > growHeight;
    }
    if (toWidth)
        return source.scaledToWidth(areaWidth, Qt::FastTransformation);
    if (toHeight)
        return source.scaledToHeight(areaHeight, Qt::FastTransformation);
    return current;
}

CCmnPixmapWidget::CCmnPixmapWidget(QWidget* parent) : CCmnFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
}

void CCmnPixmapWidget::SetPixmap(const QPixmap& pixmap, const QString& text)
{
    source = pixmap;
    // The copy fitted for the previous picture must go, because the next paint judges the size by
    // it.
    scaled = pixmap;
    caption = text;
    update();
}

QSize CCmnPixmapWidget::sizeHint() const
{
    return QSize(CmnWidthInChars(this, 24), CmnWidthInChars(this, 16));
}

void CCmnPixmapWidget::paintEvent(QPaintEvent* event)
{
    CCmnFrame::paintEvent(event);
    QPainter painter(this);
    QRect area = contentsRect();
    if (!caption.isEmpty()) {
        const int lineHeight = fontMetrics().height();
        // QRect's bottom is inclusive, hence the + 1: with a bottom of 99 and a line height of 16
        // the caption covers rows 84 to 99 and the picture ends at row 83.
        const QRect captionRect(area.left(), area.bottom() - lineHeight + 1, area.width(), lineHeight);
        painter.drawText(captionRect, Qt::AlignCenter,
                         fontMetrics().elidedText(caption, Qt::ElideMiddle, captionRect.width()));
        area.setBottom(captionRect.top() - 1);
    }
    // The fitted copy is kept from one paint to the next. If the area was too small and left it
    // null, fitting starts again from the source.
    scaled = CmnFitPictureToSize(source, scaled.isNull() ? source : scaled, area.size());
    if (!scaled.isNull())
        painter.drawPixmap(area.left() + (area.width() - scaled.width()) / 2,
                           area.top() + (area.height() - scaled.height()) / 2, scaled);
}

CCmnPicCtrl::CCmnPicCtrl(QObject* parent, CCmnTabOrDialogOrPanelOrPageMixin* owner, const QString& whatsThisPrefix,
                         const QString& caption)
    : CCmnCtrl(parent, owner, whatsThisPrefix), caption(caption)
{
    pixmapWidget = new CCmnPixmapWidget;
    selectButton = new CCmnPushButton(tr("Select..."));
    removeButton = new CCmnPushButton(tr("Remove"));
    const auto makeSlider = [](int minimum, int maximum, int step) {
        auto* slider = new CCmnSlider(Qt::Horizontal);
        slider->setRange(minimum, maximum);
        slider->setSingleStep(1);
        slider->setPageStep(step);
        return slider;
    };
    brightnessSlider = makeSlider(CmnPicture::kMinBrightness, CmnPicture::kMaxBrightness, 10);
    contrastSlider = makeSlider(CmnPicture::kMinContrast, CmnPicture::kMaxContrast, 25);
    gammaSlider = makeSlider(CmnPicture::kMinGamma, CmnPicture::kMaxGamma, 25);
    brightnessLabel = new CCmnLabel(tr("Brightness:"));
    contrastLabel = new CCmnLabel(tr("Contrast:"));
    gammaLabel = new CCmnLabel(tr("Gamma:"));
    brightnessLabel->setBuddy(brightnessSlider);
    contrastLabel->setBuddy(contrastSlider);
    gammaLabel->setBuddy(gammaSlider);

    auto* grid = new QGridLayout;
    grid->addWidget(pixmapWidget, 0, 0, 1, 3);
    grid->addWidget(selectButton, 1, 1);
    grid->addWidget(removeButton, 1, 2);
    grid->addWidget(brightnessLabel, 2, 0);
    grid->addWidget(brightnessSlider, 2, 1, 1, 2);
    grid->addWidget(contrastLabel, 3, 0);
    grid->addWidget(contrastSlider, 3, 1, 1, 2);
    grid->addWidget(gammaLabel, 4, 0);
    grid->addWidget(gammaSlider, 4, 1, 1, 2);
    grid->setRowStretch(0, 1);
    SetContainer(grid);
    const std::pair<QWidget*, const char*> named[] = {
        {pixmapWidget, "Picture"},          {selectButton, "Select"},     {removeButton, "Remove"},
        {brightnessSlider, "Brightness"}, {contrastSlider, "Contrast"}, {gammaSlider, "Gamma"}};
    for (const auto& entry : named)
        ApplyWhatsThis(entry.first, QLatin1String(entry.second));

    connect(selectButton, &QPushButton::clicked, this, &CCmnPicCtrl::Slot_clicked_Select);
    connect(removeButton, &QPushButton::clicked, this, &CCmnPicCtrl::Slot_clicked_Remove);
    connect(brightnessSlider, &QSlider::valueChanged, this, &CCmnPicCtrl::Slot_valueChanged_Brightness);
    connect(contrastSlider, &QSlider::valueChanged, this, &CCmnPicCtrl::Slot_valueChanged_Contrast);
    connect(gammaSlider, &QSlider::valueChanged, this, &CCmnPicCtrl::Slot_valueChanged_Gamma);

    // Setting the sliders now reaches the connected slots, but they write back the levels the
    // record already holds, so the pixmap stays.
    UpdatePicture();
    UpdateAdjustControls();
}

void CCmnPicCtrl::SetPicture(const CmnPicture& newPicture)
{
    CCmnSignalsLock lock(this);
    picture = newPicture;
    UpdatePicture();
    UpdateAdjustControls();
}

QWidget* CCmnPicCtrl::DialogParent() const
{
    // The window of the page the control's widgets were placed in.
    return selectButton->window();
}

void CCmnPicCtrl::Slot_clicked_Select()
{
    // The default folder serves when there are no settings or no folder has been remembered. A
    // cancelled dialog returns an empty path and changes nothing.
    QString folder = CmnDefaultPicturesFolder();
    if (const CmnAppSettings* settings = CmnGetAppSettings())
        folder = settings->StringValue(kLastPicFolderKey, folder);
    const QString path =
        QFileDialog::getOpenFileName(DialogParent(), caption, folder, CmnImageReadFileFilter());
    if (!path.isEmpty())
        SelectPictureFile(path);
}

bool CCmnPicCtrl::SelectPictureFile(const QString& path)
{
    bool loaded = false;
    const QFileInfo info(path);
    if (info.exists() && info.isFile()) {
        // The folder is remembered before the picture is decoded, so a file that fails to load
        // still sets where the next dialog opens.
        if (CmnAppSettings* settings = CmnGetAppSettings())
            settings->strings.insert(kLastPicFolderKey, info.absolutePath());
        QFile file(path);
        if (CmnOpenFileForReading(file, nullptr)) {
            try {
                // This decoding is only a trial and its image is discarded. The record takes the
                // path after it succeeds, which keeps the old picture on failure.
                loaded = !QImage::fromData(file.readAll()).isNull();
            } catch (const std::bad_alloc&) {
                loaded = false;
            }
        }
    }
    if (!loaded) {
        ShowMessageDontAskAgain(true, DialogParent(), caption, tr("Failed to load '%1'").arg(path), nullptr);
        return false;
    }
    {
        CCmnSignalsLock lock(this);
        picture.SetPath(path);
    }
    UpdatePicture();
    UpdateAdjustControls();
    return true;
}

void CCmnPicCtrl::Slot_clicked_Remove()
{
    {
        CCmnSignalsLock lock(this);
        // Clearing also returns the levels to neutral, so the sliders must be updated as well.
        picture.Clear();
    }
    UpdatePicture();
    UpdateAdjustControls();
}

void CCmnPicCtrl::Slot_valueChanged_Brightness(int nValue)
{
    // The slider already shows the new value, so only the picture needs refreshing.
    picture.SetBrightness(nValue);
    UpdatePicture();
}

void CCmnPicCtrl::Slot_valueChanged_Contrast(int nValue)
{
    picture.SetContrast(nValue);
    UpdatePicture();
}

void CCmnPicCtrl::Slot_valueChanged_Gamma(int nValue)
{
    picture.SetGamma(nValue);
    UpdatePicture();
}

void CCmnPicCtrl::UpdatePicture()
{
    picture.EnsurePixmap();
    // A built-in resource gets no caption, and a file shows its name without the folder.
    pixmapWidget->SetPixmap(picture.pixmap,
                            CmnIsFilePath(picture.path) ? QFileInfo(picture.path).fileName() : QString());
    removeButton->setEnabled(!picture.pixmap.isNull());
}

void CCmnPicCtrl::UpdateAdjustControls()
{
    picture.EnsurePixmap();
    brightnessSlider->setValue(picture.brightness);
    contrastSlider->setValue(picture.contrast);
    gammaSlider->setValue(picture.gamma);
    // Without a loaded pixmap there is nothing to adjust, so the sliders and their labels are
    // disabled together.
    const bool enabled = !picture.pixmap.isNull();
    for (QWidget* widget : std::initializer_list<QWidget*>{brightnessSlider, contrastSlider, gammaSlider,
                                                           brightnessLabel, contrastLabel, gammaLabel})
        widget->setEnabled(enabled);
}
