/*
 * Tests the console objects through their public interfaces: the settings storage, scripted access
 * control, task serialisation, the table of named interfaces and the private network proxy. Errors
 * are thrown as reference-counted pointers, so the tests turn them into plain codes with
 * RaisedCode and compare those. Objects handed out by the calls are adopted by CAutoPtr, which
 * releases them at the end of its scope. Several tests change an object after passing it on, to
 * show whether the receiver kept a copy.
 */
#include <console/console_objects.h>
#include <console/params_file.h>

#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

namespace {

using VDPAR::Params;
using VDPAR::Value;
using VDSS::Operation;
using VDSTD::CAutoPtr;

// The code of the console error a call raises (-1 for a null error, 0 for
// none).
template <class Call> int RaisedCode(Call&& call)
{
    // Only console errors are caught here; another exception type passes through and fails the
    // test.
    try {
        call();
    } catch (VDERR::Error* error) {
        // The code is read before Release, which may destroy the error. A null error is a case of
        // its own because the test objects can be told to throw one.
        const int code = error ? error->GetCode() : -1;
        if (error)
            error->Release();
        return code;
    }
    return 0;
}

CAutoPtr<Params> WithInt(const char16_t* name, int32_t value)
{
    CAutoPtr<Params> params(VDPAR_CreateParams());
    // The temporary CAutoPtr gives up the creator's reference at the end of the statement, so the
    // value lives on only through the params.
    params->SetValue(name, CAutoPtr<Value>(VDPAR::CreateValue(value)).get());
    return params;
}

// Parents come first: creating a version without its product raises kSectionNotFound. The three
// calls are also what the count of Create operations relies on below.
void CreateAll(VDSS::SettingsStorage& storage)
{
    storage.CreateLevel(u"vzm", u"", u"");
    storage.CreateLevel(u"vzm", u"6.0", u"");
    storage.CreateLevel(u"vzm", u"6.0", u"VZM_POLICY");
}

TEST(SettingsStorage, LevelsSectionsAndTheirErrors)
{
    CAutoPtr<VDSS::TestableSettingsStorage> storage(VDSS_CreateSettingsStorage(nullptr));
    Params* out = nullptr;
    EXPECT_EQ(RaisedCode([&] { storage->ReadSection(u"vzm", u"6.0", u"VZM_POLICY", &out); }),
              VDERR::kSectionNotFound);
    EXPECT_EQ(RaisedCode([&] { storage->CreateLevel(u"vzm", u"6.0", u""); }),
              VDERR::kSectionNotFound); // no product yet
    CreateAll(*storage);
    // An empty version addresses the product level itself, which CreateAll has already made.
    EXPECT_EQ(RaisedCode([&] { storage->CreateLevel(u"vzm", u"", u""); }), VDERR::kLevelExists);
    EXPECT_EQ(RaisedCode([&] { storage->CreateLevel(u"vzm", u"6.0", u"VZM_POLICY"); }),
              VDERR::kLevelExists);

    CAutoPtr<Params> written = WithInt(u"a", 1);
    storage->WriteSection(u"vzm", u"6.0", u"VZM_POLICY", written.get());
    // Changes the caller's tree after the write; a storage that shared it would read back 2
    // instead of 1.
    written->SetValue(u"a", CAutoPtr<Value>(VDPAR::CreateValue(int32_t{2})).get());
    storage->ReadSection(u"vzm", u"6.0", u"VZM_POLICY", &out);
    CAutoPtr<Params> read(out);
    EXPECT_EQ(read->Compare(WithInt(u"a", 1).get()), 0); // the storage kept its own copy
    // Writing does not create the section: an unknown name is refused just as in reading.
    EXPECT_EQ(RaisedCode([&] { storage->WriteSection(u"vzm", u"6.0", u"OTHER", read.get()); }),
              VDERR::kSectionNotFound);
}

TEST(SettingsStorage, InjectedFailuresOnceOrAlways)
{
    CAutoPtr<VDSS::TestableSettingsStorage> storage(VDSS_CreateSettingsStorage(nullptr));
    CreateAll(*storage);
    Params* out = nullptr;
    // The failure is used up by one read, so the same call succeeds straight after it.
    storage->FailNext(Operation::Read, VDERR::kAccessDenied);
    EXPECT_EQ(RaisedCode([&] { storage->ReadSection(u"vzm", u"6.0", u"VZM_POLICY", &out); }),
              VDERR::kAccessDenied);
    EXPECT_EQ(RaisedCode([&] { storage->ReadSection(u"vzm", u"6.0", u"VZM_POLICY", &out); }), 0);
    CAutoPtr<Params> first(out);

    // Code 0 makes the storage throw a null error, which RaisedCode reports as -1. Two rounds show
    // that the failure stays until it is cleared.
    storage->FailAlways(Operation::Write, 0);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(
            RaisedCode([&] { storage->WriteSection(u"vzm", u"6.0", u"VZM_POLICY", first.get()); }),
            -1);
    storage->ClearFailures();
    EXPECT_EQ(
        RaisedCode([&] { storage->WriteSection(u"vzm", u"6.0", u"VZM_POLICY", first.get()); }), 0);
    // Two failed writes and one good one: failed calls are counted too, and ClearFailures does not
    // reset the counter.
    EXPECT_EQ(storage->Calls(Operation::Write), 3u);
    EXPECT_EQ(storage->Calls(Operation::Create), 3u);
}

TEST(SettingsStorage, KeepsItsSectionsInAFile)
{
    testsupport::TempFolder folder;
    const std::string path = folder / "policy_settings.vdparams";
    {
        // The inner scope destroys the first storage before the second opens the same path, so
        // what is read below can only come from the file.
        CAutoPtr<VDSS::TestableSettingsStorage> storage(VDSS_CreateSettingsStorage(path.c_str()));
        CreateAll(*storage);
        storage->WriteSection(u"vzm", u"6.0", u"VZM_POLICY", WithInt(u"kept", 7).get());
    }
    CAutoPtr<VDSS::TestableSettingsStorage> again(VDSS_CreateSettingsStorage(path.c_str()));
    Params* out = nullptr;
    again->ReadSection(u"vzm", u"6.0", u"VZM_POLICY", &out);
    CAutoPtr<Params> read(out);
    EXPECT_EQ(read->Compare(WithInt(u"kept", 7).get()), 0);
    // The levels come back with the values, so creating one again is refused.
    EXPECT_EQ(RaisedCode([&] { again->CreateLevel(u"vzm", u"6.0", u"VZM_POLICY"); }),
              VDERR::kLevelExists);
}

TEST(AccessControl, ScriptedAnswersAndFailures)
{
    CAutoPtr<VDRBAC::ScriptedAccessControl> rbac(VDRBAC_CreateScriptedAccessControl());
    rbac->SetReadOnlyPaths(u"VZM_POLICY", {u"a/b", u"c"});
    rbac->SetTaskReadOnly(true);
    CAutoPtr<Params> policy(VDPAR_CreateParams());
    Params* out = nullptr;
    rbac->GetReadOnlySections(u"VZM_POLICY", policy.get(), &out);
    CAutoPtr<Params> answer(out);
    // The answer holds the paths as an array of strings under the name that was asked about.
    CAutoPtr<Value> array(answer->GetValue(u"VZM_POLICY"));
    ASSERT_EQ(array->GetSize(), 2u);
    // Wrapped in u16string so that the characters are compared, not the pointers.
    EXPECT_EQ(std::u16string(CAutoPtr<Value>(array->GetAt(0))->GetString()), u"a/b");
    EXPECT_TRUE(rbac->IsReadOnly(0));

    // With false as the last argument the failure strikes once: the first IsReadOnly raises, the
    // second answers again.
    rbac->FailQuery(1, VDERR::kAccessDenied, false);
    EXPECT_EQ(RaisedCode([&] { rbac->IsReadOnly(0); }), VDERR::kAccessDenied);
    EXPECT_EQ(RaisedCode([&] { rbac->IsReadOnly(0); }), 0);
    // Code 0 raises a null error here as well, hence -1.
    rbac->FailQuery(0, 0, true);
    EXPECT_EQ(RaisedCode([&] { rbac->GetReadOnlySections(u"VZM_POLICY", policy.get(), &out); }),
              -1);
}

TEST(TaskSerialisation, CarriesItsInputs)
{
    CAutoPtr<VDSCH::Task> task(VDSCH_CreateTask());
    VDSCH::Schedule* schedule = VDSCH_CreateEmptySchedule();
    schedule->SetFlags(256);
    task->SetSchedule(schedule);
    schedule->SetFlags(1); // the task keeps its own copy
    // A schedule is deleted by its own function, not released. The task stays usable afterwards
    // because it does not refer to this object.
    VDSCH_DeleteSchedule(schedule);

    CAutoPtr<Params> info = WithInt(u"RUN", 1);
    CAutoPtr<Params> scheduleParams = WithInt(u"vdprts-TaskScheduleSubtype", 256);
    CAutoPtr<Params> out(VDPRTS_SerializeTaskToParams(
        u"vzm", u"6.0", u"UpdaterTaskType", task.get(), info.get(), scheduleParams.get()));
    EXPECT_EQ(std::u16string(CAutoPtr<Value>(out->GetValue(u"VDPRTS_TASK_TYPE"))->GetString()),
              u"UpdaterTaskType");
    // 256 is the value from before SetFlags(1), so the change made after SetSchedule did not reach
    // the task.
    EXPECT_EQ(CAutoPtr<Value>(out->GetValue(u"VDPRTS_SCHEDULE_FLAGS"))->GetInt(), 256);
    CAutoPtr<Params> keptInfo(CAutoPtr<Value>(out->GetValue(u"VDPRTS_TASK_INFO"))->GetParams());
    EXPECT_EQ(keptInfo->Compare(info.get()), 0);
    // Equal content in another object: the output carries a copy of the info, not a reference to
    // the caller's params.
    EXPECT_NE(keptInfo.get(), info.get());
    EXPECT_EQ(RaisedCode([&] {
                  // Adopted even though an error is expected, so that a result returned by mistake
                  // is still released.
                  CAutoPtr<Params> none(VDPRTS_SerializeTaskToParams(
                      u"vzm", u"6.0", u"x", nullptr, info.get(), scheduleParams.get()));
              }),
              VDERR::kInvalidArgument);
}

TEST(NamedInterfaces, TypedLookUp)
{
    CAutoPtr<VDPlugin::InterfaceTable> table(VDPlugin_CreateInterfaceTable());
    CAutoPtr<Params> taskParams(VDPAR_CreateParams());
    CAutoPtr<VDSS::TestableSettingsStorage> storage(VDSS_CreateSettingsStorage(nullptr));
    table->Set(u"TASK_PARAMS", taskParams.get());
    table->Set(u"POLICY_SETTINGS", storage.get());

    EXPECT_EQ(VDPlugin::GetTypedInterface<Params>(table.get(), u"TASK_PARAMS").get(),
              taskParams.get());
    // The table must return the same object, not an equal one. The cast compares addresses as the
    // requested base class, which may differ from the address of the whole object.
    EXPECT_EQ(
        VDPlugin::GetTypedInterface<VDSS::SettingsStorage>(table.get(), u"POLICY_SETTINGS").get(),
        static_cast<VDSS::SettingsStorage*>(storage.get()));
    // Another interface than the object has, or no object: null.
    EXPECT_FALSE(VDPlugin::GetTypedInterface<Params>(table.get(), u"POLICY_SETTINGS"));
    EXPECT_FALSE(VDPlugin::GetTypedInterface<Params>(table.get(), u"RBAC_CTRL"));
    // A pointer that is not null and is never dereferenced: the failed look-up has to overwrite it
    // with null. The lower-case name also shows that names are matched by case.
    VDSTD::VDBaseQI* raw = reinterpret_cast<VDSTD::VDBaseQI*>(0x1);
    EXPECT_FALSE(table->GetInterface(u"task_params", &raw));
    EXPECT_EQ(raw, nullptr);
    // Setting null makes the name behave as if nothing were stored under it.
    table->Set(u"TASK_PARAMS", nullptr);
    EXPECT_FALSE(VDPlugin::GetTypedInterface<Params>(table.get(), u"TASK_PARAMS"));
}

} // namespace

namespace {

// The text of "NNmrEula" in the proxy's answer for `language`: "(null)" for
// no answer, "(none)" for an answer without the value.
std::u16string Eula(VDNMR::PrivateNetworkProxy& proxy, const char16_t* language)
{
    CAutoPtr<Params> answer(proxy.QueryPrivateNetwork(language));
    if (!answer)
        return u"(null)";
    // Filled only when the look-up succeeds, and then adopted below.
    Value* eula = nullptr;
    if (!answer->TryGetValue(u"NNmrEula", &eula))
        return u"(none)";
    // The returned string is built before the temporary CAutoPtr releases the value that owns the
    // characters.
    return CAutoPtr<Value>(eula)->GetString();
}

TEST(PrivateNetworkProxy, AnswersFromTheHostsFile)
{
    testsupport::TempFolder folder;
    const std::string path = folder.Path() + "/pnmr.params";
    // The proxy is created before its file exists; the missing file shows up only in a query.
    CAutoPtr<VDNMR::PrivateNetworkProxy> proxy(VDNMR_CreatePrivateNetworkProxy(path.c_str()));

    // Not configured: no file, or no path at all.
    EXPECT_EQ(RaisedCode([&] { Eula(*proxy, u"en"); }), VDERR::kFailure);
    CAutoPtr<VDNMR::PrivateNetworkProxy> unconfigured(VDNMR_CreatePrivateNetworkProxy(nullptr));
    EXPECT_EQ(RaisedCode([&] { Eula(*unconfigured, u"en"); }), VDERR::kFailure);

    CAutoPtr<Params> configuration(VDPAR_CreateParams());
    CAutoPtr<Params> texts(VDPAR_CreateParams());
    texts->SetValue(u"en", CAutoPtr<Value>(VDPAR::CreateValue(u"Private EULA")).get());
    texts->SetValue(u"ru", CAutoPtr<Value>(VDPAR::CreateValue(u"Соглашение")).get());
    configuration->SetValue(u"NNmrEula", CAutoPtr<Value>(VDPAR::CreateValue(texts.get())).get());
    VDPAR::WriteParamsFile(path, configuration.get());
    // The texts alone are not enough: without "Enabled" the query raises instead of assuming a
    // default.
    EXPECT_EQ(RaisedCode([&] { Eula(*proxy, u"en"); }), VDERR::kValueNotFound);

    configuration->SetValue(u"Enabled", CAutoPtr<Value>(VDPAR::CreateValue(false)).get());
    VDPAR::WriteParamsFile(path, configuration.get());
    // Switched off is an answer, not an error: the proxy returns null although the text is there.
    EXPECT_EQ(Eula(*proxy, u"en"), u"(null)");

    // The file is read on every call.
    configuration->SetValue(u"Enabled", CAutoPtr<Value>(VDPAR::CreateValue(true)).get());
    VDPAR::WriteParamsFile(path, configuration.get());
    EXPECT_EQ(Eula(*proxy, u"en"), u"Private EULA");
    EXPECT_EQ(Eula(*proxy, u"ru"), u"Соглашение");
    EXPECT_EQ(Eula(*proxy, u"de"), u"(none)"); // exactly the language asked for
    // The file is valid at this point, so the error can only come from the null language.
    EXPECT_EQ(RaisedCode([&] { Eula(*proxy, nullptr); }), VDERR::kInvalidArgument);

    // Enabled without any texts still gives an answer, just one without the value.
    configuration->DeleteValue(u"NNmrEula");
    VDPAR::WriteParamsFile(path, configuration.get());
    EXPECT_EQ(Eula(*proxy, u"en"), u"(none)");

    // "Enabled" must be a bool; the integer 1 is not converted to true.
    configuration->SetValue(u"Enabled", CAutoPtr<Value>(VDPAR::CreateValue(int32_t{1})).get());
    VDPAR::WriteParamsFile(path, configuration.get());
    EXPECT_EQ(RaisedCode([&] { Eula(*proxy, u"en"); }), VDERR::kTypeMismatch);

    testsupport::WriteFile(path, "not a tree");
    EXPECT_EQ(RaisedCode([&] { Eula(*proxy, u"en"); }), VDERR::kParamsFileSyntax);

    // Offered by name like every console object.
    CAutoPtr<VDPlugin::InterfaceTable> table(VDPlugin_CreateInterfaceTable());
    table->Set(u"NNMR_PROXY", proxy.get());
    EXPECT_EQ(
        VDPlugin::GetTypedInterface<VDNMR::PrivateNetworkProxy>(table.get(), u"NNMR_PROXY").get(),
        proxy.get());
}

} // namespace
