// What the network protection pages' tests share: the base services with
// the policy's descriptors, policies read from the parameter-tree files of
// fixtures/ (the console's policy form, with its mandatory and locked
// attributes) and written back the same way, the network protection view
// model over a policy, a view manager whose dialogs run the real view model
// and are answered by the test, and the stand-in of a list view (the
// current row follows the list's requests, as a tree view makes it).
#pragma once

#include "framework/tests/service_host_fixture.h"
#include "framework/ui/base/tests/ui_test_support.h"

#include <base_services.h>
#include <console/params_file.h>
#include <framework/profile/profile.h>
#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/itree_model.h>
#include <od/detail/policy_field_ids.h>
#include <qt/viewmodels/networkprotectionsettings/network_protection_settings_view_model.h>
#include <testsupport/host_fakes.h>
#include <testsupport/meta_info.h>
#include <testsupport/schema_module.h>
#include <testsupport/tree_models.h>
#include <utils/params_utils.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <pyx/iserviceregistry.h>
#include <pyx/objclient.h>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QItemSelectionModel>
#include <QtCore/QVariant>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace networktest {

using Page = ui::NetworkProtectionSettingsViewModel;
using PolicyProfile = framework::CProfile<vzm::VzmPolicy>;
using VDSTD::CAutoPtr;

// A policy file of fixtures/.
inline std::string FixturePath(const std::string& name)
{
    return std::string(VZM_NETWORK_POLICY_FIXTURES) + "/" + name + ".params";
}

// The section of a policy file (the console host's layout).
inline CAutoPtr<VDPAR::Params> PolicySection(VDPAR::Params* root)
{
    return utils::LookupPath(std::vector<std::u16string>{u"VZM", u"5.0.0.0", u"VZM_POLICY"}, root,
                             utils::LookupPathAction::None);
}

// One answered dialog: its window id, its creation parameters and its view
// model, which the test's answer may edit.
struct Dialog
{
    std::string id;
    boost::shared_ptr<framework::ui::CreationParameters> parameters;
    boost::shared_ptr<QObject> model;
};

// The list model behind a list property of a child ("AddressList").
inline framework::ui::ITreeModel& TreeOf(QObject* child, const char* property)
{
    QObject* object = child->property(property).value<QObject*>();
    auto* tree = dynamic_cast<framework::ui::ITreeModel*>(object);
    EXPECT_NE(nullptr, tree) << property;
    return *tree;
}

// The children of the page and theirs.
inline QObject* Child(QObject* parent, const char* property)
{
    QObject* child = parent->property(property).value<QObject*>();
    EXPECT_NE(nullptr, child) << property;
    return child;
}
inline QObject* Blocker(Page& page)
{
    return Child(&page, "AttackBlockerSettings");
}
inline QObject* Scanner(Page& page)
{
    return Child(&page, "ActivityScannerSettings");
}
inline QObject* Filter(Page& page)
{
    return Child(&page, "NetworkFilterSettings");
}
inline QObject* Capture(Page& page)
{
    return Child(&page, "NetworkPacketCaptureSettings");
}
inline QObject* Categories(Page& page)
{
    return Child(Scanner(page), "DetectCategory");
}
inline QObject* Rules(Page& page)
{
    return Child(Scanner(page), "ExcludeRulesList");
}
inline QObject* ExcludeList(Page& page)
{
    return Child(Filter(page), "ExcludeSettingsList");
}

inline QObject* RowOf(framework::ui::ITreeModel& tree, int row)
{
    return tree.GetData(tree.GetItemModel()->index(row, 0));
}

// Sets `property` of row `row` as the list's editor does: the row's data
// changes and the model announces it.
inline void EditRow(framework::ui::ITreeModel& tree, int row, const char* property,
                    const QVariant& value)
{
    const QModelIndex index = tree.GetItemModel()->index(row, 0);
    QObject* data = tree.GetData(index);
    data->setProperty(property, value);
    tree.ReplaceData(index, data);
}

// Deletes the row objects that the last reloads disposed of.
inline void DropDisposedRows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The tree view's part in making a row current: the row the list asks for
// becomes the current and only selected one.
class CurrentRowFollower : public QObject
{
    Q_OBJECT
public:
    explicit CurrentRowFollower(framework::ui::ITreeModel& tree)
        : m_selection(qobject_cast<QItemSelectionModel*>(
              tree.GetItemModel()->property("SelectionModel").value<QObject*>()))
    {
        EXPECT_TRUE(QObject::connect(tree.GetItemModel(), SIGNAL(OnSetCurrentIndex(QModelIndex)),
                                     this, SLOT(Follow(QModelIndex))));
    }

public slots:
    void Follow(const QModelIndex& index)
    {
        m_selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }

private:
    QItemSelectionModel* m_selection;
};

// The members are public for the helpers of the tests.
class NetworkPagesTest : public ::testing::Test
{
public:
    using Answer = std::function<int(Dialog&)>;

    NetworkPagesTest()
    {
        uitest::EnsureCoreApplication();
        EXPECT_EQ("", testsupport::RegisterPolicySchemas(VZM_PLUGIN_DIR, registry));
        pyx::objptr_t<pyx::IServiceRegistry> services =
            pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator());
        const pyx::iid_t iid = pyx::IMetaInfoProvider::IID;
        EXPECT_EQ(pyx::sOK,
                  services->RegisterService(kProviderKey, &iid, &iid + 1,
                                            static_cast<pyx::IMetaInfoProvider*>(&registry)));
        converter = utils::CreateParamsConverter(GetServiceLocator());
        views.manager->make = [this](const std::string& id,
                                     const boost::shared_ptr<framework::ui::CreationParameters>& p,
                                     const boost::shared_ptr<framework::ui::IView>& parent) {
            boost::shared_ptr<QObject> model;
            ui::NetworkProtectionSettingsViewModelFactory::Make()->Create(model, p);
            static_cast<framework::ui::BaseViewModel*>(model.get())->Initialize();
            auto window = boost::make_shared<uitest::FakeView>(model, parent);
            uitest::FakeView* raw = window.get();
            window->onModal = [this, id, p, raw] {
                Dialog dialog{id, p, raw->model};
                dialogs.push_back(id);
                const auto answer = answers.find(id);
                raw->modalResult = answer == answers.end() ? 0 : answer->second(dialog);
            };
            return boost::shared_ptr<framework::ui::IView>(window);
        };
        base.Clear();
    }
    ~NetworkPagesTest() override
    {
        followers.clear();
        pageViews.clear();
        pages.clear();
        DropDisposedRows();
        pyx::objptr_t<pyx::IServiceRegistry> services =
            pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator());
        services->UnregisterService(kProviderKey);
    }

    // The policy of a fixture file, with the mandatory and locked paths of
    // its attributes.
    boost::shared_ptr<PolicyProfile> ReadPolicy(const std::string& fixture)
    {
        CAutoPtr<VDPAR::Params> root(VDPAR::ReadParamsFile(FixturePath(fixture)));
        return ProfileOfSection(PolicySection(root.get()));
    }
    boost::shared_ptr<PolicyProfile> ProfileOfSection(const CAutoPtr<VDPAR::Params>& section)
    {
        auto profile = boost::make_shared<PolicyProfile>(
            vzm::VzmPolicy(),
            boost::make_shared<framework::FieldsDescription>(PolicyFieldIds, kPolicyFieldIdsCount));
        pyx::anydescrptr_holder_t<void> holder = profile->GetStructure();
        framework::FieldPathList mandatory;
        framework::FieldPathList locked;
        CAutoPtr<VDPAR::Params> unsupported;
        EXPECT_EQ(pyx::sOK, converter->PolicyParamsToStructure(section, 0, holder, mandatory,
                                                               locked, unsupported));
        EXPECT_FALSE(unsupported);
        profile->SetStructure(holder);
        profile->SetFieldsList1(mandatory);
        profile->SetFieldsList2(locked);
        profile->CommitState();
        return profile;
    }
    // The section a profile is written back as.
    CAutoPtr<VDPAR::Params> SectionOf(const boost::shared_ptr<PolicyProfile>& profile)
    {
        CAutoPtr<VDPAR::Params> section;
        EXPECT_EQ(pyx::sOK, converter->StructureToPolicyParams(profile->GetStructure(),
                                                               profile->GetFieldsList1(),
                                                               profile->GetFieldsList2(), section));
        return section;
    }
    CAutoPtr<VDPAR::Params> FixtureSection(const std::string& fixture)
    {
        CAutoPtr<VDPAR::Params> root(VDPAR::ReadParamsFile(FixturePath(fixture)));
        return PolicySection(root.get());
    }

    // The page over `profile`, initialised as the view manager does, with
    // `readOnly` as its creation property "IsReadOnly".
    Page& MakePage(const boost::shared_ptr<PolicyProfile>& profile, bool readOnly = false)
    {
        auto parameters = boost::make_shared<framework::ui::CreationParameters>(
            boost::shared_ptr<framework::Profile>(profile));
        if (readOnly)
            parameters->SetProperty(QStringLiteral("IsReadOnly"), true);
        boost::shared_ptr<QObject> model;
        ui::NetworkProtectionSettingsViewModelFactory::Make()->Create(model, parameters);
        auto* page = static_cast<Page*>(model.get());
        // The page holds its view weakly, as the view manager's views hold
        // their view models.
        const auto view = boost::make_shared<uitest::FakeView>(model);
        page->SetDialog(view);
        page->Initialize();
        pages.push_back(model);
        pageViews.push_back(view);
        return *page;
    }

    // Makes the list's requested current row the current and only selected
    // one, as its tree view does.
    void FollowCurrentRow(framework::ui::ITreeModel& tree)
    {
        followers.push_back(std::make_unique<CurrentRowFollower>(tree));
    }

    testsupport::MetaInfoRegistry registry; // outlives the base services
    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices base;
    uitest::ScopedViewManager views;
    testsupport::ScopedPageModels pageModels;
    pyx::objptr_t<brixel::omnideck::IParamsConverter> converter;
    std::map<std::string, Answer> answers;
    std::vector<std::string> dialogs;
    std::vector<boost::shared_ptr<QObject>> pages;
    std::vector<boost::shared_ptr<framework::ui::IView>> pageViews;
    std::vector<std::unique_ptr<CurrentRowFollower>> followers;

private:
    static constexpr uint32_t kProviderKey = 0x7E590101u;
};

} // namespace networktest
