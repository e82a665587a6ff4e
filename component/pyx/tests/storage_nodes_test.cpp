#include <pyx/storage_nodes.h>

#include <pyx/refcount.h>
#include <pyx/results.h>
#include <pyx/xml_storage.h>

#include <testsupport/fake_locator.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using pyx::result_t;
using pyx::types::string8_t;
using pyx::types::variant_t;

std::string Narrow(const pyx::string16_t& text)
{
    std::string out;
    for (char16_t c : text)
        out.push_back(static_cast<char>(c));
    return out;
}

// A storage node whose answers a test can bend: every operation answers the
// code set for it, and the node answers the position interface only when
// told to.
class FakeNode final : public pyx::IStorage, public pyx::IStorageNodePosition
{
public:
    explicit FakeNode(std::string name) : m_name(std::move(name)) {}

    FakeNode* AddChild(const std::string& name)
    {
        FakeNode* child = new FakeNode(name);
        m_children.emplace_back(child);
        child->Release(); // the vector's reference stays
        return child;
    }
    void AddValue(const std::string& name, const std::string& text)
    {
        m_values.emplace_back(name, text);
    }
    void SetPosition(uint32_t row, uint32_t column)
    {
        m_hasPosition = true;
        m_row = row;
        m_column = column;
    }
    // Makes the named operation answer `code`.
    void Fail(const std::string& operation, result_t code) { m_failures[operation] = code; }
    // GetValue answers with a value of another alternative.
    void AnswerWithNumber() { m_answerNumber = true; }
    // A lookup failure hands out a node anyway (as some stores do).
    void LeakOnFailure(FakeNode* node) { m_leak = node; }

    uint32_t Refs() const { return m_refs.Value(); }

    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override
    {
        const uint32_t count = m_refs.Decrement();
        if (count == 0)
            delete this;
        return count;
    }
    result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        if (iid == 0 || iid == pyx::IStorage::IID)
            *out = static_cast<pyx::IStorage*>(this);
        else if (iid == pyx::IStorageNodePosition::IID && m_hasPosition)
            *out = static_cast<pyx::IStorageNodePosition*>(this);
        else {
            *out = nullptr;
            return pyx::eInterfaceNotSupported;
        }
        AddRef();
        return pyx::sOK;
    }

    result_t CreateNode(const char*, pyx::IStorage**) override { return pyx::eNotImplemented; }
    result_t DeleteNode(const char*) override { return pyx::eNotImplemented; }
    result_t GetNodeByIndex(uint32_t index, pyx::IStorage** node) override
    {
        if (Failing("GetNodeByIndex"))
            return Code("GetNodeByIndex");
        if (index >= m_children.size())
            return pyx::eInvalidArgument;
        return HandOut(m_children[index], node);
    }
    result_t GetNode(const char* name, pyx::IStorage** node) override
    {
        if (Failing("GetNode")) {
            if (m_leak) {
                m_leak->AddRef();
                *node = m_leak;
            }
            return Code("GetNode");
        }
        for (const auto& child : m_children)
            if (child->m_name == name)
                return HandOut(child, node);
        return pyx::ePathNotFound;
    }
    result_t GetName(char* buffer, uint32_t* length) override
    {
        if (Failing(buffer ? "GetName.text" : "GetName.length"))
            return Code(buffer ? "GetName.text" : "GetName.length");
        return CopyName(m_name, buffer, length);
    }
    result_t GetNodesCount(uint32_t* count) override
    {
        if (Failing("GetNodesCount"))
            return Code("GetNodesCount");
        *count = static_cast<uint32_t>(m_children.size());
        return pyx::sOK;
    }
    result_t GetNodeName(uint32_t index, char* buffer, uint32_t* length) override
    {
        const char* step = buffer ? "GetNodeName.text" : "GetNodeName.length";
        if (Failing(step))
            return Code(step);
        if (index >= m_children.size())
            return pyx::eInvalidArgument;
        return CopyName(m_children[index]->m_name, buffer, length);
    }
    result_t GetValuesCount(uint32_t* count) override
    {
        if (Failing("GetValuesCount"))
            return Code("GetValuesCount");
        *count = static_cast<uint32_t>(m_values.size());
        return pyx::sOK;
    }
    result_t GetValueName(uint32_t index, char* buffer, uint32_t* length) override
    {
        const char* step = buffer ? "GetValueName.text" : "GetValueName.length";
        if (Failing(step))
            return Code(step);
        if (index >= m_values.size())
            return pyx::eInvalidArgument;
        return CopyName(m_values[index].first, buffer, length);
    }
    result_t SetValue(const char*, const variant_t*, uint32_t) override
    {
        return pyx::eNotImplemented;
    }
    result_t GetValueByIndex(uint32_t index, variant_t* value, uint32_t) override
    {
        if (Failing("GetValueByIndex"))
            return Code("GetValueByIndex");
        if (index >= m_values.size())
            return pyx::eInvalidArgument;
        return Answer(m_values[index].second, *value);
    }
    result_t GetValue(const char* name, variant_t* value, uint32_t) override
    {
        if (Failing("GetValue"))
            return Code("GetValue");
        for (const auto& entry : m_values)
            if (entry.first == name)
                return Answer(entry.second, *value);
        return pyx::eFileNotFound;
    }
    result_t Flush() override { return pyx::sOK; }

    result_t GetPosition(uint32_t* row, uint32_t* column) override
    {
        if (Failing("GetPosition"))
            return Code("GetPosition");
        *row = m_row;
        *column = m_column;
        return pyx::sOK;
    }

private:
    ~FakeNode() = default;

    bool Failing(const std::string& operation) const { return m_failures.count(operation) != 0; }
    result_t Code(const std::string& operation) const { return m_failures.at(operation); }

    static result_t HandOut(const pyx::objptr_t<FakeNode>& child, pyx::IStorage** node)
    {
        child->AddRef();
        *node = child.get();
        return pyx::sOK;
    }
    static result_t CopyName(const std::string& name, char* buffer, uint32_t* length)
    {
        const uint32_t size = static_cast<uint32_t>(name.size());
        if (buffer) {
            if (*length < size)
                return pyx::eBufferTooSmall;
            std::memcpy(buffer, name.data(), size);
        }
        *length = size;
        return pyx::sOK;
    }
    result_t Answer(const std::string& text, variant_t& value) const
    {
        if (m_answerNumber) {
            value = int32_t(5);
            return pyx::sOK;
        }
        variant_t stored(string8_t(text.c_str()));
        if (value.GetKind() == pyx::types::vtString16) {
            pyx::string16_t wide;
            for (char c : text)
                wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
            stored = std::move(wide);
        }
        return value.AssignValueOf(stored);
    }

    pyx::detail::RefCount m_refs;
    std::string m_name;
    std::vector<pyx::objptr_t<FakeNode>> m_children;
    std::vector<std::pair<std::string, std::string>> m_values;
    std::map<std::string, result_t> m_failures;
    bool m_hasPosition = false;
    bool m_answerNumber = false;
    uint32_t m_row = 0;
    uint32_t m_column = 0;
    FakeNode* m_leak = nullptr;
};

class StorageNodeTest : public ::testing::Test
{
protected:
    StorageNodeTest() : m_vm(new FakeNode("vm"))
    {
        m_vm->AddChild("items")->AddValue("name", "disk");
        m_vm->AddChild("nics");
        m_vm->AddValue("name", "web-01");
        m_vm->AddValue("state", "on");
        m_vm.get()->Release(); // the objptr_t keeps the only reference
    }

    pyx::objptr_t<FakeNode> m_vm;
};

TEST_F(StorageNodeTest, ReadsNamesChildrenAndValues)
{
    pyx::storage::Node vm(m_vm.get());
    EXPECT_EQ(std::string(vm.GetName().c_str()), "vm");
    EXPECT_EQ(vm.GetChildCount(), 2u);
    EXPECT_EQ(std::string(vm.GetChildName(1u).c_str()), "nics");
    EXPECT_EQ(std::string(vm.GetChild("items").GetName().c_str()), "items");
    EXPECT_EQ(std::string(vm.GetChild(1u).GetName().c_str()), "nics");
    EXPECT_EQ(vm.GetChild("nics").GetChildCount(), 0u);

    EXPECT_EQ(vm.GetValueCount(), 2u);
    EXPECT_EQ(std::string(vm.GetValueName(1u).c_str()), "state");
    EXPECT_EQ(std::string(vm.GetValue("name").c_str()), "web-01");
    EXPECT_EQ(vm.GetValue<pyx::string16_t>("name").compare(u"web-01"), 0);
    EXPECT_EQ(std::string(vm.GetValue(1u).c_str()), "on");
}

TEST_F(StorageNodeTest, CopiesShareTheNodeAndReleaseIt)
{
    const int32_t before = m_vm->Refs();
    {
        pyx::storage::Node vm(m_vm.get());
        pyx::storage::Node copy = vm;
        EXPECT_EQ(m_vm->Refs(), before + 2);
        EXPECT_EQ(copy.GetStorage(), m_vm.get());
    }
    EXPECT_EQ(m_vm->Refs(), before);
}

TEST_F(StorageNodeTest, TryOperationsAnswerMissingWithFalseAndKeepTheTarget)
{
    pyx::storage::Node vm(m_vm.get());
    pyx::storage::Node target = vm.GetChild("nics");
    EXPECT_FALSE(vm.TryGetChild("disks", target));
    EXPECT_EQ(std::string(target.GetName().c_str()), "nics");
    EXPECT_TRUE(vm.TryGetChild("items", target));
    EXPECT_EQ(std::string(target.GetName().c_str()), "items");
    EXPECT_FALSE(vm.GetOptionalChild("disks").has_value());
    EXPECT_TRUE(vm.GetOptionalChild("items").has_value());

    string8_t value("kept");
    EXPECT_FALSE(vm.TryGetValue("owner", value));
    EXPECT_EQ(std::string(value.c_str()), "kept");
    EXPECT_TRUE(vm.TryGetValue("state", value));
    EXPECT_EQ(std::string(value.c_str()), "on");
}

TEST_F(StorageNodeTest, TryOperationsTakeEveryNotFoundCode)
{
    pyx::storage::Node vm(m_vm.get());
    for (result_t code : {pyx::eNotFound, pyx::ePathNotFound}) {
        m_vm->Fail("GetNode", code);
        pyx::storage::Node child;
        EXPECT_FALSE(vm.TryGetChild("items", child)) << std::hex << code;
        EXPECT_FALSE(child);
    }
    for (result_t code : {pyx::eNotFound, pyx::eFileNotFound, pyx::ePathNotFound}) {
        m_vm->Fail("GetValue", code);
        string8_t value;
        EXPECT_FALSE(vm.TryGetValue("name", value)) << std::hex << code;
    }
}

TEST_F(StorageNodeTest, TryGetChildReleasesANodeHandedOutWithAFailure)
{
    FakeNode* stray = m_vm->AddChild("stray");
    const int32_t before = stray->Refs();
    m_vm->LeakOnFailure(stray);
    m_vm->Fail("GetNode", pyx::ePathNotFound);
    pyx::storage::Node vm(m_vm.get());
    pyx::storage::Node child;
    EXPECT_FALSE(vm.TryGetChild("stray", child));
    EXPECT_EQ(stray->Refs(), before);
}

struct ErrorCase
{
    const char* operation; // the storage operation made to fail
    result_t code;
    int32_t line;
    const char* text; // the expected description before the result text
};

class StorageNodeErrorTest : public StorageNodeTest, public ::testing::WithParamInterface<ErrorCase>
{
protected:
    // Makes the storage operation behind the case answer its code; code 0
    // leaves the storage's own failure (an index beyond the count, a
    // missing value).
    static void Arm(FakeNode& node, const ErrorCase& c)
    {
        if (c.code == 0)
            return;
        std::string operation = c.operation;
        if (operation == "TryGetNode")
            operation = "GetNode";
        else if (operation == "TryGetValue" || operation == "GetValue16")
            operation = "GetValue";
        node.Fail(operation, c.code);
    }
    // Runs the accessor operation that calls `operation`.
    static void Call(const pyx::storage::Node& vm, const std::string& operation)
    {
        string8_t value;
        pyx::storage::Node child;
        if (operation == "GetNodesCount")
            vm.GetChildCount();
        else if (operation == "GetNodeName")
            vm.GetChildName(7u);
        else if (operation == "GetNode")
            vm.GetChild("items");
        else if (operation == "GetNodeByIndex")
            vm.GetChild(2u);
        else if (operation == "TryGetNode")
            vm.TryGetChild("items", child);
        else if (operation == "GetValuesCount")
            vm.GetValueCount();
        else if (operation == "GetValueName")
            vm.GetValueName(3u);
        else if (operation == "GetValue")
            vm.GetValue("owner");
        else if (operation == "GetValue16")
            vm.GetValue<pyx::string16_t>("owner");
        else if (operation == "GetValueByIndex")
            vm.GetValue(9u);
        else if (operation == "TryGetValue")
            vm.TryGetValue("name", value);
    }
};

TEST_P(StorageNodeErrorTest, NamesKeyAndNodeWithoutPosition)
{
    const ErrorCase& c = GetParam();
    const std::string operation = c.operation;
    Arm(*m_vm, c);
    pyx::storage::Node vm(m_vm.get());
    try {
        Call(vm, operation);
        FAIL() << "no exception";
    } catch (const pyx::wrappers::XmlStorageException&) {
        FAIL() << "a node without position gave the XML exception";
    } catch (const pyx::InvalidResultException& error) {
        EXPECT_STREQ(error.what(), "InvalidResultException");
        EXPECT_EQ(Narrow(error.GetDescriptionText()), c.text);
        EXPECT_EQ(error.GetLine(), c.line);
        EXPECT_STREQ(error.GetFile(), pyx::storage::detail::kStorageHeaderFile);
        const result_t expected = c.code != 0 ? c.code : error.GetCode();
        EXPECT_EQ(error.GetCode(), expected);
    }
}

TEST_P(StorageNodeErrorTest, AddsRowAndColumnWhereTheNodeKnowsThem)
{
    const ErrorCase& c = GetParam();
    const std::string operation = c.operation;
    Arm(*m_vm, c);
    m_vm->SetPosition(12, 5);
    pyx::storage::Node vm(m_vm.get());
    try {
        Call(vm, operation);
        FAIL() << "no exception";
    } catch (const pyx::wrappers::XmlStorageException& error) {
        EXPECT_STREQ(error.what(), "XmlStorageException");
        EXPECT_EQ(Narrow(error.GetDescriptionText()), std::string(c.text) + " (row 12, column 5)");
        EXPECT_EQ(error.GetRow(), 12u);
        EXPECT_EQ(error.GetColumn(), 5u);
        EXPECT_EQ(error.GetLine(), c.line);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Operations, StorageNodeErrorTest,
    ::testing::Values(ErrorCase{"GetNodesCount", pyx::eUnexpected, 149, " at node vm"},
                      ErrorCase{"GetNodeName", 0, 158, "7 at node vm"},
                      ErrorCase{"GetNode", pyx::ePathNotFound, 171, "items at node vm"},
                      ErrorCase{"GetNodeByIndex", 0, 180, "2 at node vm"},
                      ErrorCase{"TryGetNode", pyx::eAccessDenied, 201, "items at node vm"},
                      ErrorCase{"GetValuesCount", pyx::eUnexpected, 236, " at node vm"},
                      ErrorCase{"GetValueName", 0, 245, "3 at node vm"},
                      ErrorCase{"GetValue", 0, 259, "owner at node vm"},
                      ErrorCase{"GetValue16", 0, 259, "owner at node vm"},
                      ErrorCase{"GetValueByIndex", 0, 269, "9 at node vm"},
                      ErrorCase{"TryGetValue", pyx::eInvalidType, 284, "name at node vm"}));

TEST_F(StorageNodeTest, NameReadFailuresAreCheckFailures)
{
    pyx::storage::Node vm(m_vm.get());
    m_vm->Fail("GetName.text", pyx::eUnexpected);
    try {
        vm.GetName();
        FAIL() << "no exception";
    } catch (const pyx::CheckResultFailedException& error) {
        EXPECT_EQ(error.GetLine(), 138);
        EXPECT_EQ(error.GetCode(), pyx::eUnexpected);
    }
    // An error report needs the node's name; when that fails too, the
    // check failure is what arrives.
    m_vm->Fail("GetName.length", pyx::eAccessDenied);
    try {
        vm.GetChild("nothing");
        FAIL() << "no exception";
    } catch (const pyx::CheckResultFailedException& error) {
        EXPECT_EQ(error.GetLine(), 136);
        EXPECT_EQ(error.GetCode(), pyx::eAccessDenied);
    }
}

TEST_F(StorageNodeTest, NameFailuresOfTheSecondStepCarryTheirOwnLine)
{
    pyx::storage::Node vm(m_vm.get());
    m_vm->Fail("GetNodeName.text", pyx::eBufferTooSmall);
    m_vm->Fail("GetValueName.text", pyx::eUnexpected);
    try {
        vm.GetChildName(0u);
        FAIL() << "no exception";
    } catch (const pyx::InvalidResultException& error) {
        EXPECT_EQ(error.GetLine(), 160);
        EXPECT_EQ(error.GetCode(), pyx::eBufferTooSmall);
        EXPECT_EQ(Narrow(error.GetDescriptionText()), "0 at node vm");
    }
    try {
        vm.GetValueName(1u);
        FAIL() << "no exception";
    } catch (const pyx::InvalidResultException& error) {
        EXPECT_EQ(error.GetLine(), 247);
        EXPECT_EQ(error.GetCode(), pyx::eUnexpected);
    }
}

TEST_F(StorageNodeTest, EmptyNodeNameEndsTheTextWithAtNode)
{
    pyx::objptr_t<FakeNode> unnamed(new FakeNode(""));
    unnamed.get()->Release();
    pyx::storage::Node node(unnamed.get());
    try {
        node.GetChild("a");
        FAIL() << "no exception";
    } catch (const pyx::InvalidResultException& error) {
        EXPECT_EQ(Narrow(error.GetDescriptionText()), "a at node ");
    }
}

TEST_F(StorageNodeTest, AnAnswerOfAnotherKindIsABadCast)
{
    m_vm->AnswerWithNumber();
    pyx::storage::Node vm(m_vm.get());
    EXPECT_THROW(vm.GetValue("name"), std::bad_cast);
    EXPECT_THROW(vm.GetValue(0u), std::bad_cast);
}

TEST(XmlStorageExceptionTest, RethrowAndCloneKeepOnlyTheText)
{
    const pyx::wrappers::XmlStorageException error(
        171, pyx::ePathNotFound, pyx::string16_t(u"items at node vm (row 1, column 2)"), 1, 2);
    const pyx::wrappers::XmlStorageException copy(error);
    EXPECT_EQ(copy.GetRow(), 1u);
    EXPECT_EQ(copy.GetColumn(), 2u);

    std::unique_ptr<pyx::Exception> clone(error.Clone());
    EXPECT_EQ(dynamic_cast<pyx::wrappers::XmlStorageException*>(clone.get()), nullptr);
    ASSERT_NE(dynamic_cast<pyx::InvalidResultException*>(clone.get()), nullptr);
    EXPECT_EQ(Narrow(clone->GetDescriptionText()), "items at node vm (row 1, column 2)");
    try {
        error.Rethrow();
    } catch (const pyx::wrappers::XmlStorageException&) {
        FAIL() << "rethrown with row and column";
    } catch (const pyx::InvalidResultException& rethrown) {
        EXPECT_EQ(rethrown.GetCode(), pyx::ePathNotFound);
        EXPECT_STREQ(rethrown.GetFile(), pyx::storage::detail::kStorageHeaderFile);
    }
}

// --- GetStructMetaInfo -----------------------------------------------------------------

const pyx::SerObjFieldRecord kEmptyFields[] = {
    {0, nullptr, pyx::kSerFieldTableEnd, 0, 0, nullptr, 0, nullptr, 0}};
const pyx::SerObjDescriptorEntry kProviderEntry = {0x100, "FromProvider", 4, kEmptyFields, nullptr};
const pyx::SerObjDescriptorEntry kRegistryEntry = {0x200, "FromRegistry", 4, kEmptyFields, nullptr};

class OneEntryProvider final : public pyx::IMetaInfoProvider
{
public:
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    result_t QueryInterface(pyx::iid_t, void** out) override
    {
        *out = this;
        AddRef();
        return pyx::sOK;
    }
    result_t GetMetaInfo(pyx::types::serid_t typeId,
                         const pyx::SerObjDescriptorEntry** descriptor) override
    {
        if (typeId != kProviderEntry.typeId)
            return pyx::eNotFound;
        *descriptor = &kProviderEntry;
        return pyx::sOK;
    }
    result_t Reserved4() override { return pyx::eNotImplemented; }
    result_t RegisterMetaInfo(pyx::types::serid_t, const pyx::SerObjDescriptorEntry*) override
    {
        return pyx::eNotImplemented;
    }

    pyx::detail::RefCount m_refs;
};

class OneEntryRegistry final : public pyx::IStructMetaInfoRegistry
{
public:
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    result_t QueryInterface(pyx::iid_t, void** out) override
    {
        *out = this;
        AddRef();
        return pyx::sOK;
    }
    result_t GetStructIds(pyx::types::vector_t<pyx::types::serid_t>&) override { return 0; }
    result_t LookupStructMetaInfo(pyx::types::serid_t typeId,
                                  const pyx::SerObjDescriptorEntry** descriptor) override
    {
        if (typeId != kRegistryEntry.typeId)
            return pyx::eNotFound;
        *descriptor = &kRegistryEntry;
        return pyx::sOK;
    }
    result_t Reserved5() override { return pyx::eNotImplemented; }
    result_t Reserved6() override { return pyx::eNotImplemented; }

    pyx::detail::RefCount m_refs;
};

TEST(GetStructMetaInfoTest, AsksTheProviderFirstAndTheRegistrySecond)
{
    OneEntryProvider provider;
    OneEntryRegistry registry;
    {
        testsupport::FakeLocator locator;
        locator.Serve(pyx::IMetaInfoProvider::IID, &provider);
        locator.Serve(pyx::IStructMetaInfoRegistry::IID, &registry);
        EXPECT_EQ(pyx::GetStructMetaInfo(&locator, 0x100), &kProviderEntry);
        EXPECT_EQ(pyx::GetStructMetaInfo(&locator, 0x200), &kRegistryEntry);
        try {
            pyx::GetStructMetaInfo(&locator, 0x300);
            FAIL() << "no exception";
        } catch (const pyx::InvalidResultException& error) {
            EXPECT_EQ(error.GetLine(), 43);
            EXPECT_EQ(error.GetCode(), pyx::eNotFound);
            EXPECT_EQ(Narrow(error.GetDescriptionText()),
                      "This structure is not registered at meta info provider");
        }
    }
    // Every reference taken was given back.
    EXPECT_EQ(provider.m_refs.Value(), 1u);
    EXPECT_EQ(registry.m_refs.Value(), 1u);
}

TEST(GetStructMetaInfoTest, WithoutRegistryTheLocatorCodeIsThrown)
{
    OneEntryProvider provider;
    testsupport::FakeLocator locator;
    locator.Serve(pyx::IMetaInfoProvider::IID, &provider);
    try {
        pyx::GetStructMetaInfo(&locator, 0x200);
        FAIL() << "no exception";
    } catch (const pyx::InvalidResultException& error) {
        EXPECT_EQ(error.GetLine(), 41);
        EXPECT_EQ(error.GetCode(), pyx::eInterfaceNotSupported);
        EXPECT_EQ(Narrow(error.GetDescriptionText()), "No meta info provider");
        EXPECT_STREQ(error.GetFile(), pyx::detail::kAnyPtrHelpersFile);
    }
}

} // namespace
