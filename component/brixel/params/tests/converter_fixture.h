// The services, descriptors and converter the params tests share.
#pragma once

#include <brixel/omnideck/params_converter.h>
#include <console/vdpar.h>
#include <pyx/object.h>
#include <testsupport/meta_info.h>
#include <testsupport/roundtrip_cases.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace paramstest {

using ConverterObject = pyx::Object<brixel::omnideck::ParamsConverter, pyx::LocatorObjectFactory>;
using VDSTD::CAutoPtr;

// The Part's small policy example: an int a and a structure s with a bool b.
struct Inner
{
    bool b = false;
};
struct Outer
{
    int32_t a = 0;
    Inner s;
};
// Vectors of structures and of values, and a holder.
struct Lists
{
    pyx::types::vector_t<Inner> items;
    pyx::types::vector_t<int32_t> numbers;
    pyx::anydescrptr_holder_t<void> held;
};
// Narrow integers and a date-time, for the conversion tables.
struct Narrow
{
    int8_t i8 = 0;
    uint8_t u8 = 0;
    int16_t i16 = 0;
    uint16_t u16 = 0;
    uint64_t u64 = 0;
    pyx::datetime_t when{116444736000000000ULL}; // the epoch: a date the console keeps
    pyx::types::string8_t narrow;
    pyx::string16_t wide;
    pyx::types::byte_vector_t bytes;
};

constexpr pyx::types::serid_t kInnerId = 0x7E571001u;
constexpr pyx::types::serid_t kOuterId = 0x7E571002u;
constexpr pyx::types::serid_t kListsId = 0x7E571003u;
constexpr pyx::types::serid_t kNarrowId = 0x7E571004u;

const pyx::SerObjDescriptorEntry* Descriptor(pyx::types::serid_t id);

// A holder owning a default structure of `descriptor`'s type.
pyx::anydescrptr_holder_t<void> MakeHolder(const pyx::SerObjDescriptorEntry* descriptor);

std::vector<std::u16string> Names(const VDPAR::Params& params);
// The value at a "/"-separated path of container names, or null.
CAutoPtr<VDPAR::Value> At(VDPAR::Params* root, const std::u16string& path);

pyx::string16_t Path(const char16_t* text);

class ConverterTest : public ::testing::Test
{
public:
    // Every traced line, for failure messages.
    std::string Traces() const;

protected:
    ConverterTest();
    ~ConverterTest() override;

    brixel::omnideck::IParamsConverter& converter() { return *m_converter; }
    testsupport::SerializationServices services;
    std::vector<VDERR::FailureRecord> failures;

private:
    brixel::omnideck::IParamsConverter* m_converter = nullptr;
};

} // namespace paramstest
