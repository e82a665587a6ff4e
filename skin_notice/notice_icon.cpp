/*
 * Paints the icon in memory with fixed colours and coordinates, and saves that same drawing as a
 * PNG in a folder the caller names.
 */
#include "notice_icon.h"

#include <QDir>
#include <QPainter>

namespace vzm::skin {

QImage DrawNoticeIcon()
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the corners are never painted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x12, 0x4a, 0x8c), 1.5));
    painter.setBrush(QColor(0x2a, 0x78, 0xd0));
    // Half the 1.5 pen falls outside the ellipse, so the disc spans 0.75 to 31.25 and is not
    // clipped.
    painter.drawEllipse(QRectF(1.5, 1.5, 29, 29));
    // The letter: a dot and a stem, square so that they stay sharp.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(14, 7, 4, 4);
    painter.drawRect(14, 13, 4, 12);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

bool WriteNoticeIcon(const QString& folder, QString* error)
{
    const QString path = QDir(folder).filePath(QLatin1String(kNoticeIcon));
    if (DrawNoticeIcon().save(path, "PNG"))
        return true;
    if (error)
        *error = QStringLiteral("cannot write ") + path;
    return false;
}

} // namespace vzm::skin
