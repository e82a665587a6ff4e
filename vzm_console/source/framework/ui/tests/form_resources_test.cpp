// A form built by the real formhost.so with its image served by the resource
// provider over the real localization manager, in two languages.
#include "framework/ui/qt_ui_loader.h"
#include "framework/ui/tests/widgets_test_support.h"

#include "framework/localizer/qt_localizer.h"
#include "framework/localizer/tests/localization_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPixmapCache>

#include <gtest/gtest.h>

namespace {

namespace services = framework::services;

// Encodes a 4 by 4 square of one colour as PNG in memory; the string holds the raw file bytes,
// ready for Write.
std::string Png(Qt::GlobalColor color)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

const char* const kForm = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Page</class>
 <widget class="QWidget" name="Page">
  <widget class="QLabel" name="icon">
   <property name="pixmap"><pixmap>/decl/images/a.png</pixmap></property>
  </widget>
 </widget>
</ui>
)";

class FormResourcesTest : public localizertest::LocalizationTest
{
protected:
    // The form exists only under neutral, while the image exists under both neutral and ru, in
    // different colours, so the colour shown tells which folder served it.
    void SetUp() override
    {
        LocalizationTest::SetUp();
        Write("neutral/decl/images/a.png", Png(Qt::red));
        Write("ru/decl/images/a.png", Png(Qt::blue));
        Write("neutral/decl/forms/page.ui", kForm);
    }
    // IconColour returns early on a failure without freeing the wrapper, so it is freed here as
    // well.
    void TearDown() override
    {
        framework::FreeQtUiLoader();
        services::FreeQtLocaliserWrapper();
        LocalizationTest::TearDown();
    }

    // Gives 0 on failure, which matches neither expected colour: QColor::rgb() is opaque, for
    // example 0xff0000ff for blue.
    QRgb IconColour(const std::string& language)
    {
        // Qt keeps pixmaps loaded by name; the language never changes inside
        // one plug-in's life, but it does inside this test.
        QPixmapCache::clear();
        Init(language);
        services::InitQtLocaliserWrapper(services::GetLocalizerFactory(),
                                         localizertest::W(m_skin.Path()));
        // The second call in a test gets the loader made by the first, since only TearDown drops
        // it.
        auto loader = framework::InitQtUiLoader(localizertest::W(localizertest::PluginFolder()));
        QWidget parent;
        QWidget* form = loader->LoadUIForm("/decl/forms/page.ui", &parent);
        // ASSERT_NE returns without a value and would not compile in a function that returns QRgb,
        // hence the check and the explicit return.
        EXPECT_NE(form, nullptr);
        if (!form)
            return 0;
        auto* icon = form->findChild<QLabel*>("icon");
        EXPECT_NE(icon, nullptr);
        if (!icon || icon->pixmap(Qt::ReturnByValue).isNull())
            return 0;
        const QRgb colour = icon->pixmap(Qt::ReturnByValue).toImage().pixel(1, 1);
        services::FreeQtLocaliserWrapper();
        services::FreeLocalization();
        return colour;
    }

    // Pixmaps and widgets need an application object; as a member it outlives both SetUp and
    // TearDown.
    uitest::ApplicationGuard m_application;
};

TEST_F(FormResourcesTest, TheImageComesFromTheLanguageOrTheNeutralFolder)
{
    EXPECT_EQ(IconColour("ru"), QColor(Qt::blue).rgb());
    // No image is written for en, so the neutral red one is expected.
    EXPECT_EQ(IconColour("en"), QColor(Qt::red).rgb());
}

} // namespace
