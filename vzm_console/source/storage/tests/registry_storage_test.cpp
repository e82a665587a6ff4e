#include <storage/registry_key.h>
#include <storage/registry_path.h>
#include <storage/registry_storage.h>
#include <storage/tests/storage_test_support.h>

#include <pyx/contracts.h>
#include <pyx/results.h>
#include <testsupport/temp_env.h>
#include <win32/registry.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = framework::services;

namespace {

using storagetest::Bytes;
using storagetest::GetRaw;
using storagetest::kProductKey;
using storagetest::ToBytes;
using storagetest::ToVector;
using storagetest::Utf16Bytes;

class RegistryStorageTest : public ::testing::Test
{
protected:
    // Writes a value as it is, behind the storage's back.
    void PutRaw(win32::RegKey root, const std::u16string& path, const char16_t* name, uint32_t type,
                const Bytes& bytes)
    {
        win32::RegKey key = nullptr;
        ASSERT_EQ(0u, win32::CreateRegistryKey(root, path.c_str(), win32::kKeyAllAccess, &key));
        EXPECT_EQ(0u,
                  win32::SetRegistryValue(key, name, type, bytes.empty() ? nullptr : bytes.data(),
                                          static_cast<uint32_t>(bytes.size())));
        win32::CloseRegistryKey(key);
    }

    testsupport::TempUserEnvironment m_env;
    boost::shared_ptr<fs::IStorage> m_user = fs::CreateCurrentUserStorage(kProductKey);
};

// What every getter gives for one raw value.
struct ReaderCase
{
    const char* label;
    uint32_t type;
    Bytes bytes;
    pyx::result_t stringResult; // all four string getters
    std::u16string text;
    pyx::result_t dwordResult; // GetDword and GetBool
    uint32_t number;
    pyx::result_t binaryResult;
};

TEST_F(RegistryStorageTest, EveryGetterFollowsTheReaderTable)
{
    const pyx::result_t ok = pyx::sOK;
    const pyx::result_t type = pyx::eInvalidType;
    const pyx::result_t size = pyx::eInvalidSize;
    const std::vector<ReaderCase> cases = {
        {"REG_SZ of zero bytes", win32::kRegSz, {}, ok, u"", type, 0, type},
        {"REG_SZ of one byte", win32::kRegSz, {'a'}, ok, u"", type, 0, type},
        {"REG_SZ with terminator", win32::kRegSz, Utf16Bytes(std::u16string(u"ab\0", 3)), ok, u"ab",
         type, 0, type},
        {"REG_SZ without terminator", win32::kRegSz, Utf16Bytes(u"ab"), ok, u"ab", type, 0, type},
        {"REG_SZ with two terminators", win32::kRegSz, Utf16Bytes(std::u16string(u"ab\0\0", 4)), ok,
         std::u16string(u"ab\0", 3), type, 0, type},
        {"REG_SZ with an inner NUL", win32::kRegSz, Utf16Bytes(std::u16string(u"a\0b", 3)), ok,
         std::u16string(u"a\0b", 3), type, 0, type},
        {"REG_SZ with an odd last byte",
         win32::kRegSz,
         {'a', 0, 'b', 0, 'c'},
         ok,
         u"ab",
         type,
         0,
         type},
        {"REG_EXPAND_SZ", win32::kRegExpandSz, Utf16Bytes(std::u16string(u"%x%\0", 4)), type, u"",
         type, 0, type},
        {"REG_MULTI_SZ", win32::kRegMultiSz, Utf16Bytes(std::u16string(u"a\0\0", 3)), type, u"",
         type, 0, type},
        {"REG_DWORD", win32::kRegDword, {0x04, 0x03, 0x02, 0x01}, type, u"", ok, 0x01020304u, type},
        {"REG_DWORD zero", win32::kRegDword, {0, 0, 0, 0}, type, u"", ok, 0, type},
        {"REG_DWORD of zero bytes", win32::kRegDword, {}, type, u"", size, 0, type},
        {"REG_DWORD of three bytes", win32::kRegDword, {1, 2, 3}, type, u"", size, 0, type},
        {"REG_DWORD of eight bytes",
         win32::kRegDword,
         {1, 0, 0, 0, 0, 0, 0, 0},
         type,
         u"",
         size,
         0,
         type},
        {"REG_BINARY", win32::kRegBinary, {0x00, 0xFF, 0x10}, type, u"", type, 0, ok},
        {"REG_BINARY of zero bytes", win32::kRegBinary, {}, type, u"", type, 0, ok},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.label);
        PutRaw(win32::kRegCurrentUser, kProductKey, u"v", c.type, c.bytes);

        // A failing getter leaves its output as it was.
        std::u16string wide = u"keep";
        EXPECT_EQ(c.stringResult, m_user->GetWString(wide, u"v", nullptr));
        EXPECT_EQ(c.stringResult == ok ? c.text : u"keep", wide);
        pyx::string16_t s16(u"keep");
        EXPECT_EQ(c.stringResult, m_user->GetString16(s16, u"v", nullptr));
        EXPECT_EQ(c.stringResult == ok ? c.text : u"keep", std::u16string(s16.data(), s16.size()));
        // The test texts are ASCII: their UTF-8 form is one byte per unit.
        const std::string narrow(c.text.begin(), c.text.end());
        std::string s = "keep";
        EXPECT_EQ(c.stringResult, m_user->GetString(s, u"v", nullptr));
        EXPECT_EQ(c.stringResult == ok ? narrow : "keep", s);
        pyx::types::string8_t s8("keep");
        EXPECT_EQ(c.stringResult, m_user->GetString8(s8, u"v", nullptr));
        EXPECT_EQ(c.stringResult == ok ? narrow : "keep", std::string(s8.data(), s8.size()));

        uint32_t number = 77;
        EXPECT_EQ(c.dwordResult, m_user->GetDword(number, u"v", nullptr));
        EXPECT_EQ(c.dwordResult == ok ? c.number : 77u, number);
        bool flag = true;
        EXPECT_EQ(c.dwordResult, m_user->GetBool(flag, u"v", nullptr));
        EXPECT_EQ(c.dwordResult == ok ? c.number != 0 : true, flag);

        pyx::types::vector_t<uint8_t> binary = ToVector({9});
        EXPECT_EQ(c.binaryResult, m_user->GetBinary(binary, u"v", nullptr));
        EXPECT_EQ(c.binaryResult == ok ? c.bytes : Bytes{9}, ToBytes(binary));
    }
}

TEST_F(RegistryStorageTest, StringsAreConvertedBetweenUtf8AndUtf16)
{
    // U+00E9 and U+1F600 (a surrogate pair in UTF-16).
    PutRaw(win32::kRegCurrentUser, kProductKey, u"v", win32::kRegSz,
           Utf16Bytes(std::u16string(u"\u00E9\U0001F600\0", 4)));
    std::string s;
    ASSERT_EQ(pyx::sOK, m_user->GetString(s, u"v", nullptr));
    EXPECT_EQ("\xC3\xA9\xF0\x9F\x98\x80", s);
    pyx::types::string8_t s8;
    ASSERT_EQ(pyx::sOK, m_user->GetString8(s8, u"v", nullptr));
    EXPECT_EQ(s, std::string(s8.data(), s8.size()));

    ASSERT_EQ(pyx::sOK, m_user->SetString("\xC3\xA9", u"w", nullptr));
    uint32_t type = 0;
    Bytes raw;
    ASSERT_TRUE(GetRaw(win32::kRegCurrentUser, kProductKey, u"w", type, raw));
    EXPECT_EQ(win32::kRegSz, type);
    EXPECT_EQ((Bytes{0xE9, 0, 0, 0}), raw);
}

TEST_F(RegistryStorageTest, MissingKeyAndMissingValueGiveDifferentCodes)
{
    uint32_t number = 5;
    // The key is only opened for reading: a getter never creates it.
    EXPECT_EQ(pyx::eNotFound, m_user->GetDword(number, u"v", u"absent\\"));
    Bytes raw;
    uint32_t type = 0;
    EXPECT_FALSE(GetRaw(win32::kRegCurrentUser, kProductKey + u"absent\\", nullptr, type, raw));

    PutRaw(win32::kRegCurrentUser, kProductKey, u"other", win32::kRegDword, {1, 0, 0, 0});
    EXPECT_EQ(pyx::eNotFound, m_user->GetDword(number, u"v", nullptr));
    std::u16string text = u"keep";
    EXPECT_EQ(pyx::eNotFound, m_user->GetWString(text, u"v", nullptr));
    EXPECT_EQ(5u, number);
    EXPECT_EQ(u"keep", text);
}

TEST_F(RegistryStorageTest, SettersCreateThePathAndWriteTheRegistryForms)
{
    const char16_t* path = u"settings\\environment\\";
    const std::u16string full = kProductKey + path;
    ASSERT_EQ(pyx::sOK, m_user->SetWString(u"abc", u"s", path));
    ASSERT_EQ(pyx::sOK, m_user->SetString16(pyx::string16_t(u"xy"), u"s16", path));
    ASSERT_EQ(pyx::sOK, m_user->SetString8(pyx::types::string8_t("q"), u"s8", path));
    ASSERT_EQ(pyx::sOK, m_user->SetDword(0x01020304u, u"d", path));
    ASSERT_EQ(pyx::sOK, m_user->SetBool(true, u"b", path));
    ASSERT_EQ(pyx::sOK, m_user->SetBinary(ToVector({1, 2}), u"bin", path));
    ASSERT_EQ(pyx::sOK, m_user->SetBinary(ToVector({}), u"empty", path));

    struct Expected
    {
        const char16_t* name;
        uint32_t type;
        Bytes bytes;
    };
    const std::vector<Expected> expected = {
        {u"s", win32::kRegSz, {'a', 0, 'b', 0, 'c', 0, 0, 0}},
        {u"s16", win32::kRegSz, {'x', 0, 'y', 0, 0, 0}},
        {u"s8", win32::kRegSz, {'q', 0, 0, 0}},
        {u"d", win32::kRegDword, {4, 3, 2, 1}},
        {u"b", win32::kRegDword, {1, 0, 0, 0}},
        {u"bin", win32::kRegBinary, {1, 2}},
        {u"empty", win32::kRegBinary, {}},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(std::string(e.name, e.name + std::char_traits<char16_t>::length(e.name)));
        uint32_t type = 0;
        Bytes raw;
        ASSERT_TRUE(GetRaw(win32::kRegCurrentUser, full, e.name, type, raw));
        EXPECT_EQ(e.type, type);
        EXPECT_EQ(e.bytes, raw);
    }

    uint32_t number = 0;
    ASSERT_EQ(pyx::sOK, m_user->GetDword(number, u"b", path));
    EXPECT_EQ(1u, number);
    ASSERT_EQ(pyx::sOK, m_user->SetBool(false, u"b", path));
    ASSERT_EQ(pyx::sOK, m_user->GetDword(number, u"b", path));
    EXPECT_EQ(0u, number);
    std::u16string text;
    ASSERT_EQ(pyx::sOK, m_user->GetWString(text, u"s", path));
    EXPECT_EQ(u"abc", text);
}

TEST_F(RegistryStorageTest, NullNameIsTheDefaultValueAndNullPathTheStorageKey)
{
    ASSERT_EQ(pyx::sOK, m_user->SetDword(7u, nullptr, nullptr));
    uint32_t type = 0;
    Bytes raw;
    ASSERT_TRUE(GetRaw(win32::kRegCurrentUser, kProductKey, u"", type, raw));
    EXPECT_EQ((Bytes{7, 0, 0, 0}), raw);
    uint32_t number = 0;
    ASSERT_EQ(pyx::sOK, m_user->GetDword(number, nullptr, nullptr));
    EXPECT_EQ(7u, number);
}

TEST_F(RegistryStorageTest, InvalidUtf8IsRefusedAndNothingIsWritten)
{
    // A text cut inside a two-byte sequence, and a stray continuation byte.
    EXPECT_EQ(pyx::eInvalidArgument, m_user->SetString("ab\xC3", u"s", nullptr));
    EXPECT_EQ(pyx::eInvalidArgument,
              m_user->SetString8(pyx::types::string8_t("\x80"), u"s8", nullptr));
    std::u16string text;
    EXPECT_EQ(pyx::eNotFound, m_user->GetWString(text, u"s", nullptr));
    EXPECT_EQ(pyx::eNotFound, m_user->GetWString(text, u"s8", nullptr));
}

TEST_F(RegistryStorageTest, SubStoragesWorkBelowTheProductKey)
{
    boost::shared_ptr<fs::IStorage> sub = m_user->GetSubStorage(u"a\\b");
    ASSERT_TRUE(sub);
    EXPECT_EQ(kProductKey + u"a\\b\\", static_cast<fs::RegistryStorage&>(*sub).StoragePath());
    ASSERT_EQ(pyx::sOK, sub->SetDword(42u, u"n", nullptr));

    uint32_t type = 0;
    Bytes raw;
    ASSERT_TRUE(GetRaw(win32::kRegCurrentUser, kProductKey + u"a\\b", u"n", type, raw));
    EXPECT_EQ((Bytes{42, 0, 0, 0}), raw);
    uint32_t number = 0;
    ASSERT_EQ(pyx::sOK, m_user->GetDword(number, u"n", u"a\\b\\"));
    EXPECT_EQ(42u, number);

    // The same root: the machine hive does not see the user's value.
    boost::shared_ptr<fs::IStorage> machine = fs::CreateLocalMachineStorage(kProductKey);
    EXPECT_EQ(pyx::eNotFound, machine->GetSubStorage(u"a\\b")->GetDword(number, u"n", nullptr));
    EXPECT_EQ(win32::kRegLocalMachine, static_cast<fs::RegistryStorage&>(*machine).RootKey());
}

TEST_F(RegistryStorageTest, ConstructionChecksRootAndProductPath)
{
    fs::RegistryStorage storage(win32::kRegCurrentUser,
                                u"SOFTWARE\\ValdrinWorks\\Components\\34\\Products\\VZM");
    EXPECT_EQ(u"SOFTWARE\\ValdrinWorks\\Components\\34\\Products\\VZM\\", storage.StoragePath());

    try {
        fs::RegistryStorage(nullptr, kProductKey);
        ADD_FAILURE() << "a null root was accepted";
    } catch (
        const code_contracts::NullPointerException<code_contracts::RequireViolationException>& e) {
        EXPECT_STREQ("rootKey", e.GetSourceInfo().expression);
        EXPECT_EQ("unexpected null pointer", e.GetDescription());
    }
    for (const char16_t* path :
         {u"SOFTWARE\\Other\\VZM\\", u"", u"SOFTWARE\\ValdrinWorks\\Components\\34"}) {
        try {
            fs::CreateCurrentUserStorage(path);
            ADD_FAILURE() << "a path outside the product root was accepted";
        } catch (const code_contracts::RequireViolationException& e) {
            EXPECT_EQ(std::string(e.GetSourceInfo().expression)
                          .find("m_storagePath.find(TestRootPathString)"),
                      0u);
            EXPECT_EQ("boolean value or expression result is false", e.GetDescription());
        }
    }
    // A sub-storage checks its path like any other.
    EXPECT_NO_THROW(m_user->GetSubStorage(u""));
}

TEST_F(RegistryStorageTest, RegistryKeyRefusesBadOpens)
{
    fs::RegistryKey key;
    EXPECT_EQ(pyx::eUnspecifiedError, key.OpenForRead(win32::kRegCurrentUser, nullptr));
    EXPECT_EQ(pyx::eUnspecifiedError, key.OpenForWrite(win32::kRegCurrentUser, nullptr));
    EXPECT_EQ(pyx::eNotFound, key.OpenForRead(win32::kRegCurrentUser, u"SOFTWARE\\absent"));
    // An empty path component is a registry error like any other.
    EXPECT_EQ(pyx::eUnspecifiedError, key.OpenForWrite(win32::kRegCurrentUser, u"SOFTWARE\\\\x"));
    EXPECT_FALSE(key.IsOpen());

    ASSERT_EQ(pyx::sOK, key.OpenForWrite(win32::kRegCurrentUser, kProductKey.c_str()));
    EXPECT_EQ(pyx::eAlreadyDone, key.OpenForWrite(win32::kRegCurrentUser, kProductKey.c_str()));
    EXPECT_EQ(pyx::eAlreadyDone, key.OpenForRead(win32::kRegCurrentUser, kProductKey.c_str()));
    EXPECT_EQ(pyx::sOK, key.WriteDword(u"d", 3u));
    EXPECT_EQ(pyx::sOK, key.Close());
    EXPECT_EQ(pyx::sOK, key.OpenForRead(win32::kRegCurrentUser, kProductKey.c_str()));
    // A key opened for reading cannot write.
    EXPECT_EQ(pyx::eUnspecifiedError, key.WriteDword(u"d", 4u));

    uint32_t type = 0;
    pyx::types::vector_t<uint8_t> data = ToVector({9});
    EXPECT_EQ(pyx::eNotFound, key.QueryValue(u"absent", type, data));
    EXPECT_EQ(Bytes{9}, ToBytes(data));
    ASSERT_EQ(pyx::sOK, key.QueryValue(u"D", type, data)); // names ignore case
    EXPECT_EQ(win32::kRegDword, type);
    EXPECT_EQ((Bytes{3, 0, 0, 0}), ToBytes(data));
}

TEST(RegistryPathTest, JoinsPartsBelowSoftware)
{
    EXPECT_EQ(u"SOFTWARE", fs::RegistryPath().String());
    fs::RegistryPath path(u"ValdrinWorks");
    path.Append(u"").Append(u"Components\\34\\Products\\VZM\\5.0.0.0\\");
    EXPECT_EQ(kProductKey, path.String());
    path.Append(u"x");
    EXPECT_EQ(kProductKey + u"x", path.String());
}

} // namespace
