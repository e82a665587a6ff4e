/*
 * Fixes the text form of a widget's path: object names from the top widget down, joined by
 * backslashes, with "*" for an unnamed widget and "*null*" for a null pointer.
 */
#include "framework/ui/widget_path.h"

#include "framework/ui/tests/widgets_test_support.h"

#include <QWidget>

#include <gtest/gtest.h>

TEST(WidgetPathTest, NamesFromTheTop)
{
    uitest::EnsureApplication();
    EXPECT_EQ("*null*", WidgetPath(nullptr));
    QWidget top;
    EXPECT_EQ("*", WidgetPath(&top));
    top.setObjectName("dlg");
    auto* child = new QWidget(&top);
    EXPECT_EQ("dlg\\*", WidgetPath(child));
    auto* grandchild = new QWidget(child);
    grandchild->setObjectName("edit");
    EXPECT_EQ("dlg\\*\\edit", WidgetPath(grandchild));
}
