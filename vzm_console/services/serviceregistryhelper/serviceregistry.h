// The plug-in folder kept for the life of the plug-in, and the start-up of
// the process's one localization dictionary provider (text_catalog): its
// language and the folder of its dictionary files. Start-up and teardown
// call these on the console's thread; the process-wide pointer has no lock.
#pragma once

#include <pyx/results.h>

#include <boost/shared_ptr.hpp>

#include <string>

namespace services {
namespace helper {

class LibraryHolder
{
public:
    // Keeps `folder`; a folder that is not empty and ends neither in "/" nor
    // in "\" gets "/" appended.
    explicit LibraryHolder(const std::u16string& folder);
    const std::u16string& GetFolder() const { return m_folder; }

private:
    std::u16string m_folder;
};

// The holder made by InitServiceRegistryHelper; empty before it and after
// FreeServiceRegistryHelper.
boost::shared_ptr<LibraryHolder> GetLibraryHolder();

// The console's language as the product uses it: the environment service's
// code when it is one the product knows (framework::services::
// IsKnownHelpLanguage), otherwise the help's default language, traced at
// level 500. Never a text that could lead a path out of its folder.
std::string GetCheckedLanguage();

} // namespace helper

// Creates the holder for `pluginFolder` unless one exists (the first
// folder is kept) and installs the events helper's creator (so that
// GetEventsHelper makes the helper on first use). Always 0.
pyx::result_t InitServiceRegistryHelper(const std::u16string& pluginFolder);
// Releases the holder and removes the creator. Always 0.
pyx::result_t FreeServiceRegistryHelper();

// Constructs the dictionary provider of the root service locator with the
// checked console language and <skin>/resources/<lang>/locs/. When that
// folder does not exist, "en" and its folder are configured instead (traced
// at level 500), so that a console language the product ships no
// dictionaries for still gets texts. Throws pyx::CheckResultFailedException
// with the failing result and "FAILED to pyxGetObje+ctFactory_TextCatalog"
// (no provider), "ITextCatalogProviderConstruct has not been found" or
// "Failed to initialize TextCatalogProvider"; nothing is configured then.
// Exceptions of the environment service propagate unchanged.
void InitTextCatalog();

} // namespace services
