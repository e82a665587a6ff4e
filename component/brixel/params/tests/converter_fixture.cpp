/*
 * Builds descriptor tables by hand for the four test structures and sets up the converter that the
 * tests run against. The tables are constructed once, on first use, and shared by all fixtures,
 * while each fixture registers them in its own services together with the test support's
 * descriptors. The remaining helpers look up descriptors, make holders and read console trees
 * back, so that tests can compare names and values.
 */
#include "converter_fixture.h"

#include <pyx/serializable_vector.h>
#include <testsupport/counting_allocator.h>

#include <cstddef>
#include <map>

namespace paramstest {

namespace {

using pyx::SerObjFieldRecord;
using testsupport::MakeField;
namespace flags = pyx::serflags;

struct Tables
{
    // The tables point into each other: the "s" field at this record, the entries at the vectors'
    // buffers. Neither the object nor its vectors may be copied, moved or grown once the
    // constructor is done.
    pyx::SerObjTypeRecord innerRecord;
    std::vector<SerObjFieldRecord> innerFields, outerFields, listsFields, narrowFields;
    std::map<pyx::types::serid_t, pyx::SerObjDescriptorEntry> entries;

    Tables()
    {
        // Takes the address of the descriptor pointer, not its value, so the record can be built
        // before Inner's entry exists; the last statement of the constructor fills the pointer in.
        innerRecord = testsupport::MakeTypeRecord(flags::EmbeddedStruct, sizeof(Inner), nullptr,
                                                  &pyx::SerObjDescriptorPointer<Inner>::value);
        // Tables are handed on as a bare data() pointer without a length, so each one needs the
        // end record.
        innerFields = {MakeField(0x26, "b", 0, offsetof(Inner, b), 1), pyx::SerFieldTableEnd()};
        outerFields = {
            MakeField(0x12, "a", 0, offsetof(Outer, a), 4),
            MakeField(kInnerId, "s", flags::EmbeddedStruct, offsetof(Outer, s), 0, &innerRecord),
            pyx::SerFieldTableEnd()};
        listsFields = {
            MakeField(kInnerId, "items", flags::StructVector, offsetof(Lists, items),
                      sizeof(pyx::types::vector_t<Inner>),
                      pyx::SerVectorHelperImpl<pyx::types::vector_t<Inner>>::Instance()),
            MakeField(0x12, "numbers", flags::BasicVector, offsetof(Lists, numbers),
                      sizeof(pyx::types::vector_t<int32_t>),
                      pyx::SerVectorHelperImpl<pyx::types::vector_t<int32_t>>::Instance()),
            MakeField(kInnerId, "held", flags::ModeHolder, offsetof(Lists, held),
                      sizeof(pyx::anydescrptr_holder_t<void>)),
            pyx::SerFieldTableEnd()};
        narrowFields = {
            MakeField(0x07, "i8", 0, offsetof(Narrow, i8), 1),
            MakeField(0x02, "u8", 0, offsetof(Narrow, u8), 1),
            MakeField(0x11, "i16", 0, offsetof(Narrow, i16), 2),
            MakeField(0x03, "u16", 0, offsetof(Narrow, u16), 2),
            MakeField(0x05, "u64", 0, offsetof(Narrow, u64), 8),
            MakeField(0x27, "when", 0, offsetof(Narrow, when), sizeof(pyx::datetime_t)),
            MakeField(0x21, "narrow", 0, offsetof(Narrow, narrow), sizeof(pyx::types::string8_t)),
            MakeField(0x40, "wide", 0, offsetof(Narrow, wide), sizeof(pyx::string16_t)),
            MakeField(0x0F, "bytes", flags::Vector, offsetof(Narrow, bytes),
                      sizeof(pyx::types::byte_vector_t)),
            pyx::SerFieldTableEnd()};
        // The field vectors must be complete by now, since each entry keeps the buffer address it
        // is given.
        entries.emplace(kInnerId,
                        testsupport::MakeEntry<Inner>(kInnerId, "Inner", innerFields.data()));
        entries.emplace(kOuterId,
                        testsupport::MakeEntry<Outer>(kOuterId, "Outer", outerFields.data()));
        entries.emplace(kListsId,
                        testsupport::MakeEntry<Lists>(kListsId, "Lists", listsFields.data()));
        entries.emplace(kNarrowId,
                        testsupport::MakeEntry<Narrow>(kNarrowId, "Narrow", narrowFields.data()));
        // Map nodes stay in place when others are inserted, so this address and those returned by
        // Descriptor hold for the life of the tables.
        pyx::SerObjDescriptorPointer<Inner>::value = &entries.at(kInnerId);
    }
};

const Tables& GetTables()
{
    static const Tables tables;
    return tables;
}

} // namespace

const pyx::SerObjDescriptorEntry* Descriptor(pyx::types::serid_t id)
{
    const auto& entries = GetTables().entries;
    auto found = entries.find(id);
    // Ids outside the four local ones fall through to the test support's descriptors.
    return found == entries.end() ? testsupport::rt::Descriptor(id) : &found->second;
}

pyx::anydescrptr_holder_t<void> MakeHolder(const pyx::SerObjDescriptorEntry* descriptor)
{
    pyx::anydescrptr_holder_t<void> holder;
    // The holder receives the allocator that created the object, along with the descriptor.
    holder.Take(descriptor->helper->Create(nullptr, testsupport::rt::FixtureAllocator()),
                descriptor, testsupport::rt::FixtureAllocator());
    return holder;
}

std::vector<std::u16string> Names(const VDPAR::Params& params)
{
    VDSTD::AKWSTRARR names;
    params.GetNames(&names);
    std::vector<std::u16string> out;
    // Each name is copied into a string of its own, because the array is freed before returning.
    for (uint32_t i = 0; i < names.count; ++i)
        out.emplace_back(names.items[i]);
    VDSTD_FreeArrayWSTR(&names);
    return out;
}

CAutoPtr<VDPAR::Value> At(VDPAR::Params* root, const std::u16string& path)
{
    CAutoPtr<VDPAR::Params> current = CAutoPtr<VDPAR::Params>::Share(root);
    size_t start = 0;
    while (current) {
        const size_t slash = path.find(u'/', start);
        // For "s/VDPRSS_Val" the first pass finds the slash at 1, takes "s" and moves start to 2.
        // The second finds none, and substr clips the oversized length to the end, giving
        // "VDPRSS_Val".
        const std::u16string name = path.substr(start, slash - start);
        VDPAR::Value* value = nullptr;
        if (!current->TryGetValue(name.c_str(), &value))
            return CAutoPtr<VDPAR::Value>();
        CAutoPtr<VDPAR::Value> held(value);
        if (slash == std::u16string::npos)
            return held;
        // A path that continues below a value that is not a container yields null, just like a
        // missing name.
        if (held->GetType() != VDPAR::Value::PARAMS_T)
            return CAutoPtr<VDPAR::Value>();
        current.Attach(held->GetParams());
        start = slash + 1;
    }
    return CAutoPtr<VDPAR::Value>();
}

pyx::string16_t Path(const char16_t* text)
{
    return pyx::string16_t(text);
}

ConverterTest::ConverterTest()
{
    for (const pyx::SerObjDescriptorEntry* entry : testsupport::rt::AllDescriptors())
        services.registry.Register(entry);
    for (const auto& entry : GetTables().entries)
        services.registry.Register(&entry.second);
    // The sink captures this fixture, so it must not outlive it; the destructor removes it.
    VDERR::SetFailureSink([this](const VDERR::FailureRecord& r) { failures.push_back(r); });
    ConverterObject* object = nullptr;
    // EXPECT_EQ records a failure but does not stop the constructor, so object can still be null
    // here and the destructor checks for that.
    EXPECT_EQ(ConverterObject::CreateObject(&services.locator, &object), 0);
    m_converter = object;
}

std::string ConverterTest::Traces() const
{
    std::string text;
    // Every line starts with a newline, so the text can be appended directly to a failure message;
    // level 2 with text "x" gives a line break and "2: x".
    for (const testsupport::TracedLine& line : services.tracer.Lines())
        text += "\n" + std::to_string(line.level) + ": " + line.text;
    return text;
}

ConverterTest::~ConverterTest()
{
    // The converter goes first, while the services it was created with still exist and the sink
    // still records failures; members are destroyed only after this body.
    if (m_converter)
        m_converter->Release();
    VDERR::SetFailureSink(nullptr);
}

} // namespace paramstest
