#include <qt/common/profiles/profile_templates.h>

#include <profile_store_schema/structures.h>

#include <gtest/gtest.h>

namespace {

TEST(ProfileTemplatesTest, CreationParametersCarryTheProfileAlone)
{
    using Settings = vzm::profile_store::AvProtectionSettings;
    auto profile =
        boost::make_shared<framework::CProfile<Settings>>(pyx::anydescrptr_holder_t<void>());
    const auto parameters = framework::MakeCreationParameters<Settings>(profile);
    ASSERT_TRUE(parameters);
    EXPECT_EQ(profile.get(), parameters->GetProfile().get());
    EXPECT_TRUE(parameters->m_context.isEmpty());
    EXPECT_TRUE(parameters->m_properties.isEmpty());
    EXPECT_TRUE(parameters->m_extraProperties.isEmpty());
    EXPECT_EQ(profile, framework::ProfileCast<Settings>(parameters->GetProfile()));
    EXPECT_FALSE(framework::ProfileCast<vzm::profile_store::ScanArea>(parameters->GetProfile()));
}

} // namespace
