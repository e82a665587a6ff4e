#include "services/networklist/network_list_helper.h"

#include <settingsaccessor/tests/console_fakes.h>

#include <gtest/gtest.h>

namespace {

using settingstest::Child;
using settingstest::Get;
using settingstest::Nested;
using settingstest::Tree;
using VDPAR::Params;
using VDSTD::CAutoPtr;

const char16_t* const kFlags[] = {u"MACHINES_LIST_FLAG", u"B_LIST_FLAG", u"Q_LIST_FLAG",
                                  u"TIF_LIST_FLAG"};

class NetworkListHelperTest : public ::testing::Test
{
protected:
    ~NetworkListHelperTest() override { services::FreeNetworkListHelper(); }

    CAutoPtr<Params> Build(Params* given)
    {
        CAutoPtr<Params> out;
        EXPECT_EQ(pyx::sOK, helper->BuildNetworkListParams(given, out));
        return out;
    }

    // The section as the helper writes it, with no stored values.
    static CAutoPtr<Params> Expected()
    {
        CAutoPtr<Params> values = Tree({});
        for (const char16_t* flag : kFlags)
            values->SetValue(flag, CAutoPtr<VDPAR::Value>(
                                       Nested(Tree({{u"VDPRSS_Val", VDPAR::CreateValue(true)},
                                                    {u"VDPRSS_Mnd", VDPAR::CreateValue(true)}})))
                                       .get());
        return Tree({{u"VDPRSS_Val", Nested(values)}, {u"VDPRSS_Mnd", VDPAR::CreateValue(false)}});
    }

    boost::shared_ptr<services::INetworkListHelper> helper = services::CreateNetworkListHelper();
};

TEST_F(NetworkListHelperTest, OneProcessWideHelper)
{
    EXPECT_EQ(helper, services::GetNetworkListHelper());
    EXPECT_EQ(helper, services::CreateNetworkListHelper());
    services::FreeNetworkListHelper();
    EXPECT_FALSE(services::GetNetworkListHelper());
}

TEST_F(NetworkListHelperTest, NoStoredSection)
{
    const CAutoPtr<Params> built = Build(nullptr);
    ASSERT_TRUE(built);
    EXPECT_EQ(0, built->Compare(Expected().get()));
    EXPECT_EQ(2u, built->GetCount());
    const CAutoPtr<Params> values = Child(built.get(), u"VDPRSS_Val");
    ASSERT_TRUE(values);
    // In this order.
    VDSTD::AKWSTRARR names{};
    values->GetNames(&names);
    ASSERT_EQ(4u, names.count);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(std::u16string(kFlags[i]), std::u16string(names.items[i]));
    VDSTD_FreeArrayWSTR(&names);
}

TEST_F(NetworkListHelperTest, StoredSectionsAreMergedIntoACopy)
{
    // A switched-off flag comes back on; other values survive.
    CAutoPtr<Params> stored = Expected();
    CAutoPtr<Params> values = Child(stored.get(), u"VDPRSS_Val");
    CAutoPtr<Params> b = Child(values.get(), u"B_LIST_FLAG");
    b->SetValue(u"VDPRSS_Val", CAutoPtr<VDPAR::Value>(VDPAR::CreateValue(false)).get());
    values->SetValue(u"FIFTH_LIST", CAutoPtr<VDPAR::Value>(Nested(Tree({}))).get());
    stored->SetValue(u"beside", CAutoPtr<VDPAR::Value>(VDPAR::CreateValue(int32_t(7))).get());
    stored->SetValue(u"VDPRSS_Mnd", CAutoPtr<VDPAR::Value>(VDPAR::CreateValue(true)).get());
    const CAutoPtr<Params> before(stored->Clone());

    const CAutoPtr<Params> built = Build(stored.get());
    EXPECT_EQ(0, stored->Compare(before.get())) << "the stored section is not changed";
    EXPECT_NE(0, built->Compare(stored.get()));
    EXPECT_TRUE(Child(Child(built.get(), u"VDPRSS_Val").get(), u"FIFTH_LIST"));
    EXPECT_EQ(7, Get(built.get(), u"beside")->GetInt());
    EXPECT_FALSE(Get(built.get(), u"VDPRSS_Mnd")->GetBool());
    EXPECT_TRUE(
        Get(Child(Child(built.get(), u"VDPRSS_Val").get(), u"B_LIST_FLAG").get(), u"VDPRSS_Val")
            ->GetBool());

    // A section that already is the result comes back equal.
    const CAutoPtr<Params> again = Build(built.get());
    EXPECT_EQ(0, again->Compare(built.get()));
}

TEST_F(NetworkListHelperTest, AFlagStoredAsAPlainValueBecomesAContainer)
{
    CAutoPtr<Params> values = Tree({{u"Q_LIST_FLAG", VDPAR::CreateValue(false)}});
    CAutoPtr<Params> stored = Tree({{u"VDPRSS_Val", Nested(values)}});
    const CAutoPtr<Params> built = Build(stored.get());
    EXPECT_EQ(0, built->Compare(Expected().get()));
}

} // namespace
