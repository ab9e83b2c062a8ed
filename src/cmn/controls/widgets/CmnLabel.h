#pragma once

#include "CmnLockSignalsMixin.h"

#include <QLabel>
#include <QPixmap>

class QPaintEvent;

// The framework label. Given a scaled picture, it draws that picture after its own painting, fitted to the
// label keeping its aspect ratio and centred.
class CCmnLabel : public QLabel, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QLabel::QLabel;

    // A null pixmap removes the picture.
    void SetScaledPicture(const QPixmap& picture);
    const QPixmap& ScaledPicture() const { return source; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap source;
    QPixmap scaled; // the copy drawn last, from which the next fit is judged
};
