// text_catalog.so as the plug-in starts it: the real host modules, a manifest
// that registers the provider, dictionaries in resources/<lang>/locs/.
#include "base_services.h"
#include "tests/host_test_support.h"

#include <text_catalog/itext_catalog.h>
#include <text_catalog/itext_catalog_provider.h>
#include <text_catalog/itext_catalog_provider_construct.h>
#include <text_catalog_schema/text_catalog_provider_settings.h>

#include <framework/services/base_services_settings.h>
#include <pyx/exceptions.h>
#include <pyx/iservicelocator.h>
#include <pyx/objptr.h>
#include <pyx/textconv.h>
#include <testsupport/temp_env.h>
#include <win32/module.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const char* const kModules[] = {"probe_services.so", "brixel.so",       "pair_vault.so",
                                "brcore.so",         "text_catalog.so", "text_catalog_schema.so"};

using hosttest::CopyModule;
using hosttest::S16;
using hosttest::U8;

// Everything the trace files of `folder` hold.
std::string TraceText(const std::string& folder)
{
    std::string text;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name).rfind("trace.", 0) == 0)
                text += testsupport::ReadFile(folder + "/" + entry->d_name);
        ::closedir(dir);
    }
    return text;
}

std::string Format(vzm::ITextCatalog* dictionary, const char* key,
                   std::vector<std::pair<std::string, std::string>> params)
{
    pyx::types::vector_t<pyx::string16_t> names, values;
    for (const auto& param : params) {
        names.push_back(S16(param.first));
        values.push_back(S16(param.second));
    }
    pyx::string16_t result;
    const pyx::result_t code =
        dictionary->GetStringWithNamedParams(S16(key), result, names, values, nullptr);
    return code == 0 ? U8(result) : "<error " + std::to_string(code) + ">";
}

TEST(TextCatalogEndToEnd, TheProviderServesDictionariesFromThePluginFolder)
{
    const std::string source = VZM_PLUGIN_DIR_PATH;
    testsupport::TempFolder plugin;
    const std::string folder = plugin.Path();
    std::vector<std::string> modules;
    for (const char* module : kModules) {
        ASSERT_TRUE(CopyModule(source + "/" + module, folder + "/" + module)) << module;
        modules.push_back(folder + "/" + module);
    }
    ASSERT_EQ(0, ::mkdir((folder + "/pyxsm").c_str(), 0700));
    const std::string locs = folder + "/resources/de/locs/";
    for (const char* part : {"/resources", "/resources/de", "/resources/de/locs"})
        ASSERT_EQ(0, ::mkdir((folder + part).c_str(), 0700));

    testsupport::WriteFile(locs + "vzm_policy_converter_de.conf",
                           "Plural-Forms{[n==1]=0;=1}\n"
                           "Date{DD.MM.YYYY}\n"
                           "files=%n{$0=eine Datei;$1=$# Dateien}% ge\xC3\xA4ndert\n"
                           "mode=Modus: %m{scan=Pr\xC3\xBC"
                           "fen;block=Sperren;=unbekannt}%\n"
                           "since=seit %d{$date=}%\n");
    testsupport::WriteFile(locs + "vzm_policy_converter_en.conf", "files=%n% files\n");

    testsupport::WriteFile(folder + "/main.pyxsm", "module text_catalog_schema.so\n"
                                                   "  class 0x9FB24AD7\n"
                                                   "  metainfo 0x9FB24AD7\n"
                                                   "module text_catalog.so\n"
                                                   "  class 0xFCE491D4\n"
                                                   "  class 0x493AF671\n"
                                                   "  service 0xFCE491D4 0x7C47A10C 0x1271B0CE "
                                                   "0x7AF6AE3C\n");
    for (const char* manifest : {"probe.pyxsm", "infra_manager.pyxsm", "vzm.pyxsm"})
        testsupport::WriteFile(folder + "/" + manifest, "");

    const framework::services::BaseServicesSettings settings =
        hosttest::PluginFolderSettings(folder, 800);

    {
        hosttest::ScopedEnvironmentService environment;
        try {
            framework::services::InitBaseServices(settings);
        } catch (const pyx::Exception& e) {
            FAIL() << U8(e.GetDisplayText()) << "\n" << TraceText(folder);
        }
        pyx::IServiceLocator* root = GetServiceLocator();
        ASSERT_NE(nullptr, root);
        {
            pyx::objptr_t<vzm::ITextCatalogProvider> provider;
            ASSERT_EQ(0, root->GetInterface(vzm::ITextCatalogProvider::IID, 0,
                                            reinterpret_cast<void**>(provider.Ref().get())));
            pyx::objptr_t<vzm::ITextCatalogProviderConstruct> construct;
            ASSERT_EQ(0, provider->QueryInterface(vzm::ITextCatalogProviderConstruct::IID,
                                                  construct.Ref()));
            vzm::TextCatalogProviderSettings providerSettings;
            providerSettings.lang = S16("de");
            providerSettings.path = S16(locs);
            ASSERT_EQ(0, construct->Construct(&providerSettings));

            pyx::objptr_t<vzm::ITextCatalog> dictionary;
            ASSERT_EQ(
                0, provider->GetDefaultDictionary(S16("vzm_policy_converter"), dictionary.Ref()));
            EXPECT_EQ(Format(dictionary.get(), "files", {{"n", "1"}}), "eine Datei ge\xC3\xA4ndert")
                << TraceText(folder);
            EXPECT_EQ(Format(dictionary.get(), "files", {{"n", "7"}}), "7 Dateien ge\xC3\xA4ndert");
            EXPECT_EQ(Format(dictionary.get(), "mode", {{"m", "scan"}}), "Modus: Pr\xC3\xBC"
                                                                         "fen");
            EXPECT_EQ(Format(dictionary.get(), "mode", {{"m", "x"}}), "Modus: unbekannt");
            EXPECT_EQ(Format(dictionary.get(), "since", {{"d", "2021-6-1"}}), "seit 01.06.2021");
        }
        framework::services::FreeBaseServices();
    }
    EXPECT_NE(TraceText(folder).find("Can't open rules file (not found)"), std::string::npos)
        << TraceText(folder);
    for (const std::string& module : modules)
        EXPECT_EQ(nullptr, win32::FindLoadedModule(module.c_str(), false)) << module;
}

} // namespace
