#include "framework/ui/qt_ui_loader.h"

#include <win32/module.h>

#include <qt/common/text/utf16_text.h>

#include <QDir>

#include <boost/make_shared.hpp>

#include <stdexcept>

namespace framework {

namespace {

const char kEntryPoint[] = "QtUiTools_LoadUIForm";

// Created, read and dropped on the GUI thread only.
boost::shared_ptr<IQtUiLoader> g_qtUiLoader;

} // namespace

QtUiLoader::QtUiLoader(const QString& folder)
    : m_folder(folder), m_library(QDir(folder).filePath(QStringLiteral("formhost.so")))
{
    if (!m_library.isLoaded() && !m_library.load())
        throw std::runtime_error("QtUiLoader: failed to load from: " +
                                 m_library.fileName().toStdString());
    m_load = reinterpret_cast<LoadFunction>(m_library.resolve(kEntryPoint));
    if (!m_load) {
        // A library without the entry point is of no use: do not leave it
        // mapped.
        m_library.unload();
        throw std::runtime_error(std::string("QtUiLoader: failed to resolve: ") + kEntryPoint);
    }
    // The form builder inside keeps per-thread data that Qt destroys when
    // the application ends, calling into the library: it stays mapped
    // until then, and unloading it only lets go of it.
    win32::PinModule(reinterpret_cast<const void*>(m_load));
}

QtUiLoader::~QtUiLoader()
{
    m_load = nullptr;
    if (m_library.isLoaded())
        m_library.unload();
}

QWidget* QtUiLoader::LoadUIForm(const QString& path, QWidget* parent)
{
    return m_load(path, parent);
}

boost::shared_ptr<IQtUiLoader> InitQtUiLoader(const std::u16string& folder)
{
    if (!g_qtUiLoader)
        g_qtUiLoader = boost::make_shared<QtUiLoader>(framework::utils::Utf16ToQString(folder));
    return g_qtUiLoader;
}

boost::shared_ptr<IQtUiLoader> GetQtUiLoader()
{
    if (!g_qtUiLoader)
        throw std::runtime_error("QtUiLoader: not initialized");
    return g_qtUiLoader;
}

void FreeQtUiLoader()
{
    g_qtUiLoader.reset();
}

} // namespace framework
