#include <qt/viewmodels/profiles/new_profile_name_view_model.h>
#include <qt/viewmodels/profiles/profile_list_view_model.h>

#include "qt/viewmodels/profiles/tests/profiles_test_support.h"

#include <pyx/file_io.h>

#include <testsupport/temp_env.h>

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using namespace profilestest;
using ui::ProfileListViewModel;
using ProfileCopy = framework::CProfile<ps::Profile>;

class ProfileListTest : public ProfilesFixture
{
protected:
    boost::shared_ptr<framework::CProfile<vzm::VzmPolicy>> policy;
    boost::shared_ptr<ProfileListViewModel> page;
    boost::shared_ptr<uitest::FakeView> pageView;

    void Open(const vzm::VzmPolicy& settings, bool readOnly = false)
    {
        policy = PolicyProfile(settings);
        auto parameters = boost::make_shared<framework::ui::CreationParameters>(policy);
        if (readOnly)
            parameters->SetProperty("IsReadOnly", true);
        page = boost::make_shared<ProfileListViewModel>(parameters, policy, nullptr);
        page->Initialize();
        pageView = boost::make_shared<uitest::FakeView>(page);
        page->SetDialog(pageView);
    }
    boost::shared_ptr<QObject>
    CreateDialogModel(const std::string& id,
                      const boost::shared_ptr<framework::ui::CreationParameters>& p) override
    {
        if (id == "AddNewProfile" || id == "SetProfileName") {
            auto model = boost::make_shared<ui::NewProfileNameViewModel>(
                p, framework::ProfileCast<vzm::VzmPolicy>(p->GetProfile()), nullptr);
            model->Initialize();
            return model;
        }
        return ProfilesFixture::CreateDialogModel(id, p);
    }

    QAbstractItemModel* Model() const
    {
        return qobject_cast<QAbstractItemModel*>(page->property("ProfileList").value<QObject*>());
    }
    QItemSelectionModel* Selection() const
    {
        return qobject_cast<QItemSelectionModel*>(
            Model()->property("SelectionModel").value<QObject*>());
    }
    void Select(std::initializer_list<int> rows, int lastColumn = 0)
    {
        Selection()->clearSelection();
        for (int row : rows)
            Selection()->select(
                QItemSelection(Model()->index(row, 0), Model()->index(row, lastColumn)),
                QItemSelectionModel::Select);
        Selection()->setCurrentIndex(Model()->index(*rows.begin(), 0),
                                     QItemSelectionModel::NoUpdate);
    }
    bool Enabled(const char* flag) const { return Model()->property(flag).toBool(); }
    std::vector<std::u16string> Names() const { return ProfilesFixture::Names(*policy->Get()); }
    // The names the model's item objects carry.
    std::vector<QString> Rows() const
    {
        std::vector<QString> names;
        for (int row = 0; row < Model()->rowCount(); ++row)
            names.push_back(ItemObject(row)->property("name").toString());
        return names;
    }
    QObject* ItemObject(int row) const
    {
        // The item objects are the page's children, in row order, found by
        // their profile id.
        const QString id = QString::fromStdString(
            Std(policy->Get()->protectionPolicy.profiles.profiles[static_cast<uint32_t>(row)].id));
        for (QObject* child : page->children())
            if (child->property("profileId").toString() == id)
                return child;
        return nullptr;
    }
    // Answers "AddNewProfile" with `names` added through the dialog's model.
    void AddThroughDialog(const std::vector<std::string>& list)
    {
        answers["AddNewProfile"] = [list](Dialog& dialog) {
            auto* model = static_cast<ui::NewProfileNameViewModel*>(dialog.model.get());
            for (const std::string& name : list) {
                model->SetProfileName(QString::fromStdString(name));
                EXPECT_TRUE(model->AddNewProfile());
            }
            return 1;
        };
    }
    static ps::Profile& Edited(Dialog& dialog)
    {
        return *framework::ProfileCast<ps::Profile>(dialog.parameters->GetProfile())->Get();
    }
};

TEST_F(ProfileListTest, LoadShowsRowsAndAssignments)
{
    vzm::VzmPolicy settings = PolicyWith({u"Web", u"Mail", u"Db"});
    ps::InfrastructureProfileAssignment infrastructure;
    infrastructure.nsxProfileAssignments.defaultProfileId = "p2";
    settings.protectionPolicy.profileAssignments.profilesAssignedToInfrastructures.push_back(
        infrastructure);
    settings.protectionPolicy.profileAssignments.profileAssignedToIntaro = "p0";
    Open(settings);
    ASSERT_EQ(3, Model()->rowCount());
    const bool assigned[] = {false, false, true}; // p0 only counts when attached (type 1)
    for (int row = 0; row < 3; ++row) {
        QObject* item = ItemObject(row);
        ASSERT_NE(nullptr, item) << row;
        EXPECT_EQ(assigned[row], item->property("state").toBool()) << row;
        EXPECT_EQ(QString("p%1").arg(row), item->property("profileId").toString());
    }
    EXPECT_EQ(QString("Mail"), ItemObject(1)->property("name").toString());
    EXPECT_TRUE(Enabled("IsAddEnabled"));
    EXPECT_FALSE(Enabled("IsEditEnabled"));
    EXPECT_FALSE(Enabled("IsRemoveEnabled"));
    Select({1});
    EXPECT_TRUE(Enabled("IsEditEnabled"));
    EXPECT_TRUE(Enabled("IsRemoveEnabled"));

    settings.infrastructureAttachment.attachmentType = 1;
    Open(settings);
    EXPECT_TRUE(ItemObject(0)->property("state").toBool());

    Open(vzm::VzmPolicy());
    EXPECT_EQ(0, Model()->rowCount());
    EXPECT_EQ("Prohibited", page->ExportProfileSettings("/tmp/unused.json"));
}

TEST_F(ProfileListTest, ReadOnlyPageStillOpensTheSettingsReadOnly)
{
    Open(PolicyWith({u"Web"}), true);
    Select({0});
    EXPECT_FALSE(Enabled("IsAddEnabled"));
    EXPECT_FALSE(Enabled("IsEditEnabled"));
    EXPECT_FALSE(Enabled("IsRemoveEnabled"));
    EXPECT_TRUE(Enabled("IsViewEnabled"));
    page->AddProfile();
    page->RemoveProfile();
    page->RenameProfile();
    EXPECT_TRUE(dialogs.empty());
    page->EditProfile();
    ASSERT_EQ(std::vector<std::string>{"ProfileSettings"}, dialogs);
    const QVariantMap& properties = parameters[0]->m_properties;
    EXPECT_TRUE(properties.value("IsReadOnly").toBool());
    EXPECT_EQ(QString("MainProfile"), properties.value("MainProfileId").toString());
    EXPECT_EQ(QString("Main profile"), properties.value("MainProfileName").toString());
    EXPECT_EQ(QString("NotProtected"), properties.value("UnassignedProfileId").toString());
    EXPECT_EQ(QString("Not protected"), properties.value("UnassignedProfileName").toString());
    EXPECT_EQ(QString("p0"), properties.value("ProfileId").toString());
    EXPECT_EQ(QString("Web"), properties.value("ProfileName").toString());
    EXPECT_EQ(std::vector<std::u16string>{u"Web"}, Names());

    // A page made read-only after it was opened, as the console does.
    Open(PolicyWith({u"Web"}));
    Select({0});
    EXPECT_TRUE(Enabled("IsAddEnabled"));
    page->SetIsReadOnly(true);
    EXPECT_FALSE(Enabled("IsAddEnabled"));
    EXPECT_FALSE(Enabled("IsRemoveEnabled"));
}

TEST_F(ProfileListTest, AddFlow)
{
    Open(PolicyWith({u"Web"}));
    QSignalSpy changed(page.get(), SIGNAL(DataIsChanged()));
    AddThroughDialog({" Databases "});
    answers["ProfileSettings"] = [](Dialog& dialog) {
        EXPECT_EQ(QString("Databases"), dialog.parameters->m_properties.value("ProfileName"));
        EXPECT_FALSE(dialog.parameters->m_properties.value("IsReadOnly").toBool());
        Edited(dialog).scanArea.networkDisks = false;
        return 1;
    };
    page->AddProfile();
    EXPECT_EQ((std::vector<std::string>{"AddNewProfile", "ProfileSettings"}), dialogs);
    ASSERT_EQ((std::vector<std::u16string>{u"Web", u"Databases"}), Names());
    const ps::Profile& added = policy->Get()->protectionPolicy.profiles.profiles[1];
    EXPECT_EQ("{id-1}", Std(added.id));
    EXPECT_FALSE(added.scanArea.networkDisks);
    ASSERT_EQ(2, Model()->rowCount());
    EXPECT_EQ(QString("{id-1}"), ItemObject(1)->property("profileId").toString());
    EXPECT_EQ(1, changed.count());
    EXPECT_TRUE(base.Traced("AddProfile: added new custom profile."));

    // The dialog adds no profile, two, or one with a used name.
    const std::vector<std::vector<std::string>> wrong = {{}, {"A", "B"}};
    for (const auto& names : wrong) {
        dialogs.clear();
        base.Clear();
        AddThroughDialog(names);
        page->AddProfile();
        EXPECT_EQ(std::vector<std::string>{"AddNewProfile"}, dialogs);
        EXPECT_TRUE(base.Traced(
            "UI\tAddProfile:CheckFailedException - Invalid AddNewProfile dialog result."));
        EXPECT_EQ(2u, Names().size());
    }
    answers["AddNewProfile"] = [](Dialog& dialog) {
        auto clone = framework::ProfileCast<vzm::VzmPolicy>(dialog.parameters->GetProfile());
        ps::Profile same;
        same.name = u"Web";
        clone->Get()->protectionPolicy.profiles.profiles.push_back(same);
        return 1;
    };
    base.Clear();
    page->AddProfile();
    EXPECT_TRUE(base.Traced("CheckNewProfileValidity: Invalid profile: "));
    EXPECT_EQ(2u, Names().size());

    // Cancelled at either step.
    for (const char* step : {"AddNewProfile", "ProfileSettings"}) {
        AddThroughDialog({"Later"});
        answers[step] = [](Dialog&) { return 0; };
        base.Clear();
        page->AddProfile();
        EXPECT_TRUE(base.Traced(std::string(step) == "AddNewProfile"
                                    ? "AddProfile: skipped by add new dialog settings."
                                    : "AddProfile: skipped by edit settings."));
        EXPECT_EQ(2u, Names().size());
        EXPECT_EQ(2, Model()->rowCount());
    }
    EXPECT_EQ(1, changed.count());
}

TEST_F(ProfileListTest, EditCopiesBackOnlyAnAcceptedChange)
{
    Open(PolicyWith({u"Web", u"Mail"}));
    QSignalSpy rowChanged(Model(), SIGNAL(dataChanged(QModelIndex, QModelIndex)));
    Select({1});
    const struct
    {
        const char* name;
        int result;
        bool change;
        bool copied;
    } cases[] = {
        {"cancelled after a change", 0, true, false},
        {"accepted without change", 1, false, false},
        {"accepted with a change", 1, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answers["ProfileSettings"] = [&c](Dialog& dialog) {
            if (c.change)
                Edited(dialog).protectionSettings.actions.forInfected =
                    ps::actions_for_infected::Delete;
            return c.result;
        };
        page->EditProfile();
        EXPECT_EQ(c.copied ? ps::actions_for_infected::Delete : ps::actions_for_infected::Auto,
                  policy->Get()
                      ->protectionPolicy.profiles.profiles[1]
                      .protectionSettings.actions.forInfected);
        EXPECT_EQ(c.copied ? 1 : 0, rowChanged.count());
    }
    // Without a current row the command ends with its invariant.
    Selection()->clear();
    base.Clear();
    page->EditProfile();
    EXPECT_TRUE(base.Traced("UI\tEditProfile: "));
}

TEST_F(ProfileListTest, Rename)
{
    Open(PolicyWith({u"Web", u"Mail"}));
    Select({0});
    const struct
    {
        const char* typed; // null: cancelled
        const char16_t* stored;
    } cases[] = {
        {nullptr, u"Web"}, {"Web", u"Web"}, {"   ", u"Web"}, {"  Front end ", u"Front end"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "cancelled");
        answers["SetProfileName"] = [&c](Dialog& dialog) {
            EXPECT_EQ(QString("Web"), dialog.parameters->m_properties.value("ProfileName"));
            if (!c.typed)
                return 0;
            dialog.model->setProperty("ProfileName", QString(c.typed));
            return 1;
        };
        // The dialog starts from the current name, the first time.
        if (Names()[0] != u"Web")
            break;
        page->RenameProfile();
        EXPECT_EQ(std::u16string(c.stored), Names()[0]);
    }
    EXPECT_EQ(QString("Front end"), ItemObject(0)->property("name").toString());
    EXPECT_EQ(u"Mail", Names()[1]);
}

TEST_F(ProfileListTest, RemoveSelectedRowsOnceEachWithReassignment)
{
    vzm::VzmPolicy settings = PolicyWith({u"A", u"B", u"C", u"D", u"E", u"F"});
    settings.infrastructureAttachment.attachmentType = 1;
    auto& assignments = settings.protectionPolicy.profileAssignments;
    assignments.profileAssignedToIntaro = "p5";
    ps::InfrastructureProfileAssignment first;
    first.profileAssignments.push_back({"vm-1", "p5"});
    first.profileAssignments.push_back({"vm-2", "p1"});
    first.nsxProfileAssignments.defaultProfileId = "p5";
    first.nsxProfileAssignments.items.push_back({"p5", u"nsx-a"});
    first.nsxProfileAssignments.items.push_back({"p1", u"nsx-b"});
    ps::InfrastructureProfileAssignment second;
    second.nsxProfileAssignments.defaultProfileId = "p1";
    second.nsxProfileAssignments.items.push_back({"p0", u"nsx-c"});
    second.nsxProfileAssignments.items.push_back({"p2", u"nsx-d"});
    assignments.profilesAssignedToInfrastructures.push_back(first);
    assignments.profilesAssignedToInfrastructures.push_back(second);
    Open(settings);

    // Rows 0, 2 and 5, each in three columns; all three are assigned, so
    // each asks, highest row first; the warning for row 2 is declined.
    std::vector<std::string> asked;
    answers["RemoveProfileWarning"] = [&asked](Dialog& dialog) {
        const QString name = dialog.parameters->m_properties.value("ProfileName").toString();
        asked.push_back(name.toStdString());
        return name == "C" ? 0 : 1;
    };
    Select({0, 2, 5}, 2);
    page->RemoveProfile();
    EXPECT_EQ((std::vector<std::string>{"F", "C", "A"}), asked);
    EXPECT_EQ((std::vector<std::u16string>{u"B", u"C", u"D", u"E"}), Names());
    EXPECT_EQ(4, Model()->rowCount());
    EXPECT_EQ((std::vector<QString>{"B", "C", "D", "E"}), Rows());

    const auto& result = policy->Get()->protectionPolicy.profileAssignments;
    EXPECT_EQ("MainProfile", Std(result.profileAssignedToIntaro));
    const auto& one = result.profilesAssignedToInfrastructures[0];
    EXPECT_EQ("MainProfile", Std(one.profileAssignments[0].profileId));
    EXPECT_EQ("p1", Std(one.profileAssignments[1].profileId));
    EXPECT_EQ("MainProfile", Std(one.nsxProfileAssignments.defaultProfileId));
    EXPECT_EQ("MainProfile", Std(one.nsxProfileAssignments.items[0].profileId));
    EXPECT_EQ("p1", Std(one.nsxProfileAssignments.items[1].profileId));
    const auto& two = result.profilesAssignedToInfrastructures[1];
    EXPECT_EQ("p1", Std(two.nsxProfileAssignments.defaultProfileId));
    EXPECT_EQ("p1", Std(two.nsxProfileAssignments.items[0].profileId)); // its NSX default
    EXPECT_EQ("p2", Std(two.nsxProfileAssignments.items[1].profileId)); // declined
}

TEST_F(ProfileListTest, RemovalWithoutQuestionResetsTheIntaroWideAssignment)
{
    vzm::VzmPolicy settings = PolicyWith({u"A", u"B"});
    settings.protectionPolicy.profileAssignments.profileAssignedToIntaro = "p1";
    Open(settings); // not attached: p1 is no assigned row
    Select({1});
    page->RemoveProfile();
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(std::vector<std::u16string>{u"A"}, Names());
    EXPECT_EQ("MainProfile",
              Std(policy->Get()->protectionPolicy.profileAssignments.profileAssignedToIntaro));
}

TEST_F(ProfileListTest, ExportResults)
{
    vzm::VzmPolicy settings = PolicyWith({u"Web"});
    settings.protectionPolicy.profiles.profiles[0].fileFilter.excludeMasks.push_back(u"*.tmp");
    Open(settings);
    testsupport::TempFolder folder;
    Select({0});
    const std::string path = folder.Path() + "/web.json";
    EXPECT_EQ("Ok", page->ExportProfileSettings(QString::fromStdString(path)));
    const std::string text = testsupport::ReadFile(path);
    EXPECT_NE(std::string::npos, text.find("*.tmp"));
    EXPECT_EQ(std::string::npos, text.find("Web"));       // the name is not written
    EXPECT_EQ(std::string::npos, text.find("unique_id")); // nor any unique id

    // A file the process may not create (root passes every permission check,
    // so the refusal comes from the file layer).
    pyx::detail::FileCalls calls;
    calls.open = [](const char*, int, unsigned) {
        errno = EACCES;
        return -1;
    };
    const pyx::detail::FileCalls earlier = pyx::detail::SetFileCalls(calls);
    EXPECT_EQ("AccessDenied", page->ExportProfileSettings(QString::fromStdString(path)));
    pyx::detail::SetFileCalls(earlier);
    EXPECT_EQ("FileNotFound", page->ExportProfileSettings(QString::fromStdString(
                                  folder.Path() + "/no/such/folder/x.json")));
    // A failure outside the codes the form tells apart.
    calls.open = [](const char*, int, unsigned) {
        errno = EIO;
        return -1;
    };
    pyx::detail::SetFileCalls(calls);
    EXPECT_EQ("InternalError", page->ExportProfileSettings(QString::fromStdString(path)));
    pyx::detail::SetFileCalls(earlier);
}

} // namespace
