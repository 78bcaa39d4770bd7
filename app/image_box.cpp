/*
 * Keeps an off-screen picture for the program to draw into and paints it stretched over the whole
 * control, in white while there is none.
 */
#include "app/image_box.h"

#include <QPainter>

namespace pulmora {

ImageBox::ImageBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageBox::resetPicture(QSize size) {
    const qreal ratio = devicePixelRatioF();
    // A size of at least 1×1 keeps the picture from being null.
    picture_ = QImage(size.expandedTo(QSize(1, 1)) * ratio, QImage::Format_RGB32);
    picture_.setDevicePixelRatio(ratio);
    picture_.fill(Qt::white);
}

void ImageBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (picture_.isNull()) {
        p.fillRect(rect(), Qt::white);
        return;
    }
    p.drawImage(rect(), picture_);
}

} // namespace pulmora
