#include <encryptionservice/encryptionservices.h>

#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = framework::services;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

class EncryptionServiceTest : public ::testing::Test
{
protected:
    // A user key that data protection refuses to use: readable by others.
    void PlantExposedKey()
    {
        ASSERT_EQ(0, mkdir(m_env.DataProtectionDir().c_str(), 0700));
        {
            std::ofstream out(KeyFile(), std::ios::binary);
            const std::string key(32, 'k');
            out.write(key.data(), static_cast<std::streamsize>(key.size()));
        }
        ASSERT_EQ(0, chmod(KeyFile().c_str(), 0644));
    }
    std::string KeyFile() const { return m_env.DataProtectionDir() + "/data_protection.key"; }

    testsupport::TempUserEnvironment m_env;
};

TEST_F(EncryptionServiceTest, DataProtectionRoundTripsForThisUser)
{
    auto service = fs::CreateWinCryptEncryptionService();
    ASSERT_TRUE(service);
    EXPECT_TRUE(service->IsEnabled());

    const Bytes plain = Text("secret");
    Bytes blob;
    ASSERT_EQ(0, service->Encode(plain.data(), plain.size(), blob));
    EXPECT_EQ(std::string::npos, std::string(blob.begin(), blob.end()).find("secret"));
    Bytes back = Text("old content");
    ASSERT_EQ(0, service->Decode(blob.data(), blob.size(), back));
    EXPECT_EQ(plain, back);

    // No bytes at all are protected too, and come back as none.
    Bytes empty;
    ASSERT_EQ(0, service->Encode(nullptr, 0, empty));
    EXPECT_FALSE(empty.empty());
    back = Text("x");
    ASSERT_EQ(0, service->Decode(empty.data(), empty.size(), back));
    EXPECT_TRUE(back.empty());
}

TEST_F(EncryptionServiceTest, RefusedBlobAnswersTwoAndKeepsTheOutput)
{
    auto service = fs::CreateWinCryptEncryptionService();
    const Bytes plain = Text("secret");
    Bytes blob;
    ASSERT_EQ(0, service->Encode(plain.data(), plain.size(), blob));
    blob.back() ^= 1;
    Bytes out = Text("untouched");
    EXPECT_EQ(2, service->Decode(blob.data(), blob.size(), out));
    EXPECT_EQ(Text("untouched"), out);
    EXPECT_EQ(2, service->Decode(nullptr, 0, out));
    EXPECT_EQ(Text("untouched"), out);
}

TEST_F(EncryptionServiceTest, FailedSelfTestDisablesButDoesNotStopTheBackEnd)
{
    PlantExposedKey();
    auto failed = fs::CreateWinCryptEncryptionService();
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->IsEnabled());
    Bytes out = Text("untouched");
    EXPECT_EQ(2, failed->Encode("x", 1, out));
    EXPECT_EQ(Text("untouched"), out);

    // Once the key is usable again, requests succeed, and the flag stays as
    // the check left it; a new back end checks again.
    ASSERT_EQ(0, chmod(KeyFile().c_str(), 0600));
    EXPECT_EQ(0, failed->Encode("x", 1, out));
    EXPECT_FALSE(failed->IsEnabled());
    EXPECT_TRUE(fs::CreateWinCryptEncryptionService()->IsEnabled());
}

TEST(NullEncryptionServiceTest, RefusesEveryRequest)
{
    auto service = fs::CreateNullEncryptionService();
    ASSERT_TRUE(service);
    EXPECT_FALSE(service->IsEnabled());
    Bytes out = Text("untouched");
    EXPECT_EQ(1, service->Encode("x", 1, out));
    EXPECT_EQ(1, service->Decode("x", 1, out));
    EXPECT_EQ(1, service->Encode(nullptr, 0, out));
    EXPECT_EQ(Text("untouched"), out);
}

// A back end whose answers the self-test judges.
class ScriptedService final : public fs::IEncryptionService
{
public:
    enum class Fault
    {
        None,
        EncodeRefused,
        EncodeEmpty,
        DecodeRefused,
        DecodeEmpty,
        DecodeDifferent,
        DecodeLonger,
        Throws,
    };
    explicit ScriptedService(Fault fault) : m_fault(fault) {}

    bool IsEnabled() override { return true; }
    int Encode(const void* data, size_t size, std::vector<uint8_t>& out) override
    {
        if (m_fault == Fault::Throws)
            throw std::runtime_error("back end broke");
        if (m_fault == Fault::EncodeRefused)
            return 2;
        const auto* bytes = static_cast<const uint8_t*>(data);
        out.assign(bytes, bytes + size);
        if (m_fault == Fault::EncodeEmpty)
            out.clear();
        return 0;
    }
    int Decode(const void* data, size_t size, std::vector<uint8_t>& out) override
    {
        if (m_fault == Fault::DecodeRefused)
            return 2;
        const auto* bytes = static_cast<const uint8_t*>(data);
        out.assign(bytes, bytes + size);
        if (m_fault == Fault::DecodeEmpty)
            out.clear();
        if (m_fault == Fault::DecodeDifferent)
            out[0] ^= 1;
        if (m_fault == Fault::DecodeLonger)
            out.push_back(0);
        return 0;
    }

private:
    Fault m_fault;
};

TEST(SelfTest, PassesOnlyWhenTheTestDataComesBackExactly)
{
    using Fault = ScriptedService::Fault;
    const struct
    {
        Fault fault;
        bool enabled;
    } cases[] = {
        {Fault::None, true},          {Fault::EncodeRefused, false},
        {Fault::EncodeEmpty, false},  {Fault::DecodeRefused, false},
        {Fault::DecodeEmpty, false},  {Fault::DecodeDifferent, false},
        {Fault::DecodeLonger, false}, {Fault::Throws, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        ScriptedService service(c.fault);
        EXPECT_EQ(c.enabled, fs::detail::GetIsEncriptrionEnabledImpl(service));
    }
}

} // namespace
