/*
 * Drives the fake SVM as a client would: the fixture registers the schema's descriptors, builds a
 * converter and the SVM over them, and sends each command through a proxy freshly taken from the
 * factory. Structures are converted to trees for input and back from trees for answers, so the
 * tests compare plain values. The cases cover data answers and unblocks, scripted outcomes, and a
 * held call across two threads.
 */
#include <console/fake_svm.h>

#include <brixel/omnideck/params_converter.h>
#include <pyx/object.h>
#include <testsupport/meta_info.h>
#include <testsupport/schema_module.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

using console_gui_calls::FakeSvm;
using console_gui_calls::Outcome;
using VDPAR::Params;
using VDSTD::CAutoPtr;
using ConverterObject = pyx::Object<brixel::omnideck::ParamsConverter, pyx::LocatorObjectFactory>;
namespace gc = vzm::conn::gui_calls;
namespace ip = vzm::ip_processor;

ip::FilterEntry Blocked(uint16_t vlan, std::initializer_list<uint8_t> addr)
{
    ip::FilterEntry entry;
    entry.vlanTag = vlan;
    for (uint8_t byte : addr)
        entry.addr.push_back(byte);
    entry.blockBeg = pyx::datetime_t(2024, 0, 1, 10, 0, 0);
    entry.blockEnd = pyx::datetime_t(2024, 0, 2, 10, 0, 0);
    return entry;
}

class FakeSvmTest : public ::testing::Test
{
protected:
    FakeSvmTest()
    {
        const testsupport::SchemaModule& schema =
            testsupport::SchemaModule::Get(VZM_PLUGIN_DIR "/vzm_external_schema.so");
        // Registration must come before the FakeSvm constructor, which asks the registry for its
        // descriptors just once; without them the first data answer would throw.
        EXPECT_TRUE(schema.RegisterDescriptors(0x3D0CAFE5u, services.registry)) << schema.Path();
        ConverterObject* object = nullptr;
        EXPECT_EQ(ConverterObject::CreateObject(&services.locator, &object), 0);
        converter.Attach(object);
        svm.reset(new FakeSvm(converter.get(), &services.registry, &services.allocator));
        factory.Attach(svm->CreateFactory());
    }

    // The converter writes into an existing value, so the holder starts as a copy of an empty T,
    // and the return copies the filled value out before the holder goes.
    template <class T> T Read(const CAutoPtr<Params>& params)
    {
        const pyx::SerObjDescriptorEntry* entry = nullptr;
        services.registry.GetMetaInfo(pyx::SerObjId_Unqualified<T>::eIID, &entry);
        T empty{};
        pyx::anydescrptr_holder_t<void> holder;
        holder.CopyFrom(&empty, entry, &services.allocator);
        CAutoPtr<Params> unsupported;
        EXPECT_EQ(converter->ParamsToStructure(params, 1, holder, unsupported), 0);
        return *static_cast<T*>(holder.get());
    }

    // Takes a new proxy per call, so each call made here also adds one proxy request. The result
    // is null for Outcome::NoResult, and a console error passes through to the test. The time-out
    // is only recorded; the SVM does not act on it.
    CAutoPtr<IGuiCallResult> Call(const char16_t* command, Params* input = nullptr)
    {
        CAutoPtr<IGuiCallsProxy> proxy;
        EXPECT_TRUE(factory->GetGuiCallsProxy(u"host-1", u"VZM", u"1.0", proxy.Out()));
        CAutoPtr<IGuiCallResult> result;
        proxy->Call(command, input, 60000, result.Out());
        return result;
    }

    // Order matters: members are destroyed from the bottom up, so the factory and the SVM go
    // before the converter, and the converter before the services it was created from.
    testsupport::SerializationServices services;
    pyx::objptr_t<ConverterObject> converter;
    std::unique_ptr<FakeSvm> svm;
    CAutoPtr<IGuiCallsFactory> factory;
};

TEST_F(FakeSvmTest, AnswersWithConvertedDataAndAppliesUnblocks)
{
    svm->SetProtectionType(2);
    svm->SetBlocked(
        {Blocked(1, {10, 0, 0, 1}), Blocked(2, {10, 0, 0, 2}), Blocked(1, {10, 0, 0, 3})});

    CAutoPtr<IGuiCallResult> info = Call(u"GetSVMInfo");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetStatus(), 0);
    CAutoPtr<Params> out;
    info->GetOutParams(out.Out());
    EXPECT_EQ(Read<gc::SVMInfo>(out).protectionType, 2u);

    gc::UnblockIpsList request;
    ip::EndpointEntry endpoint;
    endpoint.vlanTag = 2;
    endpoint.addr.push_back(10), endpoint.addr.push_back(0), endpoint.addr.push_back(0),
        endpoint.addr.push_back(2);
    request.unblock.push_back(endpoint);
    const pyx::SerObjDescriptorEntry* entry = nullptr;
    services.registry.GetMetaInfo(pyx::SerObjId_Unqualified<gc::UnblockIpsList>::eIID, &entry);
    pyx::anydescrptr_holder_t<void> holder;
    holder.CopyFrom(&request, entry, &services.allocator);
    CAutoPtr<Params> input;
    ASSERT_EQ(converter->StructureToParams(holder, input), 0);
    CAutoPtr<IGuiCallResult> unblocked = Call(u"UnblockIpsList", input.get());
    ASSERT_TRUE(unblocked);
    EXPECT_EQ(unblocked->GetStatus(), 0);

    CAutoPtr<IGuiCallResult> list = Call(u"GetBlockedIpsList");
    list->GetOutParams(out.Out());
    const gc::BlockedIpsList blocked = Read<gc::BlockedIpsList>(out);
    ASSERT_EQ(blocked.blocked.size(), 2u);
    EXPECT_EQ(blocked.blocked[1].addr[3], 3);
    EXPECT_EQ(blocked.blocked[1].blockEnd.GetValue(),
              pyx::datetime_t(2024, 0, 2, 10, 0, 0).GetValue());

    const auto calls = svm->Calls();
    ASSERT_EQ(calls.size(), 3u);
    // Calls are kept in order: 0 is the info, 1 the unblock, 2 the list.
    EXPECT_TRUE(calls[1].hadInput);
    ASSERT_EQ(calls[1].unblock.size(), 1u);
    EXPECT_EQ(calls[1].unblock[0].vlanTag, 2);
    EXPECT_EQ(calls[2].timeoutMs, 60000u);
    ASSERT_EQ(svm->ProxyRequests().size(), 3u);
    EXPECT_EQ(svm->ProxyRequests()[0].hostId, u"host-1");
    EXPECT_EQ(svm->ProxyRequests()[0].productVersion, u"1.0");
}

TEST_F(FakeSvmTest, ScriptedOutcomes)
{
    svm->Script(u"GetSVMInfo", Outcome::Status, 1194);
    CAutoPtr<IGuiCallResult> refused = Call(u"GetSVMInfo");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->GetStatus(), 1194);
    VDERR::Error* error = nullptr;
    refused->GetError(&error);
    ASSERT_NE(error, nullptr);
    EXPECT_NE(error->GetMessage(), nullptr);
    error->Release();
    EXPECT_EQ(Call(u"GetSVMInfo")->GetStatus(), 0) << "a script holds for one call";

    svm->Script(u"GetSVMInfo", Outcome::NoResult, 0, true);
    EXPECT_FALSE(Call(u"GetSVMInfo"));
    EXPECT_FALSE(Call(u"GetSVMInfo"));

    svm->Script(u"GetVirtualMachinesList", Outcome::Throw);
    try {
        Call(u"GetVirtualMachinesList");
        ADD_FAILURE() << "no console error";
    } catch (VDERR::Error* thrown) {
        ASSERT_NE(thrown, nullptr);
        EXPECT_EQ(thrown->GetCode(), VDERR::kFailure);
        // The error arrives by pointer with a reference that the catcher has to release.
        thrown->Release();
    }
    EXPECT_EQ(Call(u"NoSuchCommand")->GetStatus(), 1194);

    svm->SetNoProxy(true);
    CAutoPtr<IGuiCallsProxy> proxy;
    EXPECT_FALSE(factory->GetGuiCallsProxy(u"", u"VZM", u"1.0", proxy.Out()));
    EXPECT_FALSE(proxy);
}

TEST_F(FakeSvmTest, HeldCallsWaitUntilReleased)
{
    // Set before the thread starts; otherwise its call could pass before the hold is in place.
    svm->Hold(u"GetBlockedIpsList");
    std::thread caller([this] { EXPECT_EQ(Call(u"GetBlockedIpsList")->GetStatus(), 0); });
    // Once this returns true, the other thread's call is waiting inside the SVM, so the call below
    // really runs beside a held one.
    ASSERT_TRUE(svm->WaitHeld(u"GetBlockedIpsList", 1));
    EXPECT_EQ(Call(u"GetSVMInfo")->GetStatus(), 0) << "other commands go on";
    svm->Release(u"GetBlockedIpsList");
    caller.join();
    // Both calls count, as a call is recorded before it waits.
    EXPECT_EQ(svm->Commands().size(), 2u);
}

} // namespace
