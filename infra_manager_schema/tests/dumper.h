// Compares structures by their stored form: a structure is stored through
// the module's descriptors into the in-memory storage, and two structures
// are equal when their storages read the same.
#pragma once

#include "inventory_stand_ins.h"
#include "schema_module.h"

#include <pyx/results.h>
#include <pyx/storage_serializer.h>

#include <testsupport/memory_storage.h>
#include <testsupport/meta_info.h>

#include <gtest/gtest.h>

#include <string>

namespace schema_test {

class StructureDumper
{
public:
    StructureDumper()
    {
        for (const StructureInfo& s : Structures()) {
            const pyx::SerObjDescriptorEntry* entry = ModuleDescriptor(s.typeId);
            EXPECT_NE(entry, nullptr) << s.name;
            if (entry)
                services.registry.Register(entry);
        }
        RegisterInventoryDescriptors(services.registry);
        EXPECT_EQ(pyx::StorageSerializer::Create(&services.locator, serializer.Ref()), pyx::sOK);
    }

    std::string Dump(const void* structure, pyx::types::serid_t typeId)
    {
        const pyx::SerObjDescriptorEntry* descriptor = ModuleDescriptor(typeId);
        if (!descriptor || !serializer)
            return "(no descriptor)";
        pyx::objptr_t<testsupport::MemoryStorage> root = testsupport::MemoryStorage::CreateRoot();
        const pyx::result_t stored = serializer->SerializeObject(root.get(), structure, descriptor);
        if (PYX_FAILED(stored))
            return "(not stored)";
        return root->Dump();
    }
    template <class T> std::string operator()(const T& structure)
    {
        return Dump(&structure, pyx::SerObjId_Unqualified<T>::eIID);
    }
    // A vector of structures, element by element.
    template <class T> std::string operator()(const pyx::types::vector_t<T>& elements)
    {
        std::string text = "[" + std::to_string(elements.size()) + "]";
        for (const T& element : elements)
            text += (*this)(element);
        return text;
    }

    testsupport::SerializationServices services;
    pyx::objptr_t<pyx::IStorageSerializer> serializer;
};

} // namespace schema_test
