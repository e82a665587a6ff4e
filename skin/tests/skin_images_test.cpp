// The warning icon as drawn and as laid out in the plug-in folder's skin.
#include "skin_images.h"

#include <QColor>
#include <QDir>
#include <QImage>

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

TEST(SkinImages, TheBuildLaysTheIconIntoTheSkin)
{
    const QImage written(QDir(VZM_SKIN_DECL_DIR).filePath("common/images/ico_warning_16.png"));
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.convertToFormat(QImage::Format_ARGB32),
              vzm::skin::DrawWarningIcon().convertToFormat(QImage::Format_ARGB32));
}

} // namespace
