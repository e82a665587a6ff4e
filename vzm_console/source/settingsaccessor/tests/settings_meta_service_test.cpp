#include <framework/tests/service_host_fixture.h>
#include <settingsaccessor/settings_meta_service.h>

#include <gtest/gtest.h>

namespace {

framework::FieldPathList Paths(std::initializer_list<const char16_t*> paths)
{
    framework::FieldPathList list;
    for (const char16_t* path : paths)
        list.push_back(pyx::string16_t(path));
    return list;
}

class SettingsMetaServiceTest : public ::testing::Test
{
protected:
    ~SettingsMetaServiceTest() override { services::FreeSettingsMetaService(); }
    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices host;
};

TEST_F(SettingsMetaServiceTest, TrailingSegmentsOfStoredPaths)
{
    auto service = services::CreateSettingsMetaService(Paths({u"a.b.c"}), Paths({}), false);
    const struct
    {
        const char16_t* path;
        bool readOnly;
    } cases[] = {
        {u"c", true},     {u"b.c", true},      {u"b/c", true},      {u"a\\b.c", true},
        {u"a.b.c", true}, {u"a..b//c", true},  {u"a./\\b.c", true}, {u"a", false},
        {u"a.b", false},  {u"x.a.b.c", false}, {u"C", false},       {u"", false},
        {u"b.c.", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(service->IsReadOnly(pyx::string16_t(c.path)), c.readOnly)
            << std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path));

    // An empty path is read-only only below a stored path that ends with a
    // separator (or is empty).
    auto trailing = services::CreateSettingsMetaService(Paths({u"a.b."}), Paths({}), false);
    EXPECT_TRUE(trailing->IsReadOnly(pyx::string16_t(u"")));
    EXPECT_TRUE(trailing->IsReadOnly(pyx::string16_t(u"b.")));
    EXPECT_FALSE(trailing->IsReadOnly(pyx::string16_t(u"b")));
}

TEST_F(SettingsMetaServiceTest, BothListsInOneTreeAndTheFlag)
{
    auto empty = services::CreateSettingsMetaService(Paths({}), Paths({}), true);
    EXPECT_FALSE(empty->IsReadOnly(pyx::string16_t(u"a")));
    EXPECT_TRUE(empty->GetIsRbackReadonly());

    host.Clear();
    auto service =
        services::CreateSettingsMetaService(Paths({u"x.y"}), Paths({u"x.y", u"p/q"}), false);
    EXPECT_TRUE(service->IsReadOnly(pyx::string16_t(u"y")));
    EXPECT_TRUE(service->IsReadOnly(pyx::string16_t(u"p.q")));
    EXPECT_FALSE(service->GetIsRbackReadonly());
    EXPECT_EQ(host.Find("SettingsMetaService: Add Rbac Readonly: x.y").size(), 1u);
    EXPECT_EQ(host.Find("SettingsMetaService: Add Locked: x.y").size(), 1u);

    // The last creation is current; an older one can be made current again.
    EXPECT_EQ(services::GetSettingsMetaService(), service);
    services::SetCurrentSettingsMetaService(empty);
    EXPECT_EQ(services::GetSettingsMetaService(), empty);
    services::FreeSettingsMetaService();
    EXPECT_FALSE(services::GetSettingsMetaService());
}

} // namespace
