// The skin's icons as drawn and as laid out in the plug-in folder's skin.
#include "skin_images.h"

#include <QColor>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SkinImages, TheWarningIconIsAnAmberTriangleWithADarkMark)
{
    const QImage icon = vzm::skin::DrawWarningIcon();
    // Asserted rather than expected, since the pixel reads below are valid only inside a 16 by 16
    // image.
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
    // Lightness is the mean of the largest and smallest colour channel, so amber with red above
    // 200 reaches about 100 or more, while the bar at (7, 7) and the dot at (8, 12) must stay
    // below 60.
    EXPECT_GT(icon.pixelColor(8, 10).lightness(), 100); // the gap between bar and dot
}

TEST(SkinImages, TheVmStatusIconsAreShieldsToldApartByShapeAndColour)
{
    using vzm::skin::VmStatus;
    const QImage off = vzm::skin::DrawVmStatusIcon(VmStatus::Off);
    const QImage on = vzm::skin::DrawVmStatusIcon(VmStatus::On);
    const QImage protectedIcon = vzm::skin::DrawVmStatusIcon(VmStatus::Protected);
    for (const QImage* icon : {&off, &on, &protectedIcon}) {
        ASSERT_EQ(icon->size(), QSize(16, 16));
        // Transparent beside the point of the shield, opaque in its middle.
        EXPECT_EQ(qAlpha(icon->pixel(0, 15)), 0);
        EXPECT_EQ(qAlpha(icon->pixel(15, 15)), 0);
        EXPECT_EQ(qAlpha(icon->pixel(8, 8)), 255);
    }
    // Off: grey throughout.
    const QColor offBody = off.pixelColor(8, 6);
    // Red and blue may differ by at most 7 levels: 150 against 157 passes, 150 against 158 does
    // not.
    EXPECT_LT(qAbs(offBody.red() - offBody.blue()), 8);
    EXPECT_GT(offBody.lightness(), 120);
    EXPECT_LT(offBody.lightness(), 200);
    // On: white inside an orange rim.
    EXPECT_GT(on.pixelColor(8, 7).lightness(), 240);
    // The rim is told from the white inside by its blue: white has 255 there, the rim must stay
    // below 80.
    const QColor onRim = on.pixelColor(2, 6);
    EXPECT_GT(onRim.red(), 180);
    EXPECT_LT(onRim.blue(), 80);
    // Protected: green with a white check mark.
    const QColor body = protectedIcon.pixelColor(4, 4);
    EXPECT_GT(body.green(), body.red() + 50);
    EXPECT_GT(body.green(), body.blue() + 50);
    EXPECT_GT(protectedIcon.pixelColor(7, 10).lightness(), 200);
}

// The state icons: a disc of the state's colour, its mark white, the
// corners transparent.
TEST(SkinImages, TheStateIconsAreDiscsOfTheirColours)
{
    using vzm::skin::StateIcon;
    // The flags say which channel must lead at the rim. Unknown sets neither, so neither red nor
    // green may lead the other by more than 40.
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
        // Row 3 lies just above the square searched for the mark below, so this reads the disc's
        // colour.
        const QColor rim = icon.pixelColor(8, 3);
        // A false flag is a demand too: red 200 with green 60 gives false here and true on the
        // next line, which fits only Error.
        EXPECT_EQ(rim.green() > rim.red() + 40, c.greenest);
        EXPECT_EQ(rim.red() > rim.green() + 40, c.reddest);
        int white = 0; // the mark
        // Counts bright pixels in the middle 8 by 8 square, 64 in all, without fixing the mark's
        // shape.
        for (int y = 4; y < 12; ++y)
            for (int x = 4; x < 12; ++x)
                white += icon.pixelColor(x, y).lightness() > 200 ? 1 : 0;
        EXPECT_GE(white, 5);
    }
}

TEST(SkinImages, TheBuildLaysTheIconsIntoTheSkin)
{
    using vzm::skin::StateIcon;
    using vzm::skin::VmStatus;
    const struct
    {
        const char* name;
        QImage drawn;
    } icons[] = {
        {"ico_warning_16.png", vzm::skin::DrawWarningIcon()},
        {"vm_status_off.png", vzm::skin::DrawVmStatusIcon(VmStatus::Off)},
        {"vm_status_on.png", vzm::skin::DrawVmStatusIcon(VmStatus::On)},
        {"vm_status_protected.png", vzm::skin::DrawVmStatusIcon(VmStatus::Protected)},
        {"intaro_state_connected.png", vzm::skin::DrawStateIcon(StateIcon::Connected)},
        {"intaro_state_error.png", vzm::skin::DrawStateIcon(StateIcon::Error)},
        {"intaro_state_unknown.png", vzm::skin::DrawStateIcon(StateIcon::Unknown)},
        {"ico_clear_16.png", vzm::skin::DrawClearIcon()},
    };
    // Nothing here writes the files: they must lie in VZM_SKIN_DECL_DIR before the test runs, and
    // a changed drawing fails until they are written again.
    for (const auto& icon : icons) {
        const QImage written(
            QDir(VZM_SKIN_DECL_DIR).filePath(QStringLiteral("common/images/") + icon.name));
        ASSERT_FALSE(written.isNull()) << icon.name;
        // An image read from PNG may have another format than the drawn one, and QImage treats
        // differing formats as unequal, so both sides are converted first.
        EXPECT_EQ(written.convertToFormat(QImage::Format_ARGB32),
                  icon.drawn.convertToFormat(QImage::Format_ARGB32))
            << icon.name;
    }
}

// The group box frame Qt's style asks the resources for: a faint line all
// round within its 6 px margins, open inside, in the skin where the request
// looks for it.
TEST(SkinImages, TheGroupBoxFrameIsALineRoundAFaintShadeInTheSkin)
{
    const QImage frame = vzm::skin::DrawGroupBoxFrame();
    ASSERT_EQ(QSize(32, 32), frame.size());
    EXPECT_EQ(0, qAlpha(frame.pixel(0, 0)));
    EXPECT_EQ(0, qAlpha(frame.pixel(0, 16)));
    // The line lies one pixel in from the left and top, but on the last pixel, 31, at the right
    // and bottom.
    for (const QPoint line : {QPoint(16, 1), QPoint(1, 16), QPoint(16, 31), QPoint(31, 16)}) {
        EXPECT_GT(qAlpha(frame.pixel(line)), 30) << line.x() << "," << line.y();
        EXPECT_LT(qAlpha(frame.pixel(line)), 90) << line.x() << "," << line.y();
        EXPECT_LT(frame.pixelColor(line).lightness(), 160) << line.x() << "," << line.y();
    }
    EXPECT_LT(qAlpha(frame.pixel(16, 16)), 10);
    const QImage written(QDir(VZM_SKIN_DECL_DIR).filePath(vzm::skin::kGroupBoxFrame));
    ASSERT_FALSE(written.isNull());
    // Only the file's image is converted, so the frame itself must already be drawn in ARGB32.
    EXPECT_EQ(frame, written.convertToFormat(QImage::Format_ARGB32));
}

TEST(SkinImages, EveryNodeTypeHasAnImageOfItsOwnInTheSkin)
{
    using vzm::skin::NodeIcon;
    std::vector<QImage> seen;
    // Walks the enumerators by number, which relies on their running from 0 without gaps up to
    // Tenant; one added after Tenant would not be visited.
    for (int n = 0; n <= static_cast<int>(NodeIcon::Tenant); ++n) {
        const auto icon = static_cast<NodeIcon>(n);
        const QString name = QLatin1String(vzm::skin::NodeIconFileName(icon));
        ASSERT_TRUE(name.startsWith("node_")) << n;
        const QImage written(QDir(VZM_SKIN_DECL_DIR).filePath("common/images/" + name));
        ASSERT_FALSE(written.isNull()) << name.toStdString();
        const QImage drawn = vzm::skin::DrawNodeIcon(icon).convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(written.convertToFormat(QImage::Format_ARGB32), drawn) << name.toStdString();
        EXPECT_EQ(QSize(16, 16), drawn.size());
        // An image is stored only after this loop, so it never meets itself and each pair is
        // compared once: three types give 0 + 1 + 2 = 3 comparisons.
        for (const QImage& other : seen)
            EXPECT_NE(other, drawn) << name.toStdString();
        seen.push_back(drawn);
    }
}

} // namespace
