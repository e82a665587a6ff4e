// The application object of the widgets tests, created on first use; argc
// and argv live as long as it.
#pragma once

#include <QApplication>

namespace uitest {

inline void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "vzm_ui_widgets_test";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
        new QApplication(argc, argv);
}

// A first member for fixtures that hold widgets.
struct ApplicationGuard
{
    ApplicationGuard() { EnsureApplication(); }
};

} // namespace uitest
