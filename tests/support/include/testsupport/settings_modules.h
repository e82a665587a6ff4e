// The product's settings modules as a test lays out a plug-in folder for
// them: the module files (schema modules, the dictionary module and the
// three settings modules, in load order) and the main manifest that makes
// the schema modules' metadata known. The dictionary module and the settings
// modules come from the build's own "vzm.pyxsm".
#pragma once

namespace testsupport {

constexpr const char* kSettingsModules[] = {
    "profile_store_schema.so", "vzm_external_schema.so",   "vzm_policy_schema.so",
    "text_catalog_schema.so",  "text_catalog.so",          "profile_store.so",
    "vzm_policy.so",           "vzm_external_services.so",
};

constexpr const char* kSettingsModulesMainManifest = "module profile_store_schema.so\n"
                                                     "  class 0xD30FE579\n"
                                                     "  class 0x5961F08F\n"
                                                     "  metainfo 0xD30FE579\n"
                                                     "module vzm_external_schema.so\n"
                                                     "  class 0x3D0CAFE5\n"
                                                     "  metainfo 0x3D0CAFE5\n"
                                                     "module vzm_policy_schema.so\n"
                                                     "  class 0xD06F105B\n"
                                                     "  class 0x5A0105AD\n"
                                                     "  metainfo 0xD06F105B\n"
                                                     "module text_catalog_schema.so\n"
                                                     "  class 0x9FB24AD7\n"
                                                     "  class 0x15DC5F21\n"
                                                     "  metainfo 0x9FB24AD7\n";

} // namespace testsupport
