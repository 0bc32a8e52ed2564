/*
 * Paints the About box's pictures in code, each onto a new pixmap returned by value. The functions
 * share no state, and their shapes scale with the size passed in.
 */
#include "session/AboutArt.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace nv::about_art {

QPixmap logo(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size, size);
    g.setColorAt(0, QColor(70, 105, 159));
    g.setColorAt(1, QColor(28, 58, 110));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    // The one-pixel inset keeps the smoothed edge inside the pixmap; at size 100 the corner radius
    // is 20.
    p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 5.0, size / 5.0);
    QFont f(QStringLiteral("Sans"));
    f.setBold(true);
    f.setPixelSize(qMax(8, size * 3 / 5));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("N"));
    return pm;
}

QPixmap closePicture(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(90, 90, 90), qMax(1.5, size / 8.0), Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    // At size 20 the strokes run from 5 to 15 with a 2.5-pixel pen, so the round caps stay inside.
    const double m = size * 0.25;
    p.drawLine(QPointF(m, m), QPointF(size - m, size - m));
    p.drawLine(QPointF(size - m, m), QPointF(m, size - m));
    return pm;
}

QPixmap background(const QSize &size)
{
    QPixmap pm(size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    QLinearGradient band(0, 0, 0, size.height() / 8.0);
    band.setColorAt(0, QColor(0xE2, 0xEC, 0xF7));
    band.setColorAt(1, Qt::white);
    p.fillRect(QRect(0, 0, size.width(), size.height() / 8), band);
    p.setPen(QColor(0xB7, 0xCC, 0xE2));
    // A one-pixel outline covers one pixel more than the rectangle's size, hence the minus one.
    p.drawRect(QRect(0, 0, size.width() - 1, size.height() - 1));
    return pm;
}

} // namespace nv::about_art
