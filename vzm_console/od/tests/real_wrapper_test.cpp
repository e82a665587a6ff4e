// Configurators over the real settings wrappers and the console stand-in's
// objects: the read-only notice of a task wizard follows the console's
// access rights, and a notice page applies without writing anything.
#include "od_test_support.h"

#include <od/configurator.h>
#include <settingsaccessor/task_settings_accessor.h>

namespace {

using VDSTD::CAutoPtr;

// Keeps the base fixture's environment but takes the factory for task settings wrappers from the
// process environment, so the wizard reads its task through the real wrapper. Task and access
// control are reachable through the interface table under "TASK_PARAMS" and "RBAC_CTRL".
class RealWrappers : public odtest::OdFixture
{
protected:
    RealWrappers() : task(VDPAR_CreateParams()), rbac(VDRBAC_CreateScriptedAccessControl())
    {
        // ASSERT macros cannot be used in a constructor, so a failed registration is recorded here
        // and the setup carries on.
        EXPECT_EQ(framework::RegisterTaskSettingsMetaInfo(), pyx::sOK);
        CAutoPtr<VDPAR::Value> name(VDPAR::CreateValue(u"update"));
        task->SetValue(u"TASK_NAME", name.get());
        table->Set(u"TASK_PARAMS", task.get());
        table->Set(u"RBAC_CTRL", rbac.get());
        // Works on a copy, so replacing the factory leaves the base fixture's own environment as
        // it was.
        auto real = std::make_shared<od::PagesEnvironment>(*environment);
        real->createTaskSettingsWrapper = od::ProcessPagesEnvironment()->createTaskSettingsWrapper;
        realEnvironment = real;
    }

    // Builds a new configurator on each call. It knows nothing of the task until the test passes
    // the table to SetInterfaces, which has to come before GetPagesCount.
    CAutoPtr<VDPlugin::IVDConfigurator> Wizard(const char16_t* taskType)
    {
        return od::detail::CreateConfigurator(VDPlugin::IVDConfigurator::tagCONFIGURATOR_TYPES(2),
                                              VDPlugin::IVDConfigurator::tagPAGE_TYPES(1), taskType,
                                              realEnvironment);
    }

    CAutoPtr<VDPAR::Params> task;
    CAutoPtr<VDRBAC::ScriptedAccessControl> rbac;
    od::PagesEnvironmentPtr realEnvironment;
};

TEST_F(RealWrappers, ReadOnlyTaskWizardShowsTheNoticeAndWritesNothing)
{
    for (const char16_t* taskType :
         {u"UpdaterTaskType", u"RollbackTaskType", u"AutopatchTaskType"}) {
        SCOPED_TRACE(VDSTD::W2A(taskType));
        // The previous round leaves the task read-only, and the rounds share one access control
        // object.
        rbac->SetTaskReadOnly(false);
        // The task the console creates starts from the plug-in's defaults.
        const wd::settings::SettingsWrapperPtr defaults =
            wd::settings::CreateTaskSettingsWrapper(pyx::string16_t(taskType));
        defaults->Init(table.get());
        ASSERT_EQ(defaults->CreateDefaultProfile(), pyx::sOK);
        ASSERT_EQ(defaults->SaveProfile(), pyx::sOK);
        CAutoPtr<VDPlugin::IVDConfigurator> editable = Wizard(taskType);
        EXPECT_EQ(odtest::ConsoleError([&] { editable->SetInterfaces(table.get()); }), 0);
        // Host lines containing "failed" are turned into test failures with their own text, so a
        // problem that was merely logged still shows up.
        for (const auto& line : host.Find("failed"))
            ADD_FAILURE() << line.text;
        // A writable task gets no notice page, hence zero pages here and one after the rights
        // change.
        EXPECT_EQ(editable->GetPagesCount(), 0);

        rbac->SetTaskReadOnly(true);
        CAutoPtr<VDPlugin::IVDConfigurator> readOnly = Wizard(taskType);
        readOnly->SetInterfaces(table.get());
        ASSERT_EQ(readOnly->GetPagesCount(), 1);
        // The snapshot is taken before the page exists, so the comparison at the end covers
        // creating, selecting, validating and applying it.
        CAutoPtr<VDPAR::Params> before(task->Clone());
        CAutoPtr<VDPlugin::IVDConfiguratorPage> page = readOnly->CreatePage(nullptr, 0);
        ASSERT_TRUE(page);
        EXPECT_EQ(views->windowIds.back(), "TaskSettingsIsReadOnlyWizard");
        EXPECT_EQ(views->views.back()->Count("SetReadonlyMode(true)"), 1);
        page->OnSelected();
        EXPECT_TRUE(page->ValidateInput());
        EXPECT_EQ(odtest::ConsoleError([&] { page->Apply(); }), 0);
        EXPECT_EQ(task->Compare(before.get()), 0) << "nothing written";
    }
}

} // namespace
