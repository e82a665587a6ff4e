// What the group policy pages' tests share. A policy comes from a
// parameter-tree file in the console's policy form (the section the console
// stores, with its mandatory and lock attributes), read by the real params
// converter over the real schema modules into a profile as the settings
// wrapper makes it, and is written back the same way, so that a page's
// save can be compared with the file it was loaded from. The fixture files
// (tests/fixtures/ of this folder): "default_policy.params", the group policy
// that vzm_policy.so makes for a new policy; "odd_policy.params", the same
// with a language and a URL action the pages cannot show, a backup lifetime
// of 25 hours, a switched-on reputation network without the agreements of
// this release, and access and exclusion lists with blanks, an IPv6 address,
// a host name and a blank row; "version0_policy.params", the default as
// release 0 saved it (version 0, an attack blocker action this release
// corrects), which the console host's run of the pages opens for the
// upgrade warning.
//
// Also: the real reputation-network information provider over the policy
// module's converter (vzm_policy.so) and a private-network file, and a view
// manager whose windows run their real view models (or a plain one) and are
// answered by the test.
#pragma once

#include <settingsaccessor/tests/settings_fixture.h>

#include <framework/profile/profile.h>
#include <framework/ui/base/base_view_model.h>
#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/tests/ui_test_support.h>
#include <od/detail/policy_field_ids.h>
#include <od/detail/product_services.h>
#include <services/policy/nmr_info_provider/nmr_info_provider.h>
#include <utils/params_utils.h>
#include <vzm_policy/inmr_settings_converter.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <console/console_objects.h>
#include <console/params_file.h>
#include <testsupport/schema_module.h>
#include <testsupport/temp_env.h>
#include <testsupport/tree_models.h>

#include <pyx/iserviceregistry.h>
#include <pyx/objclient.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QItemSelectionModel>
#include <QtCore/QModelIndex>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace policytest {

using VDSTD::CAutoPtr;
using Policy = vzm::VzmPolicy;
using PolicyProfile = framework::CProfile<vzm::VzmPolicy>;

inline std::string Fixture(const std::string& name)
{
    return std::string(VZM_POLICY_PAGE_FIXTURES) + "/" + name;
}

inline std::string Utf8(const pyx::types::string8_t& text)
{
    return std::string(text.data(), text.size());
}
inline std::string Utf8(const pyx::types::string16_t& text)
{
    return QString::fromStdU16String(std::u16string(text.data(), text.size())).toStdString();
}
inline pyx::types::string16_t Text16(const std::string& utf8)
{
    const std::u16string text = QString::fromStdString(utf8).toStdU16String();
    return pyx::types::string16_t(text.data(), static_cast<uint32_t>(text.size()));
}

// Empty when the two trees hold the same values; otherwise the first line
// of their text forms that differs, with its number.
inline std::string Difference(const VDPAR::Params* expected, const VDPAR::Params* actual)
{
    if (expected->Compare(actual) == 0)
        return "";
    std::istringstream a(VDPAR::WriteParamsText(expected));
    std::istringstream b(VDPAR::WriteParamsText(actual));
    std::string left;
    std::string right;
    for (int line = 1;; ++line) {
        const bool more = static_cast<bool>(std::getline(a, left));
        const bool moreRight = static_cast<bool>(std::getline(b, right));
        if (!more && !moreRight)
            return "the trees differ in their order only";
        if (left != right || more != moreRight)
            return "line " + std::to_string(line) + ": expected \"" + left + "\", got \"" + right +
                   "\"";
    }
}

// The agreement ids of a record, in order.
inline std::vector<std::string> Ids(const vzm::AcceptedNmrAgreementsInfo& info)
{
    std::vector<std::string> ids;
    for (const auto& id : info.acceptedAgreements)
        ids.push_back(Utf8(id));
    return ids;
}

// Selects the row that a list model makes current, as the list view of a
// form does (its OnSetCurrentIndex is joined to the view's setCurrentIndex).
class CurrentRowFollower : public QObject
{
    Q_OBJECT
public:
    CurrentRowFollower(QAbstractItemModel* model, QItemSelectionModel* selection)
        : m_selection(selection)
    {
        QObject::connect(model, SIGNAL(OnSetCurrentIndex(QModelIndex)), this,
                         SLOT(Follow(QModelIndex)));
    }

public slots:
    void Follow(const QModelIndex& index)
    {
        m_selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }

private:
    QItemSelectionModel* m_selection;
};

// The policy module's reputation-network converter registered with the root
// locator, and the real information provider over it and a private-network
// file ("Enabled", "NNmrEula" per language), installed process-wide.
class RealNmrProvider
{
public:
    RealNmrProvider()
    {
        const testsupport::SchemaModule& module =
            testsupport::SchemaModule::Get(std::string(VZM_PLUGIN_DIR) + "/vzm_policy.so");
        EXPECT_TRUE(module.IsLoaded()) << module.Path();
        converter = module.Create<vzm::INmrSettingsConverter>(GetServiceLocator(), kConverterClass);
        EXPECT_TRUE(converter);
        pyx::objptr_t<pyx::IServiceRegistry> registry =
            pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator());
        const pyx::iid_t iid = vzm::INmrSettingsConverter::IID;
        EXPECT_EQ(pyx::sOK,
                  registry->RegisterService(kConverterKey, &iid, &iid + 1, converter.get()));
        interfaces.Attach(VDPlugin_CreateInterfaceTable());
        proxy.Attach(VDNMR_CreatePrivateNetworkProxy(networkFile.c_str()));
        interfaces->Set(u"NNMR_PROXY", proxy.get());
        provider = services::CreateNmrInfoProviderService(interfaces.get());
    }
    ~RealNmrProvider()
    {
        services::FreeNmrInfoProviderService();
        provider.reset();
        pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator())
            ->UnregisterService(kConverterKey);
    }

    // A configured private network with agreements in the given languages.
    void ConfigurePrivateNetwork(const std::map<std::u16string, std::u16string>& eulas)
    {
        CAutoPtr<VDPAR::Params> root(VDPAR_CreateParams());
        root->SetValue(u"Enabled", CAutoPtr<VDPAR::Value>(VDPAR::CreateValue(true)).get());
        CAutoPtr<VDPAR::Params> texts(VDPAR_CreateParams());
        for (const auto& [language, text] : eulas)
            texts->SetValue(language.c_str(),
                            CAutoPtr<VDPAR::Value>(VDPAR::CreateValue(text.c_str())).get());
        root->SetValue(u"NNmrEula", CAutoPtr<VDPAR::Value>(VDPAR::CreateValue(texts.get())).get());
        VDPAR::WriteParamsFile(networkFile, root.get());
    }

    static constexpr pyx::clsid_t kConverterClass = 0xFA1D924Du;
    static constexpr uint32_t kConverterKey = 0x7E5A0001u;
    testsupport::TempFolder folder;
    std::string networkFile = folder.Path() + "/private_network.params";
    pyx::objptr_t<vzm::INmrSettingsConverter> converter;
    CAutoPtr<VDPlugin::InterfaceTable> interfaces;
    CAutoPtr<VDNMR::PrivateNetworkProxy> proxy;
    boost::shared_ptr<services::INmrInfoProviderService> provider;
};

class PolicyPagesTest : public ::testing::Test
{
protected:
    // Answers a window: its result (1 Accepted, 0 Rejected, -1 Failed); the
    // window's view model may be edited first.
    using Answer = std::function<int(QObject* model)>;
    // Makes the view model of a window id the test names (the real one);
    // windows without one get a plain view model.
    using ModelMaker = std::function<boost::shared_ptr<framework::ui::BaseViewModel>(
        const boost::shared_ptr<framework::ui::CreationParameters>&)>;
    struct Opened
    {
        std::string windowId;
        boost::shared_ptr<framework::ui::CreationParameters> parameters;
    };

    PolicyPagesTest() : converter(utils::CreateParamsConverter(GetServiceLocator()))
    {
        uitest::EnsureCoreApplication();
        pageView = boost::make_shared<uitest::FakeView>();
        views.manager->make = [this](const std::string& id,
                                     const boost::shared_ptr<framework::ui::CreationParameters>& p,
                                     const boost::shared_ptr<framework::ui::IView>&) {
            opened.push_back({id, p});
            const auto maker = models.find(id);
            boost::shared_ptr<framework::ui::BaseViewModel> model =
                maker != models.end() ? maker->second(p)
                                      : boost::make_shared<framework::ui::BaseViewModel>(p);
            model->Initialize();
            auto window = boost::make_shared<uitest::FakeView>(model);
            auto* raw = window.get();
            window->onModal = [this, id, raw, model] {
                const auto answer = answers.find(id);
                raw->modalResult = answer != answers.end() ? answer->second(model.get()) : 0;
                // The window's OK syncs its view model, as a form dialog does.
                if (raw->modalResult == 1)
                    model->OnSyncData();
            };
            return boost::shared_ptr<framework::ui::IView>(window);
        };
    }

    // The section a fixture file holds.
    static CAutoPtr<VDPAR::Params> ReadTree(const std::string& fixture)
    {
        return CAutoPtr<VDPAR::Params>(VDPAR::ReadParamsFile(Fixture(fixture)));
    }

    // The policy of `tree` as the settings wrapper holds it: the structure,
    // the mandatory and locked paths, the state committed.
    boost::shared_ptr<PolicyProfile> ProfileOf(VDPAR::Params* tree)
    {
        Policy empty;
        auto holder =
            framework::detail::MakeDescribedCopy(&empty, pyx::SerObjId_Unqualified<Policy>::eIID);
        framework::FieldPathList mandatory;
        framework::FieldPathList locked;
        CAutoPtr<VDPAR::Params> unsupported;
        CAutoPtr<VDPAR::Params> params = CAutoPtr<VDPAR::Params>::Share(tree);
        EXPECT_EQ(pyx::sOK, converter->PolicyParamsToStructure(params, 0, holder, mandatory, locked,
                                                               unsupported));
        auto profile = boost::make_shared<PolicyProfile>(
            *static_cast<const Policy*>(holder.get()),
            boost::make_shared<framework::FieldsDescription>(PolicyFieldIds, kPolicyFieldIdsCount));
        profile->SetFieldsList1(mandatory);
        profile->SetFieldsList2(locked);
        profile->CommitState();
        return profile;
    }
    boost::shared_ptr<PolicyProfile> Load(const std::string& fixture)
    {
        CAutoPtr<VDPAR::Params> tree = ReadTree(fixture);
        return ProfileOf(tree.get());
    }

    // The profile's current state in the policy form.
    CAutoPtr<VDPAR::Params> TreeOf(const PolicyProfile& profile)
    {
        CAutoPtr<VDPAR::Params> tree;
        EXPECT_EQ(pyx::sOK, converter->StructureToPolicyParams(profile.GetStructure(),
                                                               profile.GetFieldsList1(),
                                                               profile.GetFieldsList2(), tree));
        return tree;
    }

    // A page of class Page over `profile` with its view, initialised as
    // the view manager does; `properties` are the creation parameters' view
    // model properties ("IsReadOnly"); `wizard` marks an initial creation.
    template <class Page>
    std::unique_ptr<Page> Open(const boost::shared_ptr<PolicyProfile>& profile,
                               const QVariantMap& properties = {}, bool wizard = false)
    {
        auto parameters = boost::make_shared<framework::ui::CreationParameters>(
            boost::shared_ptr<framework::Profile>(profile));
        for (auto it = properties.begin(); it != properties.end(); ++it)
            parameters->SetProperty(it.key(), it.value());
        parameters->m_isInitialCreation = wizard;
        std::unique_ptr<Page> page(new Page(parameters, profile, nullptr));
        page->SetDialog(pageView);
        page->Initialize();
        return page;
    }

    // Row objects freed by the list models are deleted later.
    static void FlushDeletes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::vector<std::string> OpenedIds() const
    {
        std::vector<std::string> ids;
        for (const Opened& window : opened)
            ids.push_back(window.windowId);
        return ids;
    }

    settingstest::SettingsServices services;
    uitest::ScopedViewManager views;
    testsupport::ScopedPageModels pageModels;
    pyx::objptr_t<brixel::omnideck::IParamsConverter> converter;
    boost::shared_ptr<uitest::FakeView> pageView;
    std::map<std::string, ModelMaker> models;
    std::map<std::string, Answer> answers;
    std::vector<Opened> opened;
};

} // namespace policytest
