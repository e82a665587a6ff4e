// The shared round-trip table through the converter, in both forms, with
// the real engine.
#include "converter_fixture.h"

#include <map>

namespace paramstest {
namespace {

using brixel::omnideck::FieldPaths;
using VDPAR::Params;

enum class Form
{
    Plain,
    Policy,
};

struct RoundTripParam
{
    Form form;
    testsupport::RoundTripCase roundTrip;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RoundTripParam. Without it a failing case would be shown as raw bytes.
void PrintTo(const RoundTripParam& param, std::ostream* os)
{
    *os << (param.form == Form::Plain ? "plain " : "policy ") << param.roundTrip.name;
}

// What the console cannot carry: the cases refused, with the code.
const std::map<std::string, pyx::result_t>& ExpectedRefusals()
{
    // The keys are names from the shared table, so renaming a case there requires the same change
    // here.
    static const std::map<std::string, pyx::result_t> refusals = {
        // A default date-time is the not-a-date value, which no console
        // date-time stands for.
        {"DefaultBasics", pyx::eNotMatched},
        // Keyed elements are named by their keys; console array elements
        // have indices only (a broken check in the array storage).
        {"Vectors", static_cast<pyx::result_t>(0x80000072u)},
    };
    return refusals;
}

class ConverterRoundTrip : public ConverterTest,
                           public ::testing::WithParamInterface<RoundTripParam>
{
};

// A case ends in one of three ways: the console form refuses it with the exact code listed above,
// the table expects storing to fail and any failure will do, or the structure must survive the
// full trip.
TEST_P(ConverterRoundTrip, RestoresWhatWasStored)
{
    const RoundTripParam& param = GetParam();
    const testsupport::RoundTripCase& roundTrip = param.roundTrip;
    pyx::anydescrptr_holder_t<void> stored = MakeHolder(roundTrip.descriptor);
    roundTrip.fill(stored.get());

    CAutoPtr<Params> params;
    // Both input lists stay empty, so the policy form is written with no field mandatory or
    // locked.
    FieldPaths mandatory, locked, readMandatory, readLocked;
    const pyx::result_t store =
        param.form == Form::Plain
            ? converter().StructureToParams(stored, params)
            : converter().StructureToPolicyParams(stored, mandatory, locked, params);
    // Looked up before the table's own storeResult, so a listed case is held to its exact code.
    auto refused = ExpectedRefusals().find(roundTrip.name);
    if (refused != ExpectedRefusals().end()) {
        EXPECT_EQ(store, refused->second);
        return;
    }
    if (PYX_FAILED(roundTrip.storeResult)) {
        EXPECT_TRUE(PYX_FAILED(store));
        return;
    }
    ASSERT_EQ(store, 0) << std::hex << store << Traces();

    pyx::anydescrptr_holder_t<void> restored = MakeHolder(roundTrip.descriptor);
    CAutoPtr<Params> unsupported;
    const pyx::result_t read =
        param.form == Form::Plain
            ? converter().ParamsToStructure(params, 1, restored, unsupported)
            : converter().PolicyParamsToStructure(params, 1, restored, readMandatory, readLocked,
                                                  unsupported);
    ASSERT_EQ(read, 0) << std::hex << read << Traces();
    EXPECT_TRUE(roundTrip.same(stored.get(), restored.get()));
    // An empty handle shows that the reader consumed every entry the writer produced.
    EXPECT_FALSE(unsupported);
}

std::vector<RoundTripParam> AllParams()
{
    std::vector<RoundTripParam> params;
    for (Form form : {Form::Plain, Form::Policy})
        for (const testsupport::RoundTripCase& roundTrip : testsupport::RoundTripCases()) {
            params.push_back(RoundTripParam{form, roundTrip});
            if (roundTrip.name != "Vectors")
                continue;
            // Everything else of the filled vectors does travel.
            testsupport::RoundTripCase unkeyed = roundTrip;
            // The new name is not among the refusals, so this variant must pass the whole round
            // trip, while plain "Vectors" stops at its expected code.
            unkeyed.name = "VectorsWithoutKeys";
            // The original fill function is captured by value because the lambda outlives this
            // loop. It runs first, then the keyed elements are removed from its result.
            unkeyed.fill = [fill = roundTrip.fill](void* structure) {
                fill(structure);
                static_cast<testsupport::rt::Vectors*>(structure)->keyed.clear();
            };
            params.push_back(RoundTripParam{form, unkeyed});
        }
    return params;
}

// GoogleTest needs unique names made of letters, digits and underscores. The prefix separates the
// two forms of a case, and other characters are replaced, so "A-b" becomes "Plain_A_b".
std::string Name(const ::testing::TestParamInfo<RoundTripParam>& info)
{
    std::string name =
        (info.param.form == Form::Plain ? "Plain_" : "Policy_") + info.param.roundTrip.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Converter, ConverterRoundTrip, ::testing::ValuesIn(AllParams()), Name);

} // namespace
} // namespace paramstest
