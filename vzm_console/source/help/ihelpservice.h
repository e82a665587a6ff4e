// Context help: the path of the plug-in's compiled help file, and opening it
// at a topic. Used on the GUI thread only.
#pragma once

#include <framework/idisposable.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

namespace framework {
namespace services {

class IHelpService : public framework::IDisposable
{
public:
    // A copy of the help file path; empty when it cannot be copied.
    virtual std::u16string GetHelpFilePath() = 0;
    // Opens the help file at the topic of `helpId`, owned by `ownerWindow`
    // (a window handle; may be null). Failures are traced, never reported
    // to the caller.
    virtual void ShowHelp(uint32_t helpId, void* ownerWindow) = 0;
};

// Creates the service and keeps it process-wide; answers a copy. Throws the
// invariant exception "unexpected not null pointer" when one exists (the
// existing service stays).
boost::shared_ptr<IHelpService> InitHelpService(const std::u16string& helpFilePath);
// A copy of the process-wide service; empty before InitHelpService and
// after ReleaseHelpService.
boost::shared_ptr<IHelpService> GetHelpService();
// Empties the process-wide service.
void ReleaseHelpService();

// The language folder used when the configured language is not one the
// product ships help for.
constexpr char kDefaultHelpLanguage[] = "ru";

// True for the language codes the product knows ("en", "ru", "de", "fr",
// "zh-Hans", "ja"); compared exactly.
bool IsKnownHelpLanguage(const std::string& language) noexcept;

// The help file path of the plug-in folder `currentDir`: currentDir + "/" +
// "help" + "/" + language + "/" + "vzmt_context_help.chm" for the tenant
// edition, "vzm_context_help.chm" otherwise. The language comes from the
// machine's settings; a code the product does not know (which could also
// lead the path out of the help folder) is replaced by
// kDefaultHelpLanguage and traced.
std::u16string MakeHelpFilePath(const std::u16string& currentDir, const std::string& language,
                                bool tenantEdition);

} // namespace services
} // namespace framework
