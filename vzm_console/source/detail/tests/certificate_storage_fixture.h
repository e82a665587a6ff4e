// The services the certificate storages need in a test: a private user
// environment (registry, data-protection key, shared-memory namespace), the
// process tracer and root locator of the base services, and a locator that
// serves the allocator, the descriptor registry and the host's binary
// serializer. Also direct access to the shared-memory list.
#pragma once

#include "detail/certificatetemporarystorage.h"
#include "encryptionservice/encryptionengine.h"
#include "encryptionservice/encryptionservices.h"
#include "framework/tests/service_host_fixture.h"
#include "storage/encrypted_storage.h"
#include "storage/registry_storage.h"
#include "storage/tests/storage_test_support.h"
#include <testsupport/host_fakes.h>

#include <pyx/objptr.h>
#include <pyx/remoting.h>
#include <pyx_host/remoting_loopback.h>
#include <win32/file_mapping.h>

#include <testsupport/meta_info.h>
#include <testsupport/temp_env.h>

#include <boost/make_shared.hpp>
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

namespace fs = framework::services;

// A storage that passes every call on, except that the setters of the value
// named `failing` answer `failure`.
class FailingStorage final : public fs::IStorage
{
public:
    FailingStorage(boost::shared_ptr<fs::IStorage> inner, std::u16string* failing,
                   pyx::result_t failure)
        : m_inner(std::move(inner)), m_failing(failing), m_failure(failure)
    {
    }
    boost::shared_ptr<fs::IStorage> GetSubStorage(const std::u16string& subPath) override
    {
        return boost::make_shared<FailingStorage>(m_inner->GetSubStorage(subPath), m_failing,
                                                  m_failure);
    }
    pyx::result_t GetBool(bool& v, const char16_t* n, const char16_t* p) override
    {
        return m_inner->GetBool(v, n, p);
    }
    pyx::result_t GetBinary(pyx::types::vector_t<uint8_t>& v, const char16_t* n,
                            const char16_t* p) override
    {
        return m_inner->GetBinary(v, n, p);
    }
    pyx::result_t GetDword(uint32_t& v, const char16_t* n, const char16_t* p) override
    {
        return m_inner->GetDword(v, n, p);
    }
    pyx::result_t GetWString(std::u16string& v, const char16_t* n, const char16_t* p) override
    {
        return m_inner->GetWString(v, n, p);
    }
    pyx::result_t GetString(std::string& v, const char16_t* n, const char16_t* p) override
    {
        return m_inner->GetString(v, n, p);
    }
    pyx::result_t GetString16(pyx::types::string16_t& v, const char16_t* n,
                              const char16_t* p) override
    {
        return m_inner->GetString16(v, n, p);
    }
    pyx::result_t GetString8(pyx::types::string8_t& v, const char16_t* n,
                             const char16_t* p) override
    {
        return m_inner->GetString8(v, n, p);
    }
    pyx::result_t SetBool(const bool& v, const char16_t* n, const char16_t* p) override
    {
        return Fails(n) ? m_failure : m_inner->SetBool(v, n, p);
    }
    pyx::result_t SetBinary(const pyx::types::vector_t<uint8_t>& v, const char16_t* n,
                            const char16_t* p) override
    {
        return Fails(n) ? m_failure : m_inner->SetBinary(v, n, p);
    }
    pyx::result_t SetDword(const uint32_t& v, const char16_t* n, const char16_t* p) override
    {
        return Fails(n) ? m_failure : m_inner->SetDword(v, n, p);
    }
    pyx::result_t SetWString(const std::u16string& v, const char16_t* n, const char16_t* p) override
    {
        return Fails(n) ? m_failure : m_inner->SetWString(v, n, p);
    }
    pyx::result_t SetString(const std::string& v, const char16_t* n, const char16_t* p) override
    {
        return Fails(n) ? m_failure : m_inner->SetString(v, n, p);
    }
    pyx::result_t SetString16(const pyx::types::string16_t& v, const char16_t* n,
                              const char16_t* p) override
    {
        return Fails(n) ? m_failure : m_inner->SetString16(v, n, p);
    }
    pyx::result_t SetString8(const pyx::types::string8_t& v, const char16_t* n,
                             const char16_t* p) override
    {
        return Fails(n) ? m_failure : m_inner->SetString8(v, n, p);
    }

private:
    bool Fails(const char16_t* name) const { return name && *m_failing == name; }

    boost::shared_ptr<fs::IStorage> m_inner;
    std::u16string* m_failing;
    pyx::result_t m_failure;
};

// The environment service of the certificate tests: the encrypted user
// settings storage is the real one over the test's private registry (below
// the product key), behind a FailingStorage.
class CertificateEnvironmentService : public hosttest::FakeEnvironmentService
{
public:
    boost::shared_ptr<fs::IStorage>
    GetEncryptedUserSettingsStorage(const std::u16string& subPath) override
    {
        if (absent)
            return {};
        auto encrypted = boost::make_shared<fs::EncryptedStorage>(
            fs::CreateCurrentUserStorage(storagetest::kProductKey + subPath),
            boost::make_shared<fs::EncryptionEngine>(fs::CreateWinCryptEncryptionService()));
        return boost::make_shared<FailingStorage>(encrypted, &failing,
                                                  static_cast<pyx::result_t>(0x80000005u));
    }

    std::u16string failing; // the value name whose writes fail; empty: none
    bool absent = false;    // no encrypted storage at all
};

class ScopedCertificateEnvironment
{
public:
    ScopedCertificateEnvironment() : service(boost::make_shared<CertificateEnvironmentService>())
    {
        fs::g_EnvironmentRef = service;
    }
    ~ScopedCertificateEnvironment() { fs::ReleaseEnvironmentService(); }
    boost::shared_ptr<CertificateEnvironmentService> service;
};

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
    ScopedCertificateEnvironment environment;
    vzm_test::ScopedBaseServices base;
    testsupport::SerializationServices services;
    pyx::objptr_t<pyx::remoting::IRemotingSerializer> serializer;
};

} // namespace certtest
