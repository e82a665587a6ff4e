#include "svmprop_fixture.h"

#include <services/svm_prop/svmprop_gui_calls.h>

#include <pyx/exceptions.h>
#include <pyx/objclient.h>
#include <pyx/textconv.h>

namespace svmproptest {
namespace {

using console_gui_calls::Outcome;
using services::detail::SvmGuiCalls;

std::string Narrow(const pyx::string16_t& text)
{
    std::string out;
    pyx::text::Utf16ToUtf8(text.data(), text.data() + text.size(), out, 0);
    return out;
}

class GuiCalls : public SvmPropTest
{
protected:
    GuiCalls()
    {
        factory = VDPlugin::GetTypedInterface<IGuiCallsFactory>(ifaces.get(), u"GUICALLS_FAC2X");
    }

    SvmGuiCalls Calls()
    {
        return SvmGuiCalls{context.get(),
                           factory.get(),
                           u"VZM",
                           u"6.1",
                           converter.get(),
                           &services.registry,
                           &services.allocator,
                           &services.tracer,
                           &conversionLock};
    }

    // The result code and description of the failure that a query of the
    // SVM information ends with (0 and empty when it succeeds).
    std::pair<pyx::result_t, std::string> QueryInfoFailure(int32_t* protectionType = nullptr)
    {
        const SvmGuiCalls calls = Calls();
        try {
            CAutoPtr<IGuiCallsProxy> proxy = calls.GetCallProxy();
            int32_t type = -1;
            calls.QueryGuiCallProxy(proxy.get(), u"GetSVMInfo", type, 60000);
            if (protectionType)
                *protectionType = type;
            return {0, std::string()};
        } catch (const pyx::ResultCodeException& error) {
            return {error.GetCode(), Narrow(error.GetDescription())};
        }
    }

    CAutoPtr<IGuiCallsFactory> factory;
    std::mutex conversionLock;
};

TEST_F(GuiCalls, NoProxyNamesTheHostProductAndVersion)
{
    context->DeleteValue(u"HOSTID");
    svm->SetNoProxy(true);
    try {
        Calls().GetCallProxy();
        FAIL() << "no failure";
    } catch (const pyx::CheckFailedException& error) {
        EXPECT_EQ(
            Narrow(error.GetDescription()),
            "SvmPropService: Failed to get GuiCallsProxy for: , product = VZM, version = 6.1");
    }
    ASSERT_EQ(svm->ProxyRequests().size(), 1u);
    EXPECT_EQ(svm->ProxyRequests()[0].hostId, u"");
    EXPECT_EQ(svm->ProxyRequests()[0].productCode, u"VZM");
    EXPECT_EQ(svm->ProxyRequests()[0].productVersion, u"6.1");
    EXPECT_TRUE(Traced(700, "UI\tSvmPropService: Current hostId: ")) << Traces();

    // A host id that is not a string reads as the empty one.
    CAutoPtr<VDPAR::Value> number(VDPAR::CreateValue(int32_t(7)));
    context->AddValue(u"HOSTID", number.get());
    EXPECT_THROW(Calls().GetCallProxy(), pyx::CheckFailedException);
    EXPECT_EQ(svm->ProxyRequests()[1].hostId, u"");
}

TEST_F(GuiCalls, AProxyForTheHostOfTheContext)
{
    svm->SetProtectionType(2);
    int32_t type = 0;
    EXPECT_EQ(QueryInfoFailure(&type).first, 0) << Traces();
    EXPECT_EQ(type, 2);
    EXPECT_EQ(svm->ProxyRequests()[0].hostId, u"host-7");
    EXPECT_TRUE(Traced(700, "UI\tSvmPropService: Current hostId: host-7"));
    EXPECT_TRUE(Traced(700, "UI\tSvmPropService: Getting info for: host-7"));
    EXPECT_TRUE(Traced(800, "UI\tSvmPropService: Query CallProxy: request: 'GetSVMInfo', "
                            "timeout: 60000"));
    EXPECT_TRUE(Traced(800, "UI\tQueryGuiCallProxy with GetSVMInfo, returns: "));
    ASSERT_EQ(svm->Calls().size(), 1u);
    EXPECT_EQ(svm->Calls()[0].timeoutMs, 60000u);
    EXPECT_FALSE(svm->Calls()[0].hadInput);
}

TEST_F(GuiCalls, StatusesOtherThanZeroFailWithTheirCodes)
{
    const struct
    {
        int status;
        pyx::result_t code;
        const char* trace;
    } cases[] = {
        {-1, pyx::eUnspecifiedError,
         "UI\tSvmPropService: GuiCall \"GetSVMInfo\" is failed: Error: the SVM answered status -1"},
        {1194, pyx::eInterfaceNotSupported,
         "UI\tSvmPropService: GuiCall \"GetSVMInfo\" has no "
         "such call"},
        {5, pyx::eInterfaceNotSupported,
         "UI\tSvmPropService: GuiCall \"GetSVMInfo\" failed (unknown error): 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        services.tracer.Clear();
        svm->Script(u"GetSVMInfo", Outcome::Status, c.status);
        EXPECT_EQ(QueryInfoFailure().first, c.code);
        EXPECT_TRUE(Traced(300, c.trace)) << Traces();
    }
}

TEST_F(GuiCalls, AConsoleErrorOfTheCallIsReportedAndFailsTheQuery)
{
    const SvmGuiCalls calls = Calls();
    svm->Script(u"GetVirtualMachinesList", Outcome::Throw);
    CAutoPtr<IGuiCallsProxy> proxy = calls.GetCallProxy();
    pyx::types::vector_t<gc::VirtualMachine> vms;
    try {
        calls.QueryGuiCallProxy(proxy.get(), u"GetVirtualMachinesList", vms, 60000);
        FAIL() << "no failure";
    } catch (const pyx::CheckResultFailedException& error) {
        EXPECT_EQ(error.GetCode(), pyx::eUnspecifiedError);
        EXPECT_NE(Narrow(error.GetDescription())
                      .find("QueryGuiCallProxy FAILED with GetVirtualMachinesList, timeout=60000"),
                  std::string::npos)
            << Narrow(error.GetDescription());
    }
    const auto failures = Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].level, 5);
    EXPECT_EQ(failures[0].code, VDERR::kFailure);
    EXPECT_TRUE(Traced(300, "UI\tSvmPropService: Failed to get CallConnectorSync for request: "
                            "GetVirtualMachinesList, exception: "))
        << Traces();

    // A null error stands as "VDSTD" 1183.
    CAutoPtr<IGuiCallResult> result;
    svm->Script(u"GetSVMInfo", Outcome::ThrowNull);
    EXPECT_EQ(calls.QueryCallProxy(proxy.get(), u"GetSVMInfo", 60000, result),
              pyx::eUnspecifiedError);
    ASSERT_EQ(Failures().size(), 2u);
    EXPECT_EQ(Failures()[1].code, VDERR::kNullError);
}

TEST_F(GuiCalls, MissingResultProxyOrInput)
{
    const SvmGuiCalls calls = Calls();
    CAutoPtr<IGuiCallsProxy> proxy = calls.GetCallProxy();
    CAutoPtr<IGuiCallResult> result;
    svm->Script(u"GetSVMInfo", Outcome::NoResult);
    EXPECT_EQ(calls.QueryCallProxy(proxy.get(), u"GetSVMInfo", 60000, result),
              pyx::eUnspecifiedError);
    EXPECT_TRUE(Traced(300, "UI\tSvmPropService: Failed to get guiCallResult for."));
    CAutoPtr<VDPAR::Params> input(VDPAR_CreateParams());
    svm->Script(u"UnblockIpsList", Outcome::NoResult);
    EXPECT_EQ(calls.ExecCallProxy(proxy.get(), u"UnblockIpsList", input.get(), 60000, result),
              pyx::eUnspecifiedError);
    EXPECT_TRUE(Traced(300, "UI\tSvmPropService: Failed to get guiCallResult for: UnblockIpsList"));

    EXPECT_EQ(calls.QueryCallProxy(nullptr, u"GetSVMInfo", 60000, result), pyx::eInvalidArgument);
    EXPECT_EQ(calls.ExecCallProxy(proxy.get(), u"UnblockIpsList", nullptr, 60000, result),
              pyx::eInvalidArgument);
    CAutoPtr<VDPAR::Params> out;
    EXPECT_EQ(calls.CheckGuiCallResult(u"GetSVMInfo", nullptr, out), pyx::eInvalidArgument);
    int32_t type = 0;
    try {
        calls.QueryGuiCallProxy(nullptr, u"GetSVMInfo", type, 60000);
        FAIL() << "no console error";
    } catch (VDERR::Error* error) {
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetCode(), VDERR::kInvalidArgument);
        error->Release();
    }
}

TEST_F(GuiCalls, OutputThatDoesNotConvert)
{
    svm->Script(u"GetSVMInfo", Outcome::BadOutput);
    const auto failure = QueryInfoFailure();
    EXPECT_TRUE(PYX_FAILED(failure.first));
    EXPECT_NE(failure.second.find("QueryGuiCallProxy: failed to convert params to"),
              std::string::npos)
        << failure.second;
}

TEST_F(GuiCalls, AnEmptyUnblockIsStillSent)
{
    const SvmGuiCalls calls = Calls();
    CAutoPtr<IGuiCallsProxy> proxy = calls.GetCallProxy();
    calls.ExecGuiCallProxy(proxy.get(), u"UnblockIpsList", gc::UnblockIpsList(), 60000);
    const auto recorded = svm->Calls();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].command, u"UnblockIpsList");
    EXPECT_TRUE(recorded[0].hadInput);
    EXPECT_TRUE(recorded[0].unblock.empty());
    EXPECT_TRUE(Traced(800, "UI\tSvmPropService: Exec CallProxy: request: 'UnblockIpsList', "
                            "timeout: 60000, inParams = "))
        << Traces();
    EXPECT_TRUE(Traced(800, "UI\tExecGuiCallProxy with UnblockIpsList, returns: "));

    svm->Script(u"UnblockIpsList", Outcome::Status, -1);
    try {
        calls.ExecGuiCallProxy(proxy.get(), u"UnblockIpsList", gc::UnblockIpsList(), 60000);
        FAIL() << "no failure";
    } catch (const pyx::CheckResultFailedException& error) {
        EXPECT_EQ(error.GetCode(), pyx::eUnspecifiedError);
    }
}

} // namespace
} // namespace svmproptest
