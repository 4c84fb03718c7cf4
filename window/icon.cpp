// A calculator face: a dark rounded body, a light display with an "=" and
// two rows of keys, on a 64-unit grid (the SVG uses the same numbers).
#include "window/icon.h"

#include <QPainter>
#include <QPixmap>

namespace zfet::window {

namespace {

QPixmap draw(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x4e, 0x79));
    p.drawRoundedRect(QRectF(4, 2, 56, 60), 8, 8);
    p.setBrush(QColor(0xe8, 0xf1, 0xf8));
    p.drawRoundedRect(QRectF(10, 8, 44, 18), 3, 3);
    p.setBrush(QColor(0x1f, 0x4e, 0x79));
    p.drawRect(QRectF(34, 13, 14, 3));
    p.drawRect(QRectF(34, 19, 14, 3));
    p.setBrush(QColor(0xf2, 0xa9, 0x00));
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            p.drawRoundedRect(QRectF(10 + column * 16, 32 + row * 14, 12, 10), 2, 2);
    return pixmap;
}

} // namespace

QIcon window_icon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addPixmap(draw(size));
    return icon;
}

} // namespace zfet::window
