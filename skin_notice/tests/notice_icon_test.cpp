/*
 * Spot-checks a fresh drawing, then compares it with the PNG that must already lie in
 * VZM_SKIN_IMAGES_DIR.
 */
#include "notice_icon.h"

#include <QDir>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

TEST(NoticeIcon, TheBuildWroteTheDrawnIcon)
{
    int argc = 1;
    char name[] = "notice_icon_test";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);

    const QImage drawn = vzm::skin::DrawNoticeIcon();
    ASSERT_EQ(drawn.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0) << "transparent corners";
    // Inside the stem, which covers x 14 to 17 and y 13 to 24 without antialiasing, hence exact
    // white.
    EXPECT_EQ(drawn.pixel(15, 16), qRgb(255, 255, 255)) << "the letter";
    EXPECT_GT(qBlue(drawn.pixel(8, 16)), qRed(drawn.pixel(8, 16))) << "the disc";

    const QImage written(QDir(VZM_SKIN_IMAGES_DIR).filePath(vzm::skin::kNoticeIcon));
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.convertToFormat(QImage::Format_ARGB32), drawn);
}

} // namespace
