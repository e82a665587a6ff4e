/*
 * Checks the GIF writer by decoding its output with Qt's own reader, and the skin images both as
 * files on disk and as drawn in memory. The file checks need the images to exist in
 * VZM_DESIGNER_IMAGES_DIR before the tests run.
 */
#include "gif_writer.h"
#include "skin_images.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QMovie>

namespace {

// A null image ends the loop, after the last frame as well as on a decoding error, so callers
// check the frame count first.
QVector<QImage> Decode(const QByteArray& gif)
{
    QBuffer buffer;
    buffer.setData(gif);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    QVector<QImage> frames;
    for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read())
        frames.append(frame.convertToFormat(QImage::Format_ARGB32));
    return frames;
}

TEST(GifWriter, PaletteColoursSurviveExactly)
{
    // Larger than one clear-code run and wider than the 9-bit table, so that
    // the code width must stay fixed across many runs.
    QImage first(70, 40, QImage::Format_ARGB32);
    QImage second(70, 40, QImage::Format_ARGB32);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 70; ++x) {
            // Each channel is a multiple of 51, so every colour is an exact cube entry and mapping
            // to the palette loses nothing.
            first.setPixel(x, y, qRgb(((x + y) % 6) * 51, (x % 6) * 51, (y % 6) * 51));
            // Two thirds of the pixels are transparent, so the first frame would show through if
            // it were not cleared before the second.
            second.setPixel(x, y, (x + y) % 3 ? qRgba(0, 0, 0, 0) : qRgb(255, 255, 255));
        }
    }
    const QVector<QImage> frames = Decode(vzm::designer::EncodeAnimatedGif({first, second}, 7));
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0], first);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 70; ++x) {
            const QRgb pixel = frames[1].pixel(x, y);
            if ((x + y) % 3)
                ASSERT_EQ(qAlpha(pixel), 0) << x << "," << y;
            else
                ASSERT_EQ(pixel, qRgb(255, 255, 255)) << x << "," << y;
        }
    }
}

// Both refusals give an empty array; the second pair differs by one pixel in width only.
TEST(GifWriter, RefusesNoFramesAndMixedSizes)
{
    EXPECT_TRUE(vzm::designer::EncodeAnimatedGif({}, 10).isEmpty());
    QImage a(4, 4, QImage::Format_ARGB32), b(5, 4, QImage::Format_ARGB32);
    a.fill(Qt::red);
    b.fill(Qt::red);
    EXPECT_TRUE(vzm::designer::EncodeAnimatedGif({a, b}, 10).isEmpty());
}

TEST(SkinImages, TheBuildWroteThemAll)
{
    const QDir folder(QStringLiteral(VZM_DESIGNER_IMAGES_DIR));
    for (const char* name : {vzm::designer::kLockLockedImage, vzm::designer::kLockUnlockedImage,
                             vzm::designer::kEditClearImage, vzm::designer::kEditSearchImage}) {
        SCOPED_TRACE(name);
        // A missing or unreadable file loads as a null image of size 0 x 0 and fails here.
        EXPECT_EQ(QImage(folder.filePath(QString::fromLatin1(name))).size(), QSize(16, 16));
    }
    EXPECT_EQ(QImage(folder.filePath(vzm::designer::kSpinnerStripImage)).size(), QSize(128, 16));

    QMovie movie(folder.filePath(vzm::designer::kLoadingAnimation));
    ASSERT_TRUE(movie.isValid());
    EXPECT_EQ(movie.frameCount(), 8);
    // The frame rectangle is known only once a frame has been loaded.
    ASSERT_TRUE(movie.jumpToFrame(0));
    EXPECT_EQ(movie.frameRect().size(), QSize(16, 16));
    // The delay as the file states it: the movie's own answer subtracts the
    // time its frame took to decode, which a slow run (a sanitizer build)
    // makes visible.
    QImageReader reader(folder.filePath(vzm::designer::kLoadingAnimation));
    ASSERT_FALSE(reader.read().isNull());
    // The writer was given 10 hundredths of a second; Qt answers in milliseconds.
    EXPECT_EQ(reader.nextImageDelay(), 100);
}

TEST(SkinImages, LocksDifferAndSpinnerFramesTurn)
{
    EXPECT_NE(vzm::designer::DrawLock(true), vzm::designer::DrawLock(false));
    const QVector<QImage> frames = vzm::designer::DrawSpinnerFrames();
    ASSERT_EQ(frames.size(), 8);
    for (int i = 1; i < frames.size(); ++i)
        EXPECT_NE(frames[i], frames[i - 1]);
    // Comparing images also compares their formats, hence the conversion. The second slot of the
    // strip starts at x 16 and must hold frame 1 unchanged.
    EXPECT_EQ(vzm::designer::DrawSpinnerStrip().copy(16, 0, 16, 16),
              frames[1].convertToFormat(vzm::designer::DrawSpinnerStrip().format()));
}

} // namespace
