/*
 * Paints the widgets' small pictures with QPainter and writes them to disk. Each Draw function
 * starts from a transparent canvas made by Blank and returns the finished image, with coordinates
 * laid out for a 16 pixel square. The spinner frames are used twice: side by side in a PNG strip,
 * and encoded as a GIF. WriteSkinImages draws everything and passes it to the two save helpers,
 * which report failure through the same error string.
 */
#include "skin_images.h"

#include "gif_writer.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QtMath>

namespace vzm::designer {
namespace {

const int kSide = 16;
// Both the number of frames and the number of dots in the ring, so one step per frame closes the
// circle.
const int kSpinnerFrames = 8;

QImage Blank(int width = kSide)
{
    QImage image(width, kSide, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the fill must come before any painting.
    image.fill(Qt::transparent);
    return image;
}

// QSaveFile replaces the target only on commit, so a failed write leaves an existing file as it
// was. `error` may be null.
bool Save(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool SavePng(const QString& path, const QImage& image, QString* error)
{
    QSaveFile file(path);
    // The format is named because the image is written to a device, not to a file name with a
    // suffix.
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace

QImage DrawLock(bool locked)
{
    QImage image = Blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Shackle: closed into the body, or lifted and swung to the right.
    QPainterPath shackle;
    // The open shackle moves 2.5 up and 3 to the right, and its right leg stops at y 3.5, clear of
    // the body that starts at 7.5.
    const qreal lift = locked ? 0 : 2.5;
    const qreal shift = locked ? 0 : 3;
    shackle.moveTo(4.5 + shift, 8 - lift);
    shackle.lineTo(4.5 + shift, 5 - lift);
    // Starts at the left end and sweeps clockwise over the top. The arc's centre is at the height
    // where the left leg ends, so both legs join it without a kink.
    shackle.arcTo(QRectF(4.5 + shift, 1.5 - lift, 7, 7), 180, -180);
    shackle.lineTo(11.5 + shift, locked ? 8 : 6 - lift);
    // No brush is set yet, so the path is stroked and not filled. The body is painted later and
    // covers the leg ends at y 8.
    painter.setPen(QPen(QColor(90, 90, 100), 1.8, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(shackle);
    // Body.
    painter.setPen(QPen(QColor(120, 80, 10), 1));
    painter.setBrush(locked ? QColor(224, 168, 32) : QColor(170, 200, 120));
    painter.drawRoundedRect(QRectF(2.5, 7.5, 11, 8), 1.5, 1.5);
    // Keyhole.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(80, 50, 0));
    painter.drawEllipse(QRectF(7, 9.5, 2, 2));
    painter.drawRect(QRectF(7.5, 11, 1, 2.5));
    return image;
}

QImage DrawClear()
{
    QImage image = Blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(150, 150, 150));
    painter.drawEllipse(QRectF(1, 1, 14, 14));
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    // Both strokes cross at (8, 8), the centre of the disc.
    painter.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
    painter.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
    return image;
}

QImage DrawSearch()
{
    QImage image = Blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(70, 70, 80), 2));
    painter.setBrush(QColor(210, 230, 250));
    painter.drawEllipse(QRectF(2, 2, 8.5, 8.5));
    painter.setPen(QPen(QColor(70, 70, 80), 2.6, Qt::SolidLine, Qt::RoundCap));
    // The round cap reaches back over the rim of the lens, so no gap shows between lens and
    // handle.
    painter.drawLine(QPointF(10, 10), QPointF(14, 14));
    return image;
}

QVector<QImage> DrawSpinnerFrames()
{
    QVector<QImage> frames;
    for (int frame = 0; frame < kSpinnerFrames; ++frame) {
        QImage image = Blank();
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (int dot = 0; dot < kSpinnerFrames; ++dot) {
            // The leading dot is the darkest; the ones behind it fade out.
            const int age = (frame - dot + kSpinnerFrames) % kSpinnerFrames;
            // Runs from 40 at age 0 to 222 at age 7, with blue at most 237. A ninth dot would push
            // blue to 263, beyond the range of QColor.
            const int shade = 40 + age * 26;
            painter.setBrush(QColor(shade, shade, shade + 15));
            // The quarter turn back puts dot 0 at the top; as y grows downwards, higher dots
            // follow clockwise.
            const qreal angle = dot * 2 * M_PI / kSpinnerFrames - M_PI / 2;
            const QPointF centre(8 + 5.2 * qCos(angle), 8 + 5.2 * qSin(angle));
            const qreal radius = 1.9 - age * 0.12;
            painter.drawEllipse(centre, radius, radius);
        }
        frames.append(image);
    }
    return frames;
}

QImage DrawSpinnerStrip()
{
    const QVector<QImage> frames = DrawSpinnerFrames();
    // The strip's width follows the frame count, and frame n starts at x = n * 16.
    QImage strip = Blank(kSide * frames.size());
    QPainter painter(&strip);
    for (int frame = 0; frame < frames.size(); ++frame)
        painter.drawImage(frame * kSide, 0, frames[frame]);
    return strip;
}

bool WriteSkinImages(const QString& folder, QString* error)
{
    const auto in = [&](const char* name) { return folder + QLatin1Char('/') + name; };
    // Eight frames at 10 hundredths of a second make one turn in 0.8 seconds.
    const QByteArray gif = EncodeAnimatedGif(DrawSpinnerFrames(), 10);
    // The chain stops at the first failure, so `error` describes that file; the images saved
    // before it stay in the folder.
    return SavePng(in(kLockLockedImage), DrawLock(true), error) &&
           SavePng(in(kLockUnlockedImage), DrawLock(false), error) &&
           SavePng(in(kEditClearImage), DrawClear(), error) &&
           SavePng(in(kEditSearchImage), DrawSearch(), error) &&
           SavePng(in(kSpinnerStripImage), DrawSpinnerStrip(), error) &&
           Save(in(kLoadingAnimation), gif, error);
}

} // namespace vzm::designer
