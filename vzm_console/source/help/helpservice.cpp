// The help service over the platform's help display.
#include "help/ihelpservice.h"

#include "storage/ui_trace.h"

#include <pyx/contracts.h>
#include <pyx/trace.h>

#include <win32/help.h>

#include <boost/make_shared.hpp>

#include <exception>

namespace framework {
namespace services {

namespace {

class HelpService final : public IHelpService
{
public:
    explicit HelpService(const std::u16string& helpFilePath) : m_helpFilePath(helpFilePath) {}

    std::u16string GetHelpFilePath() override
    {
        // Copying the string allocates and may throw. The handler turns that into a trace line and
        // an empty path, so a standard exception from the copy does not reach the caller.
        try {
            return m_helpFilePath;
        } catch (const std::exception& e) {
            detail::TraceUi(pyx::trace_level::Error, "HelpFilePath: ", e.what());
            return std::u16string();
        }
    }

    void ShowHelp(uint32_t helpId, void* ownerWindow) override
    {
        detail::TraceUi(pyx::trace_level::Info, "Show help id = ", helpId);
        // If the copy failed, this is an empty path. The display call is still made with it, and a
        // refusal is traced below like that of a missing file.
        const std::u16string path = GetHelpFilePath();
        if (win32::ShowHelpTopic(ownerWindow, path.c_str(), helpId))
            return;
        // The error is fetched straight after the failed call, before anything is traced. A result
        // of 0 means no detail is available, and only the topic id is written.
        const win32::HelpError error = win32::GetLastHelpError();
        if (error.result != 0) {
            const char16_t* description =
                error.description.empty() ? nullptr : error.description.c_str();
            detail::TraceUi(pyx::trace_level::Error, "Failed to show help id = ", helpId, ": ",
                            description);
        } else {
            detail::TraceUi(pyx::trace_level::Error, "Failed to show help id = ", helpId);
        }
    }

private:
    const std::u16string m_helpFilePath;
};

// Created and emptied on the GUI thread only.
boost::shared_ptr<IHelpService> g_helpRef;

constexpr const char* kKnownLanguages[] = {"en", "ru", "de", "fr", "zh-Hans", "ja"};

} // namespace

boost::shared_ptr<IHelpService> InitHelpService(const std::u16string& helpFilePath)
{
    // The check comes before the assignment, so when it throws, the existing service and the
    // copies already handed out are unaffected.
    CONTRACT_INVARIANT_NULL(g_helpRef);
    g_helpRef = boost::make_shared<HelpService>(helpFilePath);
    return g_helpRef;
}

boost::shared_ptr<IHelpService> GetHelpService()
{
    return g_helpRef;
}

void ReleaseHelpService()
{
    // Only the process-wide reference is dropped here. A caller still holding a copy keeps its
    // service alive, while GetHelpService answers empty from now on.
    g_helpRef.reset();
}

bool IsKnownHelpLanguage(const std::string& language) noexcept
{
    for (const char* known : kKnownLanguages)
        if (language == known)
            return true;
    return false;
}

std::u16string MakeHelpFilePath(const std::u16string& currentDir, const std::string& language,
                                bool tenantEdition)
{
    // Points either at the constant or into the caller's `language`, which outlives the loop
    // below. Only listed codes get into the path, so "../../etc" or "EN" ends up in the "ru"
    // folder.
    const char* folder = kDefaultHelpLanguage;
    if (IsKnownHelpLanguage(language))
        folder = language.c_str();
    else
        detail::TraceUi(pyx::trace_level::Warning, "HelpService: unknown language '", language,
                        "', the help of '", kDefaultHelpLanguage, "' is used");

    // For "C:\P", "en" and the tenant edition this builds "C:\P/help/en/vzmt_context_help.chm".
    // The folder is joined with forward slashes whatever separators it uses itself.
    std::u16string path = currentDir;
    path += u"/help/";
    // Every known code is plain ASCII.
    for (const char* c = folder; *c; ++c)
        path += static_cast<char16_t>(*c);
    path += tenantEdition ? u"/vzmt_context_help.chm" : u"/vzm_context_help.chm";
    return path;
}

} // namespace services
} // namespace framework
