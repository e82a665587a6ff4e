// Object updates written the way the client reads them from the server:
// a simple property carries its text, a structured one its element.
#pragma once

#include "inventory_sync.h"

#include <pyx_host/xml_services.h>

#include <gtest/gtest.h>

#include <string>

namespace update_test {

inline void AddText(pyx::types::vector_t<vzm::ObjectPropertyUpdate>& properties, const char* name,
                    const char16_t* value)
{
    vzm::ObjectPropertyUpdate property;
    property.name = name;
    property.value = value;
    properties.push_back(std::move(property));
}

inline void AddXml(pyx::types::vector_t<vzm::ObjectPropertyUpdate>& properties, const char* name,
                   const std::string& inner)
{
    const std::string text =
        std::string("<property name=\"") + name + "\">" + inner + "</property>";
    pyx::objptr_t<pyx::IStorage> storage;
    ASSERT_EQ(pyx_host::xml::ParseMemoryStorage(text.data(), text.size(), true, storage.Ref()),
              pyx::sOK);
    vzm::ObjectPropertyUpdate property;
    property.name = name;
    property.node = pyx::storage::Node(storage);
    property.complex = true;
    properties.push_back(std::move(property));
}

// The list element of reference properties such as "childEntity".
inline std::string MobIds(std::initializer_list<const char*> ids)
{
    std::string xml = "<ArrayOfMobId>";
    for (const char* id : ids)
        xml += std::string("<MobId value=\"") + id + "\"/>";
    return xml + "</ArrayOfMobId>";
}

} // namespace update_test
