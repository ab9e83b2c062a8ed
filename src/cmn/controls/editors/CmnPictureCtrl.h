#pragma once

#include "CmnControls.h"
#include "CmnCtrl.h"

#include <QImage>
#include <QPixmap>
#include <QString>

class CCmnLabel;
class CCmnPushButton;
class CCmnSlider;

// A picture file with brightness, contrast and gamma levels, and the pixmap built from them. Whenever
// the path or a level changes the pixmap is reset to null, to be rebuilt on the next EnsurePixmap.
struct CmnPicture
{
    static constexpr int kMinGamma = 10, kMaxGamma = 500;
    static constexpr int kMinBrightness = -100, kMaxBrightness = 100;
    static constexpr int kMinContrast = 0, kMaxContrast = 500;

    void Clear();
    void SetPath(const QString& newPath);
    // Values outside the level's range store its nearest bound.
    void SetBrightness(int value);
    void SetContrast(int value);
    void SetGamma(int value);
    // Builds the pixmap when it is null and there is a path, sharing it through QPixmapCache with every
    // record of the same path and levels; a file that does not load leaves it null.
    void EnsurePixmap();
    // "path,brightness,contrast,gamma".
    QString CacheKey() const;

    QString path;       // empty: no picture; a path beginning with ":" is a built-in resource
    int gamma = 100;    // percent, 100 neutral
    int brightness = 0; // percent of full scale, 0 neutral
    int contrast = 100; // percent, 100 neutral
    QPixmap pixmap;
};

// True for a path that names a file rather than a built-in resource.
bool CmnIsFilePath(const QString& path);

// A copy of the image with the levels applied to every channel (brightness, then contrast, then gamma;
// levels are held within CmnPicture's ranges). True-colour images come back as opaque RGB32, indexed
// images with an opaque adjusted colour table; with all levels neutral the image is copied unchanged.
QImage AdjustPictureLevels(const QImage& image, int brightness, int contrast, int gamma);

// The copy of the source that fits an area, judged against the copy shown now (a copy of the source
// serves to start from): a copy that overflows the area is scaled down to it, one that fits in both
// directions is scaled up until it touches the area's nearer sides, keeping the aspect ratio. Null when
// a size is empty.
QPixmap CmnFitPictureToSize(const QPixmap& source, const QPixmap& current, const QSize& area);

// Draws a pixmap fitted to its area and centred, with a caption line below it.
class CCmnPixmapWidget : public CCmnFrame
{
    Q_OBJECT
public:
    explicit CCmnPixmapWidget(QWidget* parent = nullptr);

    void SetPixmap(const QPixmap& pixmap, const QString& caption);
    const QPixmap& Pixmap() const { return source; }
    const QString& Caption() const { return caption; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap source;
    QPixmap scaled;
    QString caption;
};

// Chooses a picture file and adjusts its brightness, contrast and gamma, showing the result.
class CCmnPicCtrl : public CCmnCtrl
{
    Q_OBJECT
public:
    // The caption titles the file dialog and the messages.
    CCmnPicCtrl(QObject* parent, CCmnTabOrDialogOrPanelOrPageMixin* owner, const QString& whatsThisPrefix,
                const QString& caption);

    const CmnPicture& Picture() const { return picture; }
    void SetPicture(const CmnPicture& newPicture);
    // What Select does once a path is chosen: loads the file into the record keeping the levels, or
    // warns "Failed to load '...'" and leaves the record as it was. True when the file loaded.
    bool SelectPictureFile(const QString& path);

    CCmnPixmapWidget* PixmapWidget() const { return pixmapWidget; }
    CCmnPushButton* SelectButton() const { return selectButton; }
    CCmnPushButton* RemoveButton() const { return removeButton; }
    CCmnSlider* BrightnessSlider() const { return brightnessSlider; }
    CCmnSlider* ContrastSlider() const { return contrastSlider; }
    CCmnSlider* GammaSlider() const { return gammaSlider; }

private slots:
    void Slot_clicked_Select();
    void Slot_clicked_Remove();
    void Slot_valueChanged_Brightness(int nValue);
    void Slot_valueChanged_Contrast(int nValue);
    void Slot_valueChanged_Gamma(int nValue);

private:
    void UpdatePicture();
    void UpdateAdjustControls();
    QWidget* DialogParent() const;

    CCmnPixmapWidget* pixmapWidget;
    CCmnPushButton* selectButton;
    CCmnPushButton* removeButton;
    CCmnSlider* brightnessSlider;
    CCmnSlider* contrastSlider;
    CCmnSlider* gammaSlider;
    CCmnLabel* brightnessLabel;
    CCmnLabel* contrastLabel;
    CCmnLabel* gammaLabel;
    CmnPicture picture;
    QString caption;
};
