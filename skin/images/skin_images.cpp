/*
 * Paints the skin's icons with QPainter and saves them as PNG files. Each drawing function clears
 * a small canvas to transparent, paints on it, ends the painter and returns the result converted
 * to plain ARGB32. WriteSkinImages ties them together: it pairs the fixed icons with their file
 * names, walks the node icons by enum value, adds the group box frame last, and stops at the first
 * file that cannot be written. The drawing functions share no state, so they can be called in any
 * order.
 */
#include "skin_images.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

namespace vzm::skin {

QImage DrawWarningIcon()
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size has uninitialized pixels, so it must be cleared before anything is
    // blended onto it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    triangle.moveTo(8, 1);
    triangle.lineTo(15, 14.5);
    triangle.lineTo(1, 14.5);
    triangle.closeSubpath();
    // The round join keeps the tip inside the image. The half angle at the apex is about 27
    // degrees, so a mitred 1 px outline would reach about 1.09 px above y = 1 and be cut off at
    // the top edge.
    painter.setPen(QPen(QColor(0x80, 0x50, 0x00), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(0xf5, 0xb4, 0x00));
    painter.drawPath(triangle);
    // The mark: a bar and a dot, drawn square so that they stay sharp.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x20, 0x20, 0x20));
    // With no pen, a rectangle fills exactly its width and height: the bar takes columns 7 and 8
    // and rows 5 to 9, and the dot rows 11 and 12. Row 10 stays amber as the gap between them.
    painter.drawRect(7, 5, 2, 5);
    painter.drawRect(7, 11, 2, 2);
    // Ended explicitly because the return expression reads the image, while the painter's
    // destructor would run only after that.
    painter.end();
    // Painting uses premultiplied alpha, but PNG stores colours that are not multiplied by alpha,
    // so the image is returned in the plain format.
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
    // There is no default branch, so a value outside the enum would give a fully transparent
    // image.
    switch (status) {
    case VmStatus::Off:
        painter.setPen(QPen(QColor(0x5f, 0x5f, 0x5f), 1.0));
        painter.setBrush(QColor(0xa0, 0xa0, 0xa0));
        painter.drawPath(Shield());
        break;
    case VmStatus::On:
        // A 2 px rim reaches 1 px beyond the path, so the lower tip at y = 15 extends to 16, the
        // very edge of the image. A wider rim would be clipped.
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
        // drawPath fills even an open path as if it were closed, so the shield's brush has to be
        // removed for the check mark to remain a bare stroke.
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
    // Any state other than Connected and Error gets the grey fill, which matches the Unknown
    // branch of the switch below.
    const QColor fill = state == StateIcon::Connected ? QColor(0x2e, 0x9e, 0x44)
                        : state == StateIcon::Error   ? QColor(0xd1, 0x34, 0x38)
                                                      : QColor(0x8a, 0x8a, 0x8a);
    // The rim is derived from the fill: darker(140) divides the brightness by 1.4, so the grey
    // 0x8a, which is 138, becomes about 98.
    painter.setPen(QPen(fill.darker(140), 1.0));
    painter.setBrush(fill);
    // The ellipse runs from 1.5 to 14.5, and the 1 px rim widens it to 1 to 15, leaving one
    // transparent pixel on each side.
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
        // The round caps of the 2 px pen add 1 px at both ends, so the bar is seen from about x =
        // 4 to 12 and fills rows 7 and 8.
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
    // This is the same ellipse as in the state icons but without a rim, so the disc is 13 px
    // across instead of 14.
    painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    painter.setPen(QPen(QColor(0xff, 0xff, 0xff), 1.8, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
    painter.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage DrawGroupBoxFrame()
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shade first, inside the line; then the line on the centres of the
    // second pixels from the top and left and of the last ones, where the
    // style expects the edges of the frame it stretches.
    painter.setPen(Qt::NoPen);
    // An alpha of 4 out of 255 is about 1.6 percent, so the shade hardly tints whatever lies
    // behind the group box.
    painter.setBrush(QColor(0x00, 0x00, 0x00, 0x04));
    painter.drawRoundedRect(QRectF(2, 2, 29, 29), 1.5, 1.5);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0x74, 0x74, 0x74, 0x34), 1.0));
    // The line covers pixel 1 on the top and left and pixel 31 on the bottom and right, leaving
    // row 0 and column 0 transparent. The shade spans 2 to 31 and so meets the line without lying
    // under it. The rounding ends at 1.5 + 2.5 = 4, within the 6 px margins that are not
    // stretched.
    painter.drawRoundedRect(QRectF(1.5, 1.5, 30, 30), 2.5, 2.5);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Returns a bare file name as a string literal, so the pointer stays valid and must not be freed.
// A value outside the enum gives an empty string.
const char* NodeIconFileName(NodeIcon icon)
{
    switch (icon) {
    case NodeIcon::IntegrationServer:
        return "node_integration_server.png";
    case NodeIcon::VirtualInfrastructure:
        return "node_virtual_infrastructure.png";
    case NodeIcon::DataCenter:
        return "node_data_center.png";
    case NodeIcon::Cluster:
        return "node_cluster.png";
    case NodeIcon::Host:
        return "node_host.png";
    case NodeIcon::ResourcePool:
        return "node_resource_pool.png";
    case NodeIcon::VApp:
        return "node_vapp.png";
    case NodeIcon::Folder:
        return "node_folder.png";
    case NodeIcon::VirtualMachine:
        return "node_vm.png";
    case NodeIcon::Template:
        return "node_template.png";
    case NodeIcon::Tenant:
        return "node_tenant.png";
    }
    return "";
}

QImage DrawNodeIcon(NodeIcon icon)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor dark(0x3c, 0x3c, 0x3c);
    const QColor grey(0xb4, 0xb8, 0xbe);
    const QColor blue(0x2f, 0x6f, 0xb8);
    // The pen and brush set here stay on the painter after the call, so code that draws something
    // else after a box has to set its own.
    const auto box = [&painter, &dark](const QRectF& rect, const QColor& fill) {
        painter.setPen(QPen(dark, 1.0));
        painter.setBrush(fill);
        painter.drawRect(rect);
    };
    // Draws the shared shape of two node types: a solid blue screen for a machine, or a white one
    // with a dashed blue edge for a template.
    const auto screen = [&painter, &blue, &dark](bool outline) {
        painter.setPen(QPen(outline ? blue : dark, 1.0, outline ? Qt::DashLine : Qt::SolidLine));
        painter.setBrush(outline ? QBrush(Qt::white) : QBrush(blue));
        painter.drawRect(QRectF(1.5, 2.5, 13, 9));
        // Resets the pen so that the stand is solid and dark even when the screen's edge was
        // dashed.
        painter.setPen(QPen(dark, 1.0));
        painter.drawLine(QPointF(8, 11.5), QPointF(8, 13.5));
        painter.drawLine(QPointF(4.5, 13.5), QPointF(11.5, 13.5));
    };
    switch (icon) {
    case NodeIcon::IntegrationServer:
        // Edges sit on half coordinates so that a 1 px line fills whole pixels: centred on 4.5, it
        // covers exactly the pixel from 4 to 5. On whole coordinates it would blur over two
        // pixels.
        box(QRectF(4.5, 0.5, 7, 15), QColor(0x5a, 0x7d, 0x9a));
        painter.setPen(QPen(Qt::white, 1.0));
        for (double y : {3.5, 6.5, 9.5})
            painter.drawLine(QPointF(6, y), QPointF(10, y));
        break;
    case NodeIcon::VirtualInfrastructure:
        painter.setPen(QPen(dark, 1.0));
        // The links are drawn before the squares, which then cover their ends. Only the middle
        // part, between 6.5 and 9.5, remains visible.
        painter.drawLine(QPointF(4, 4), QPointF(12, 12));
        painter.drawLine(QPointF(12, 4), QPointF(4, 12));
        for (const QPointF corner :
             {QPointF(0.5, 0.5), QPointF(9.5, 0.5), QPointF(0.5, 9.5), QPointF(9.5, 9.5)})
            box(QRectF(corner, QSizeF(6, 6)), blue);
        break;
    case NodeIcon::DataCenter:
        box(QRectF(2.5, 1.5, 11, 14), grey);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x2f, 0x4f, 0x7a));
        // Three rows of two windows. The columns span 4.5 to 7 and 9 to 11.5, which leaves 2 px to
        // the building's edges at 2.5 and 13.5 on both sides.
        for (double y : {3.5, 7.0, 10.5})
            for (double x : {4.5, 9.0})
                painter.drawRect(QRectF(x, y, 2.5, 2));
        break;
    case NodeIcon::Cluster:
        // Boxes 4 px high at steps of 5 px leave their outlines on neighbouring pixel rows, for
        // example 4 and 5, so they touch without overlapping.
        for (double y : {0.5, 5.5, 10.5}) {
            box(QRectF(1.5, y, 13, 4), grey);
            // Needed in every pass, because box leaves its dark pen and grey fill on the painter.
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0x2e, 0xa0, 0x3a));
            painter.drawEllipse(QRectF(11, y + 1.2, 1.8, 1.8));
        }
        break;
    case NodeIcon::Host:
        box(QRectF(1.5, 3.5, 13, 9), grey);
        painter.setPen(QPen(dark, 1.0));
        painter.drawLine(QPointF(3.5, 6.5), QPointF(9.5, 6.5));
        painter.drawLine(QPointF(3.5, 9.5), QPointF(9.5, 9.5));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x2e, 0xa0, 0x3a));
        painter.drawEllipse(QRectF(11, 7, 2, 2));
        break;
    case NodeIcon::ResourcePool:
        painter.setPen(QPen(QColor(0x1b, 0x6e, 0x20), 1.0));
        painter.setBrush(QColor(0x4c, 0xb0, 0x50));
        painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        painter.setPen(QPen(Qt::white, 1.2));
        painter.drawLine(QPointF(8, 2), QPointF(8, 14));
        painter.drawLine(QPointF(2, 8), QPointF(14, 8));
        break;
    case NodeIcon::VApp:
        // The outer box must come first, since its fill would cover the inner one.
        box(QRectF(0.5, 0.5, 15, 15), QColor(0x8e, 0x5c, 0xc2));
        box(QRectF(4.5, 4.5, 7, 5), blue);
        break;
    case NodeIcon::Folder: {
        QPainterPath folder;
        // The top edge runs at y = 3.5 as far as x = 6 and slopes down to 5 at x = 7.5, which
        // forms the folder's tab.
        folder.moveTo(1.5, 3.5);
        folder.lineTo(6.0, 3.5);
        folder.lineTo(7.5, 5.0);
        folder.lineTo(14.5, 5.0);
        folder.lineTo(14.5, 13.5);
        folder.lineTo(1.5, 13.5);
        folder.closeSubpath();
        painter.setPen(QPen(QColor(0xa0, 0x78, 0x10), 1.0));
        painter.setBrush(QColor(0xf2, 0xc2, 0x3c));
        painter.drawPath(folder);
        break;
    }
    case NodeIcon::VirtualMachine:
        screen(false);
        break;
    case NodeIcon::Template:
        screen(true);
        break;
    case NodeIcon::Tenant:
        painter.setPen(QPen(dark, 1.0));
        painter.setBrush(QColor(0xe0, 0x8a, 0x3c));
        painter.drawEllipse(QRectF(5, 1.5, 6, 6));
        // Angles are in sixteenths of a degree, counterclockwise from three o'clock, so this is
        // the upper half of the ellipse. Its rectangle reaches down to y = 20.5, but the flat side
        // lies at its centre, 8.5 + 6 = 14.5, so the shoulders stay inside the image.
        painter.drawChord(QRectF(2, 8.5, 12, 12), 0, 180 * 16);
        break;
    }
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Writing stops at the first failure, and files already saved stay on disk, so a false result can
// leave the folder partly filled.
bool WriteSkinImages(const QString& declFolder, QString* error)
{
    const QString folder = QDir(declFolder).filePath(QStringLiteral("common/images"));
    // All eight images are drawn while this array is built, before the first file is written.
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
    const auto write = [error](const QString& folder, const char* name, const QImage& image) {
        const QString path = QDir(folder).filePath(QLatin1String(name));
        // The folder is taken from the full path because a name may hold subfolders of its own, as
        // kGroupBoxFrame does. mkpath also succeeds when the folder exists, and saving is tried
        // only after it has succeeded.
        if (QDir().mkpath(QFileInfo(path).path()) && image.save(path, "PNG"))
            return true;
        // The caller may pass null when it does not need the reason.
        if (error)
            *error = QStringLiteral("cannot write ") + path;
        return false;
    };
    for (const auto& image : images)
        if (!write(folder, image.name, image.image))
            return false;
    // Relies on Tenant being the last enumerator and on the values running from 0 without gaps. A
    // node type added after Tenant would not be written unless this bound changes too.
    for (int icon = 0; icon <= static_cast<int>(NodeIcon::Tenant); ++icon)
        if (!write(folder, NodeIconFileName(static_cast<NodeIcon>(icon)),
                   DrawNodeIcon(static_cast<NodeIcon>(icon))))
            return false;
    // The frame is written relative to the "decl/" folder itself, not to "common/images", because
    // its name already holds the path it is requested by.
    return write(declFolder, kGroupBoxFrame, DrawGroupBoxFrame());
}

} // namespace vzm::skin
