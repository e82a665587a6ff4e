#include <storage/encrypted_storage.h>
#include <storage/registry_storage.h>
#include <storage/tests/storage_test_support.h>

#include <encryptionservice/encryptionengine.h>
#include <encryptionservice/encryptionservices.h>
#include <pyx/contracts.h>
#include <pyx/results.h>
#include <testsupport/counting_allocator.h>
#include <testsupport/temp_env.h>
#include <win32/data_protection.h>
#include <win32/registry.h>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace fs = framework::services;

namespace {

using storagetest::Bytes;
using storagetest::kProductKey;
using storagetest::ToBytes;
using storagetest::ToVector;
using storagetest::Utf16Bytes;

class EncryptedStorageTest : public ::testing::Test
{
protected:
    boost::shared_ptr<fs::IStorage>
    MakeEncrypted(const boost::shared_ptr<fs::IEncryptionService>& service)
    {
        return boost::make_shared<fs::EncryptedStorage>(
            m_plain, boost::make_shared<fs::EncryptionEngine>(service));
    }

    // The raw value under the product key (plus `sub`); false when missing.
    static bool GetRaw(const std::u16string& sub, const char16_t* name, uint32_t& type,
                       Bytes& bytes)
    {
        return storagetest::GetRaw(win32::kRegCurrentUser, kProductKey + sub, name, type, bytes);
    }

    // The registry value must be a protected blob of exactly `text`.
    void ExpectProtected(const std::u16string& sub, const char16_t* name,
                         const std::u16string& text)
    {
        uint32_t type = 0;
        Bytes blob;
        ASSERT_TRUE(GetRaw(sub, name, type, blob));
        EXPECT_EQ(win32::kRegBinary, type);
        const Bytes clear = Utf16Bytes(text);
        if (!clear.empty()) {
            EXPECT_EQ(blob.end(),
                      std::search(blob.begin(), blob.end(), clear.begin(), clear.end()));
        }
        Bytes plain;
        ASSERT_TRUE(win32::UnprotectData(blob.data(), blob.size(), plain));
        EXPECT_EQ(clear, plain);
    }

    testsupport::TempUserEnvironment m_env;
    boost::shared_ptr<fs::IStorage> m_plain = fs::CreateCurrentUserStorage(kProductKey);
};

TEST_F(EncryptedStorageTest, EveryTypeRoundTripsAndOnlyProtectedBinariesAreStored)
{
    auto storage = MakeEncrypted(fs::CreateWinCryptEncryptionService());
    const char16_t* path = u"ProxySettings\\";
    ASSERT_EQ(pyx::sOK, storage->SetBool(true, u"bool", path));
    ASSERT_EQ(pyx::sOK, storage->SetBinary(ToVector({0x00, 0xAB, 0x1F}), u"binary", path));
    ASSERT_EQ(pyx::sOK, storage->SetDword(4294967295u, u"dword", path));
    ASSERT_EQ(pyx::sOK, storage->SetWString(u"password \u00E9", u"wstring", path));
    ASSERT_EQ(pyx::sOK, storage->SetString("user \xC3\xA9", u"string", path));
    ASSERT_EQ(pyx::sOK, storage->SetString16(pyx::string16_t(u"domain"), u"string16", path));
    ASSERT_EQ(pyx::sOK, storage->SetString8(pyx::types::string8_t("host \xF0\x9F\x98\x80"),
                                            u"string8", path));
    ASSERT_EQ(pyx::sOK, storage->SetWString(u"", u"empty", path));

    ExpectProtected(path, u"bool", u"1");
    ExpectProtected(path, u"binary", u"00AB1F");
    ExpectProtected(path, u"dword", u"4294967295");
    ExpectProtected(path, u"wstring", u"password \u00E9");
    ExpectProtected(path, u"string", u"user \u00E9");
    ExpectProtected(path, u"string16", u"domain");
    ExpectProtected(path, u"string8", u"host \U0001F600");
    ExpectProtected(path, u"empty", u"");

    bool flag = false;
    ASSERT_EQ(pyx::sOK, storage->GetBool(flag, u"bool", path));
    EXPECT_TRUE(flag);
    pyx::types::vector_t<uint8_t> binary;
    ASSERT_EQ(pyx::sOK, storage->GetBinary(binary, u"binary", path));
    EXPECT_EQ((Bytes{0x00, 0xAB, 0x1F}), ToBytes(binary));
    uint32_t number = 0;
    ASSERT_EQ(pyx::sOK, storage->GetDword(number, u"dword", path));
    EXPECT_EQ(4294967295u, number);
    std::u16string wide;
    ASSERT_EQ(pyx::sOK, storage->GetWString(wide, u"wstring", path));
    EXPECT_EQ(u"password \u00E9", wide);
    std::string narrow;
    ASSERT_EQ(pyx::sOK, storage->GetString(narrow, u"string", path));
    EXPECT_EQ("user \xC3\xA9", narrow);
    pyx::string16_t s16;
    ASSERT_EQ(pyx::sOK, storage->GetString16(s16, u"string16", path));
    EXPECT_EQ(u"domain", std::u16string(s16.data(), s16.size()));
    pyx::types::string8_t s8;
    ASSERT_EQ(pyx::sOK, storage->GetString8(s8, u"string8", path));
    EXPECT_EQ("host \xF0\x9F\x98\x80", std::string(s8.data(), s8.size()));
    wide = u"keep";
    ASSERT_EQ(pyx::sOK, storage->GetWString(wide, u"empty", path));
    EXPECT_EQ(u"", wide);

    // bool false and DWORD 0 are the text 0.
    ASSERT_EQ(pyx::sOK, storage->SetBool(false, u"bool", path));
    ExpectProtected(path, u"bool", u"0");
    ASSERT_EQ(pyx::sOK, storage->GetBool(flag, u"bool", path));
    EXPECT_FALSE(flag);
}

TEST_F(EncryptedStorageTest, ValuesWrittenInClearAreRefused)
{
    auto storage = MakeEncrypted(fs::CreateWinCryptEncryptionService());
    ASSERT_EQ(pyx::sOK, m_plain->SetWString(u"clear", u"v", nullptr));
    ASSERT_EQ(pyx::sOK, m_plain->SetDword(1u, u"d", nullptr));
    std::u16string text = u"keep";
    EXPECT_EQ(pyx::eInvalidType, storage->GetWString(text, u"v", nullptr));
    uint32_t number = 7;
    EXPECT_EQ(pyx::eInvalidType, storage->GetDword(number, u"d", nullptr));
    EXPECT_EQ(u"keep", text);
    EXPECT_EQ(7u, number);

    // A binary value that is no protected blob of this user.
    ASSERT_EQ(pyx::sOK, m_plain->SetBinary(ToVector({1, 2, 3}), u"b", nullptr));
    EXPECT_EQ(pyx::eUnspecifiedError, storage->GetWString(text, u"b", nullptr));
    EXPECT_EQ(u"keep", text);
}

// The mended reading: a value read as another type than it was written with
// is 0x80000046, never an exception through the storage.
TEST_F(EncryptedStorageTest, ValueOfAnotherTypeIsInvalidArgument)
{
    auto storage = MakeEncrypted(fs::CreateWinCryptEncryptionService());
    ASSERT_EQ(pyx::sOK, storage->SetWString(u"abc", u"odd", nullptr));
    ASSERT_EQ(pyx::sOK, storage->SetWString(u"zz", u"symbol", nullptr));
    ASSERT_EQ(pyx::sOK, storage->SetWString(u" 42abc", u"partly", nullptr));
    pyx::types::vector_t<uint8_t> binary = ToVector({9});
    EXPECT_EQ(pyx::eInvalidArgument, storage->GetBinary(binary, u"odd", nullptr));
    EXPECT_EQ(pyx::eInvalidArgument, storage->GetBinary(binary, u"symbol", nullptr));
    EXPECT_EQ(Bytes{9}, ToBytes(binary));
    uint32_t number = 7;
    bool flag = true;
    EXPECT_EQ(pyx::eInvalidArgument, storage->GetDword(number, u"partly", nullptr));
    EXPECT_EQ(pyx::eInvalidArgument, storage->GetBool(flag, u"partly", nullptr));
    EXPECT_EQ(pyx::eInvalidArgument, storage->GetDword(number, u"odd", nullptr));
    EXPECT_EQ(7u, number);
    EXPECT_TRUE(flag);
}

TEST_F(EncryptedStorageTest, InertBackEndStoresAndReadsNothing)
{
    auto protectedStorage = MakeEncrypted(fs::CreateWinCryptEncryptionService());
    ASSERT_EQ(pyx::sOK, protectedStorage->SetWString(u"secret", u"existing", nullptr));

    auto storage = MakeEncrypted(fs::CreateNullEncryptionService());
    EXPECT_EQ(pyx::eUnspecifiedError, storage->SetBool(true, u"v", nullptr));
    EXPECT_EQ(pyx::eUnspecifiedError, storage->SetBinary(ToVector({1}), u"v", nullptr));
    EXPECT_EQ(pyx::eUnspecifiedError, storage->SetDword(1u, u"v", nullptr));
    EXPECT_EQ(pyx::eUnspecifiedError, storage->SetWString(u"x", u"v", nullptr));
    EXPECT_EQ(pyx::eUnspecifiedError, storage->SetString("x", u"v", nullptr));
    EXPECT_EQ(pyx::eUnspecifiedError, storage->SetString16(pyx::string16_t(u"x"), u"v", nullptr));
    EXPECT_EQ(pyx::eUnspecifiedError,
              storage->SetString8(pyx::types::string8_t("x"), u"v", nullptr));
    uint32_t type = 0;
    Bytes raw;
    EXPECT_FALSE(GetRaw(u"", u"v", type, raw));

    std::u16string text = u"keep";
    EXPECT_EQ(pyx::eUnspecifiedError, storage->GetWString(text, u"existing", nullptr));
    EXPECT_EQ(u"keep", text);
    EXPECT_EQ(pyx::eNotFound, storage->GetWString(text, u"v", nullptr));
    EXPECT_EQ(pyx::eNotFound, storage->GetWString(text, u"v", u"no such key\\"));
}

TEST_F(EncryptedStorageTest, SubStoragesAreProtectedBelowTheMatchingPath)
{
    auto storage = MakeEncrypted(fs::CreateWinCryptEncryptionService());
    ASSERT_EQ(pyx::sOK, storage->GetSubStorage(u"CAStorage")->SetString("cert", u"c", u"x\\"));
    ExpectProtected(u"CAStorage\\x\\", u"c", u"cert");
    std::string text;
    ASSERT_EQ(pyx::sOK, storage->GetSubStorage(u"CAStorage\\")->GetString(text, u"c", u"x\\"));
    EXPECT_EQ("cert", text);
    ASSERT_EQ(pyx::sOK, storage->GetString(text, u"c", u"CAStorage\\x\\"));
}

TEST_F(EncryptedStorageTest, FailuresOfTheEngineAndOfTheDataStorageArePassedOn)
{
    auto storage = MakeEncrypted(fs::CreateWinCryptEncryptionService());
    // Not UTF-8: refused by the engine before anything is written.
    EXPECT_EQ(pyx::eInvalidArgument, storage->SetString("ab\xC3", u"s", nullptr));
    uint32_t type = 0;
    Bytes raw;
    EXPECT_FALSE(GetRaw(u"", u"s", type, raw));

    // Memory running out in a conversion is a result code.
    ASSERT_EQ(pyx::sOK, storage->SetWString(u"a text longer than the inline room", u"t", nullptr));
    testsupport::CountingAllocator allocator;
    pyx::string16_t s16(u"keep", pyx::Allocator<char16_t>(&allocator));
    allocator.FailAll(true);
    EXPECT_EQ(pyx::eOutOfMemory, storage->GetString16(s16, u"t", nullptr));
    allocator.FailAll(false);
    EXPECT_EQ(u"keep", std::u16string(s16.data(), s16.size()));

    // A key the data storage cannot create (an empty path component).
    EXPECT_EQ(pyx::eUnspecifiedError, storage->SetDword(1u, u"d", u"bad\\\\path\\"));
}

// A registry storage whose sub-storages are missing.
class NoSubStorage final : public fs::RegistryStorage
{
public:
    NoSubStorage() : RegistryStorage(win32::kRegCurrentUser, kProductKey) {}
    boost::shared_ptr<fs::IStorage> GetSubStorage(const std::u16string&) override { return {}; }
};

TEST_F(EncryptedStorageTest, ConstructionNeedsBothShares)
{
    auto engine = boost::make_shared<fs::EncryptionEngine>(fs::CreateNullEncryptionService());
    const auto expectNull = [](const char* expression, auto make) {
        try {
            make();
            ADD_FAILURE() << "an empty share was accepted";
        } catch (
            const code_contracts::NullPointerException<code_contracts::RequireViolationException>&
                e) {
            EXPECT_STREQ(expression, e.GetSourceInfo().expression);
            EXPECT_EQ("unexpected null pointer", e.GetDescription());
        }
    };
    expectNull("dataStorage",
               [&] { fs::EncryptedStorage(boost::shared_ptr<fs::IStorage>(), engine); });
    expectNull("encrypedEngine",
               [&] { fs::EncryptedStorage(m_plain, boost::shared_ptr<fs::EncryptionEngine>()); });
    fs::EncryptedStorage storage(boost::make_shared<NoSubStorage>(), engine);
    expectNull("dataStorage", [&] { storage.GetSubStorage(u"a"); });
}

} // namespace
