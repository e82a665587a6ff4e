#include "animatedimage.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimerEvent>

namespace {

const QColor kFrameColours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};

// A strip `width` wide of squares of side `height`, each filled with its
// frame's colour; what is left over at the right stays black.
QPixmap Strip(int width, int height)
{
    QPixmap strip(width, height);
    strip.fill(Qt::black);
    QPainter painter(&strip);
    for (int frame = 0; height > 0 && frame * height < width; ++frame)
        painter.fillRect(frame * height, 0, height, height, kFrameColours[frame % 4]);
    return strip;
}

// Remembers the id of every timer event it receives, and counts them.
class TimerCountingImage : public QAnimatedImage
{
public:
    QSet<int> timers;
    int ticks = 0;

protected:
    void timerEvent(QTimerEvent* event) override
    {
        timers.insert(event->timerId());
        ++ticks;
        QAnimatedImage::timerEvent(event);
    }
};

QColor CentreColour(QAnimatedImage& image)
{
    return image.grab().toImage().pixelColor(image.width() / 2, image.height() / 2);
}

// Whether a timer ticks. Where one `should`, the first tick is waited for;
// where none should, a dozen intervals of 5 ms are watched.
bool Ticks(TimerCountingImage& image, bool should)
{
    image.timers.clear();
    if (should)
        return QTest::qWaitFor([&] { return !image.timers.isEmpty(); }, 10000);
    QTest::qWait(60);
    return !image.timers.isEmpty();
}

TEST(AnimatedImage, FramesTable)
{
    const struct
    {
        QSize size;
        bool ticks;
        QColor shown; // invalid: nothing of the strip is drawn
    } cases[] = {
        {{64, 16}, true, Qt::red},   {{16, 16}, false, Qt::red}, {{20, 16}, false, Qt::red},
        {{10, 16}, false, QColor()}, {{0, 0}, false, QColor()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
        TimerCountingImage image;
        image.resize(16, 16);
        image.SetAnimationInterval(5);
        image.SetPixmap(c.size.isEmpty() ? QPixmap() : Strip(c.size.width(), c.size.height()));
        EXPECT_EQ(Ticks(image, c.ticks), c.ticks);
        image.SetAnimationInterval(0);
        image.SetPixmap(image.GetPixmap());
        if (c.shown.isValid()) {
            EXPECT_EQ(CentreColour(image), c.shown);
        }
    }
}

TEST(AnimatedImage, TicksCycleThroughTheFrames)
{
    QAnimatedImage image;
    image.resize(16, 16);
    image.SetPixmap(Strip(64, 16));
    for (int tick = 0; tick < 6; ++tick) {
        EXPECT_EQ(CentreColour(image), kFrameColours[tick % 4]) << tick;
        emit image.OnAnimationTimer();
    }
}

TEST(AnimatedImage, IntervalTable)
{
    TimerCountingImage image;
    image.resize(16, 16);
    image.SetAnimationInterval(5);
    image.SetPixmap(Strip(64, 16));
    emit image.OnAnimationTimer();
    ASSERT_EQ(CentreColour(image), kFrameColours[1]);

    QSignalSpy changed(&image, &QAnimatedImage::AnimationIntervalChanged);
    // 0 stops at the frame shown.
    image.SetAnimationInterval(0);
    EXPECT_FALSE(Ticks(image, false));
    EXPECT_EQ(CentreColour(image), kFrameColours[1]);
    // Another value restarts from frame 0.
    image.SetAnimationInterval(5);
    EXPECT_EQ(CentreColour(image), kFrameColours[0]);
    EXPECT_TRUE(Ticks(image, true));
    // The same value changes nothing, the frame included.
    image.SetAnimationInterval(1000);
    emit image.OnAnimationTimer();
    image.SetAnimationInterval(1000);
    EXPECT_EQ(CentreColour(image), kFrameColours[1]);
    EXPECT_EQ(changed.count(), 3);
    // The same pixmap again restarts from frame 0.
    image.SetPixmap(image.GetPixmap());
    EXPECT_EQ(CentreColour(image), kFrameColours[0]);
}

TEST(AnimatedImage, AtMostOneTimerAfterAnySequenceOfChanges)
{
    TimerCountingImage image;
    image.resize(16, 16);
    for (int round = 0; round < 5; ++round) {
        image.SetPixmap(Strip(64, 16));
        image.SetAnimationInterval(5 + round);
        image.SetPixmap(Strip(48, 16));
        image.SetAnimationInterval(0);
        image.SetAnimationInterval(5);
        image.SetPixmap(Strip(48, 16));
    }
    // Ten ticks: a timer left over, at 5 to 9 ms, would have ticked among
    // them.
    image.timers.clear();
    image.ticks = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] { return image.ticks >= 10; }, 10000));
    EXPECT_EQ(image.timers.size(), 1);
}

TEST(AnimatedImage, FrameIsCentredEvenWhenTooLarge)
{
    QPixmap columns(16, 16);
    {
        QPainter painter(&columns);
        for (int x = 0; x < 16; ++x)
            painter.fillRect(x, 0, 1, 16, QColor(x * 16, 0, 0));
    }
    QAnimatedImage image;
    image.resize(10, 16);
    image.SetPixmap(columns);
    // Drawn at x = -3: the widget's first column shows the strip's fourth.
    EXPECT_EQ(image.grab().toImage().pixelColor(0, 8), QColor(3 * 16, 0, 0));
}

TEST(AnimatedImage, SizeHints)
{
    QAnimatedImage image;
    EXPECT_EQ(image.minimumSizeHint(), QSize(16, 16));
    image.SetPixmap(Strip(64, 24));
    EXPECT_EQ(image.sizeHint(), QSize(24, 24));
    EXPECT_EQ(image.minimumSizeHint(), QSize(16, 16));
}

TEST(AnimatedImage, PixmapSignalsOnEveryCall)
{
    QAnimatedImage image;
    QSignalSpy changed(&image, &QAnimatedImage::PixmapChanged);
    const QPixmap strip = Strip(32, 16);
    image.SetPixmap(strip);
    image.SetPixmap(strip);
    EXPECT_EQ(changed.count(), 2);
}

} // namespace
