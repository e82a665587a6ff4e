// The skin's icons as drawn and as laid out in the plug-in folder's skin.
#include "skin_images.h"

#include <QColor>
#include <QDir>
#include <QImage>

#include <utility>

#include <gtest/gtest.h>

namespace {

TEST(SkinImages, TheWarningIconIsAnAmberTriangleWithADarkMark)
{
    const QImage icon = vzm::skin::DrawWarningIcon();
    ASSERT_EQ(icon.size(), QSize(16, 16));
    // Transparent above the triangle's sides, amber inside, dark in the mark.
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(icon.pixel(15, 0)), 0);
    const QColor body = icon.pixelColor(4, 12);
    EXPECT_GT(body.red(), 200);
    EXPECT_GT(body.green(), 140);
    EXPECT_LT(body.blue(), 60);
    EXPECT_LT(icon.pixelColor(7, 7).lightness(), 60);
    EXPECT_LT(icon.pixelColor(8, 12).lightness(), 60);
    EXPECT_GT(icon.pixelColor(8, 10).lightness(), 100); // the gap between bar and dot
}

// The state icons: a disc of the state's colour, its mark white, the
// corners transparent.
TEST(SkinImages, TheStateIconsAreDiscsOfTheirColours)
{
    using vzm::skin::StateIcon;
    const struct
    {
        StateIcon state;
        bool greenest;
        bool reddest;
    } cases[] = {{StateIcon::Connected, true, false},
                 {StateIcon::Error, false, true},
                 {StateIcon::Unknown, false, false}};
    for (const auto& c : cases) {
        const QImage icon = vzm::skin::DrawStateIcon(c.state);
        ASSERT_EQ(icon.size(), QSize(16, 16));
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(icon.pixel(15, 15)), 0);
        const QColor rim = icon.pixelColor(8, 3);
        EXPECT_EQ(rim.green() > rim.red() + 40, c.greenest);
        EXPECT_EQ(rim.red() > rim.green() + 40, c.reddest);
        int white = 0; // the mark
        for (int y = 4; y < 12; ++y)
            for (int x = 4; x < 12; ++x)
                white += icon.pixelColor(x, y).lightness() > 200 ? 1 : 0;
        EXPECT_GE(white, 5);
    }
}

TEST(SkinImages, TheBuildLaysTheIconsIntoTheSkin)
{
    using vzm::skin::StateIcon;
    const std::pair<const char*, QImage> images[] = {
        {"ico_warning_16.png", vzm::skin::DrawWarningIcon()},
        {"intaro_state_connected.png", vzm::skin::DrawStateIcon(StateIcon::Connected)},
        {"intaro_state_error.png", vzm::skin::DrawStateIcon(StateIcon::Error)},
        {"intaro_state_unknown.png", vzm::skin::DrawStateIcon(StateIcon::Unknown)},
    };
    for (const auto& [name, drawn] : images) {
        const QImage written(QDir(VZM_SKIN_DECL_DIR).filePath(QString("common/images/") + name));
        ASSERT_FALSE(written.isNull()) << name;
        EXPECT_EQ(written.convertToFormat(QImage::Format_ARGB32),
                  drawn.convertToFormat(QImage::Format_ARGB32))
            << name;
    }
}

} // namespace
