// The mob id finder: the search criteria, the uuid text, the update
// requestor, and slots 4 to 6 through the loopback stub.
#include <testsupport/inventory_fixture.h>

#include <inventory/iinventory_builder.h>
#include <inventory/imob_id_finder.h>

#include <pyx_host/mob_info_requestor.h>

#include <testsupport/schema_remoting.h>

namespace inventory_test {
namespace {

using vzm::inventory::IInventoryBuilder;
using vzm::inventory::IMobIdFinder;
namespace mob_type = vzm::inventory::mob_type;
namespace mob_info = vzm::inventory::mob_info;
using VcVm = vzm::vcenter::mob_info::VirtualMachine;

// Bytes 00 01 02 ... 0F as text.
const char16_t* const kUuid1Text = u"{00010203-0405-0607-0809-0A0B0C0D0E0F}";

// The builder and the finder are two interfaces of the same inventory object, so a search sees
// what Add() stored without any commit in between.
class Finder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        inventory = services.NewInventory();
        ASSERT_EQ(pyx::QueryInterface(inventory, builder.Ref()), pyx::sOK);
        ASSERT_EQ(pyx::QueryInterface(inventory, finder.Ref()), pyx::sOK);
    }
    // A template because the tests store records of different classes. The assertions leave only
    // this helper; the calling test goes on after a failure.
    template <class T> void Add(const char* id, const T& record)
    {
        ASSERT_EQ(builder->AddMobId(string8_t(id)), pyx::sOK);
        ASSERT_EQ(builder->SetData(string8_t(id), kMobInfo, services.Record(record)), pyx::sOK);
    }
    // Each guid comes from one byte and counts up from it: Guid(0x20) is the bytes 20 21 ... 2F.
    // Machines made with the default arguments share their instance uuid and location, which the
    // search table uses for its ambiguous case.
    VcVm Vm(const char* id, uint8_t uuid, const char16_t* config, uint8_t instance = 0x40,
            uint8_t location = 0x80)
    {
        auto vm = MakeRecord<VcVm>(id, mob_type::VirtualMachine);
        vm.uuid = Guid(uuid);
        vm.instanceUuid = Guid(instance);
        vm.locationId = Guid(location);
        vm.configPath = config;
        return vm;
    }
    // Checks the result code itself and returns the id, so a caller interested only in the code
    // can ignore the answer.
    std::string Find(const char16_t* uuid, const char16_t* config, result_t expected)
    {
        // A failed search has to leave the output alone; this text coming back shows that it did.
        string8_t out("unchanged");
        EXPECT_EQ(finder->FindMobId(pyx::string16_t(uuid), pyx::string16_t(config), out), expected)
            << std::string(out.data(), out.size());
        return std::string(out.data(), out.size());
    }

    // Declared before the interfaces and so destroyed after them: the inventory is made by these
    // services.
    Services services;
    objptr_t<IInventory> inventory;
    objptr_t<IInventoryBuilder> builder;
    objptr_t<IMobIdFinder> finder;
};

// The same answers and traces from the walk of an inventory being built and
// from the index of a sealed one.
class SealedOrNot : public Finder, public ::testing::WithParamInterface<bool>
{
};

// Every test of the suite runs twice, with false as "Open" and true as "Sealed".
INSTANTIATE_TEST_SUITE_P(Finder, SealedOrNot, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Sealed" : "Open";
                         });

TEST_P(SealedOrNot, SearchTable)
{
    // vm-a and vm-b share a uuid, so only the configuration path tells them apart; their instance
    // uuids differ.
    Add("vm-a", Vm("vm-a", 0, u"[ds] a/a.vmx", 0x40));
    Add("vm-b", Vm("vm-b", 0, u"[ds] b/b.vmx", 0x41));
    // The only machine with location 0x90, which makes it the one unique answer to a search by
    // location.
    Add("vm-c", Vm("vm-c", 0x20, u"", 0x42, 0x90));
    Add("vm-d", Vm("vm-d", 0x30, u""));
    // A plain record with the uuid of vm-c, and a host with vm-d's.
    auto plain = MakeRecord<mob_info::VirtualMachine>("vm-e", mob_type::VirtualMachine);
    // No other record has this uuid, so the table finds vm-e by it whatever path is given, though
    // no path is set here.
    plain.uuid = Guid(0x50);
    Add("vm-e", plain);
    auto host = MakeRecord<mob_info::Host>("host", mob_type::Host);
    Add("host", host);
    // A node without a record must not end the walk or the making of the index: it is traced and
    // passed over.
    ASSERT_EQ(builder->AddMobId(string8_t("no-record")), pyx::sOK);
    // A third machine of vm-a's uuid, before both in id order.
    Add("vm-0", Vm("vm-0", 0, u"[ds] b/b.vmx", 0x43));
    // Sealed only after the last node is added, so that the index covers all of them.
    if (GetParam())
        dynamic_cast<vzm::inventory::Inventory*>(inventory.get())->Seal();

    struct Case
    {
        const char16_t* uuid;
        const char16_t* config;
        const char* answer; // null: not found
    };
    const Case cases[] = {
        {kUuid1Text, u"[ds] b/b.vmx", "vm-0"}, // shared uuid, the first path in id order
        {kUuid1Text, u"[ds] a/a.vmx", "vm-a"},
        {kUuid1Text, u"", nullptr},             // shared uuid, no path
        {kUuid1Text, u"[DS] b/b.vmx", nullptr}, // paths compare case-sensitively
        {u"202122232425262728292a2b2c2d2e2f", u"anything", "vm-c"}, // unique uuid
        {u"303132333435363738393A3B3C3D3E3F", u"", "vm-d"},         // empty path on a unique uuid
        {u"505152535455565758595A5B5C5D5E5F", u"[ds] e.vmx", "vm-e"},
        {u"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", u"", nullptr},
    };
    for (const Case& c : cases) {
        // A row without an answer expects both the not-found code and an untouched output.
        const std::string found = Find(c.uuid, c.config, c.answer ? pyx::sOK : pyx::eNotFound);
        EXPECT_EQ(found, c.answer ? c.answer : "unchanged");
    }
    EXPECT_TRUE(services.Traced("Found mobId[ `vm-0' ] for VM with uuid[ "
                                "`{00010203-0405-0607-0809-0A0B0C0D0E0F}' ] and config file[ "
                                "`[ds] b/b.vmx' ]."));
    EXPECT_TRUE(
        services.Traced("Can't find node with uuid[ `{00010203-0405-0607-0809-0A0B0C0D0E0F}' "
                        "] and config file[ `' ]. Error: Not found."));
    // 3425057612 is 0xCC263B4C, the property id, written in decimal.
    EXPECT_TRUE(services.Traced("Can't return data[ `3425057612' ] of node[ `no-record' ]."));

    // The guid searches answer a unique match on their own field only.
    string8_t out;
    EXPECT_EQ(finder->FindMobIdByInstanceUuid(Guid(0x41), out), pyx::sOK);
    EXPECT_TRUE(out == string8_t("vm-b"));
    EXPECT_EQ(finder->FindMobIdByInstanceUuid(Guid(0x20), out), pyx::eNotFound)
        << "vm-c's uuid is no instance uuid";
    EXPECT_EQ(finder->FindMobIdByLocationId(Guid(0x90), out), pyx::sOK);
    EXPECT_TRUE(out == string8_t("vm-c"));
    // vm-0, vm-a, vm-b and vm-d all have the default location, and a guid search has no path to
    // choose between them.
    EXPECT_EQ(finder->FindMobIdByLocationId(Guid(0x80), out), pyx::eNotFound) << "ambiguous";
    EXPECT_EQ(finder->FindMobIdByUuid(Guid(0x30), out), pyx::sOK);
    EXPECT_TRUE(out == string8_t("vm-d"));
    // Three machines have this uuid. The text search could settle it by path; this one answers not
    // found.
    EXPECT_EQ(finder->FindMobIdByUuid(Guid(0), out), pyx::eNotFound);
}

// The only machine has the uuid 00 01 ... 0F, so a row succeeds only if its text is read as
// exactly those bytes. Braces, hyphens and blanks are skipped and either case is accepted. 32
// digits make the sixteen bytes; a 33rd is dropped, while a 34th is refused.
TEST_F(Finder, UuidTextTable)
{
    Add("vm", Vm("vm", 0, u""));
    struct Case
    {
        const char16_t* text;
        result_t expected;
        const char* trace;
    };
    const Case cases[] = {
        {kUuid1Text, pyx::sOK, nullptr},
        {u"000102030405060708090a0b0c0d0e0f", pyx::sOK, nullptr},
        {u" 00-01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ", pyx::sOK, nullptr},
        {u"000102030405060708090a0b0c0d0e0fF", pyx::sOK, nullptr}, // 33: the last is ignored
        {u"000102030405060708090a0b0c0d0e", pyx::eInvalidArgument,
         "Invalid GUID. Not enough hexes"}, // 30
        {u"000102030405060708090a0b0c0d0e0f00", pyx::eInvalidArgument,
         "Invalid GUID. Too much hexes"}, // 34
    };
    for (const Case& c : cases) {
        // Cleared for each row, so that a message left by an earlier row cannot satisfy this one.
        services.tracer.Clear();
        Find(c.text, u"", c.expected);
        if (c.trace) {
            EXPECT_TRUE(services.Traced(c.trace)) << c.trace;
        }
    }
}

TEST_F(Finder, FailedSearchAsksTheRequestorOnce)
{
    Add("vm", Vm("vm", 0x10, u""));
    // Without a requestor.
    Find(u"{aaaaaaaa-0000-0000-0000-000000000000}", u"", pyx::eNotFound);
    // The lines are walked by hand because the level has to match as well as the text, both on the
    // same line.
    bool warned = false;
    for (const auto& line : services.tracer.Lines())
        warned |= line.level == 500 &&
                  line.text == "Unable to get IMobInfoAsyncUpdateRequestor interface. Reason: "
                               "Interface not supported.";
    EXPECT_TRUE(warned) << services.tracer.LastText();

    // A local that the locator is given by address, so it has to be withdrawn before the test
    // returns; the fixture's services live longer than it does.
    pyx_host::RecordingMobInfoRequestor requestor;
    services.locator.Serve(vzm::inventory::IMobInfoAsyncUpdateRequestor::IID, &requestor);
    const char16_t* text = u"{aaaaaaaa-0000-0000-0000-000000000000}";
    Find(text, u"", pyx::eNotFound);
    // The requestor gets the text just as the caller wrote it, lower case and braces included. The
    // search made before it was served is not among its requests.
    EXPECT_EQ(requestor.Requests(), std::vector<std::u16string>{text});
    requestor.AnswerWith(pyx::eAccessDenied);
    // The refusal by the requestor is only traced; the search still answers not found.
    Find(u"AAAAAAAA000000000000000000000000", u"", pyx::eNotFound);
    EXPECT_TRUE(services.Traced("Unable to sent asynchronous update request for VM "
                                "'AAAAAAAA000000000000000000000000'. Reason: Access denied."));
    // A found machine asks nobody.
    Find(u"101112131415161718191A1B1C1D1E1F", u"", pyx::sOK);
    // One request for each of the two failed searches, the refused one included, and none for the
    // machine that was found.
    EXPECT_EQ(requestor.Requests().size(), 2u);
    services.locator.Withdraw(vzm::inventory::IMobInfoAsyncUpdateRequestor::IID);
}

TEST_F(Finder, SlotsThroughTheLoopbackStub)
{
    // Three different guids, so a call that reached the wrong search on the far side would find
    // nothing.
    Add("vm", Vm("vm", 0x10, u"", 0x40, 0x80));
    testsupport::SchemaLoopback loopback;
    ASSERT_EQ(loopback.Open(InventorySchema(), 0x74B9AEA8u, 0), pyx::sOK);
    {
        // The block releases the remote finder before the loopback is closed.
        objptr_t<IMobIdFinder> remote = loopback.Connect<IMobIdFinder>(finder.get());
        ASSERT_TRUE(remote);
        string8_t out;
        EXPECT_EQ(remote->FindMobIdByUuid(Guid(0x10), out), pyx::sOK);
        EXPECT_TRUE(out == string8_t("vm"));
        // Emptied between calls; otherwise a call that wrote nothing would pass on the previous
        // answer.
        out = "";
        EXPECT_EQ(remote->FindMobIdByInstanceUuid(Guid(0x40), out), pyx::sOK);
        EXPECT_TRUE(out == string8_t("vm"));
        out = "";
        EXPECT_EQ(remote->FindMobIdByLocationId(Guid(0x80), out), pyx::sOK);
        EXPECT_TRUE(out == string8_t("vm"));
        // No machine has this location: the error code has to come back through the stub as well.
        EXPECT_EQ(remote->FindMobIdByLocationId(Guid(0x81), out), pyx::eNotFound);
    }
    loopback.Close();
}

} // namespace
} // namespace inventory_test
