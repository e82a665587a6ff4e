#include "qt/actions/settings_upgrade_notifiers.h"

#include "framework/tests/service_host_fixture.h"
#include "framework/ui/base/tests/ui_test_support.h"
#include "framework/ui/base/view_model_registry.h"
#include "framework/ui/qt_ui_loader.h"
#include "framework/ui/view_manager.h"
#include "framework/ui/views/form_view_creation.h"
#include "framework/ui/views/tests/views_test_support.h"
#include "qt/actions/tests/actions_test_support.h"

#include <base_services.h>
#include <framework/localizer/localizer.h>
#include <framework/localizer/qt_localizer.h>
#include <framework/ui/base/creation_parameters.h>
#include <od/detail/product_services.h>
#include <testsupport/host_fakes.h>
#include <testsupport/meta_info.h>
#include <testsupport/nmr_info_provider_stub.h>
#include <testsupport/schema_module.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <pyx/contracts.h>
#include <pyx/iserviceregistry.h>
#include <pyx/objclient.h>

#include <QApplication>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using actionstest::FakeDispatcher;
using actionstest::PageModel;
using namespace ui::actions;

// The reputation-network info provider as the notifier asks it.
class FakeNmr : public settingstest::StubNmrInfoProvider
{
public:
    pyx::result_t ExtractNmrSwitchSettings(const vzm::NmrPolicySettings&,
                                           vzm::NmrSwitchSettings_5_0&) override
    {
        return 0;
    }
    pyx::result_t BuildNmrPolicySettings(const vzm::NmrSwitchSettings_5_0&,
                                         vzm::NmrPolicySettings&) override
    {
        return 0;
    }
    using StubNmrInfoProvider::BuildNmrPolicySettings;
    pyx::result_t ExtractNmrSwitchSettings(const vzm::NmrPolicySettings&,
                                           vzm::NmrSwitchSettings_5_0&,
                                           vzm::nmr_settings_compatibility::Enum& value) override
    {
        if (fails)
            return static_cast<pyx::result_t>(0x80000040u);
        value = static_cast<vzm::nmr_settings_compatibility::Enum>(compatibility);
        return 0;
    }
    pyx::result_t GetSupportedAgreements(vzm::AcceptedNmrAgreementsInfo& info) override
    {
        info.acceptedIn.productName.push_back({"ru", u"Current release"});
        return 0;
    }
    pyx::result_t GetProductName(const vzm::AcceptedNmrAgreementsInfo& info,
                                 const std::string& lang, std::u16string& name) override
    {
        for (const auto& entry : info.acceptedIn.productName)
            if (entry.lang == lang.c_str())
                name.assign(entry.name.data(), entry.name.size());
        return 0;
    }
    int32_t compatibility = 5;
    bool fails = false;
};

constexpr uint32_t kProviderKey = 0x7E58u;

class UpgradeNotifiersTest : public ::testing::Test
{
protected:
    UpgradeNotifiersTest()
    {
        EXPECT_EQ("", testsupport::RegisterPolicySchemas(VZM_PLUGIN_DIR, registry));
        pyx::objptr_t<pyx::IServiceRegistry> services =
            pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator());
        const pyx::iid_t iid = pyx::IMetaInfoProvider::IID;
        EXPECT_EQ(0, services->RegisterService(kProviderKey, &iid, &iid + 1,
                                               static_cast<pyx::IMetaInfoProvider*>(&registry)));
        services::SetNmrInfoProviderService(nmr);
        views.manager->make = [this](const std::string& id,
                                     const boost::shared_ptr<framework::ui::CreationParameters>& p,
                                     const boost::shared_ptr<framework::ui::IView>&) {
            auto window = boost::make_shared<uitest::FakeView>();
            window->onModal = [this, id, p] {
                log.push_back(id);
                properties.push_back(p->m_properties);
            };
            return boost::shared_ptr<framework::ui::IView>(window);
        };
        page = boost::make_shared<uitest::FakeView>(boost::make_shared<PageModel>(&log));
    }
    ~UpgradeNotifiersTest() override
    {
        services::SetNmrInfoProviderService(nullptr);
        pyx::objptr_t<pyx::IServiceRegistry> services =
            pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator());
        services->UnregisterService(kProviderKey);
    }

    boost::shared_ptr<framework::Profile> PolicyProfile()
    {
        vzm::VzmPolicy policy;
        policy.productInfo.productName.push_back({"ru", u"Old release"});
        policy.nmrSettings.agreementsInfo.acceptedIn.productName.push_back(
            {"ru", u"Old agreements"});
        return boost::make_shared<framework::CProfile<vzm::VzmPolicy>>(
            policy, framework::FieldsDescriptionPtr());
    }
    void Select() { dispatcher->pageSelected(page); }

    testsupport::MetaInfoRegistry registry; // outlives the base services
    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices base;
    uitest::ScopedViewManager views;
    boost::shared_ptr<FakeDispatcher> dispatcher = boost::make_shared<FakeDispatcher>();
    boost::shared_ptr<FakeNmr> nmr = boost::make_shared<FakeNmr>();
    boost::shared_ptr<uitest::FakeView> page;
    std::vector<std::string> log;
    std::vector<QVariantMap> properties;
};

TEST_F(UpgradeNotifiersTest, WarningsAndAgreementsChooseTheWindows)
{
    struct Case
    {
        const char* name;
        int32_t compatibility; // -1: the extraction fails
        bool warnings;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"fit 5, no warnings", 5, false, {}},
        {"fit 6, warnings", 6, true, {"PolicySettingsVersionUpgradeWarning", "changed"}},
        {"other", 4, false, {"PolicyNmrVersionUpgradeWarning", "changed"}},
        {"failed, warnings",
         -1,
         true,
         {"PolicyNmrVersionUpgradeWarning", "PolicySettingsVersionUpgradeWarning", "changed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        nmr->compatibility = c.compatibility;
        nmr->fails = c.compatibility < 0;
        const Warnings warnings = c.warnings ? Warnings{u"first", u"second"} : Warnings();
        auto notifier = CreatePolicySettingsUpgradeNotifier(dispatcher, PolicyProfile(), warnings);
        EXPECT_EQ(!c.shown.empty(), dynamic_cast<ICheckAction&>(*notifier).Check());
        EXPECT_EQ(!c.shown.empty(), notifier->Query());
        Select();
        Select();
        EXPECT_EQ(c.shown, log);
    }
    EXPECT_TRUE(base.Traced("CheckForNmrSettingsVersion: failed to ExtractNmrSwitchSettings: "));
}

TEST_F(UpgradeNotifiersTest, TheWindowsReadTheirTextsFromTheProperties)
{
    nmr->compatibility = 3;
    auto notifier = CreatePolicySettingsUpgradeNotifier(dispatcher, PolicyProfile(), {u"a", u"b"});
    ASSERT_TRUE(notifier->Query());
    Select();
    ASSERT_EQ(2u, properties.size());
    EXPECT_EQ("Current release", properties[0].value("CurrentPublicReleaseName").toString());
    EXPECT_EQ("Old agreements", properties[0].value("SavedPolicyPublicReleaseName").toString());
    EXPECT_EQ(QString::fromUtf16(u"\u0412\u0435\u0437\u043c\u0438\u0440 6.1 "
                                 u"\u0422\u0435\u0441\u0441\u0430\u0440\u0438"),
              properties[1].value("CurrentPublicReleaseName").toString());
    EXPECT_EQ("Old release", properties[1].value("SavedPublicReleaseName").toString());
    EXPECT_EQ("a\nb\n", properties[1].value("WarningText").toString());

    // A language no list names gives empty names; the window opens all the same.
    environment.service->language = "zh";
    properties.clear();
    auto task = CreateTaskSettingsUpgradeNotifier(dispatcher, {{"zh-Hans", u"Old"}}, {u"c"});
    ASSERT_TRUE(task->Query());
    Select();
    ASSERT_EQ(1u, properties.size());
    EXPECT_EQ("TaskVersionUpgradeWarning",
              log.back() == "changed" ? log[log.size() - 2] : log.back());
    EXPECT_EQ("", properties[0].value("CurrentPublicReleaseName").toString());
    EXPECT_EQ("", properties[0].value("SavedPublicReleaseName").toString());
    EXPECT_EQ("c\n", properties[0].value("WarningText").toString());
}

TEST_F(UpgradeNotifiersTest, TaskCheckAndTheProfilePrecondition)
{
    EXPECT_TRUE(
        dynamic_cast<ICheckAction&>(*CreateTaskSettingsUpgradeNotifier(dispatcher, {}, {u"w"}))
            .Check());
    auto quiet = CreateTaskSettingsUpgradeNotifier(dispatcher, {}, {});
    EXPECT_FALSE(dynamic_cast<ICheckAction&>(*quiet).Check());
    EXPECT_FALSE(quiet->Query());

    auto other = boost::make_shared<framework::CProfile<vzm::profile_store::ScanArea>>(
        pyx::anydescrptr_holder_t<void>());
    EXPECT_THROW(CreatePolicySettingsUpgradeNotifier(dispatcher, other, {}),
                 code_contracts::NullPointerException<code_contracts::RequireViolationException>);

    services::SetNmrInfoProviderService(nullptr);
    auto notifier = CreatePolicySettingsUpgradeNotifier(dispatcher, PolicyProfile(), {});
    EXPECT_THROW(notifier->Query(), code_contracts::InvariantViolationException);
}

// The warning windows themselves: the plug-in folder's window descriptions,
// forms and Russian texts, through the real view manager, form dialogs,
// localization and script engine.
class UpgradeWarningWindowsTest : public UpgradeNotifiersTest
{
protected:
    UpgradeWarningWindowsTest()
    {
        namespace fs = framework::services;
        const std::u16string plugin = Wide(VZM_PLUGIN_DIR);
        EXPECT_TRUE(fs::InitLocalization(GetServiceLocator(), plugin, plugin + u"/skin", "ru"));
        fs::InitQtLocaliserWrapper(fs::GetLocalizerFactory(), plugin + u"/skin");
        framework::InitQtUiLoader(plugin);
        m_previousCreation =
            framework::ui::SetViewCreation(boost::make_shared<framework::ui::FormViewCreation>());
        fs::InitViewManager(boost::make_shared<framework::ui::ViewModelRegistry>(),
                            plugin + u"/skin/resources/neutral/decl/main.ini");
    }
    ~UpgradeWarningWindowsTest() override
    {
        framework::services::FreeViewManager();
        framework::ui::SetViewCreation(m_previousCreation);
        framework::FreeQtUiLoader();
        framework::services::FreeQtLocaliserWrapper();
        framework::services::FreeLocalization();
    }

    static std::u16string Wide(const std::string& text)
    {
        return std::u16string(text.begin(), text.end());
    }

    struct Shown
    {
        QString window;
        QString text;
        QString list;
    };
    // The administrator: reads each warning window as it opens and presses
    // its button, `windows` times.
    void ReadAndClose(int windows, int polls = 400)
    {
        QTimer::singleShot(5, [this, windows, polls] {
            auto* window = QApplication::activeModalWidget();
            if (window == nullptr)
                return polls > 0 ? ReadAndClose(windows, polls - 1) : void();
            auto* text = window->findChild<QLabel*>("warningText");
            auto* list = window->findChild<QLabel*>("warningList");
            auto* button = window->findChild<QPushButton*>("okButton");
            shown.push_back({window->objectName(), text ? text->text() : QString(),
                             list ? list->text() : QString()});
            if (button == nullptr) {
                ADD_FAILURE() << "no button in " << window->objectName().toStdString();
                return;
            }
            button->click();
            if (windows > 1)
                ReadAndClose(windows - 1, polls);
        });
    }

    viewtest::ScopedProcessorFilter filter;
    viewtest::ScopedScriptEngine scriptEngine;
    std::vector<Shown> shown;

private:
    boost::shared_ptr<framework::ui::IViewCreation> m_previousCreation;
};

TEST_F(UpgradeWarningWindowsTest, EachWarningShowsItsTextsAndItsButtonClosesIt)
{
    const QString current = QString::fromUtf16(u"\u0412\u0435\u0437\u043c\u0438\u0440 6.1 "
                                               u"\u0422\u0435\u0441\u0441\u0430\u0440\u0438");
    nmr->compatibility = 3;
    auto policy = CreatePolicySettingsUpgradeNotifier(dispatcher, PolicyProfile(),
                                                      {u"Corrected a", u"Corrected b"});
    ASSERT_TRUE(policy->Query());
    ReadAndClose(2);
    Select();
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ("PolicyNmrVersionUpgradeWarning", shown[0].window);
    EXPECT_TRUE(shown[0].text.contains("Old agreements")) << shown[0].text.toStdString();
    EXPECT_TRUE(shown[0].text.contains("Current release")) << shown[0].text.toStdString();
    EXPECT_EQ("PolicySettingsVersionUpgradeWarning", shown[1].window);
    EXPECT_TRUE(shown[1].text.contains("Old release")) << shown[1].text.toStdString();
    EXPECT_TRUE(shown[1].text.contains(current)) << shown[1].text.toStdString();
    EXPECT_EQ("Corrected a\nCorrected b\n", shown[1].list);
    EXPECT_EQ("changed", log.back()) << "the page is marked after the windows closed";

    auto task = CreateTaskSettingsUpgradeNotifier(dispatcher, {{"ru", u"Old task release"}},
                                                  {u"Corrected c"});
    ASSERT_TRUE(task->Query());
    ReadAndClose(1);
    Select();
    ASSERT_EQ(3u, shown.size());
    EXPECT_EQ("TaskVersionUpgradeWarning", shown[2].window);
    EXPECT_TRUE(shown[2].text.contains("Old task release")) << shown[2].text.toStdString();
    EXPECT_EQ("Corrected c\n", shown[2].list);
    for (const Shown& window : shown)
        EXPECT_FALSE(window.text.contains('%')) << window.text.toStdString();
}

TEST(ProductNamesTest, NamesAreFoundByExactLanguage)
{
    ProductNames names;
    GetCurrentProductInfo(names);
    ASSERT_EQ(6u, names.size());
    pyx::types::string16_t name = u"untouched";
    EXPECT_EQ(static_cast<pyx::result_t>(0x8000004Cu), FindProductName(names, "zh", name));
    EXPECT_EQ(u"untouched", std::u16string(name.c_str()));
    EXPECT_EQ(0, FindProductName(names, "zh-Hans", name));
    EXPECT_EQ(u"Vezmir 6.1 Tessary", std::u16string(name.c_str()));
    EXPECT_EQ(static_cast<pyx::result_t>(0x8000004Cu), FindProductName({}, "en", name));
}

} // namespace
