// One QApplication for the whole test program, created before the first test
// and kept until the last one ends. Tests run on the offscreen platform with a
// private runtime folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

class QtApplicationEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        m_runtime = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/vzm-xdg-XXXXXX");
        setenv("XDG_RUNTIME_DIR", m_runtime->path().toLocal8Bit().constData(), 1);
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override
    {
        m_app.reset();
        m_runtime.reset();
    }

private:
    int m_argc = 1;
    char m_name[16] = "designer_test";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QApplication> m_app;
};

const testing::Environment* const kQtEnvironment =
    testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

} // namespace
