// text_catalog_schema.so as the service manager loads it from the plug-in
// folder.
#pragma once

#include <pyx/module.h>

#include <testsupport/schema_module.h>

namespace text_catalog_test {

constexpr pyx::clsid_t kRegistryClassId = 0x9FB24AD7u;
constexpr pyx::clsid_t kProxyStubFactoryClassId = 0x15DC5F21u;
constexpr pyx::types::serid_t kSettingsId = 0xD7CA2335u;

inline const testsupport::SchemaModule& Module()
{
    return testsupport::SchemaModule::Get(VZM_PLUGIN_DIR "/text_catalog_schema.so");
}

} // namespace text_catalog_test
