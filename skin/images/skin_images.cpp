#include "skin_images.h"

#include <QDir>
#include <QPainter>
#include <QPainterPath>

namespace vzm::skin {

QImage DrawWarningIcon()
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    triangle.moveTo(8, 1);
    triangle.lineTo(15, 14.5);
    triangle.lineTo(1, 14.5);
    triangle.closeSubpath();
    painter.setPen(QPen(QColor(0x80, 0x50, 0x00), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(0xf5, 0xb4, 0x00));
    painter.drawPath(triangle);
    // The mark: a bar and a dot, drawn square so that they stay sharp.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x20, 0x20, 0x20));
    painter.drawRect(7, 5, 2, 5);
    painter.drawRect(7, 11, 2, 2);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

bool WriteSkinImages(const QString& folder, QString* error)
{
    const QString path = QDir(folder).filePath(QLatin1String(kWarningIcon));
    if (DrawWarningIcon().save(path, "PNG"))
        return true;
    if (error)
        *error = QStringLiteral("cannot write ") + path;
    return false;
}

} // namespace vzm::skin
