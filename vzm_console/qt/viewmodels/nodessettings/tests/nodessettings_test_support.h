// What the protected-nodes page's tests share: the connection world of the
// node trees, a default settings service with recognisable built-in
// profiles, a policy with custom profiles, infrastructure entries with NSX
// service profiles, and the profile choice dialog made by its real factory
// and answered by the test.
#pragma once

#include <qt/viewmodels/nodessettings/selectprofile/selectprofileviewmodel.h>

#include "qt/viewmodels/profiles/tests/profiles_test_support.h"
#include "qt/viewmodels/tests/nodes_test_support.h"

#include <framework/ui/base/creation_parameters.h>
#include <qt/common/viewmodel/view_model_registrations.h>

#include <QtCore/QVariantMap>

#include <functional>
#include <string>
#include <vector>

namespace nodessettingstest {

namespace ps = vzm::profile_store;
using nodestest::InfrastructureData;
using nodestest::InfrastructureDataList;

// Passes the length in UTF-16 units, so the result does not depend on a terminator; a character
// outside the basic plane counts as two units.
inline pyx::string16_t U16(const QString& text)
{
    return pyx::string16_t(reinterpret_cast<const char16_t*>(text.utf16()),
                           static_cast<pyx::string16_t::size_type>(text.size()));
}

// Derives all fields from two arguments, so that a test can predict them: NsxProfile("v1", "Gold")
// has the id "sp-v1Gold", the name "Service Gold", the template name "Gold" and the vendor id
// "v1".
inline services::intaro::NsxProfileInfo NsxProfile(const char* vendorId, const char* templateName)
{
    services::intaro::NsxProfileInfo profile;
    profile.id = nodestest::S8(std::string("sp-") + vendorId + templateName);
    profile.name = U16(QString("Service ") + templateName);
    profile.templateName = U16(templateName);
    profile.idFromVendor = U16(vendorId);
    return profile;
}

// The policy's custom profiles are "p0" Web and "p1" Mail.
inline boost::shared_ptr<framework::CProfile<vzm::VzmPolicy>> MakePolicy()
{
    vzm::VzmPolicy policy;
    const char16_t* names[] = {u"Web", u"Mail"};
    for (int i = 0; i < 2; ++i) {
        ps::Profile profile;
        profile.id = pyx::types::string8_t(("p" + std::to_string(i)).c_str());
        profile.name = names[i];
        policy.protectionPolicy.profiles.profiles.push_back(profile);
    }
    // Each call builds a new profile object, so a test can replace the policy between its cases
    // without carrying over edits.
    return boost::make_shared<framework::CProfile<vzm::VzmPolicy>>(
        policy,
        boost::make_shared<framework::FieldsDescription>(PolicyFieldIds, kPolicyFieldIdsCount));
}

// Base of the page tests. The constructor registers the services that profiles use, sets the
// process-wide default settings and installs the dialog maker; the destructor takes this down in
// the reverse direction. Models made by a test go into held, which keeps them alive until the test
// clears it or ends.
class NodesSettingsTest : public connectiontest::ConnectionTest
{
protected:
    NodesSettingsTest()
    {
        EXPECT_TRUE(nodestest::Records::Get().Ok());
        // The policy's descriptors and the serializer, which profiles use.
        EXPECT_EQ("", testsupport::RegisterPolicySchemas(VZM_PLUGIN_DIR, registry));
        // Registered before the serializer is built, because the serializer gets the service
        // locator in its constructor and can then already find the provider there.
        Serve(kProviderKey, pyx::IMetaInfoProvider::IID,
              static_cast<pyx::IMetaInfoProvider*>(&registry));
        serializer =
            pyx::objptr_t<pyx::StorageSerializer>(new pyx::StorageSerializer(GetServiceLocator()));
        Serve(kSerializerKey, pyx::IStorageSerializer2::IID,
              static_cast<pyx::IStorageSerializer2*>(serializer.get()));
        // Comes after the descriptors and the serializer are registered, as the profile relies on
        // both.
        policy = MakePolicy();
        services::SetDefaultSettingsService(defaults);
        service->settings.address = "intaro.lab";
        // Make also fills raw1, the concrete object behind vc1. raw1 owns nothing and is usable
        // only while the inventory lives.
        vc1 = nodestest::TestInventory::Make(raw1);
        raw1->Root("root-1");
        // The two profile windows are the real dialog; the test's answer
        // edits it like the administrator.
        makeDialog = [this](const std::string& id,
                            const boost::shared_ptr<framework::ui::CreationParameters>& p) {
            // Recorded before the id is examined, so requests for other dialogs are listed too, in
            // the order they were made.
            dialogIds.push_back(id);
            boost::shared_ptr<QObject> model;
            if (id == "SelectProfile" || id == "SelectProfileForNsx") {
                // Both window ids lead to the same factory. Create alone does not load the dialog;
                // Initialize must follow before its properties are read or answered.
                ui::SelectProfileViewModelFactory::Make()->Create(model, p);
                static_cast<framework::ui::BaseViewModel*>(model.get())->Initialize();
            } else {
                // Any other dialog is a bare QObject that carries the requested properties, which
                // is enough for an answer to read and set them by name.
                model = boost::make_shared<QObject>();
                framework::ui::PropertyMap(p->m_properties).ApplyTo(model.get());
            }
            return model;
        };
    }
    ~NodesSettingsTest() override
    {
        // The models go first, while the policy, the default settings and the registered services
        // they may use still exist.
        held.clear();
        policy.reset();
        services::SetDefaultSettingsService(nullptr);
        pyx::objptr_t<pyx::IServiceRegistry> services =
            pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator());
        // The registry and the serializer are members that die after this body, so their
        // registrations must not outlast it.
        for (uint32_t key : {kProviderKey, kSerializerKey})
            services->UnregisterService(key);
    }

    // The connection model of a page, initialised, with a view for dialogs;
    // held by the test unless the tree that takes it will own it.
    nodestest::TestServerConnection& MakeConnection(bool ownedByTree = false)
    {
        auto parameters = boost::make_shared<framework::ui::CreationParameters>(policy);
        auto* connection = new nodestest::TestServerConnection(parameters, service, nullptr);
        // With ownedByTree the test keeps no owner: the caller must pass the returned model on to
        // a tree, or nobody deletes it. Otherwise it lives as long as its entry in held.
        if (!ownedByTree)
            held.push_back(ui::factory_kit::AdoptViewModel(connection));
        connection->Initialize();
        Attach(*connection);
        connection->SetIsPolicy(true);
        connection->SetIsIntaroModeSupported(true);
        return *connection;
    }
    InfrastructureData Infrastructure(const std::string& id,
                                      std::initializer_list<services::intaro::NsxProfileInfo> nsx)
    {
        // All entries made here share the name "vc.lab" and the inventory vc1; they differ by id
        // and NSX profiles.
        InfrastructureData entry = nodestest::Entry(id, u"vc.lab", vc1);
        for (const auto& profile : nsx)
            entry.nsxProfiles.push_back(profile);
        return entry;
    }
    // Appends a new entry even if the id is already stored. The returned reference points into the
    // list, so fill it in before the next call, which may move the elements.
    ps::InfrastructureProfileAssignment& Stored(const std::string& id)
    {
        auto& list =
            policy->Get()->protectionPolicy.profileAssignments.profilesAssignedToInfrastructures;
        ps::InfrastructureProfileAssignment entry;
        entry.infrastructureId = nodestest::S8(id);
        list.push_back(entry);
        return list.back();
    }
    size_t TraceCount(uint32_t level, const std::string& part) const
    {
        size_t count = 0;
        // Counts traces, not occurrences: a text that contains the part twice counts once.
        for (const std::string& text : TracesAt(level))
            if (text.find(part) != std::string::npos)
                ++count;
        return count;
    }
    // Answers the next profile dialog: accepted with that choice.
    void Choose(const QString& profileId, bool unassigned = false)
    {
        // The values are captured by copy, because the answer runs later, when the dialog opens
        // and the arguments of Choose are gone.
        answer = [profileId, unassigned](QObject& dialog) {
            if (unassigned)
                dialog.setProperty("IsUnassignedProfileIdSelected", true);
            else {
                // The kind and the id are separate properties, so choosing an own profile sets
                // both.
                dialog.setProperty("IsCustomtProfileIdSelected", true);
                dialog.setProperty("SelectedProfileId", profileId);
            }
            // The result code of an accepted dialog, equal to QDialog::Accepted.
            return 1;
        };
    }

    boost::shared_ptr<profilestest::FakeDefaults> defaults =
        boost::make_shared<profilestest::FakeDefaults>();
    testsupport::MetaInfoRegistry registry;
    pyx::objptr_t<pyx::StorageSerializer> serializer;
    boost::shared_ptr<framework::CProfile<vzm::VzmPolicy>> policy;
    nodestest::TestInventory* raw1 = nullptr;
    pyx::objptr_t<vzm::inventory::IInventory> vc1;
    std::vector<std::string> dialogIds;
    std::vector<boost::shared_ptr<QObject>> held;

private:
    static constexpr uint32_t kProviderKey = 0x7E590011u;
    static constexpr uint32_t kSerializerKey = 0x7E590012u;

    void Serve(uint32_t key, pyx::iid_t iid, pyx::IObject* object)
    {
        pyx::objptr_t<pyx::IServiceRegistry> services =
            pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator());
        // The two pointers form a range of exactly one interface id. The fatal assertion needs a
        // function returning void, which is why this is not written out in the constructor; a
        // failure leaves only this function.
        ASSERT_EQ(0, services->RegisterService(key, &iid, &iid + 1, object));
    }
};

} // namespace nodessettingstest
