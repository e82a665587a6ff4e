/*
 * Drives the configurator factory and the grouping object through their interfaces and checks
 * which controller, trace or exception each request leads to. The fixtures pass the shared
 * environment to the factory. The tests then change its conditions (tenant edition, GUI, Intaro
 * service) and read back the wrapper names, wrappers and traces recorded on the way. Conditions
 * changed inside a test stay changed until that test ends, so later steps run under the earlier
 * settings too. The grouping tests reach configurators indirectly, through GetGrouping.
 */
#include "od_test_support.h"

#include <od/configurator.h>

#include <console/vderr.h>
#include <pyx/exceptions.h>

namespace {

using odtest::ConsoleError;
using VDSTD::CAutoPtr;

using Types = VDPlugin::IVDConfigurator::tagCONFIGURATOR_TYPES;
using PageTypes = VDPlugin::IVDConfigurator::tagPAGE_TYPES;

class Configurators : public odtest::OdFixture
{
protected:
    // Takes plain ints and casts them here, so a test can also ask for numbers the factory does
    // not serve, such as 99.
    CAutoPtr<VDPlugin::IVDConfigurator> Create(int type, int pageType, const char16_t* task)
    {
        return od::detail::CreateConfigurator(Types(type), PageTypes(pageType), task, environment);
    }
};

// Looks at the dynamic type without taking ownership. A null configurator gives false as well,
// just like a wrong controller, so callers assert that the pointer is set first.
template <class Controller> bool Is(const CAutoPtr<VDPlugin::IVDConfigurator>& configurator)
{
    return dynamic_cast<od::Configurator<Controller>*>(configurator.get()) != nullptr;
}

TEST_F(Configurators, TheKindChoosesTheController)
{
    using Check = bool (*)(const CAutoPtr<VDPlugin::IVDConfigurator>&);
    struct Case
    {
        int type;
        const char16_t* task;
        Check is;
    };
    // For type 0 the task name makes no difference: null and "UpdaterTaskType" both give the group
    // policy pages. For type 2 the name decides the controller.
    const Case cases[] = {
        {0, nullptr, Is<od::GroupPolicyPagesController>},
        {0, u"UpdaterTaskType", Is<od::GroupPolicyPagesController>},
        {1, nullptr, Is<od::LocalPolicyPagesController>},
        {12, nullptr, Is<od::ClasterConfiguratorPagesController>},
        {2, u"VmAllScannerTaskType", Is<od::OdsScanAllTaskPagesController>},
        {2, u"VmListScannerTaskType", Is<od::OdsTaskPagesController>},
        {2, u"UpdaterTaskType", Is<od::UpdaterTaskPagesController>},
        {2, u"RollbackTaskType", Is<od::RollbackTaskPagesController>},
        {2, u"AutopatchTaskType", Is<od::InstallAutoPatchTaskPagesController>},
    };
    for (const Case& c : cases) {
        // The page type must not influence which controller is chosen, so each case runs with
        // both.
        for (const int pageType : {0, 1}) {
            SCOPED_TRACE(::testing::Message() << c.type << " " << pageType << " "
                                              << (c.task ? VDSTD::W2A(c.task) : "(null)"));
            const CAutoPtr<VDPlugin::IVDConfigurator> configurator =
                Create(c.type, pageType, c.task);
            ASSERT_TRUE(configurator);
            EXPECT_TRUE(c.is(configurator));
            EXPECT_EQ(configurator->Reserved1(5), 0);
        }
    }
    // The first recorded name comes from the first type 2 case, although a type 0 case passed
    // "UpdaterTaskType" before it. So types 0, 1 and 12 never ask for a wrapper by task name.
    EXPECT_EQ(conditions->taskWrapperNames.front(), u"VmAllScannerTaskType");
    EXPECT_TRUE(host.Traced("OD: Configurator: CreateConfigurator: Type = 2, PageType = 1, "
                            "TaskType = \"AutopatchTaskType\""));
}

TEST_F(Configurators, KindsThatAreNotServedAnswerNothing)
{
    const std::pair<int, const char*> cases[] = {
        {13, "OD: POLICY_PROFILE_CONFIGURATOR: not supported..."},
        {14, "OD: NEW_PRODUCT_INIT_CONFIGURATOR: not supported..."},
        {99, "OD: Unknown task cfg type: 99, PageType = 1, TaskType = \"x\""},
    };
    for (const auto& [type, traced] : cases) {
        EXPECT_FALSE(Create(type, 1, u"x")) << type;
        EXPECT_TRUE(host.Traced(traced)) << traced;
    }
    // The refusal comes before any wrapper is made, so an unserved type leaves nothing behind but
    // its trace.
    EXPECT_TRUE(conditions->wrappers.empty());
}

TEST_F(Configurators, RefusedTasksAndAGuiThatCannotStart)
{
    EXPECT_THROW(Create(2, 0, nullptr), pyx::InvalidArgumentException);
    // A null task name is looked up as an empty one and then refused like an unknown name.
    EXPECT_EQ(conditions->taskWrapperNames.back(), u"") << "asked for the empty name";
    // Task names are matched with their case: the lower-case spelling of a served name is refused.
    EXPECT_THROW(Create(2, 0, u"vmallscannertasktype"), pyx::InvalidArgumentException);

    conditions->tenant = true;
    for (const char16_t* task : {u"UpdaterTaskType", u"RollbackTaskType", u"AutopatchTaskType"}) {
        // Caught by hand instead of with EXPECT_THROW, because the description has to name the
        // refused task.
        try {
            Create(2, 1, task);
            ADD_FAILURE() << "served in the tenant edition";
        } catch (const pyx::CheckFailedException& e) {
            EXPECT_EQ(e.GetDescription(), pyx::string16_t((u"OD: Unsupported task type: " +
                                                           std::u16string(task) + u" (in tenant)")
                                                              .c_str()));
        }
    }
    // The tenant edition refuses three task types, not type 2 as a whole: the list scan is still
    // served.
    EXPECT_TRUE(Create(2, 1, u"VmListScannerTaskType"));

    // The task name used below is one that was served just above, so for type 2 the exception can
    // come only from the GUI that does not start.
    conditions->gui = false;
    for (const int type : {0, 1, 2, 12})
        EXPECT_THROW(Create(type, 0, u"VmListScannerTaskType"), pyx::CheckFailedException) << type;
}

TEST_F(Configurators, QueryInterfaceAnswersBothParts)
{
    const CAutoPtr<VDPlugin::IVDConfigurator> configurator = Create(12, 0, nullptr);
    VDSTD::VDBaseQI* const base = dynamic_cast<VDSTD::VDBaseQI*>(configurator.get());
    ASSERT_TRUE(base);
    struct Case
    {
        const char* name;
        bool answered;
        void* expected;
    };
    // The two parts may sit at different addresses in one object. Comparing as void* checks that
    // QueryInterface returns the pointer of the part asked for, not just some pointer into the
    // object.
    void* const configuratorPart = static_cast<VDPlugin::IVDConfigurator*>(configurator.get());
    void* const groupingPart = dynamic_cast<VDPlugin::IPropGrouping*>(configurator.get());
    const Case cases[] = {
        {"VDSTD::VDBaseQI", true, configuratorPart},
        {"VDPlugin::IVDConfigurator", true, configuratorPart},
        {"VDPlugin::IPropGrouping", true, groupingPart},
        {"VDPlugin::IPropGrouping2", false, nullptr},
        {"vdplugin::ipropgrouping", false, nullptr},
        {nullptr, false, nullptr},
    };
    const auto* counted = dynamic_cast<VDSTD::VDCountedImpl<od::ConfiguratorInterfaces>*>(base);
    ASSERT_TRUE(counted);
    for (const Case& c : cases) {
        // Starts as a non-null value, so a refused query passes only if it writes null itself.
        void* out = &out;
        EXPECT_EQ(base->QueryInterface(c.name, &out), c.answered) << (c.name ? c.name : "null");
        EXPECT_EQ(out, c.expected);
        if (c.answered) {
            // One reference belongs to the smart pointer and one to the answered query. Releasing
            // the second brings the count back to 1 for the next case.
            EXPECT_EQ(counted->RefCountForTest(), 2);
            configurator->Release();
        }
    }
    EXPECT_EQ(ConsoleError([&] { base->QueryInterface("VDSTD::VDBaseQI", nullptr); }), 1187);
    // Neither the refused queries nor the one without an out pointer may leave a reference behind.
    EXPECT_EQ(counted->RefCountForTest(), 1);
}

class Grouping : public Configurators
{
protected:
    CAutoPtr<VDPlugin::IPropGrouping2> Make()
    {
        return CAutoPtr<VDPlugin::IPropGrouping2>(od::detail::CreatePropGrouping(environment));
    }
};

TEST_F(Grouping, AnswersTheGroupingOfAConfiguratorOfTheKind)
{
    CAutoPtr<VDPlugin::IPropGrouping2> grouping = Make();
    grouping->SetInterfaces(table.get());
    CAutoPtr<VDPAR::Params> groups = grouping->GetGrouping(Types(0), nullptr);
    ASSERT_TRUE(groups);
    CAutoPtr<VDPAR::Value> array(groups->GetValue(u"groups"));
    EXPECT_EQ(array->GetSize(), 5u);
    ASSERT_FALSE(conditions->wrappers.empty());
    // The table given to SetInterfaces must reach the wrapper of the configurator that GetGrouping
    // creates internally.
    EXPECT_EQ(conditions->wrappers.back()->initWith, table.get());

    // Property pages are asked for: a scan task groups its pages.
    EXPECT_TRUE(grouping->GetGrouping(Types(2), u"VmAllScannerTaskType"));
    EXPECT_FALSE(grouping->GetGrouping(Types(2), u"UpdaterTaskType")) << "no groups";
}

TEST_F(Grouping, WithoutInterfacesTheConfiguratorGetsNone)
{
    CAutoPtr<VDPlugin::IPropGrouping2> grouping = Make();
    EXPECT_TRUE(grouping->GetGrouping(Types(12), nullptr));
    ASSERT_FALSE(conditions->wrappers.empty());
    // Without SetInterfaces the grouping is still answered, but the wrapper is never initialised.
    EXPECT_EQ(conditions->wrappers.back()->initCalls, 0);
}

TEST_F(Grouping, RefusedKindsAnswerNothingAfterOneTrace)
{
    CAutoPtr<VDPlugin::IPropGrouping2> grouping = Make();
    EXPECT_FALSE(grouping->GetGrouping(Types(2), u"NoSuchTaskType"));
    EXPECT_EQ(host.Find("CPropGrouping: Configurator creating failed: ").size(), 1u);
    EXPECT_FALSE(grouping->GetGrouping(Types(13), nullptr)) << "no configurator, no error";
    // Still one trace: type 13 yields a null configurator without an exception, and that is not
    // reported as a failure. The failing interfaces below raise the count to 2.
    EXPECT_EQ(host.Find("CPropGrouping: Configurator creating failed: ").size(), 1u);
    // A configurator whose interfaces fail (no Intaro service).
    conditions->intaro = false;
    grouping->SetInterfaces(table.get());
    EXPECT_FALSE(grouping->GetGrouping(Types(0), nullptr));
    EXPECT_EQ(host.Find("CPropGrouping: Configurator creating failed: ").size(), 2u);
}

TEST_F(Grouping, QueryInterface)
{
    CAutoPtr<VDPlugin::IPropGrouping2> grouping = Make();
    for (const auto& [name, answered] :
         std::vector<std::pair<const char*, bool>>{{"VDSTD::VDBaseQI", true},
                                                   {"VDPlugin::IPropGrouping2", true},
                                                   {"VDPlugin::IPropGrouping", false}}) {
        void* out = &out;
        EXPECT_EQ(grouping->QueryInterface(name, &out), answered) << name;
        // Both answered names give the same address here, unlike the configurator, whose grouping
        // part is checked separately.
        EXPECT_EQ(out, answered ? grouping.get() : nullptr);
        if (answered)
            grouping->Release();
    }
    EXPECT_EQ(ConsoleError([&] { grouping->QueryInterface("VDSTD::VDBaseQI", nullptr); }), 1187);
}

} // namespace
