/*
 * Checks how task settings accessors move a profile into and out of a task's parameter tree. The
 * fixture puts that tree into an interface table under TASK_PARAMS; an accessor finds it there and
 * keeps its data in a TASK_SETTINGS_BASE container, called the envelope here, with a settingsLevel
 * and a settings subtree. The mode given to the accessor decides how much of the envelope is
 * written. Tests of product and upgrade settings also put a tree under TEMPL_SETTINGS, before they
 * create the accessor that reads it.
 */
#include "console_fakes.h"
#include "settings_fixture.h"

#include <settingsaccessor/profile_types.h>
#include <settingsaccessor/task_settings_accessor.h>

#include <gtest/gtest.h>

namespace {

using namespace settingstest;
using framework::ISettingsAccessor;
using framework::TaskVDPluginSettingsAccessor;
using Mode = framework::ISettingsAccessor::VdSettingsMode;
using ScanSettings = vzm::vm_list_scanner_task::VmListScannerTaskSettings;
using Level = brixel::settings_manager::settings_level::Enum;

// The services are declared first, so they are already built when the constructor asks
// GetServiceLocator() for the converter.
class TaskAccessorTest : public ::testing::Test
{
protected:
    TaskAccessorTest()
        : table(VDPlugin_CreateInterfaceTable()), task(VDPAR_CreateParams()),
          converter(utils::CreateParamsConverter(GetServiceLocator()))
    {
        // Runs before each test, so registration is repeated within one process. EXPECT is used
        // because the ASSERT macros return from the function and cannot be used in a constructor.
        EXPECT_EQ(framework::RegisterTaskSettingsMetaInfo(), pyx::sOK);
        CAutoPtr<Value> other(VDPAR::CreateValue(u"console's own"));
        task->SetValue(u"TASK_NAME", other.get());
        // Tests go on editing and inspecting this tree through the task member, and expect the
        // accessor to work on the same one.
        table->Set(u"TASK_PARAMS", task.get());
        // Drops the traces of the setup, so that tests see only their own.
        services.host.Clear();
    }
    // The accessor class is a template argument so that the upgrade test can create a derived
    // accessor with the same table and converter. The level is taken as a plain number and cast,
    // which allows the default of -1.
    template <class A = TaskVDPluginSettingsAccessor>
    std::unique_ptr<TaskVDPluginSettingsAccessor> Accessor(Mode::Type mode = Mode::WithSettings,
                                                           int32_t level = -1)
    {
        return std::make_unique<A>(table.get(), converter.get(), mode, static_cast<Level>(level));
    }
    // The scope is the marker value: a test gives the profile one number and the stored settings
    // another, then sees which of them is left after a read.
    boost::shared_ptr<framework::CProfile<ScanSettings>> NewProfile(uint32_t scope = 1)
    {
        ScanSettings settings;
        settings.scanScopeType = scope;
        settings.taskName = pyx::string16_t(u"Nightly");
        return boost::make_shared<framework::CProfile<ScanSettings>>(settings, nullptr);
    }
    // Converts the typed profile pointer to one of the base class and calls through the interface,
    // as a caller without knowledge of the accessor's class would.
    static pyx::result_t Save(ISettingsAccessor& accessor, boost::shared_ptr<framework::Profile> p)
    {
        return accessor.SaveSettings(p);
    }

    SettingsServices services;
    FailureLog failures;
    CAutoPtr<VDPlugin::InterfaceTable> table;
    CAutoPtr<Params> task;
    pyx::objptr_t<brixel::omnideck::IParamsConverter> converter;
};

TEST_F(TaskAccessorTest, RegistrationOfTheEnvelopeIsRepeatable)
{
    // The fixture's constructor has already registered the types, so this is a repeated
    // registration and must still succeed.
    EXPECT_EQ(framework::RegisterTaskSettingsMetaInfo(), pyx::sOK);
}

TEST_F(TaskAccessorTest, WithSettingsWritesTheEnvelopeAndReadsItBack)
{
    auto accessor = Accessor();
    ASSERT_EQ(Save(*accessor, NewProfile(1)), pyx::sOK);
    EXPECT_TRUE(task->HasValue(u"TASK_NAME")) << "the console's own values stay";
    CAutoPtr<Params> base = Child(task.get(), u"TASK_SETTINGS_BASE");
    ASSERT_TRUE(base);
    CAutoPtr<Value> level = Get(base.get(), u"settingsLevel");
    ASSERT_TRUE(level);
    // The accessor's default level is written unchanged, negative value included.
    EXPECT_EQ(level->GetInt(), -1);
    CAutoPtr<Params> settings = utils::LookupPath(u"TASK_SETTINGS_BASE.settings", task.get(),
                                                  utils::LookupPathAction::None);
    ASSERT_TRUE(settings);
    EXPECT_EQ(StringOf(settings.get(), u"taskName"), u"Nightly");

    // Starts from scope 0, so the 1 found afterwards can only come from the saved tree. Reading
    // different data also marks the profile as changed.
    auto read = NewProfile(0);
    ASSERT_EQ(accessor->ReadSettings(read), pyx::sOK);
    EXPECT_EQ(read->Get()->scanScopeType, 1u);
    EXPECT_TRUE(read->IsChanged());

    // Reading an equal structure leaves the profile's object untouched.
    auto same = NewProfile(1);
    const void* held = same->GetStructure().get();
    ASSERT_EQ(accessor->ReadSettings(same), pyx::sOK);
    EXPECT_EQ(same->GetStructure().get(), held);
}

TEST_F(TaskAccessorTest, LevelOnlyAndNoSettings)
{
    auto levelOnly = Accessor(Mode::LevelOnly, 0);
    auto profile = NewProfile();
    const void* held = profile->GetStructure().get();
    // Nothing has been saved yet. Even an accessor that handles only the level needs the envelope
    // to be present.
    EXPECT_EQ(levelOnly->ReadSettings(profile), pyx::eNotFound);
    ASSERT_EQ(Save(*levelOnly, profile), pyx::sOK);
    CAutoPtr<Params> base = Child(task.get(), u"TASK_SETTINGS_BASE");
    ASSERT_TRUE(base);
    EXPECT_EQ(Get(base.get(), u"settingsLevel")->GetInt(), 0);
    CAutoPtr<Params> settings = Child(base.get(), u"settings");
    EXPECT_TRUE(!settings || settings->GetCount() == 0) << "an empty holder renders empty";
    // With the envelope in place the read succeeds, but the profile keeps the very same structure
    // object.
    EXPECT_EQ(levelOnly->ReadSettings(profile), pyx::sOK);
    EXPECT_EQ(profile->GetStructure().get(), held);

    // Saving in this mode removes the envelope left by the level-only save and keeps the console's
    // own values. Reading then succeeds without an envelope, where the level-only accessor
    // answered eNotFound.
    auto none = Accessor(Mode::NoSettings, 0);
    ASSERT_EQ(Save(*none, profile), pyx::sOK);
    EXPECT_FALSE(task->HasValue(u"TASK_SETTINGS_BASE"));
    EXPECT_TRUE(task->HasValue(u"TASK_NAME"));
    EXPECT_EQ(none->ReadSettings(profile), pyx::sOK);
    EXPECT_EQ(profile->GetStructure().get(), held);
}

TEST_F(TaskAccessorTest, AMissingOrMistypedEnvelopeIsNotFound)
{
    auto accessor = Accessor();
    auto profile = NewProfile();
    EXPECT_EQ(accessor->ReadSettings(profile), pyx::eNotFound);
    CAutoPtr<Value> text(VDPAR::CreateValue(u"not a container"));
    task->SetValue(u"TASK_SETTINGS_BASE", text.get());
    EXPECT_EQ(accessor->ReadSettings(profile), pyx::eNotFound);
    // Neither the missing envelope nor the text in its place may have touched the profile.
    EXPECT_FALSE(profile->IsChanged());

    // No task parameters at all.
    task->Clear();
    EXPECT_EQ(accessor->ReadSettings(profile), pyx::eNotFound);
}

TEST_F(TaskAccessorTest, ProductSettingsAndSections)
{
    // Created while the table has no TEMPL_SETTINGS: the presence check answers false and the read
    // gives eInvalidVersion.
    auto bare = Accessor();
    EXPECT_FALSE(bare->HasProductSettings(u"P", u"1.0"));
    CAutoPtr<Params> out;
    EXPECT_EQ(bare->ReadProductParams(u"P", u"1.0", out), pyx::eInvalidVersion);

    CAutoPtr<Params> templ = Tree({{u"ZELT_CONV_PRODUCT_NAME", VDPAR::CreateValue(u"P")},
                                   {u"ZELT_CONV_PRODUCT_VERSION", VDPAR::CreateValue(u"1.0a")}});
    table->Set(u"TEMPL_SETTINGS", templ.get());
    auto accessor = Accessor();
    EXPECT_TRUE(accessor->HasProductSettings(u"P", u"1.0a"));
    // The version is compared with regard to case: "1.0a" matches and "1.0A" does not.
    EXPECT_FALSE(accessor->HasProductSettings(u"P", u"1.0A"));
    EXPECT_EQ(accessor->ReadProductParams(u"P", u"1.0a", out), pyx::sOK);
    // The product parameters are the whole template tree, the name and version values included.
    EXPECT_EQ(out->Compare(templ.get()), 0);

    // This accessor supports no sections. Callers get eNotImplemented even for a product and
    // version that do match.
    EXPECT_EQ(accessor->SaveSection(u"S", templ.get()), pyx::eNotImplemented);
    EXPECT_EQ(accessor->ReadSection(u"S", out), pyx::eNotImplemented);
    EXPECT_EQ(accessor->ReadProductSection(u"P", u"1.0a", u"S", out), pyx::eNotImplemented);
    EXPECT_FALSE(accessor->IsFlagSet());
}

TEST_F(TaskAccessorTest, AccessRights)
{
    auto accessor = Accessor();
    // Starts as true so that the false below proves the call wrote its output. Without an access
    // control object in the table the task counts as writable.
    bool readOnly = true;
    EXPECT_EQ(accessor->GetIsRbackReadonly(readOnly), pyx::sOK);
    EXPECT_FALSE(readOnly);

    CAutoPtr<VDRBAC::ScriptedAccessControl> rbac(VDRBAC_CreateScriptedAccessControl());
    // Added after the accessor was created, and the next query already obeys it, so the object
    // must not be looked up only at construction.
    table->Set(u"RBAC_CTRL", rbac.get());
    rbac->SetTaskReadOnly(true);
    EXPECT_EQ(accessor->GetIsRbackReadonly(readOnly), pyx::sOK);
    EXPECT_TRUE(readOnly);
    rbac->SetTaskReadOnly(false);
    EXPECT_EQ(accessor->GetIsRbackReadonly(readOnly), pyx::sOK);
    EXPECT_FALSE(readOnly);

    // The console cannot answer: read-only, one trace at level 300.
    rbac->FailQuery(1, 1182, false);
    // The query itself still answers sOK; the failure shows only in the flag. The flag was false
    // after the previous call, so the true comes from this one.
    EXPECT_EQ(accessor->GetIsRbackReadonly(readOnly), pyx::sOK);
    EXPECT_TRUE(readOnly);
    const auto lines = services.host.Find("GetIsRbackReadonly: exception: ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 300u);
    EXPECT_EQ(failures.records.size(), 1u);
}

TEST_F(TaskAccessorTest, CustomScanUpgradeRenamesTheOlderValues)
{
    // The older names vcenterName and vcenterUuid end up in infrastructureName and
    // infrastructureId.
    CAutoPtr<Params> oldSettings = Tree({{u"vcenterName", VDPAR::CreateValue(u"vc01")},
                                         {u"vcenterUuid", VDPAR::CreateValue(u"42-17")},
                                         {u"scanScopeType", VDPAR::CreateValue(int32_t{2})}});
    CAutoPtr<Params> base = Tree({{u"settings", Nested(oldSettings)}});
    CAutoPtr<Params> templ = Tree({{u"TASK_SETTINGS_BASE", Nested(base)}});
    table->Set(u"TEMPL_SETTINGS", templ.get());
    auto accessor = Accessor<wd::settings::CustomScanTaskVDPluginSettingsAccessor>();
    EXPECT_TRUE(services.host.Traced("Creating CustomScanTaskVDPluginSettingsAccessor"));

    // Both the profile and the stored settings hold scope 2, so the 1 expected below can only be
    // set by the upgrade itself.
    auto profile = NewProfile(2);
    ASSERT_EQ(accessor->ReadUpgradeSettings(u"", u"", profile), pyx::sOK);
    EXPECT_EQ(profile->Get()->scanScopeType, 1u);
    EXPECT_TRUE(profile->Get()->infrastructureName == u"vc01");
    EXPECT_EQ(profile->Get()->infrastructureId, "42-17");

    // A number where the name must be.
    CAutoPtr<Value> number(VDPAR::CreateValue(int32_t{5}));
    // Changes the nested tree in place, and the accessor created earlier is expected to meet the
    // new value.
    oldSettings->SetValue(u"vcenterName", number.get());
    auto untouched = NewProfile(2);
    EXPECT_TRUE(PYX_FAILED(accessor->ReadUpgradeSettings(u"", u"", untouched)));
    // A failed upgrade leaves the profile as it was, with scope 2 and not the upgraded 1.
    EXPECT_EQ(untouched->Get()->scanScopeType, 2u);
    // Must stop the test when it fails, because back() on an empty container is undefined.
    ASSERT_FALSE(failures.records.empty());
    EXPECT_EQ(failures.records.back().code, 1192);
}

} // namespace
