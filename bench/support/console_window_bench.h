// What the benchmarks of a console window share: the offscreen application,
// the base services over the plug-in folder's tracer and service manager as
// the console starts them (failures traced into a temporary folder), the
// localization, the Qt localizer and the form loader, freed in reverse
// order; and the anchor, the same ".ui" bytes loaded by a reused bare
// QUiLoader.
#pragma once

#include <framework/localizer/localizer.h>
#include <framework/localizer/qt_localizer.h>
#include <framework/ui/qt_ui_loader.h>

#include <base_services.h>
#include <testsupport/host_fakes.h>
#include <testsupport/temp_env.h>

#include <QApplication>
#include <QBuffer>
#include <QUiLoader>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <string>

namespace benchsupport {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

inline std::u16string U(const char* text)
{
    return QString::fromUtf8(text).toStdU16String();
}

inline pyx::string16_t P(const char* text)
{
    const std::u16string wide = U(text);
    return pyx::string16_t(wide.data(), static_cast<uint32_t>(wide.size()));
}

class ScopedConsoleGui
{
public:
    // `plugin` is the plug-in folder; the texts are those of "en". The
    // tracer and service manager are the plug-in folder's unless named (the
    // host's fake modules serve no descriptors of their own, so that a
    // benchmark's registry answers for its settings structures).
    explicit ScopedConsoleGui(const char* plugin, const char* tracerModule = nullptr,
                              const char* serviceManagerModule = nullptr)
        : m_plugin(plugin), m_skin(m_plugin + "/skin")
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "console_window_bench";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
        // The Designer widgets of the forms, as the console finds them, for
        // the bare loader too: without them both build plain base classes.
        QCoreApplication::addLibraryPath(QString::fromStdString(m_plugin) +
                                         QStringLiteral("/plugins"));
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type != QtDebugMsg) // the processing writes each script at debug level
                fprintf(stderr, "%s\n", qPrintable(text));
        });
        namespace fs = framework::services;
        fs::BaseServicesSettings settings;
        settings.tracerModulePath =
            P(tracerModule ? tracerModule : (m_plugin + "/probe_services.so").c_str());
        settings.serviceManagerModulePath =
            P(serviceManagerModule ? serviceManagerModule : (m_plugin + "/brixel.so").c_str());
        settings.keyValueModulePath = P("/nonexistent/pair_vault.so");
        settings.traceLevel = 300;
        settings.traceFilePath = P((m_folder.Path() + "/trace.").c_str());
        fs::InitBaseServices(settings);
        fs::InitLocalization(GetServiceLocator(), U(plugin), U(m_skin.c_str()), "en");
        fs::InitQtLocaliserWrapper(fs::GetLocalizerFactory(), U(m_skin.c_str()));
        framework::InitQtUiLoader(U(plugin));
    }
    ~ScopedConsoleGui()
    {
        namespace fs = framework::services;
        framework::FreeQtUiLoader();
        fs::FreeQtLocaliserWrapper();
        fs::FreeLocalization();
        fs::FreeBaseServices();
    }
    ScopedConsoleGui(const ScopedConsoleGui&) = delete;
    ScopedConsoleGui& operator=(const ScopedConsoleGui&) = delete;

    const std::string& Skin() const { return m_skin; }
    std::string Decl(const char* file) const { return m_skin + "/resources/neutral/decl/" + file; }

private:
    std::string m_plugin;
    std::string m_skin;
    testsupport::TempFolder m_folder;
    const hosttest::ScopedEnvironmentService m_environment;
};

// The milliseconds of loading `form` with `loader`; negative when it fails.
inline double BareLoadMs(QUiLoader& loader, const QByteArray& form)
{
    QWidget parent;
    QBuffer buffer;
    buffer.setData(form);
    buffer.open(QIODevice::ReadOnly);
    const auto start = Clock::now();
    QWidget* built = loader.load(&buffer, &parent);
    const double ms = Ms(start, Clock::now());
    return built ? ms : -1;
}

} // namespace benchsupport
