#include "converter_fixture.h"

#include <brixel/omnideck/params_utils.h>

namespace paramstest {
namespace {

using brixel::omnideck::FieldPaths;
using VDPAR::Params;
using VDPAR::Value;

TEST_F(ConverterTest, PolicyExampleWritesTheWrappedTree)
{
    pyx::anydescrptr_holder_t<void> holder = MakeHolder(Descriptor(kOuterId));
    Outer& outer = *static_cast<Outer*>(holder.get());
    outer.a = 5;
    outer.s.b = true;
    FieldPaths mandatory, locked;
    mandatory.push_back(Path(u"a"));
    locked.push_back(Path(u"s.b"));
    CAutoPtr<Params> params;
    ASSERT_EQ(converter().StructureToPolicyParams(holder, mandatory, locked, params), 0);
    ASSERT_TRUE(params);

    struct Row
    {
        const char16_t* path;
        int type;
        int64_t value; // bools and ints
    };
    const Row rows[] = {
        {u"VDPRSS_Val", Value::PARAMS_T, 0},
        {u"VDPRSS_Val/a", Value::PARAMS_T, 0},
        {u"VDPRSS_Val/a/VDPRSS_Val", Value::INT_T, 5},
        {u"VDPRSS_Val/a/VDPRSS_Mnd", Value::BOOL_T, 1},
        {u"VDPRSS_Val/a/VDPRSS_ValLck", Value::BOOL_T, 0},
        {u"VDPRSS_Val/s", Value::PARAMS_T, 0},
        {u"VDPRSS_Val/s/VDPRSS_Val", Value::PARAMS_T, 0},
        {u"VDPRSS_Val/s/VDPRSS_Val/b", Value::PARAMS_T, 0},
        {u"VDPRSS_Val/s/VDPRSS_Val/b/VDPRSS_Val", Value::BOOL_T, 1},
        {u"VDPRSS_Val/s/VDPRSS_Val/b/VDPRSS_Mnd", Value::BOOL_T, 0},
        {u"VDPRSS_Val/s/VDPRSS_Val/b/VDPRSS_ValLck", Value::BOOL_T, 1},
        {u"VDPRSS_Val/s/VDPRSS_Mnd", Value::BOOL_T, 0},
        {u"VDPRSS_Val/s/VDPRSS_ValLck", Value::BOOL_T, 0},
        {u"VDPRSS_Mnd", Value::BOOL_T, 0},
        {u"VDPRSS_ValLck", Value::BOOL_T, 0},
    };
    for (const Row& row : rows) {
        const std::u16string path(row.path);
        CAutoPtr<Value> value = At(params.get(), path);
        ASSERT_TRUE(value) << std::string(path.begin(), path.end());
        EXPECT_EQ(value->GetType(), row.type) << std::string(path.begin(), path.end());
        if (row.type == Value::BOOL_T) {
            EXPECT_EQ(value->GetBool(), row.value != 0) << std::string(path.begin(), path.end());
        } else if (row.type == Value::INT_T) {
            EXPECT_EQ(value->GetInt(), row.value);
        }
    }
    EXPECT_EQ(Names(*params),
              (std::vector<std::u16string>{u"VDPRSS_Val", u"VDPRSS_Mnd", u"VDPRSS_ValLck"}));

    pyx::anydescrptr_holder_t<void> read = MakeHolder(Descriptor(kOuterId));
    FieldPaths readMandatory, readLocked;
    CAutoPtr<Params> unsupported;
    ASSERT_EQ(converter().PolicyParamsToStructure(params, 1, read, readMandatory, readLocked,
                                                  unsupported),
              0);
    EXPECT_FALSE(unsupported);
    EXPECT_EQ(static_cast<Outer*>(read.get())->a, 5);
    EXPECT_TRUE(static_cast<Outer*>(read.get())->s.b);
    ASSERT_EQ(readMandatory.size(), 1u);
    EXPECT_TRUE(readMandatory[0] == Path(u"a"));
    ASSERT_EQ(readLocked.size(), 1u);
    EXPECT_TRUE(readLocked[0] == Path(u"s.b"));
}

} // namespace
} // namespace paramstest
