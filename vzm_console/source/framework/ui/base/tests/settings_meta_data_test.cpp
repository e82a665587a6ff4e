/*
 * Checks that one SettingsMetaData object answers from whichever settings service is current at
 * the time of the call, and that its two queries can be found as slots by name. The current
 * service is shared state, so the first test clears it before and after its work.
 */
#include <framework/ui/base/settings_meta_data.h>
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

TEST(SettingsMetaData, FollowsTheCurrentService)
{
    services::FreeSettingsMetaService();
    ui::SettingsMetaData meta;
    EXPECT_FALSE(meta.IsReadOnly(QStringLiteral("a.b")));
    EXPECT_FALSE(meta.GetIsRbackReadonly());

    // Two configurators, each with its own service, current while one of
    // its pages is selected.
    const auto first =
        services::CreateSettingsMetaService(Paths({u"policy.lock"}), Paths({}), false);
    const auto second = services::CreateSettingsMetaService(Paths({}), Paths({u"task/x"}), true);
    // Creating a service also makes it current, so the second one answers here, although `meta` is
    // older than both.
    EXPECT_FALSE(meta.IsReadOnly(QStringLiteral("lock")));
    EXPECT_TRUE(meta.IsReadOnly(QStringLiteral("x")));
    EXPECT_TRUE(meta.GetIsRbackReadonly());
    services::SetCurrentSettingsMetaService(first);
    // The path was given to the service as "policy.lock" and is found with a slash too.
    EXPECT_TRUE(meta.IsReadOnly(QStringLiteral("policy/lock")));
    EXPECT_FALSE(meta.IsReadOnly(QStringLiteral("x")));
    EXPECT_FALSE(meta.GetIsRbackReadonly());
    services::FreeSettingsMetaService();
}

TEST(SettingsMetaData, ScriptsReachBothSlots)
{
    ui::SettingsMetaData meta;
    const QMetaObject* type = meta.metaObject();
    // indexOfSlot gives -1 for an unknown signature, so renaming a slot or changing its parameters
    // fails here.
    EXPECT_GE(type->indexOfSlot("IsReadOnly(QString)"), 0);
    EXPECT_GE(type->indexOfSlot("GetIsRbackReadonly()"), 0);
}

} // namespace
