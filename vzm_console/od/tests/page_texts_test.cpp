/*
 * Checks the plug-in folder's texts, forms and images against the page tables and notice windows,
 * using the real localizer in place of the fixture's. One test builds configurators over
 * combinations of type, page type and conditions and looks up their titles, subtitles and group
 * names; the other searches main.ini and the .ui forms as plain text. Both call Use for English
 * first and Russian second, because the Russian pass compares with the texts stored by the English
 * one. The localization that Use starts outlives the call, and the fixture's destructor frees it.
 */
#include "od_test_support.h"

#include <od/configurator.h>

#include <framework/localizer/localizer.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace {

using VDSTD::CAutoPtr;

const std::string kPluginFolder = VZM_PLUGIN_DIR_PATH;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class PageTexts : public odtest::OdFixture
{
protected:
    ~PageTexts() override { framework::services::FreeLocalization(); }

    // Starts localization for one language from the plug-in folder and its skin subfolder. The
    // path is widened char by char, which keeps ASCII paths intact. A failed ASSERT_TRUE marks the
    // test as failed but returns from this method only.
    void Use(const std::string& language)
    {
        const std::u16string plugin(kPluginFolder.begin(), kPluginFolder.end());
        ASSERT_TRUE(framework::services::InitLocalization(GetServiceLocator(), plugin,
                                                          plugin + u"/skin", language));
    }
};

// Every title, subtitle and group name any page list can show has a text in
// both languages. Russian falls back to English for a missing text, so a
// Russian text must also differ from the English one.
TEST_F(PageTexts, EveryPageListHasItsTextsInEnglishAndRussian)
{
    // Works on a copy, so the fixture's own environment keeps its createLocalizer; just this one
    // member is swapped for the process's.
    auto real = std::make_shared<od::PagesEnvironment>(*environment);
    real->createLocalizer = od::ProcessPagesEnvironment()->createLocalizer;
    // From Vista on wizard subtitles are empty, which would fail the non-empty check below.
    conditions->vista = false;
    const std::pair<int, const char16_t*> kinds[] = {
        {0, nullptr},
        {1, nullptr},
        {12, nullptr},
        {2, u"VmListScannerTaskType"},
        {2, u"VmAllScannerTaskType"},
        {2, u"UpdaterTaskType"},
        {2, u"RollbackTaskType"},
        {2, u"AutopatchTaskType"},
    };
    std::map<std::string, std::u16string> english;
    // Non-empty, and in Russian not the English fallback.
    auto check = [&](const std::string& language, const std::string& scope,
                     const std::u16string& id, const std::u16string& text) {
        // The scope is part of the key, so equal ids in two scopes are compared separately.
        const std::string key = scope + ":" + VDSTD::W2A(id.c_str());
        EXPECT_NE(text, u"") << language << " " << key;
        if (language == "en")
            english[key] = text;
        else
            EXPECT_NE(text, english[key]) << language << " " << key;
    };
    for (const std::string language : {"en", "ru"}) {
        Use(language);
        std::set<std::string> windows;
        for (const auto& [type, task] : kinds)
            for (int pageType : {0, 1})
                for (int conditionBits = 0; conditionBits < 16; ++conditionBits) {
                    // Four independent bits give 16 combinations: 5 (binary 0101) sets tenant and
                    // fstec, 10 (binary 1010) sets virtualServer and rbacReadOnly.
                    conditions->tenant = conditionBits & 1;
                    conditions->virtualServer = conditionBits & 2;
                    conditions->fstec = conditionBits & 4;
                    conditions->rbacReadOnly = conditionBits & 8;
                    CAutoPtr<VDPlugin::IVDConfigurator> configurator;
                    try {
                        configurator = od::detail::CreateConfigurator(
                            VDPlugin::IVDConfigurator::tagCONFIGURATOR_TYPES(type),
                            VDPlugin::IVDConfigurator::tagPAGE_TYPES(pageType), task, real);
                    } catch (const pyx::CheckFailedException&) {
                        continue; // the tasks the tenant edition refuses
                    }
                    configurator->SetInterfaces(table.get());
                    // Window ids and groups come from the controller side of the same object; the
                    // reference cast throws std::bad_cast if it has none.
                    const auto& controller = dynamic_cast<od::PagesControllerBase&>(*configurator);
                    for (long i = 0; i < configurator->GetPagesCount(); ++i) {
                        const auto* page = controller.GetPagesInfo().GetPageInfo(i);
                        windows.insert(page->m_windowId);
                        const std::string scope = controller.GetLocalizerScope();
                        check(language, scope, page->m_titleId, configurator->GetPageTitle(i));
                        check(language, scope, page->m_subTitleId,
                              configurator->GetPageSubTitle(i));
                    }
                    for (const auto& group : controller.GetPagesInfo().GetGroups())
                        if (!group.m_name.empty())
                            check(language, controller.GetLocalizerScope(), group.m_name,
                                  real->createLocalizer(controller.GetLocalizerScope())
                                      ->GetString(group.m_name));
                }
        // A window shared by several lists counts once. The number must change with the page
        // tables, and a window that no combination above reaches leaves the count short.
        EXPECT_EQ(windows.size(), 28u) << "every window of the tables was reached";
    }
}

// The notice windows: described in main.ini, forms whose texts exist in both
// languages and whose icon the build drew.
TEST_F(PageTexts, NoticeWindowsAreDescribedWithTheirFormsTextsAndIcon)
{
    const std::string decl = kPluginFolder + "/skin/resources/neutral/decl";
    const std::string ini = ReadFile(decl + "/main.ini");
    const std::pair<const char*, const char*> windows[] = {
        {"TaskSettingsIsReadOnlyWizard", "task_settings_read_only_notice.ui"},
        {"TenantTaskSettingsIsNotAvailableIfNotVirtualServer", "tenant_task_settings_notice.ui"},
        {"FakeEmptyWindow", "fake_empty_window.ui"},
    };
    std::set<std::string> keys;
    for (const auto& [window, form] : windows) {
        // Header and description must be adjacent lines with exactly this spacing, as in
        // [FakeEmptyWindow] followed by @=t(qtdialog) scope(common)
        // source(/decl/forms/fake_empty_window.ui).
        EXPECT_NE(ini.find(std::string("[") + window +
                           "]\n@=t(qtdialog) scope(common) "
                           "source(/decl/forms/" +
                           form + ")"),
                  std::string::npos)
            << window;
        const std::string ui = ReadFile(decl + "/forms/" + form);
        ASSERT_FALSE(ui.empty()) << form;
        EXPECT_TRUE(std::regex_search(ui, std::regex("<ui version=\"4.0\">\\s*<class>\\w+</class>"
                                                     "\\s*<widget class=\"QWidget\"")))
            << form;
        // Captures the string of a property named loc as a localization key; the set drops repeats
        // between forms.
        const std::regex loc("name=\"loc\" stdset=\"0\">\\s*<string>(\\w+)</string>");
        for (auto it = std::sregex_iterator(ui.begin(), ui.end(), loc);
             it != std::sregex_iterator(); ++it)
            keys.insert((*it)[1]);
        // The leading /decl/ stands for the decl folder on disk, so /decl/a/b.png is looked up as
        // a/b.png below it. A form with no pixmap adds no check.
        const std::regex pixmap("<pixmap>/decl/([^<]+)</pixmap>");
        for (auto it = std::sregex_iterator(ui.begin(), ui.end(), pixmap);
             it != std::sregex_iterator(); ++it)
            EXPECT_TRUE(std::ifstream(decl + "/" + (*it)[1].str()).good()) << (*it)[1];
    }
    // Three forms yield exactly two keys, so a new loc string in one of them has to be listed
    // here.
    EXPECT_EQ(keys, std::set<std::string>({"TaskSettingsIsReadOnlyNotice",
                                           "TenantTaskSettingsIsNotAvailableNotice"}));
    std::map<std::string, std::u16string> english;
    for (const std::string language : {"en", "ru"}) {
        Use(language);
        const auto common = od::ProcessPagesEnvironment()->createLocalizer("common");
        for (const std::string& key : keys) {
            const std::u16string text = common->GetString(std::u16string(key.begin(), key.end()));
            EXPECT_NE(text, u"") << language << " " << key;
            if (language == "en")
                english[key] = text;
            else
                EXPECT_NE(text, english[key]) << "the English fallback for " << key;
        }
    }
}

} // namespace
