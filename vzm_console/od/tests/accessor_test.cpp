/*
 * Checks the plug-in's accessor in three situations: no product configuration selected, one
 * selected but the plug-in not running, and the plug-in started. Failures arrive as thrown
 * VDERR::Error pointers, which RaisedCode turns into plain numbers, while the fixture's tracer
 * shows which check refused the call. The selected product configuration and the events helper are
 * set through free functions and belong to no accessor, so the order of selecting, starting and
 * resetting within a test decides what it sees.
 */
#include <main/configuration/tests/plugin_test_support.h>
#include <od/accessor.h>
#include <od/detail/product_services.h>

#include <console/vderr.h>

#include <boost/make_shared.hpp>

#include <functional>

namespace {

using plugintest::PluginFixture;

class AccessorTest : public PluginFixture
{
protected:
    // The helper is set through a free function and would outlive the test. Left in place, it
    // would still answer GetEvents where a test expects the failure of a plug-in without a helper.
    ~AccessorTest() override { services::SetEventsHelper(nullptr); }

    void SelectStandard()
    {
        const auto& standard = product_detail::SupportedProductConfigurations()[0];
        ASSERT_TRUE(product_detail::SelectProductConfiguration(standard, standard.productCode,
                                                               standard.version));
    }

    // The console error the call raised; 0 when it returned.
    static int RaisedCode(const std::function<void()>& call)
    {
        // Console errors are thrown by pointer and the catcher has to release them, so the code is
        // read before Release. An exception of another type is not caught here and fails the test.
        try {
            call();
        } catch (VDERR::Error* error) {
            const int code = error->GetCode();
            error->Release();
            return code;
        }
        return 0;
    }
};

// Keeps just the pointer that GetEvents was handed, without a reference of its own, so it may be
// compared only while the test's list is alive.
class RecordingEvents : public services::IEventsHelper
{
public:
    void GetEvents(VDPAR::Params* events) override { asked = events; }
    pyx::result_t BuildNotificationParams(VDPAR::Params*, VDSTD::CAutoPtr<VDPAR::Params>&) override
    {
        return pyx::sOK;
    }
    std::u16string LocalizeEventName(const std::u16string&) override { return {}; }
    VDPAR::Params* asked = nullptr;
};

TEST_F(AccessorTest, GuardedOperationsRaise1182UntilThePlugInRuns)
{
    od::Accessor accessor;
    struct Operation
    {
        const char* text;
        std::function<void()> call;
    } operations[] = {
        {"OD: Configurator creating failed: ",
         [&] {
             accessor.GetConfigurator(VDPlugin::IVDConfigurator::TASK_CONFIGURATOR,
                                      VDPlugin::IVDConfigurator::WIZARD_PAGES, u"UpdaterTaskType");
         }},
        {"OD: GetLocalizer failed: ", [&] { accessor.GetLocalizer(); }},
        {"OD: Configurator GetTasks failed: ", [&] { accessor.GetTasks(nullptr); }},
        {"OD: Configurator GetEvents failed: ", [&] { accessor.GetEvents(nullptr); }},
    };
    struct State
    {
        bool valid;
        const char* check;
    } states[] = {{false, "Accessor: Invalid product configuration"},
                  {true, "Accessor: Not initialized"}};
    // The states build on each other. SelectStandard is not undone within the test, so the state
    // without a configuration has to come first.
    for (const State& state : states) {
        if (state.valid)
            SelectStandard();
        for (const Operation& operation : operations) {
            tracer.Clear();
            EXPECT_EQ(1182, RaisedCode(operation.call)) << operation.text << state.check;
            const std::string prefix = std::string("UI\t") + operation.text;
            bool traced = false;
            // One single line must have level 300, begin with the prefix and contain the state's
            // check; rfind with position 0 is a plain "starts with" test.
            for (const auto& line : tracer.Lines())
                traced = traced || (line.level == 300 && line.text.rfind(prefix, 0) == 0 &&
                                    line.text.find(state.check) != std::string::npos);
            EXPECT_TRUE(traced) << prefix << state.check << " / " << tracer.LastText();
        }
    }
}

TEST_F(AccessorTest, AnswersOnceThePlugInRuns)
{
    StartWithProduct();
    od::Accessor* accessor = od::GetAccessorInstance();
    ASSERT_NE(nullptr, accessor);
    EXPECT_EQ(static_cast<VDPlugin::IVDAccessor*>(accessor), GetAccessor());
    EXPECT_TRUE(accessor->GetTasks(nullptr));
    EXPECT_TRUE(accessor->GetTasks(&tracer));
    VDPlugin::IVDLocalizer* localizer = accessor->GetLocalizer();
    EXPECT_NE(nullptr, localizer);
    EXPECT_EQ(localizer, accessor->GetLocalizer()) << "one localizer, owned by the accessor";

    // No events helper yet: a failure for the console, not a crash.
    EXPECT_EQ(1182, RaisedCode([&] { accessor->GetEvents(nullptr); }));
    auto events = boost::make_shared<RecordingEvents>();
    services::SetEventsHelper(events);
    VDSTD::CAutoPtr<VDPAR::Params> list(VDPAR_CreateParams());
    EXPECT_TRUE(accessor->GetEvents(list.get()));
    // The addresses are compared: the helper has to fill the very list the console passed in.
    EXPECT_EQ(list.get(), events->asked);
}

TEST_F(AccessorTest, CachesTheProductNameAndVersionOnceKnown)
{
    od::Accessor accessor;
    // Asked before anything is selected, both answer null. That null must not be cached, since the
    // same accessor has to give the real values further down.
    EXPECT_EQ(nullptr, accessor.GetProductName());
    EXPECT_EQ(nullptr, accessor.GetProductVersion());

    const auto& tenant = product_detail::SupportedProductConfigurations()[1];
    ASSERT_TRUE(
        product_detail::SelectProductConfiguration(tenant, tenant.productCode, tenant.version));
    const char16_t* name = accessor.GetProductName();
    const char16_t* version = accessor.GetProductVersion();
    ASSERT_NE(nullptr, name);
    ASSERT_NE(nullptr, version);
    EXPECT_EQ(std::u16string(u"VZMT"), name);
    EXPECT_EQ(std::u16string(u"5.0.0.0"), version);
    // For char16_t pointers EXPECT_EQ compares addresses, not text, so this shows that the second
    // call returned the same buffer and not an equal copy.
    EXPECT_EQ(name, accessor.GetProductName());
    EXPECT_EQ(version, accessor.GetProductVersion());

    // Kept as first answered, whatever is selected later.
    product_detail::ResetProductConfiguration();
    EXPECT_EQ(name, accessor.GetProductName());
}

} // namespace
