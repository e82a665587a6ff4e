#include <qt/viewmodels/profiles/new_profile_name_view_model.h>
#include <services/exportimport/profile_settings_json.h>

#include "qt/viewmodels/profiles/tests/profiles_test_support.h"

#include <testsupport/temp_env.h>

#include <pyx/contracts.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace profilestest;
using ui::NewProfileNameViewModel;

class NewProfileNameTest : public ProfilesFixture
{
protected:
    NewProfileNameTest() : policy(PolicyProfile(PolicyWith({u"Web", u"Mail "}))) {}

    boost::shared_ptr<NewProfileNameViewModel> MakeDialog()
    {
        auto dialog = boost::make_shared<NewProfileNameViewModel>(
            boost::make_shared<framework::ui::CreationParameters>(policy), policy, nullptr);
        dialog->Initialize();
        return dialog;
    }
    const pyx::types::vector_t<ps::Profile>& Profiles() const
    {
        return policy->Get()->protectionPolicy.profiles.profiles;
    }
    std::string File(const char* name) const { return folder.Path() + "/" + name; }
    // Settings exported to `name` through the product's export.
    std::string Export(const char* name, const ps::ProfileSettings& settings) const
    {
        const std::string path = File(name);
        EXPECT_EQ(pyx::sOK, services::export_import::ExportToJsonFile(
                                GetServiceLocator(),
                                P16(QString::fromStdString(path).toStdU16String()), settings));
        return path;
    }

    boost::shared_ptr<framework::CProfile<vzm::VzmPolicy>> policy;
    testsupport::TempFolder folder;
};

TEST_F(NewProfileNameTest, NameValidity)
{
    const struct
    {
        const char16_t* name;
        bool valid;
    } cases[] = {
        {u"", false},
        {u"   ", false},
        {u"Main profile", false}, // the localized main profile
        {u"Web", false},          // a custom profile's name
        {u" Web\t", false},       // the same once trimmed
        {u"Mail", true},          // stored names are compared as stored
        {u"web", true},           // letter case counts
        {u"  Databases  ", true},
    };
    auto dialog = MakeDialog();
    QSignalSpy validity(dialog.get(), SIGNAL(IsDataValidChanged()));
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.name).toStdString());
        // Through the property system, as the form's binding writes it.
        dialog->setProperty("ProfileName", QString::fromStdU16String(c.name));
        EXPECT_EQ(c.valid, dialog->GetIsDataValid());
    }
    EXPECT_GT(validity.count(), 0);
    EXPECT_EQ(2u, Profiles().size());
}

TEST_F(NewProfileNameTest, AddNewProfileAppendsTrimmedNameWithDefaults)
{
    auto dialog = MakeDialog();
    QSignalSpy changed(dialog.get(), SIGNAL(ProfileNameChanged(QString)));
    dialog->SetProfileName("  Databases ");
    dialog->SetProfileName("  Databases ");
    EXPECT_EQ(1, changed.count());
    ASSERT_TRUE(dialog->AddNewProfile());
    ASSERT_EQ(3u, Profiles().size());
    const ps::Profile& added = Profiles()[2];
    EXPECT_EQ(u"Databases", Std(added.name));
    EXPECT_EQ("{id-1}", Std(added.id));
    EXPECT_EQ(1u, added.protectionSettings.scanSettings.heuristicLevel);
    EXPECT_TRUE(added.scanArea.networkDisks);

    // A second call in the same dialog appends a second profile (the list
    // page refuses such a result).
    ASSERT_TRUE(dialog->AddNewProfile());
    EXPECT_EQ(4u, Profiles().size());
    EXPECT_EQ("{id-2}", Std(Profiles()[3].id));

    // An invalid name appends nothing.
    dialog->SetProfileName(" ");
    base.Clear();
    EXPECT_FALSE(dialog->AddNewProfile());
    EXPECT_EQ(4u, Profiles().size());
    EXPECT_TRUE(base.Traced("Failed to call AppendNewProfile: "));
    EXPECT_TRUE(base.Traced("invalid data"));
}

TEST_F(NewProfileNameTest, ImportResults)
{
    ps::ProfileSettings exported;
    ASSERT_EQ(0, defaults->GetDefaultProfileSettings(exported));
    exported.protectionSettings.scanLevel = static_cast<uint32_t>(-1);
    exported.protectionSettings.actions.forInfected = ps::actions_for_infected::Delete;
    exported.protectionSettings.scanSettings.detectFilter = 0x3C; // without viruses and trojans
    exported.fileFilter.excludeMasks.push_back(u"*.бак");
    exported.fileFilter.paths.push_back(ps::FileFilterPath{true, u"/srv/logs"});
    exported.scanArea.networkDisks = false;
    const std::string good = Export("good.json", exported);

    ps::ProfileSettings outOfRange = exported;
    outOfRange.protectionSettings.actions.forInfectedOffline = 3;
    const std::string badAction = Export("action.json", outOfRange);
    outOfRange = exported;
    outOfRange.protectionSettings.scanSettings.heuristicLevel = 3;
    const std::string badHeuristic = Export("heuristic.json", outOfRange);
    outOfRange = exported;
    outOfRange.protectionSettings.scanLevel = 3;
    const std::string badLevel = Export("level.json", outOfRange);

    auto dialog = MakeDialog();
    dialog->SetProfileName(" Imported ");
    const struct
    {
        std::string path;
        const char* key;
    } failures[] = {
        {"", "InternalError"},     {File("missing.json"), "FileNotFound"},
        {badAction, "NotMatched"}, {badHeuristic, "NotMatched"},
        {badLevel, "NotMatched"},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(QString(c.key), dialog->ImportNewProfile(QString::fromStdString(c.path)));
        EXPECT_EQ(2u, Profiles().size());
    }

    EXPECT_EQ("Ok", dialog->ImportNewProfile(QString::fromStdString(good)));
    ASSERT_EQ(3u, Profiles().size());
    const ps::Profile& imported = Profiles()[2];
    EXPECT_EQ(u"Imported", Std(imported.name));
    EXPECT_FALSE(imported.id.empty());
    EXPECT_NE(std::string("p0"), Std(imported.id));
    EXPECT_EQ(static_cast<uint32_t>(-1), imported.protectionSettings.scanLevel);
    EXPECT_EQ(ps::actions_for_infected::Delete, imported.protectionSettings.actions.forInfected);
    EXPECT_EQ(0x3F, imported.protectionSettings.scanSettings.detectFilter);
    ASSERT_EQ(1u, imported.fileFilter.excludeMasks.size());
    EXPECT_EQ(u"*.бак", Std(imported.fileFilter.excludeMasks[0]));
    ASSERT_EQ(1u, imported.fileFilter.paths.size());
    EXPECT_EQ(u"/srv/logs", Std(imported.fileFilter.paths[0].path));
    EXPECT_FALSE(imported.scanArea.networkDisks);

    // An invalid name refuses the import before the file is read.
    dialog->SetProfileName("Web");
    EXPECT_EQ("InternalError", dialog->ImportNewProfile(QString::fromStdString(good)));
    EXPECT_EQ(3u, Profiles().size());
}

TEST_F(NewProfileNameTest, ProfileIsAPrecondition)
{
    try {
        NewProfileNameViewModel dialog(boost::make_shared<framework::ui::CreationParameters>(),
                                       nullptr, nullptr);
        FAIL() << "made without a profile";
    } catch (const code_contracts::RequireViolationException& error) {
        EXPECT_NE(std::string::npos, std::string(error.what()).find("unexpected null pointer"));
    }
}

TEST(CheckNewProfileValidityTest, EmptyAndUsedNames)
{
    pyx::types::vector_t<ps::Profile> profiles;
    ps::Profile web;
    web.name = u"Web";
    profiles.push_back(web);
    ps::Profile candidate;
    EXPECT_FALSE(ui::CheckNewProfileValidity(profiles, candidate));
    candidate.name = u"Web";
    EXPECT_FALSE(ui::CheckNewProfileValidity(profiles, candidate));
    candidate.name = u"Web ";
    EXPECT_TRUE(ui::CheckNewProfileValidity(profiles, candidate));
}

} // namespace
