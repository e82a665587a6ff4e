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

namespace {

// A shield filling the 16 x 16 square: a flat top with rounded corners,
// straight sides down to the middle, curving to a point at the bottom.
QPainterPath Shield()
{
    QPainterPath shield;
    shield.moveTo(8, 1.5);
    shield.cubicTo(10, 2.5, 12, 3, 14, 3);
    shield.lineTo(14, 8);
    shield.cubicTo(14, 11, 11.5, 13.5, 8, 15);
    shield.cubicTo(4.5, 13.5, 2, 11, 2, 8);
    shield.lineTo(2, 3);
    shield.cubicTo(4, 3, 6, 2.5, 8, 1.5);
    shield.closeSubpath();
    return shield;
}

} // namespace

QImage DrawVmStatusIcon(VmStatus status)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (status) {
    case VmStatus::Off:
        painter.setPen(QPen(QColor(0x5f, 0x5f, 0x5f), 1.0));
        painter.setBrush(QColor(0xa0, 0xa0, 0xa0));
        painter.drawPath(Shield());
        break;
    case VmStatus::On:
        painter.setPen(
            QPen(QColor(0xe0, 0x6a, 0x00), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(QColor(0xff, 0xff, 0xff));
        painter.drawPath(Shield());
        break;
    case VmStatus::Protected: {
        painter.setPen(QPen(QColor(0x1b, 0x6e, 0x20), 1.0));
        painter.setBrush(QColor(0x2e, 0xa0, 0x3a));
        painter.drawPath(Shield());
        QPainterPath check;
        check.moveTo(4.8, 8.2);
        check.lineTo(7.2, 10.6);
        check.lineTo(11.4, 5.6);
        painter.setPen(
            QPen(QColor(0xff, 0xff, 0xff), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(check);
        break;
    }
    }
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage DrawStateIcon(StateIcon state)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = state == StateIcon::Connected ? QColor(0x2e, 0x9e, 0x44)
                        : state == StateIcon::Error   ? QColor(0xd1, 0x34, 0x38)
                                                      : QColor(0x8a, 0x8a, 0x8a);
    painter.setPen(QPen(fill.darker(140), 1.0));
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    painter.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (state) {
    case StateIcon::Connected: {
        QPainterPath tick;
        tick.moveTo(4.5, 8.2);
        tick.lineTo(7.0, 10.7);
        tick.lineTo(11.5, 5.5);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
        break;
    }
    case StateIcon::Error:
        painter.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        painter.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
        break;
    case StateIcon::Unknown:
        painter.drawLine(QPointF(5, 8), QPointF(11, 8));
        break;
    }
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage DrawClearIcon()
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x8a, 0x8a, 0x8a));
    painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    painter.setPen(QPen(QColor(0xff, 0xff, 0xff), 1.8, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
    painter.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

bool WriteSkinImages(const QString& folder, QString* error)
{
    const struct
    {
        const char* name;
        QImage image;
    } images[] = {
        {kWarningIcon, DrawWarningIcon()},
        {kVmStatusOffIcon, DrawVmStatusIcon(VmStatus::Off)},
        {kVmStatusOnIcon, DrawVmStatusIcon(VmStatus::On)},
        {kVmStatusProtectedIcon, DrawVmStatusIcon(VmStatus::Protected)},
        {kStateConnectedIcon, DrawStateIcon(StateIcon::Connected)},
        {kStateErrorIcon, DrawStateIcon(StateIcon::Error)},
        {kStateUnknownIcon, DrawStateIcon(StateIcon::Unknown)},
        {kClearIcon, DrawClearIcon()},
    };
    for (const auto& image : images) {
        const QString path = QDir(folder).filePath(QLatin1String(image.name));
        if (!image.image.save(path, "PNG")) {
            if (error)
                *error = QStringLiteral("cannot write ") + path;
            return false;
        }
    }
    return true;
}

} // namespace vzm::skin
