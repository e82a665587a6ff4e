#include <brixel/brenn_serializable.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using pyx::result_t;

std::u16string Text(const cStringObj& s)
{
    return s.text ? std::u16string(s.text, s.length) : std::u16string();
}

// The registry of the stand-in core lives as long as the process, as the
// real core's does: registration happens once per process.
std::map<uint32_t, const pyx::SerObjDescriptorEntry*>& Registry()
{
    static std::map<uint32_t, const pyx::SerObjDescriptorEntry*> registry;
    return registry;
}
int g_registrations = 0;

struct RecordSpec
{
    std::u16string mask;
    uint32_t recurse;
    uint32_t enable;
};

class FakeIo final : public brenn::IoObject
{
public:
    result_t CreateDone() override { return createDoneAnswer; }
    result_t Close() override
    {
        ++closes;
        return pyx::sOK;
    }
    result_t SetTextProperty(uint32_t*, uint32_t property, const void* text, uint32_t size,
                             uint32_t codePage) override
    {
        lastProperty = property;
        lastCodePage = codePage;
        name.assign(static_cast<const char16_t*>(text), size / 2);
        return nameAnswer;
    }

    result_t createDoneAnswer = pyx::sOK;
    result_t nameAnswer = pyx::sOK;
    int closes = 0;
    uint32_t lastProperty = 0;
    uint32_t lastCodePage = 0;
    std::u16string name;
};

// A stand-in for the Brenn core: a malloc heap that counts its blocks, an IO
// object, and a reader that fills the helper with records made through the
// registered descriptors.
class FakeCore final : public brenn::RootObject
{
public:
    ~FakeCore()
    {
        // The records free their strings through the root.
        brenn::RootObject* previous = BrennRoot;
        BrennRoot = this;
        for (cSerializable* record : m_created) {
            const pyx::SerObjDescriptorEntry* entry = Registry()[record->GetTypeId()];
            entry->helper->Destroy(record);
            HeapFree(record);
        }
        BrennRoot = previous;
    }

    // IRoot
    result_t GetRoutine(void** routine, uint32_t kind, uint32_t id, uint32_t) override
    {
        if (kind != 38 || id != 0x0A02700Bu)
            return pyx::eNotFound;
        *routine = reinterpret_cast<void*>(&Convert);
        return pyx::sOK;
    }
    result_t RegisterDescriptor(const pyx::SerObjDescriptorEntry* descriptor) override
    {
        ++g_registrations;
        Registry()[descriptor->typeId] = descriptor;
        return pyx::sOK;
    }
    result_t FindDescriptor(const pyx::SerObjDescriptorEntry** descriptor, uint32_t typeId) override
    {
        auto it = Registry().find(typeId);
        if (it == Registry().end())
            return pyx::eNotFound;
        *descriptor = it->second;
        return pyx::sOK;
    }
    result_t ReadObject(cSerializable** object, brenn::IoObject* io, uint32_t,
                        uint32_t typeId) override
    {
        ++reads;
        if (typeId != cSerializableHelper::eIID || io != &this->io || !object || !*object)
            return pyx::eInvalidArgument;
        if (PYX_FAILED(readAnswer))
            return readAnswer;
        auto* helper = static_cast<cSerializableHelper*>(*object);
        const pyx::SerObjDescriptorEntry* entry = Registry()[cDetectExclude::eIID];
        if (!entry)
            return pyx::eNotFound;
        EXPECT_EQ(helper->Resize(static_cast<uint32_t>(records.size() + 1)), pyx::sOK);
        helper->At(0) = nullptr; // a hole in the list
        for (size_t i = 0; i < records.size(); ++i) {
            void* block = nullptr;
            EXPECT_EQ(HeapAlloc(&block, entry->size), pyx::sOK);
            entry->helper->Construct(block, nullptr);
            auto* record = static_cast<cDetectExclude*>(block);
            const std::u16string mask = records[i].mask;
            EXPECT_EQ(record->Object.Mask.AssignText(mask.c_str(), brenn::kCodePageUtf16),
                      pyx::sOK);
            record->Object.Recurse = records[i].recurse;
            record->Enable = records[i].enable;
            helper->At(static_cast<uint32_t>(i + 1)) = record;
            m_created.push_back(record);
        }
        return readAnswer;
    }

    // IRootSystem
    result_t CreateObject(brenn::IoObject** object, uint32_t classId, uint32_t pluginId,
                          uint32_t) override
    {
        if (PYX_FAILED(createAnswer))
            return createAnswer;
        if (classId != 13 || pluginId != 7)
            return pyx::eInvalidArgument;
        *object = &io;
        return pyx::sOK;
    }
    result_t HeapAlloc(void** block, uint32_t size) override
    {
        *block = std::malloc(size);
        if (!*block)
            return pyx::eOutOfMemory;
        ++liveBlocks;
        return pyx::sOK;
    }
    result_t HeapRealloc(void** block, void* old, uint32_t size) override
    {
        *block = std::realloc(old, size);
        return *block ? pyx::sOK : pyx::eOutOfMemory;
    }
    result_t HeapFree(void* block) override
    {
        if (block) {
            --liveBlocks;
            std::free(block);
        }
        return pyx::sOK;
    }

    FakeIo io;
    std::vector<RecordSpec> records;
    result_t readAnswer = pyx::sOK;
    result_t createAnswer = pyx::sOK;
    int reads = 0;
    int liveBlocks = 0;

private:
    static result_t Convert(void* string, uint32_t, uint32_t, const void* text, uint32_t,
                            uint32_t codePage)
    {
        if (codePage != brenn::kCodePageUtf16)
            return pyx::eNotSupported;
        auto* target = static_cast<cStringObj*>(string);
        const char16_t* source = static_cast<const char16_t*>(text);
        const uint32_t length = pyx::char_traits<char16_t>::length(source);
        if (length == 0) {
            target->length = 0;
            if (target->text)
                target->text[0] = u'\0';
            return pyx::sOK;
        }
        const result_t code = target->Reserve(length);
        if (PYX_FAILED(code))
            return code;
        std::memcpy(target->text, source, length * sizeof(char16_t));
        target->length = length;
        target->text[length] = u'\0';
        return pyx::sOK;
    }

    std::vector<cSerializable*> m_created;
};

struct TestFilterPath
{
    bool isRecursive = false;
    pyx::string16_t path;
};

struct TestProfile
{
    bool isExtensionsExcluded = true;
    bool isCaseSensitive = true;
    pyx::types::vector_t<pyx::string16_t> extensions;
    pyx::types::vector_t<TestFilterPath> paths;
    pyx::types::vector_t<pyx::string16_t> excludeMasks;
};

std::u16string Str(const pyx::string16_t& s)
{
    return std::u16string(s.data(), s.size());
}

class BrennImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BrennRoot = &m_core;
        m_profile.extensions.push_back(pyx::string16_t(u"exe"));
        TestFilterPath old;
        old.path = pyx::string16_t(u"C:\\old\\");
        m_profile.paths.push_back(old);
        m_profile.excludeMasks.push_back(pyx::string16_t(u"*.old"));
    }
    void TearDown() override { BrennRoot = nullptr; }

    void ExpectProfileUntouched() const
    {
        ASSERT_EQ(m_profile.paths.size(), 1u);
        EXPECT_EQ(Str(m_profile.paths[0].path), u"C:\\old\\");
        ASSERT_EQ(m_profile.excludeMasks.size(), 1u);
        EXPECT_EQ(Str(m_profile.excludeMasks[0]), u"*.old");
    }

    FakeCore m_core;
    TestProfile m_profile;
    const pyx::string16_t m_path{u"/home/admin/exclusions.dat"};
};

TEST_F(BrennImportTest, FoldersBecomePathsAndEverythingElseMasks)
{
    m_core.records = {{u"C:\\Temp\\", 0, 1},
                      {u"D:/data/", 1, 1},
                      {u"*.tmp", 1, 1},
                      {u"", 1, 1},
                      {u"report.doc", 0, 1}};
    ASSERT_EQ(ImportBrennExclusions(m_path, m_profile), pyx::sOK);

    ASSERT_EQ(m_profile.paths.size(), 2u);
    EXPECT_EQ(Str(m_profile.paths[0].path), u"C:\\Temp\\") << "the separator stays";
    EXPECT_FALSE(m_profile.paths[0].isRecursive);
    EXPECT_EQ(Str(m_profile.paths[1].path), u"D:/data/");
    EXPECT_TRUE(m_profile.paths[1].isRecursive);
    ASSERT_EQ(m_profile.excludeMasks.size(), 2u);
    EXPECT_EQ(Str(m_profile.excludeMasks[0]), u"*.tmp");
    EXPECT_EQ(Str(m_profile.excludeMasks[1]), u"report.doc");
    // The members before the two lists stay as they were.
    EXPECT_TRUE(m_profile.isExtensionsExcluded);
    ASSERT_EQ(m_profile.extensions.size(), 1u);

    // The file was named to the core as UTF-16 text, and the IO closed.
    EXPECT_EQ(m_core.io.name, u"/home/admin/exclusions.dat");
    EXPECT_EQ(m_core.io.lastProperty, 0x20900040u);
    EXPECT_EQ(m_core.io.lastCodePage, 1200u);
    EXPECT_EQ(m_core.io.closes, 1);
}

TEST_F(BrennImportTest, DisabledRecordsAreNotImported)
{
    m_core.records = {{u"C:\\Skip\\", 1, 0}, {u"*.bak", 1, 0}, {u"*.log", 1, 1}};
    ASSERT_EQ(ImportBrennExclusions(m_path, m_profile), pyx::sOK);
    EXPECT_EQ(m_profile.paths.size(), 0u);
    ASSERT_EQ(m_profile.excludeMasks.size(), 1u);
    EXPECT_EQ(Str(m_profile.excludeMasks[0]), u"*.log");
}

TEST_F(BrennImportTest, AFileWithoutRecordsEmptiesBothLists)
{
    ASSERT_EQ(ImportBrennExclusions(m_path, m_profile), pyx::sOK);
    EXPECT_EQ(m_profile.paths.size(), 0u);
    EXPECT_EQ(m_profile.excludeMasks.size(), 0u);
}

TEST_F(BrennImportTest, DescriptorsAreRegisteredOncePerProcess)
{
    ASSERT_EQ(ImportBrennExclusions(m_path, m_profile), pyx::sOK);
    ASSERT_EQ(ImportBrennExclusions(m_path, m_profile), pyx::sOK);
    EXPECT_EQ(g_registrations, 3);
    EXPECT_EQ(Registry().size(), 3u);
    EXPECT_EQ(m_core.reads, 2);
}

TEST_F(BrennImportTest, TheHelperBufferGoesBackToTheHeap)
{
    m_core.records = {{u"*.tmp", 1, 1}};
    ASSERT_EQ(ImportBrennExclusions(m_path, m_profile), pyx::sOK);
    // What is left is the record the core created and the text of its mask.
    EXPECT_EQ(m_core.liveBlocks, 2);
}

struct MappingCase
{
    const char* step;
    uint32_t code;
    uint32_t expected;
};

class BrennMappingTest : public BrennImportTest, public ::testing::WithParamInterface<MappingCase>
{
};

TEST_P(BrennMappingTest, FailuresAreMappedAndLeaveTheProfile)
{
    const MappingCase& c = GetParam();
    const result_t code = static_cast<result_t>(c.code);
    const std::string step = c.step;
    if (step == "read")
        m_core.readAnswer = code;
    else if (step == "create")
        m_core.createAnswer = code;
    else if (step == "name")
        m_core.io.nameAnswer = code;
    else
        m_core.io.createDoneAnswer = code;
    m_core.records = {{u"*.tmp", 1, 1}};
    EXPECT_EQ(ImportBrennExclusions(m_path, m_profile), static_cast<result_t>(c.expected));
    ExpectProfileUntouched();
    EXPECT_EQ(m_core.io.closes, step == "create" ? 0 : 1) << "an opened IO is closed";
}

INSTANTIATE_TEST_SUITE_P(Results, BrennMappingTest,
                         ::testing::Values(MappingCase{"read", 0x80000045u, 0x80000045u},
                                           MappingCase{"read", 0x8000004Au, 0x8000004Au},
                                           MappingCase{"read", 0x800000C0u, 0x8000004Au},
                                           MappingCase{"read", 0x8000004Cu, 0x80010102u},
                                           MappingCase{"read", 0x800000C5u, 0x80010102u},
                                           MappingCase{"read", 0x80000046u, 0x80000040u},
                                           MappingCase{"create", 0x80000041u, 0x80000040u},
                                           MappingCase{"name", 0x8000004Cu, 0x80010102u},
                                           MappingCase{"done", 0x80000045u, 0x80000045u}));

TEST_F(BrennImportTest, APositiveReadResultCountsAsSuccess)
{
    m_core.readAnswer = 1;
    m_core.records = {{u"*.tmp", 1, 1}};
    EXPECT_EQ(ImportBrennExclusions(m_path, m_profile), pyx::sOK);
    EXPECT_EQ(m_profile.excludeMasks.size(), 1u);
}

TEST(BrennWithoutCoreTest, FailsWithoutAnyCallAndLeavesTheProfile)
{
    ASSERT_EQ(BrennRoot, nullptr);
    const int registrations = g_registrations;
    TestProfile profile;
    profile.excludeMasks.push_back(pyx::string16_t(u"*.old"));
    EXPECT_EQ(ImportBrennExclusions(pyx::string16_t(u"a.dat"), profile),
              static_cast<result_t>(0x80000040u));
    ASSERT_EQ(profile.excludeMasks.size(), 1u);
    EXPECT_EQ(g_registrations, registrations);

    // A core that appears later is used, and the registration happens then.
    FakeCore core;
    BrennRoot = &core;
    EXPECT_EQ(ImportBrennExclusions(pyx::string16_t(u"a.dat"), profile), pyx::sOK);
    BrennRoot = nullptr;
    EXPECT_EQ(Registry().size(), 3u);
}

// --- Brenn memory and records -----------------------------------------------------------

class BrennRecordTest : public ::testing::Test
{
protected:
    void SetUp() override { BrennRoot = &m_core; }
    void TearDown() override
    {
        BrennRoot = nullptr;
        EXPECT_EQ(m_core.liveBlocks, 0) << "a Brenn buffer was not freed";
    }

    FakeCore m_core;
};

TEST_F(BrennRecordTest, StringsGrowByHalfOnceTheyHaveABuffer)
{
    cStringObj s;
    EXPECT_EQ(s.Reserve(4), pyx::sOK);
    EXPECT_EQ(s.capacity, 4u);
    EXPECT_EQ(s.Reserve(3), pyx::sOK);
    EXPECT_EQ(s.capacity, 4u);
    EXPECT_EQ(s.Reserve(10), pyx::sOK);
    EXPECT_EQ(s.capacity, 15u);
    cStringObj other;
    ASSERT_EQ(other.AssignText(u"abc", brenn::kCodePageUtf16), pyx::sOK);
    ASSERT_EQ(s.Assign(other), pyx::sOK);
    EXPECT_EQ(Text(s), u"abc");
    EXPECT_EQ(s.text[3], u'\0');
    cStringObj empty;
    ASSERT_EQ(s.Assign(empty), pyx::sOK);
    EXPECT_EQ(s.length, 0u);
    EXPECT_EQ(s.text[0], u'\0');
    s.Free();
    other.Free();
    EXPECT_EQ(s.text, nullptr);
    EXPECT_EQ(s.capacity, 0u);
}

TEST_F(BrennRecordTest, StringVectorsResizeAndFreeTheirElements)
{
    cStringVector v;
    ASSERT_EQ(v.Resize(3), pyx::sOK);
    EXPECT_EQ(v.Count(), 3u);
    EXPECT_EQ(v.At(2).text, nullptr) << "new elements are zero";
    ASSERT_EQ(v.At(2).AssignText(u"task", brenn::kCodePageUtf16), pyx::sOK);
    ASSERT_EQ(v.Resize(2), pyx::sOK);
    EXPECT_EQ(m_core.liveBlocks, 1) << "the cut element's text was freed";
    v.Release();
    EXPECT_EQ(v.buffer, nullptr);
}

TEST_F(BrennRecordTest, RecordsCopyOnlyFromTheirOwnType)
{
    cDetectExclude source;
    source.Enable = 0;
    ASSERT_EQ(source.Description.AssignText(u"temp", brenn::kCodePageUtf16), pyx::sOK);
    ASSERT_EQ(source.Object.Mask.AssignText(u"C:\\Temp\\", brenn::kCodePageUtf16), pyx::sOK);
    source.Object.Recurse = 0;
    ASSERT_EQ(source.TaskList.Resize(1), pyx::sOK);
    ASSERT_EQ(source.TaskList.At(0).AssignText(u"scan", brenn::kCodePageUtf16), pyx::sOK);

    cDetectExclude target;
    ASSERT_EQ(source.CopyTo(&target, true), pyx::sOK);
    EXPECT_EQ(target.Enable, 0u);
    EXPECT_EQ(Text(target.Description), u"temp");
    EXPECT_EQ(Text(target.Object.Mask), u"C:\\Temp\\");
    EXPECT_EQ(target.Object.Recurse, 0u);
    ASSERT_EQ(target.TaskList.Count(), 1u);
    EXPECT_EQ(Text(target.TaskList.At(0)), u"scan");

    cObjectPathMask mask;
    EXPECT_EQ(target.CopyFrom(&mask, true, false), static_cast<result_t>(0x800000C0u));
    EXPECT_EQ(target.CopyFrom(&mask, false, false), pyx::eInvalidType);
    EXPECT_EQ(target.CopyFrom(&source, false, true), pyx::sOK) << "check only";
}

TEST_F(BrennRecordTest, ResetGoesBackToDefaultsAndKeepsTheHeaderWord)
{
    // The registered descriptors of the core are those of the import.
    for (const brenn::DescriptorList* item = brenn::RecordDescriptors(); item; item = item->next)
        Registry()[item->entry->typeId] = item->entry;
    cDetectExclude record;
    record.m_header = 7;
    record.Enable = 0;
    ASSERT_EQ(record.Object.Mask.AssignText(u"x", brenn::kCodePageUtf16), pyx::sOK);
    record.ResetToDefaults();
    EXPECT_EQ(record.m_header, 7u);
    EXPECT_EQ(record.Enable, 1u);
    EXPECT_EQ(record.Object.Mask.length, 0u);
    EXPECT_EQ(record.Object.Recurse, 1u);
}

TEST(BrennMemoryWithoutCoreTest, StringsCannotGrow)
{
    ASSERT_EQ(BrennRoot, nullptr);
    cStringObj s;
    EXPECT_EQ(s.Reserve(1), pyx::eNotInitialized);
    EXPECT_EQ(s.text, nullptr);
}

TEST(BrennDescriptorTest, TablesDescribeTheCompiledRecords)
{
    const brenn::DescriptorList* list = brenn::RecordDescriptors();
    const uint32_t ids[] = {0x135500u, 0xF0F00u, 0xF0700u};
    const uint32_t sizes[] = {sizeof(cSerializableHelper), sizeof(cDetectExclude),
                              sizeof(cObjectPathMask)};
    for (int i = 0; i < 3; ++i, list = list->next) {
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->entry->typeId, ids[i]);
        EXPECT_EQ(list->entry->size, sizes[i]);
        EXPECT_EQ(list->entry->name, nullptr);
        EXPECT_NE(list->entry->helper, nullptr);
    }
    EXPECT_EQ(list, nullptr);

    const pyx::SerObjFieldRecord* fields = brenn::RecordDescriptors()->next->entry->fields;
    struct
    {
        uint32_t type;
        const char* name;
        uint32_t flags;
        uint32_t offset;
    } expected[] = {
        {0x6, "Enable", 0x20000000u, pyx::SerMemberOffset(&cDetectExclude::Enable)},
        {0x4, "Triggers", 0x20000000u, pyx::SerMemberOffset(&cDetectExclude::Triggers)},
        {0x38, "Description", 0x20000000u, pyx::SerMemberOffset(&cDetectExclude::Description)},
        {0xF0700, "Object", 0x20000000u, pyx::SerMemberOffset(&cDetectExclude::Object)},
        {0x38, "VerdictMask", 0x20000000u, pyx::SerMemberOffset(&cDetectExclude::VerdictMask)},
        {0xF0700, "VerdictPath", 0x20000000u, pyx::SerMemberOffset(&cDetectExclude::VerdictPath)},
        {0x38, "TaskList", 0x20u, pyx::SerMemberOffset(&cDetectExclude::TaskList)},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(fields->type, e.type);
        EXPECT_STREQ(fields->name, e.name);
        EXPECT_EQ(fields->flags, e.flags);
        EXPECT_EQ(fields->offset, e.offset);
        ++fields;
    }
    EXPECT_EQ(fields->flags, pyx::kSerFieldTableEnd);
    EXPECT_NE(fields[-1].helper, nullptr) << "the task list has its vector routines";
}

TEST(BrennDescriptorTest, HelpersCreateCopiesThroughTheAllocatorAndNeverMove)
{
    FakeCore core;
    BrennRoot = &core;
    {
        cObjectPathMask source;
        ASSERT_EQ(source.Mask.AssignText(u"*.tmp", brenn::kCodePageUtf16), pyx::sOK);
        source.Recurse = 0;
        struct MallocAllocator final : pyx::IAllocator
        {
            uint32_t AddRef() override { return 1; }
            uint32_t Release() override { return 1; }
            result_t QueryInterface(pyx::iid_t, void**) override { return pyx::eNotImplemented; }
            void* Alloc(uint32_t size) override { return std::malloc(size); }
            void* Realloc(void* block, uint32_t size) override { return std::realloc(block, size); }
            void Free(void* block) override { std::free(block); }
        } allocator;
        auto* helper = BrennSerObjDescriptorImpl<cObjectPathMask>::Instance();
        void* copy = helper->Create(&source, &allocator);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(Text(static_cast<cObjectPathMask*>(copy)->Mask), u"*.tmp");
        EXPECT_EQ(static_cast<cObjectPathMask*>(copy)->Recurse, 0u);
        EXPECT_FALSE(helper->Move(&source, copy));
        helper->Destroy(copy);
        allocator.Free(copy);
    }
    BrennRoot = nullptr;
    EXPECT_EQ(core.liveBlocks, 0);
}

// --- slot numbers -------------------------------------------------------------------------

// Calls slot `slot` of the interface at `object` the way a binary caller of
// the core's ABI does.
template <class R, class... Args> R CallSlot(void* object, unsigned slot, Args... args)
{
    using Function = R (*)(void*, Args...);
    void** table = *static_cast<void***>(object);
    return reinterpret_cast<Function>(table[slot])(object, args...);
}

TEST(BrennSlotTest, InterfacesKeepTheCoreSlotNumbers)
{
    FakeCore core;
    brenn::IRoot* root = &core;
    brenn::IRootSystem* system = &core;
    void* routine = nullptr;
    EXPECT_EQ((CallSlot<result_t>(root, 14, &routine, 38u, 0x0A02700Bu, 0u)), pyx::sOK);
    EXPECT_NE(routine, nullptr);
    const pyx::SerObjDescriptorEntry* found = nullptr;
    EXPECT_EQ((CallSlot<result_t>(root, 29, &found, 0x12345678u)), pyx::eNotFound);
    EXPECT_EQ((CallSlot<result_t>(root, 36, static_cast<cSerializable**>(nullptr),
                                  static_cast<brenn::IoObject*>(nullptr), 0u, 0u)),
              pyx::eInvalidArgument);
    EXPECT_EQ(core.reads, 1);
    const pyx::SerObjDescriptorEntry probe = {0x7777u, nullptr, 0, nullptr, nullptr};
    EXPECT_EQ((CallSlot<result_t>(root, 27, &probe)), pyx::sOK);
    EXPECT_EQ(Registry().count(0x7777u), 1u);
    Registry().erase(0x7777u);
    --g_registrations;

    brenn::IoObject* io = nullptr;
    EXPECT_EQ((CallSlot<result_t>(system, 19, &io, 13u, 7u, 0u)), pyx::sOK);
    EXPECT_EQ(io, &core.io);
    void* block = nullptr;
    EXPECT_EQ((CallSlot<result_t>(system, 52, &block, 16u)), pyx::sOK);
    EXPECT_EQ((CallSlot<result_t>(system, 53, &block, block, 32u)), pyx::sOK);
    EXPECT_EQ((CallSlot<result_t>(system, 54, block)), pyx::sOK);
    EXPECT_EQ(core.liveBlocks, 0);

    brenn::IIoSystem* ioSystem = &core.io;
    EXPECT_EQ((CallSlot<result_t>(ioSystem, 23)), pyx::sOK);
    EXPECT_EQ(core.io.closes, 1);
    core.io.createDoneAnswer = pyx::eAccessDenied;
    EXPECT_EQ((CallSlot<result_t>(ioSystem, 20)), pyx::eAccessDenied);
    const char16_t name[] = u"f";
    EXPECT_EQ((CallSlot<result_t>(ioSystem, 58, static_cast<uint32_t*>(nullptr), 0x20900040u,
                                  static_cast<const void*>(name), 2u, 1200u)),
              pyx::sOK);
    EXPECT_EQ(core.io.name, u"f");
}

} // namespace
