#include "tests/host_test_support.h"

#include <framework/services/base_services_settings.h>

#include <gtest/gtest.h>

#include <type_traits>

namespace {

using framework::services::BaseServicesSettings;
using hosttest::S16;

// The outside service manager reads the record through its own declaration:
// the layers and the field order are fixed.
static_assert(
    std::is_base_of<framework::services::BaseServicesSettingsEx, BaseServicesSettings>::value,
    "third layer derives from the second");
static_assert(std::is_base_of<framework::services::BaseServicesSettingsBase,
                              framework::services::BaseServicesSettingsEx>::value,
              "second layer derives from the first");

TEST(BaseServicesSettingsTest, FieldsLieInTheirFixedOrder)
{
    BaseServicesSettings s;
    const char* fields[] = {
        reinterpret_cast<const char*>(&s.tracerModulePath),
        reinterpret_cast<const char*>(&s.keyValueModulePath),
        reinterpret_cast<const char*>(&s.spareString1),
        reinterpret_cast<const char*>(&s.spareString2),
        reinterpret_cast<const char*>(&s.settingsStorage),
        reinterpret_cast<const char*>(&s.persistentStorage),
        reinterpret_cast<const char*>(&s.manifests),
        reinterpret_cast<const char*>(&s.serviceManagerModulePath),
        reinterpret_cast<const char*>(&s.baseFolder),
        reinterpret_cast<const char*>(&s.traceLevel),
        reinterpret_cast<const char*>(&s.traceFilePath),
    };
    EXPECT_EQ(reinterpret_cast<const char*>(&s), fields[0]);
    for (size_t i = 1; i < sizeof(fields) / sizeof(fields[0]); ++i)
        EXPECT_LT(fields[i - 1], fields[i]) << "field " << i;
}

TEST(BaseServicesSettingsTest, DefaultRecordIsEmptyWithBothStorageFlagsSet)
{
    const BaseServicesSettings s;
    for (const pyx::string16_t* text :
         {&s.tracerModulePath, &s.keyValueModulePath, &s.spareString1, &s.spareString2,
          &s.settingsStorage.path, &s.persistentStorage.path, &s.serviceManagerModulePath,
          &s.baseFolder, &s.traceFilePath})
        EXPECT_TRUE(text->empty());
    EXPECT_TRUE(s.manifests.empty());
    EXPECT_TRUE(s.settingsStorage.flag);
    EXPECT_TRUE(s.persistentStorage.flag);
    EXPECT_EQ(0u, s.traceLevel);
}

TEST(BaseServicesSettingsTest, CopyIsEqualAndSharesNothing)
{
    BaseServicesSettings source;
    source.baseFolder = S16("/opt/vezmir/console/plugin-folder");
    for (const char* name : {"main.pyxsm", "probe.pyxsm", "infra_manager.pyxsm", "vzm.pyxsm"})
        source.manifests.push_back(source.baseFolder + u"/" + S16(name).c_str());
    source.settingsStorage = {S16("/var/lib/vzm/pyxsm/vzm_console_settings.kvdb"), false};
    source.persistentStorage = {S16("/var/lib/vzm/pyxsm/vzm_console_persistent_storage.kvdb"),
                                false};
    source.traceLevel = 700;
    source.traceFilePath = S16("/var/log/vzm/trace.");

    BaseServicesSettings copy = source;
    EXPECT_EQ(source.baseFolder, copy.baseFolder);
    ASSERT_EQ(4u, copy.manifests.size());
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(source.manifests[i], copy.manifests[i]);
        EXPECT_NE(source.manifests[i].data(), copy.manifests[i].data());
    }
    EXPECT_EQ(source.settingsStorage.path, copy.settingsStorage.path);
    EXPECT_FALSE(copy.settingsStorage.flag);
    EXPECT_EQ(source.persistentStorage.path, copy.persistentStorage.path);
    EXPECT_FALSE(copy.persistentStorage.flag);
    EXPECT_EQ(700u, copy.traceLevel);
    EXPECT_EQ(source.traceFilePath, copy.traceFilePath);
    EXPECT_NE(source.baseFolder.data(), copy.baseFolder.data());

    copy.baseFolder = S16("/elsewhere");
    copy.manifests[0].append(u".old");
    EXPECT_EQ(S16("/opt/vezmir/console/plugin-folder"), source.baseFolder);
    EXPECT_EQ(S16("/opt/vezmir/console/plugin-folder/main.pyxsm"), source.manifests[0]);
}

} // namespace
