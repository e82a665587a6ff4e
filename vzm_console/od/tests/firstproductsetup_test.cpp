/*
 * These tests cover the object that tells the console which tasks and policies to create on first
 * installation and then fills in the settings of each. A caller first asks for the object list,
 * which is keyed by localised name and gives each object an id, and then passes that id back
 * together with an interface table that holds the task parameters or the policy storage. Most
 * tests use scripted wrappers and look at the call log, the parameters and the traces. One runs
 * the real settings wrappers against console storage and reads the policy back. The last test
 * checks the shipped lexicon files for the object names.
 */
#include "console_object_fakes.h"

#include <settingsaccessor/tests/console_fakes.h>
#include <settingsaccessor/tests/settings_fixture.h>

#include <od/detail/policy_controller.h>
#include <od/firstproductsetup.h>

#include <console/vderr.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

namespace {

using namespace odtest;
using settingstest::Child;
using settingstest::Get;
using settingstest::StringOf;
using VDPAR::Params;
using VDSTD::CAutoPtr;

constexpr const char16_t kProduct[] = u"VZM";
constexpr const char16_t kVersion[] = u"5.0.0.0";

// The localizer's table from text key to shown name. The lexicon test at the end walks the same
// keys, so a key added here must also be present in the shipped texts.
std::map<std::u16string, std::u16string> Names()
{
    return {{u"FirstProductSetupUpdateTaskName", u"Update"},
            {u"FirstProductSetupScanAllTaskName", u"Scan all"},
            {u"FirstProductSetupPolicyName", u"Start policy"},
            {u"FirstProductSetupTenantPolicyName", u"Tenant start policy"}};
}

// Gives -1 both when the value is absent and when it is not an integer. Expected values of -1 in
// the tests therefore mean "not there".
int32_t IntOf(const Params* params, const char16_t* name)
{
    const CAutoPtr<VDPAR::Value> value = Get(params, name);
    return value && value->GetType() == VDPAR::Value::INT_T ? value->GetInt() : -1;
}

// The defaults of the product services with the no-protection profile id.
class NotProtectedDefaults : public settingstest::FakeDefaults
{
public:
    // The id returned here is what StartPoliciesAsStored later finds in the stored policy's
    // infrastructure attachment.
    pyx::types::string8_t GetUnassignedProfileId() override
    {
        return pyx::types::string8_t("NotProtected");
    }
};

class FirstTimeSetup : public ::testing::Test
{
protected:
    FirstTimeSetup() : table(VDPlugin_CreateInterfaceTable()), taskParams(VDPAR_CreateParams())
    {
        // Replaces a service that the `services` member has already set up, which works because
        // members are constructed before this body runs.
        services::SetDefaultSettingsService(boost::make_shared<NotProtectedDefaults>());
        // Sets the process-wide product and version. The task test expects to find the same two
        // values in the parameters.
        product_detail::initialization::SetProductConfiguration(pyx::string16_t(kProduct),
                                                                pyx::string16_t(kVersion));
        // A single marker entry. Tests use it to see whether the parameters were left alone and
        // whether they were carried into the task information.
        CAutoPtr<VDPAR::Value> name(VDPAR::CreateValue(u"task"));
        taskParams->SetValue(u"TASK_NAME", name.get());
        table->Set(u"TASK_PARAMS", taskParams.get());
        services.host.Clear();
    }
    // Builds the configuration by hand so that both editions can be tested in one process. The
    // edition changes both the product code and the tenant flag.
    CAutoPtr<VDPlugin::IFirstTimeProductSetup>
    Make(bool tenant, std::map<std::u16string, std::u16string> names = Names())
    {
        product_detail::CurrentProductConfiguration configuration;
        configuration.valid = true;
        configuration.productCode = tenant ? u"VZMT" : u"VZM";
        configuration.version = kVersion;
        configuration.tenant = tenant;
        return CAutoPtr<VDPlugin::IFirstTimeProductSetup>(
            od::CreateFirstTimeProductSetup(boost::make_shared<TableLocalizer>(std::move(names)),
                                            configuration, wrappers.Factory()));
    }
    // Requests the list in mode 0, the supported one. The list comes back through an out pointer
    // with a reference that the caller owns, so it goes straight into a smart pointer.
    CAutoPtr<Params> List(VDPlugin::IFirstTimeProductSetup& setup)
    {
        Params* out = nullptr;
        setup.GetObjectsList(0, nullptr, nullptr, &out);
        return CAutoPtr<Params>(out);
    }
    // Returns the names in the order the container reports them, which the tests compare as well.
    // The array is allocated by the callee and must be freed with its own function, so the strings
    // are copied out first.
    std::vector<std::u16string> NamesOf(const Params* list)
    {
        VDSTD::AKWSTRARR names;
        list->GetNames(&names);
        std::vector<std::u16string> result;
        for (uint32_t i = 0; i < names.count; ++i)
            result.push_back(names.items[i]);
        VDSTD_FreeArrayWSTR(&names);
        return result;
    }

    settingstest::SettingsServices services;
    settingstest::FailureLog failures;
    settingstest::ScopedProductServices product;
    CountingNmrFactory nmr;
    ScriptedWrappers wrappers;
    CAutoPtr<VDPlugin::InterfaceTable> table;
    CAutoPtr<Params> taskParams;
};

// The two editions offer different objects: two tasks and a policy in the standard one, a single
// policy in the tenant one.
TEST_F(FirstTimeSetup, ObjectListsByEdition)
{
    // Tasks have type 1 and policies type 0. The ids are the numbers that GetObjectSettings
    // accepts, and they do not overlap between the editions.
    struct Item
    {
        const char16_t* name;
        int32_t type;
        int32_t id;
        const char16_t* typeName;
        bool run;
    };
    const std::vector<Item> standard = {
        {u"Update", 1, 1, u"UpdaterTaskType", true},
        {u"Scan all", 1, 2, u"VmAllScannerTaskType", false},
        {u"Start policy", 0, 3, u"", true},
    };
    const std::vector<Item> tenant = {{u"Tenant start policy", 0, 4, u"", true}};
    for (bool isTenant : {false, true}) {
        SCOPED_TRACE(isTenant ? "tenant" : "standard");
        const std::vector<Item>& expected = isTenant ? tenant : standard;
        CAutoPtr<VDPlugin::IFirstTimeProductSetup> setup = Make(isTenant);
        const CAutoPtr<Params> list = List(*setup);
        ASSERT_TRUE(list);
        const std::vector<std::u16string> names = NamesOf(list.get());
        // Must stop the test on a mismatch, because the loop indexes `names` by the expected size.
        ASSERT_EQ(names.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(names[i], expected[i].name);
            // Items are looked up by their shown name, so two objects with one name could not both
            // be in the list.
            const CAutoPtr<Params> item = Child(list.get(), expected[i].name);
            ASSERT_TRUE(item);
            // Checks the whole set of fields and their order, so an added field fails here too.
            EXPECT_EQ(NamesOf(item.get()),
                      (std::vector<std::u16string>{u"TYPE", u"ID", u"TYPE_NAME", u"RUN"}));
            EXPECT_EQ(IntOf(item.get(), u"TYPE"), expected[i].type);
            EXPECT_EQ(IntOf(item.get(), u"ID"), expected[i].id);
            EXPECT_EQ(StringOf(item.get(), u"TYPE_NAME"), expected[i].typeName);
            EXPECT_EQ(Get(item.get(), u"RUN")->GetBool(), expected[i].run);
        }
    }
}

TEST_F(FirstTimeSetup, OtherModesAndMissingOutPointer)
{
    CAutoPtr<VDPlugin::IFirstTimeProductSetup> setup = Make(false);
    // Set to its own address as a marker. A list written in an unsupported mode, or a reset to
    // null, would change it.
    Params* untouched = reinterpret_cast<Params*>(&untouched);
    EXPECT_EQ(CodeOf([&] { setup->GetObjectsList(1, nullptr, nullptr, &untouched); }), 0);
    EXPECT_EQ(untouched, reinterpret_cast<Params*>(&untouched));
    EXPECT_TRUE(services.host.Traced("OD: GetObjectsList: Only QSW supported. Got: 1"));
    // Mode 1 with a valid pointer returned quietly above, yet with a null pointer it fails like
    // mode 0. The pointer is thus checked before the mode.
    for (int32_t mode : {0, 1})
        EXPECT_EQ(CodeOf([&] { setup->GetObjectsList(mode, nullptr, nullptr, nullptr); }),
                  VDERR::kFailure);
    EXPECT_TRUE(services.host.Traced("UI: OD: GetObjectsList: failed: "));
}

// Removes the update task's name and gives the policy the name of the scan task. The scan task
// comes earlier in the list and keeps the shared name, while the policy falls back to its key.
TEST_F(FirstTimeSetup, MissingOrRepeatedNamesFallBackToKeys)
{
    std::map<std::u16string, std::u16string> names = Names();
    names.erase(u"FirstProductSetupUpdateTaskName");
    names[u"FirstProductSetupPolicyName"] = u"Scan all";
    CAutoPtr<VDPlugin::IFirstTimeProductSetup> setup = Make(false, names);
    EXPECT_EQ(NamesOf(List(*setup).get()),
              (std::vector<std::u16string>{u"FirstProductSetupUpdateTaskName", u"Scan all",
                                           u"FirstProductSetupPolicyName"}));
    const auto warnings = services.host.Find("is named by its key");
    // One warning for the missing name and one for the repeated name.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].level, pyx::trace_level::Warning);
}

// Each row must fail before any wrapper is created, so nothing can have been written.
TEST_F(FirstTimeSetup, RefusedObjectSettings)
{
    // A valid table that simply has no TASK_PARAMS entry, as opposed to the null table of the row
    // before it.
    CAutoPtr<VDPlugin::InterfaceTable> withoutTask(VDPlugin_CreateInterfaceTable());
    struct Case
    {
        const char* name;
        bool tenant;
        int32_t id;
        VDPlugin::IEnumInterfaces* interfaces;
    } cases[] = {
        {"tenant id in the standard edition", false, 4, table.get()},
        {"standard id in the tenant edition", true, 1, table.get()},
        {"unknown id", false, 99, table.get()},
        {"no interfaces", false, 3, nullptr},
        // Nothing is written for a task the console gave no parameters.
        {"no TASK_PARAMS", false, 1, withoutTask.get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wrappers.calls.clear();
        CAutoPtr<VDPlugin::IFirstTimeProductSetup> setup = Make(c.tenant);
        EXPECT_EQ(CodeOf([&] { setup->GetObjectSettings(nullptr, c.id, c.interfaces); }),
                  VDERR::kFailure);
        EXPECT_TRUE(wrappers.calls.empty());
    }
    // Still just the marker entry from the fixture, so the refused calls added nothing to the
    // task's parameters.
    EXPECT_EQ(taskParams->GetCount(), 1u);
    EXPECT_TRUE(services.host.Traced("GetObjectSettings: ObjectId is not supported: 99"));
    EXPECT_TRUE(services.host.Traced("OD: Creating default task params: failed: "));
}

TEST_F(FirstTimeSetup, DefaultTaskParameters)
{
    // Expected schedule values for each task. The two rows differ in all of them, so settings
    // applied to the wrong task would be noticed.
    struct Case
    {
        int32_t id;
        const char16_t* type;
        int32_t startCondition;
        int32_t subtypeEx; // -1: absent
        int32_t scheduleFlags;
    } cases[] = {
        {1, u"UpdaterTaskType", 1, 16384, 1},
        {2, u"VmAllScannerTaskType", 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        wrappers.calls.clear();
        // Empties what the previous row wrote, so that its values cannot pass for this row's. The
        // task name is then put back because the task information is expected to contain it.
        taskParams->Clear();
        CAutoPtr<VDPAR::Value> name(VDPAR::CreateValue(u"task"));
        taskParams->SetValue(u"TASK_NAME", name.get());
        CAutoPtr<VDPlugin::IFirstTimeProductSetup> setup = Make(false);
        EXPECT_EQ(CodeOf([&] { setup->GetObjectSettings(nullptr, c.id, table.get()); }), 0);

        std::string type;
        // The call log uses narrow strings. The type names are plain ASCII, so casting character
        // by character is enough.
        for (const char16_t* p = c.type; *p; ++p)
            type += static_cast<char>(*p);
        EXPECT_EQ(Joined(wrappers.calls), "task:" + type + ",Init,Default,Save");
        EXPECT_EQ(wrappers.made.back()->initInterfaces, table.get());

        const CAutoPtr<Params> condition = Child(taskParams.get(), u"VDPRTS_START_CONDITION");
        ASSERT_TRUE(condition);
        EXPECT_EQ(IntOf(condition.get(), u"VDPRTS_START_CONDITION_TYPE"), c.startCondition);
        EXPECT_EQ(StringOf(taskParams.get(), u"VDPRTS_PRODUCT"), kProduct);
        EXPECT_EQ(StringOf(taskParams.get(), u"VDPRTS_VERSION"), kVersion);
        EXPECT_EQ(StringOf(taskParams.get(), u"VDPRTS_TASK_TYPE"), c.type);
        EXPECT_EQ(IntOf(taskParams.get(), u"VDPRTS_SCHEDULE_FLAGS"), c.scheduleFlags);
        const CAutoPtr<Params> schedule = Child(taskParams.get(), u"VDPRTS_SCHEDULE");
        ASSERT_TRUE(schedule);
        EXPECT_EQ(IntOf(schedule.get(), u"vdprts-TaskScheduleSubtype"), 256);
        EXPECT_EQ(IntOf(schedule.get(), u"vdprts-TaskScheduleSubtypeEx"), c.subtypeEx);
        // The task information is the task's parameters as initialised.
        const CAutoPtr<Params> info = Child(taskParams.get(), u"VDPRTS_TASK_INFO");
        ASSERT_TRUE(info);
        EXPECT_EQ(StringOf(info.get(), u"TASK_NAME"), u"task");
        EXPECT_TRUE(Child(info.get(), u"VDPRTS_START_CONDITION"));
    }
    // Creating task defaults must not touch the NMR provider, whereas the start policies create it
    // once per call.
    EXPECT_EQ(nmr.created, 0);
}

// A failed default or save step must reach the console as an error. The rows fail a task's
// defaults, a task's save and a policy's save.
TEST_F(FirstTimeSetup, FailedStepsRaise1182)
{
    struct Case
    {
        int32_t id;
        pyx::result_t defaults;
        pyx::result_t save;
        const char* traced;
    } cases[] = {
        {1, static_cast<pyx::result_t>(0x80000072u), pyx::sOK, "Failed to create default profile"},
        {2, pyx::sOK, static_cast<pyx::result_t>(0x80000072u), "Failed to save default profile"},
        {3, pyx::sOK, static_cast<pyx::result_t>(0x80000072u), "Failed to save default profile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Two rows expect the same text, so the trace of the earlier one has to be removed.
        services.host.Clear();
        wrappers.script = [&](ScriptedWrapper& w) {
            w.defaultResult = c.defaults;
            w.saveResult = c.save;
        };
        CAutoPtr<VDPlugin::IFirstTimeProductSetup> setup = Make(false);
        EXPECT_EQ(CodeOf([&] { setup->GetObjectSettings(nullptr, c.id, table.get()); }),
                  VDERR::kFailure);
        EXPECT_TRUE(services.host.Traced(c.traced));
        // For the policy row this shows that the NMR provider is taken out again even when the
        // save fails.
        EXPECT_FALSE(CountingNmrFactory::Installed());
    }
}

// The start policies through the settings exchange's own wrappers, read
// back from the console's storage.
TEST_F(FirstTimeSetup, StartPoliciesAsStored)
{
    for (bool tenant : {false, true}) {
        SCOPED_TRACE(tenant ? "tenant" : "standard");
        // New storage for each pass, placed under the same table key, so the tenant pass cannot
        // read back what the standard pass stored.
        CAutoPtr<VDSS::TestableSettingsStorage> storage(VDSS_CreateSettingsStorage(nullptr));
        table->Set(u"POLICY_SETTINGS", storage.get());
        product_detail::CurrentProductConfiguration configuration;
        configuration.valid = true;
        configuration.productCode = kProduct;
        configuration.version = kVersion;
        configuration.tenant = tenant;
        // Uses the product's own wrapper factory in place of the scripted one, so the result
        // really goes into the storage.
        CAutoPtr<VDPlugin::IFirstTimeProductSetup> setup(
            od::CreateFirstTimeProductSetup(boost::make_shared<TableLocalizer>(Names()),
                                            configuration, od::ProductSettingsWrappers()));
        const int created = nmr.created;
        // The policy id depends on the edition: 4 for tenant, 3 for standard. The other id would
        // be refused.
        EXPECT_EQ(CodeOf([&] { setup->GetObjectSettings(nullptr, tenant ? 4 : 3, table.get()); }),
                  0);
        EXPECT_EQ(nmr.created, created + 1);
        EXPECT_FALSE(CountingNmrFactory::Installed());

        // Read back under a provider of the test's own.
        services::SetNmrInfoProviderService(boost::make_shared<settingstest::FakeNmr>());
        const wd::settings::SettingsWrapperPtr reader = wd::settings::CreatePolicySettingsWrapper();
        reader->Init(table.get());
        ASSERT_EQ(reader->ReadProfileFromStorage(), pyx::sOK);
        const auto stored = framework::ProfileCast<VzmPolicy>(reader->GetProfile());
        // The start policy is stored without any entries in this list, in contrast to the ordinary
        // default policy examined at the end of the loop.
        EXPECT_TRUE(stored->GetFieldsList1().empty());
        EXPECT_EQ(stored->Get()->infrastructureAttachment.attachmentType, 1u);
        // The id comes from the defaults service that the fixture installed.
        EXPECT_EQ(stored->Get()->infrastructureAttachment.infrastructureId, "NotProtected");
        EXPECT_TRUE(stored->Get()->protectionPolicy.isOasEnabled);

        // A plain default policy does enforce fields.
        const wd::settings::SettingsWrapperPtr plain = wd::settings::CreatePolicySettingsWrapper();
        plain->Init(table.get());
        ASSERT_EQ(plain->CreateDefaultProfile(), pyx::sOK);
        EXPECT_FALSE(plain->GetProfile()->GetFieldsList1().empty());
        // Takes the test's own provider out again, so that the next pass begins with none
        // installed and its check after the call is meaningful.
        services::SetNmrInfoProviderService(nullptr);
    }
}

// Places a password value among the task parameters, which the task dump would otherwise write out
// in full.
TEST_F(FirstTimeSetup, ParameterDumpsOnlyAtTheDebugLevelAndMasked)
{
    CAutoPtr<VDPAR::Value> secret(VDPAR::CreateValue(u"hunter2"));
    taskParams->SetValue(u"ProxyPassword", secret.get());
    CAutoPtr<VDPlugin::IFirstTimeProductSetup> setup = Make(false);
    // Called just for its trace. The returned list is released at once.
    List(*setup);
    EXPECT_EQ(CodeOf([&] { setup->GetObjectSettings(nullptr, 1, table.get()); }), 0);

    const auto lists = services.host.Find("OD: GetObjectsList out params: ");
    const auto tasks = services.host.Find("OD: Creating default task params:\n");
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(lists[0].level, pyx::trace_level::Debug);
    EXPECT_EQ(tasks[0].level, pyx::trace_level::Debug);
    EXPECT_NE(lists[0].text.find("Start policy"), std::string::npos);
    // The parameter's name must remain readable in the dump, as only its value is masked.
    EXPECT_NE(tasks[0].text.find("ProxyPassword"), std::string::npos);
    // Searches every trace at every level, not just the two dumps, for the secret value.
    for (const auto& entry : services.host.Traces())
        EXPECT_EQ(entry.text.find("hunter2"), std::string::npos) << entry.text;
}

TEST_F(FirstTimeSetup, QueryInterfaceAndPostSetupStep)
{
    CAutoPtr<VDPlugin::IFirstTimeProductSetup> setup = Make(false);
    void* out = nullptr;
    EXPECT_TRUE(setup->QueryInterface("VDPlugin::IFirstTimeProductSetup", &out));
    // The query added a reference, and after this release only the one held by `setup` is left.
    EXPECT_EQ(static_cast<VDPlugin::IFirstTimeProductSetup*>(out)->Release(), 1);
    EXPECT_FALSE(setup->QueryInterface("VDPlugin::IDefaultsProvider2", &out));
    // The pointer still held the address from the successful query, so finding null shows that a
    // refusal clears it.
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(CodeOf([&] { setup->QueryInterface("VDSTD::VDBaseQI", nullptr); }),
              VDERR::kInvalidArgument);

    // Null arguments are accepted in this step, and one trace at the detail level is all the test
    // expects of it.
    setup->PostSetupStep(nullptr, nullptr);
    const auto steps = services.host.Find("FirstTimeProductSetup::PostSetupStep");
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].level, pyx::trace_level::Detail);

    // A missing localizer is refused when the object is created, not later when a name is first
    // needed.
    EXPECT_THROW(od::CreateFirstTimeProductSetup(nullptr, {}, wrappers.Factory()),
                 code_contracts::ContractViolationException);
}

// The names the console shows, in every language the product ships:
// present, and distinct, since they name the objects.
TEST(FirstTimeSetupTexts, EveryNameInEnglishAndRussian)
{
    for (const char* language : {"en", "ru"}) {
        SCOPED_TRACE(language);
        // Reads the shipped files directly from the plug-in folder, without the localisation
        // services.
        QFile file(QString::fromUtf8(VZM_PLUGIN_DIR_PATH) + "/skin/resources/" + language +
                   "/lexicon/common.json");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonObject texts = QJsonDocument::fromJson(file.readAll()).object();
        // Starts empty for each language, because names have to differ only within one language.
        QSet<QString> seen;
        for (const auto& key : Names()) {
            // A key missing from the file gives an empty string, as does a file that is not valid
            // JSON, so both are caught by the check below.
            const QString text = texts.value(QString::fromStdU16String(key.first)).toString();
            EXPECT_FALSE(text.isEmpty()) << QString::fromStdU16String(key.first).toStdString();
            EXPECT_FALSE(seen.contains(text)) << text.toStdString();
            seen.insert(text);
        }
    }
}

} // namespace
