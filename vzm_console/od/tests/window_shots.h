// What the windows tests share: the folder of their screenshots (kept where
// VZM_SCREENSHOTS_DIR names), a screenshot taken once the pending events
// have run, and a look-up of a named widget that fails the test when it is
// missing.
#pragma once

#include "framework/localizer/tests/localization_fixture.h"

#include <testsupport/screenshots.h>

#include <QApplication>
#include <QDir>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace odtest {

inline std::string ScreenshotFolder(const std::string& test)
{
    return testsupport::ScreenshotFolder(test);
}

// Saves `widget` as "<name>_<language>.png" in the folder of `test`.
inline void Shoot(QWidget* widget, const std::string& test, const std::string& name,
                  const std::string& language)
{
    QApplication::processEvents();
    EXPECT_TRUE(widget->grab().save(
        QString::fromStdString(ScreenshotFolder(test) + "/" + name + "_" + language + ".png")));
}

template <class W> W* Find(QWidget* window, const char* name)
{
    W* widget = window->findChild<W*>(name);
    EXPECT_NE(nullptr, widget) << name;
    return widget;
}

} // namespace odtest
