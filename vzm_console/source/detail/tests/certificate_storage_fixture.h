// The services the certificate storages need in a test: a private user
// environment (registry, data-protection key, shared-memory namespace), the
// process tracer and root locator of the base services, and a locator that
// serves the allocator, the descriptor registry and the host's binary
// serializer. Also direct access to the shared-memory list.
#pragma once

#include "detail/certificatetemporarystorage.h"
#include "framework/tests/service_host_fixture.h"
#include "tests/host_fakes.h"

#include <pyx/objptr.h>
#include <pyx/remoting.h>
#include <pyx_host/remoting_loopback.h>
#include <win32/file_mapping.h>

#include <testsupport/meta_info.h>
#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace certtest {

using Bytes = std::vector<unsigned char>;

inline pyx::types::vector_t<uint8_t> Thumb(std::initializer_list<uint8_t> bytes)
{
    pyx::types::vector_t<uint8_t> v;
    for (uint8_t b : bytes)
        v.push_back(b);
    return v;
}

inline Bytes ToBytes(const pyx::types::vector_t<uint8_t>& v)
{
    return Bytes(v.begin(), v.end());
}

class CertificateStorageFixture : public ::testing::Test
{
protected:
    CertificateStorageFixture()
    {
        pyx::objptr_t<pyx::remoting::IRemotingSerializer> made;
        EXPECT_EQ(pyx_host::remoting::CreateRemotingSerializer(&services.locator, made.Ref()), 0);
        serializer = made;
        services.locator.Serve(pyx::remoting::IRemotingSerializer::IID, serializer.get());
    }

    // The serializer's bytes of `info`.
    Bytes Serialize(const services::detail::CertificateValidationInfo& info)
    {
        void* block = nullptr;
        uint32_t size = 0;
        EXPECT_EQ(serializer->SerializeBlock(
                      &info, &services::detail::kCertificateValidationInfoDescriptor,
                      &services.allocator, &block, &size),
                  0);
        Bytes bytes(static_cast<unsigned char*>(block), static_cast<unsigned char*>(block) + size);
        services.allocator.Free(block);
        return bytes;
    }

    // A list of one entry whose serialized form has exactly `size` bytes.
    services::detail::CertificateValidationInfo InfoOfSize(const char16_t* key, size_t size)
    {
        services::detail::CertificateValidationInfo info;
        services::detail::CertificateValidationInfoEntry entry;
        entry.address = key;
        info.entries.push_back(entry);
        const size_t overhead = Serialize(info).size();
        info.entries[0].thumbprint.resize(static_cast<uint32_t>(size - overhead));
        EXPECT_EQ(Serialize(info).size(), size);
        return info;
    }

    // Writes the shared-memory object as another writer would.
    void WriteMapping(uint32_t version, uint32_t length, const Bytes& payload,
                      uint32_t objectSize = services::detail::kTemporaryStorageMappingSize)
    {
        win32::Handle mapping = win32::CreateFileMapping(
            win32::kPageReadWrite, 0, objectSize, services::detail::kTemporaryStorageMappingName);
        ASSERT_NE(mapping, nullptr);
        auto* view = static_cast<unsigned char*>(
            win32::MapViewOfFile(mapping, win32::kFileMapAllAccess, 0, 0, 0));
        ASSERT_NE(view, nullptr);
        const uint32_t words[2] = {version, length};
        for (int w = 0; w < 2; ++w)
            for (int i = 0; i < 4; ++i)
                view[w * 4 + i] = static_cast<unsigned char>(words[w] >> (24 - 8 * i));
        std::copy(payload.begin(), payload.end(), view + 8);
        win32::UnmapViewOfFile(view);
        win32::CloseHandle(mapping);
    }

    // The header words and the payload as they stand; false when there is
    // no object.
    bool ReadMapping(uint32_t& version, uint32_t& length, Bytes& payload)
    {
        win32::Handle mapping = win32::OpenFileMapping(
            win32::kFileMapRead, false, services::detail::kTemporaryStorageMappingName);
        if (!mapping)
            return false;
        const auto* view = static_cast<const unsigned char*>(
            win32::MapViewOfFile(mapping, win32::kFileMapRead, 0, 0, 0));
        version = (uint32_t{view[0]} << 24) | (uint32_t{view[1]} << 16) | (uint32_t{view[2]} << 8) |
                  view[3];
        length = (uint32_t{view[4]} << 24) | (uint32_t{view[5]} << 16) | (uint32_t{view[6]} << 8) |
                 view[7];
        payload.assign(view + 8, view + 8 + length);
        win32::UnmapViewOfFile(view);
        win32::CloseHandle(mapping);
        return true;
    }

    testsupport::TempUserEnvironment env;
    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices base;
    testsupport::SerializationServices services;
    pyx::objptr_t<pyx::remoting::IRemotingSerializer> serializer;
};

} // namespace certtest
