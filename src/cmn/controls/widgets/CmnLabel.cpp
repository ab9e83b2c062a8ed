/*
 * Draws a picture over the label's own content and keeps the last fitted copy between paints.
 */
#include "CmnLabel.h"

#include "CmnPictureCtrl.h"

#include <QPainter>

void CCmnLabel::SetScaledPicture(const QPixmap& picture)
{
    source = picture;
    // Starting again from the full picture keeps a copy of the previous one out of the next fit.
    scaled = picture;
    update();
}

void CCmnLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (source.isNull())
        return;
    const QPixmap fitted = CmnFitPictureToSize(source, scaled, size());
    if (fitted.isNull())
        return;
    scaled = fitted;
    QPainter painter(this);
    painter.drawPixmap((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
}
