/*
 * Tests the profile choice dialog from the outside, as its caller sees it: the creation parameters
 * go through the real factory and the base's initialisation, and the checks then read the dialog's
 * properties. The fixture owns one policy with two custom profiles, expected as "p0" Web and "p1"
 * Mail, and hands that same object to the dialogs it opens. A test that needs another policy
 * content therefore edits the policy before opening. Change signals are counted with spies
 * connected after opening, so what the initial load emits stays out of the counts.
 */
#include <qt/viewmodels/nodessettings/selectprofile/selectprofileviewmodel.h>

#include "qt/viewmodels/profiles/tests/profiles_test_support.h"

#include <framework/ui/base/creation_parameters.h>
#include <qt/viewmodels/profiles/profile_dialog_parameters.h>

#include <pyx/contracts.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace profilestest;
using ui::SelectProfileViewModel;

class SelectProfileTest : public ProfilesFixture
{
protected:
    SelectProfileTest() : policy(PolicyProfile(PolicyWith({u"Web", u"Mail"}))) {}

    // The dialog as the registry makes it: context values, optional view
    // model properties, then the base's initialisation.
    boost::shared_ptr<SelectProfileViewModel> Open(const QVariant& profileId,
                                                   const QVariant& parentProfileId,
                                                   const QVariantMap& properties = {})
    {
        auto parameters = boost::make_shared<framework::ui::CreationParameters>(policy);
        // An invalid QVariant leaves the key out of the context altogether. That differs from "",
        // which is a valid value: with parent "p0", the empty string means inheriting from the
        // parent.
        if (profileId.isValid())
            parameters->SetContextValue("profileId", profileId);
        if (parentProfileId.isValid())
            parameters->SetContextValue("parentProfileId", parentProfileId);
        // Properties have to be in the parameters before Initialize, because they take part in
        // choosing the kind: "" under "p0" gives the parent kind, but with IsRootNodeSelected set
        // it gives unassigned.
        for (auto it = properties.begin(); it != properties.end(); ++it)
            parameters->SetProperty(it.key(), it.value());
        boost::shared_ptr<QObject> made;
        ui::SelectProfileViewModelFactory::Make()->Create(made, parameters);
        auto dialog = boost::dynamic_pointer_cast<SelectProfileViewModel>(made);
        EXPECT_TRUE(dialog);
        dialog->Initialize();
        return dialog;
    }

    boost::shared_ptr<framework::CProfile<vzm::VzmPolicy>> policy;
};

// What the caller hands over decides the kind of choice; the list then
// always shows a real profile.
TEST_F(SelectProfileTest, TypeAndSelectionFromTheCallersValues)
{
    const QVariant none;
    // The expected selection follows one order: an own profile id is kept as given, otherwise the
    // parent's id is used, and without a usable parent the main profile. So "NotProtected" under
    // "p1" preselects "p1", while "NotProtected" without a parent, or as the parent itself,
    // preselects "MainProfile". An id is not checked against the list: "gone" stays selected, and
    // as a parent it only has an empty name.
    const struct
    {
        const char* name;
        QVariant profileId;
        QVariant parentProfileId;
        bool rootSelected;
        int type; // 0 list, 1 parent, 2 unassigned
        const char* selected;
        const char* parentName;
    } cases[] = {
        {"inherits the parent", "", "p0", false, 1, "p0", "Web"},
        {"root never inherits", "", "p0", true, 2, "p0", "Web"},
        {"unassigned, no parent", "NotProtected", none, false, 2, "MainProfile", ""},
        {"unassigned under a parent", "NotProtected", "p1", false, 2, "p1", "Mail"},
        {"own profile, any parent", "p1", "p0", false, 0, "p1", "Web"},
        {"own profile at the root", "p1", none, true, 0, "p1", ""},
        {"nothing given", none, none, false, 2, "MainProfile", ""},
        {"parent unassigned", "", "NotProtected", false, 1, "MainProfile", ""},
        {"main profile as parent", "", "MainProfile", false, 1, "MainProfile", "Main profile"},
        {"deleted profile stays", "gone", "p0", false, 0, "gone", "Web"},
        {"unknown parent", "", "gone", false, 1, "gone", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap properties;
        // Set only when true, so that the other rows also cover the property's default of false.
        if (c.rootSelected)
            properties["IsRootNodeSelected"] = true;
        auto dialog = Open(c.profileId, c.parentProfileId, properties);
        // The three flags are compared with one number, which also proves that exactly one of them
        // is true in each row.
        EXPECT_EQ(c.type == 0, dialog->property("IsCustomtProfileIdSelected").toBool());
        EXPECT_EQ(c.type == 1, dialog->property("IsParentProfileIdSelected").toBool());
        EXPECT_EQ(c.type == 2, dialog->property("IsUnassignedProfileIdSelected").toBool());
        EXPECT_EQ(QString(c.selected), dialog->property("SelectedProfileId").toString());
        EXPECT_EQ(QString(c.parentName), dialog->property("ParentProfileName").toString());
        EXPECT_TRUE(dialog->property("ForceApplyOnChildNodes").toBool());
    }
}

TEST_F(SelectProfileTest, ProfileMapHoldsMainAndCustomProfilesOnly)
{
    auto dialog = Open("", QVariant());
    const QVariantMap map = dialog->GetProfileMap();
    // QVariantMap keeps its keys sorted, so the comparison does not depend on the order of
    // insertion; "MainProfile" comes first because upper-case letters sort before lower-case ones.
    ASSERT_EQ((QStringList{"MainProfile", "p0", "p1"}), map.keys());
    EXPECT_EQ("Main profile", map["MainProfile"].toString());
    EXPECT_EQ("Web", map["p0"].toString());
    // The unassigned id is no list entry; it is available only through its own property, and
    // choosing it is a kind of its own.
    EXPECT_FALSE(map.contains("NotProtected"));
    EXPECT_EQ("NotProtected", dialog->GetUnassignedProfileId());
    EXPECT_EQ("Main profile", dialog->GetMainProfileName());
}

// The three views of one kind: a false argument never changes it, a true one
// moves it and says so once.
TEST_F(SelectProfileTest, KindChangesOnlyBySelectingAnother)
{
    auto dialog = Open("", "p0");
    ASSERT_TRUE(dialog->GetIsParentProfileIdSelected());
    // Both spies are connected after Open, so they count only what the setters below emit.
    QSignalSpy type(dialog.get(), SIGNAL(SelectedProfileTypeChanged()));
    QSignalSpy changed(dialog.get(), SIGNAL(DataIsChanged()));
    // Three calls that must stay silent: false for the current kind, false for another kind, and
    // true for the kind already selected.
    dialog->SetIsParentProfileIdSelected(false);
    dialog->SetIsCustomtProfileIdSelected(false);
    dialog->SetIsParentProfileIdSelected(true);
    EXPECT_TRUE(dialog->GetIsParentProfileIdSelected());
    EXPECT_EQ(0, type.count());
    // Goes through the Qt property by name, as a bound view would, which also checks that the
    // property is wired to its setter.
    dialog->setProperty("IsCustomtProfileIdSelected", true);
    EXPECT_TRUE(dialog->GetIsCustomtProfileIdSelected());
    EXPECT_FALSE(dialog->GetIsParentProfileIdSelected());
    EXPECT_FALSE(dialog->GetIsUnassignedProfileIdSelected());
    EXPECT_EQ(1, type.count());
    dialog->SetSelectedProfileId("p1");
    dialog->SetSelectedProfileId("p1");
    dialog->SetForceApplyOnChildNodes(false);
    dialog->SetForceApplyOnChildNodes(false);
    // Three changes are counted: the move to the list kind, the selection going from "p0" to "p1",
    // and the force option going to false. The repeated calls with equal values add nothing.
    EXPECT_EQ(3, changed.count());
}

TEST_F(SelectProfileTest, DisabledForceOptionStillStartsTrue)
{
    // The option is disabled before initialisation, which must not turn its value off as well:
    // enabled state and value are independent.
    auto dialog = Open("p0", QVariant(), {{"ForceApplyOnChildNodesEnabled", false}});
    EXPECT_FALSE(dialog->GetForceApplyOnChildNodesEnabled());
    EXPECT_TRUE(dialog->GetForceApplyOnChildNodes());
}

// Narrow ids are UTF-8 both ways: the list key and the id handed back.
TEST_F(SelectProfileTest, NonAsciiIdsRoundTrip)
{
    ps::Profile profile;
    profile.id = pyx::types::string8_t(u8"профиль-1");
    profile.name = u"Базы";
    // Added before Open, because ProfileMap and ParentProfileName are declared CONSTANT and so
    // announce no later change to a view.
    policy->Get()->protectionPolicy.profiles.profiles.push_back(profile);
    const QString id = QString::fromUtf8(u8"профиль-1");
    // The same id serves as own and as parent profile, so one dialog covers the list key, the
    // lookup of the parent's name and the returned selection. The own profile decides the kind.
    auto dialog = Open(id, id);
    EXPECT_EQ(QString::fromUtf8(u8"Базы"), dialog->GetProfileMap().value(id).toString());
    EXPECT_EQ(QString::fromUtf8(u8"Базы"), dialog->GetParentProfileName());
    EXPECT_TRUE(dialog->GetIsCustomtProfileIdSelected());
    EXPECT_EQ(profile.id, ui::detail::ToUtf8String(dialog->GetSelectedProfileId()));
}

TEST_F(SelectProfileTest, NullOrWrongPolicyIsRefused)
{
    boost::shared_ptr<QObject> made;
    auto empty = boost::make_shared<framework::ui::CreationParameters>();
    // The refusal comes out of Create itself, before any Initialize, and the output pointer stays
    // empty.
    EXPECT_THROW(ui::SelectProfileViewModelFactory::Make()->Create(made, empty),
                 code_contracts::NullPointerException<code_contracts::RequireViolationException>);
    EXPECT_FALSE(made);
}

// The dialog never writes into the policy it was given.
TEST_F(SelectProfileTest, SyncWritesNothing)
{
    // A copy by value, since the dialog works on the very object that policy holds; a reference
    // would compare the policy with itself.
    const vzm::VzmPolicy before = *policy->Get();
    auto dialog = Open("", "p0");
    dialog->SetSelectedProfileId("p1");
    dialog->SetIsUnassignedProfileIdSelected(true);
    // Both the selection and the kind have been changed by now, so the sync runs with something it
    // could write.
    dialog->OnSyncData();
    EXPECT_EQ(Names(before), Names(*policy->Get()));
    EXPECT_EQ(before.protectionPolicy.profiles.profiles.size(),
              policy->Get()->protectionPolicy.profiles.profiles.size());
}

} // namespace
