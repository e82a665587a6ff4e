// What the profile pages' tests share: the base services over the fake
// modules with the policy's descriptors, the framework's serializer and the
// host's JSON storage in the root locator; a scripted default settings
// service; a view manager whose dialogs a test answers; and policies with
// custom profiles.
#pragma once

#include "framework/tests/service_host_fixture.h"
#include "framework/ui/base/tests/ui_test_support.h"

#include <base_services.h>
#include <framework/profile/profile.h>
#include <framework/ui/base/base_view_model.h>
#include <framework/ui/base/creation_parameters.h>
#include <od/detail/policy_field_ids.h>
#include <od/detail/product_services.h>
#include <testsupport/default_settings_stub.h>
#include <testsupport/host_fakes.h>
#include <testsupport/meta_info.h>
#include <testsupport/schema_module.h>
#include <testsupport/tree_models.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <pyx/iserviceregistry.h>
#include <pyx/json_storage.h>
#include <pyx/objclient.h>
#include <pyx/storage_serializer.h>
#include <pyx_host/json_services.h>

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace profilestest {

namespace ps = vzm::profile_store;

inline pyx::types::string16_t P16(const std::u16string& text)
{
    return pyx::types::string16_t(text.data(), static_cast<uint32_t>(text.size()));
}
inline std::u16string Std(const pyx::types::string16_t& text)
{
    return std::u16string(text.data(), text.size());
}
inline std::string Std(const pyx::types::string8_t& text)
{
    return std::string(text.data(), text.size());
}

// Defaults a test can recognise: the built-in profiles' ids and names, ids
// "{id-1}", "{id-2}" ..., and default settings with heuristic level 1 and
// the threat types 0x3F.
class FakeDefaults : public settingstest::StubDefaultSettings
{
public:
    pyx::types::string8_t GetMainProfileId() override { return "MainProfile"; }
    const std::u16string& GetMainProfileName() override { return m_main; }
    pyx::types::string8_t GetUnassignedProfileId() override { return "NotProtected"; }
    const std::u16string& GetUnassignedProfileName() override { return m_unassigned; }
    pyx::types::string8_t CreateProfileId() override
    {
        const std::string id = "{id-" + std::to_string(++created) + "}";
        return pyx::types::string8_t(id.c_str());
    }
    pyx::result_t GetDefaultProfileSettings(ps::ProfileSettings& settings) override
    {
        settings = ps::ProfileSettings();
        settings.protectionSettings.scanLevel = ps::av_scan_level::Medium;
        settings.protectionSettings.scanSettings.heuristicLevel = 1;
        settings.protectionSettings.scanSettings.detectFilter = 0x3F;
        settings.scanArea.networkDisks = true;
        return 0;
    }
    // The preset of level n: heuristic level n, objects scanned up to n
    // levels of archives deep, and the level itself.
    pyx::result_t GetMonitorProtectionSettingsForLevel(ps::AvProtectionSettings& settings,
                                                       const ScanLevel& level) override
    {
        ++presets;
        settings.scanSettings = Preset(level);
        settings.scanLevel = level;
        return 0;
    }
    ScanLevel GetMonitorRecommendedScanLevel() override { return ScanLevel::Medium; }
    static ps::AvScanSettings Preset(uint32_t level)
    {
        ps::AvScanSettings preset;
        preset.heuristicLevel = level;
        preset.enableHeuristic = true;
        preset.maxRecursionDepth = level + 1;
        preset.detectFilter = 0x3F;
        return preset;
    }
    int created = 0;
    int presets = 0;

private:
    const std::u16string m_main = u"Main profile";
    const std::u16string m_unassigned = u"Not protected";
};

// One answered dialog: the window id, the creation parameters it got and
// its view model, which the test's answer may edit.
struct Dialog
{
    std::string id;
    boost::shared_ptr<framework::ui::CreationParameters> parameters;
    boost::shared_ptr<QObject> model;
};

class ProfilesFixture : public ::testing::Test
{
protected:
    // Answers a dialog: the result (1 accepted, 0 rejected) and, for an
    // accepted one, what its view model holds by then.
    using Answer = std::function<int(Dialog&)>;

    ProfilesFixture()
    {
        uitest::EnsureCoreApplication();
        EXPECT_EQ("", testsupport::RegisterPolicySchemas(VZM_PLUGIN_DIR, registry));
        Serve(kProviderKey, pyx::IMetaInfoProvider::IID,
              static_cast<pyx::IMetaInfoProvider*>(&registry));
        serializer =
            pyx::objptr_t<pyx::StorageSerializer>(new pyx::StorageSerializer(GetServiceLocator()));
        Serve(kSerializerKey, pyx::IStorageSerializer2::IID,
              static_cast<pyx::IStorageSerializer2*>(serializer.get()));
        EXPECT_EQ(pyx::sOK, pyx_host::CreateJsonStorageFactory(nullptr, json.Ref()));
        void* factory = nullptr;
        EXPECT_EQ(pyx::sOK, json->QueryInterface(pyx::IJsonStorageFactory::IID, &factory));
        jsonFactory.Attach(static_cast<pyx::IJsonStorageFactory*>(factory));
        Serve(kJsonKey, pyx::IJsonStorageFactory::IID, jsonFactory.get());
        services::SetDefaultSettingsService(defaults);
        views.manager->make = [this](const std::string& id,
                                     const boost::shared_ptr<framework::ui::CreationParameters>& p,
                                     const boost::shared_ptr<framework::ui::IView>& parent) {
            // The view model is made with the window, as the view manager
            // does; the answer comes when the window runs.
            auto window = boost::make_shared<uitest::FakeView>(CreateDialogModel(id, p), parent);
            uitest::FakeView* raw = window.get();
            window->onModal = [this, id, p, raw] {
                Dialog dialog{id, p, raw->model};
                dialogs.push_back(id);
                parameters.push_back(p);
                const auto answer = answers.find(id);
                raw->modalResult = answer == answers.end() ? 0 : answer->second(dialog);
            };
            return boost::shared_ptr<framework::ui::IView>(window);
        };
    }
    ~ProfilesFixture() override
    {
        services::SetDefaultSettingsService(nullptr);
        pyx::objptr_t<pyx::IServiceRegistry> services =
            pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator());
        for (uint32_t key : {kProviderKey, kSerializerKey, kJsonKey})
            services->UnregisterService(key);
    }

    // The dialog's view model as the registry would make it; a plain base
    // view model for ids without one here.
    virtual boost::shared_ptr<QObject>
    CreateDialogModel(const std::string& id,
                      const boost::shared_ptr<framework::ui::CreationParameters>& p)
    {
        (void)id;
        auto model = boost::make_shared<framework::ui::BaseViewModel>(p);
        model->Initialize();
        return model;
    }

    static boost::shared_ptr<framework::CProfile<vzm::VzmPolicy>>
    PolicyProfile(const vzm::VzmPolicy& policy)
    {
        return boost::make_shared<framework::CProfile<vzm::VzmPolicy>>(
            policy,
            boost::make_shared<framework::FieldsDescription>(PolicyFieldIds, kPolicyFieldIdsCount));
    }
    // A policy with custom profiles named `names`, ids "p0", "p1" ...
    static vzm::VzmPolicy PolicyWith(std::initializer_list<const char16_t*> names)
    {
        vzm::VzmPolicy policy;
        int index = 0;
        for (const char16_t* name : names) {
            ps::Profile profile;
            profile.id = pyx::types::string8_t(("p" + std::to_string(index++)).c_str());
            profile.name = name;
            policy.protectionPolicy.profiles.profiles.push_back(profile);
        }
        return policy;
    }
    static std::vector<std::u16string> Names(const vzm::VzmPolicy& policy)
    {
        std::vector<std::u16string> names;
        for (const ps::Profile& profile : policy.protectionPolicy.profiles.profiles)
            names.push_back(Std(profile.name));
        return names;
    }

    testsupport::MetaInfoRegistry registry; // outlives the base services
    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices base;
    uitest::ScopedViewManager views;
    testsupport::ScopedPageModels pageModels;
    boost::shared_ptr<FakeDefaults> defaults = boost::make_shared<FakeDefaults>();
    std::map<std::string, Answer> answers;
    std::vector<std::string> dialogs;
    std::vector<boost::shared_ptr<framework::ui::CreationParameters>> parameters;

private:
    static constexpr uint32_t kProviderKey = 0x7E590001u;
    static constexpr uint32_t kSerializerKey = 0x7E590002u;
    static constexpr uint32_t kJsonKey = 0x7E590003u;

    void Serve(uint32_t key, pyx::iid_t iid, pyx::IObject* object)
    {
        pyx::objptr_t<pyx::IServiceRegistry> services =
            pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator());
        ASSERT_EQ(0, services->RegisterService(key, &iid, &iid + 1, object));
    }

    pyx::objptr_t<pyx::StorageSerializer> serializer;
    pyx::objptr_t<pyx::IObject> json;
    pyx::objptr_t<pyx::IJsonStorageFactory> jsonFactory;
};

} // namespace profilestest
