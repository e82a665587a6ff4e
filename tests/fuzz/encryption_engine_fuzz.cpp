// The encryption engine's decryption: protected bytes (handed back
// unchanged by an identity back end) read as every type. A text that comes
// out must go back in.
#include <encryptionservice/encryptionengine.h>

#include <pyx/itracer.h>

#include <boost/make_shared.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// The engine traces through the process tracer; there is none here.
extern "C" pyx::ITracer* GetTracer()
{
    return nullptr;
}

namespace {

namespace fs = framework::services;

class IdentityService final : public fs::IEncryptionService
{
public:
    bool IsEnabled() override { return true; }
    int Encode(const void* data, size_t size, std::vector<uint8_t>& out) override
    {
        return Copy(data, size, out);
    }
    int Decode(const void* data, size_t size, std::vector<uint8_t>& out) override
    {
        return Copy(data, size, out);
    }

private:
    static int Copy(const void* data, size_t size, std::vector<uint8_t>& out)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        out.assign(bytes, bytes + size);
        return 0;
    }
};

template <class T>
void RoundTrip(const fs::EncryptionEngine& engine, const fs::EncryptionEngine::ProtectedData& data)
{
    T value{};
    if (PYX_FAILED(engine.Decrypt(data, value)))
        return;
    fs::EncryptionEngine::ProtectedData again;
    if (PYX_FAILED(engine.Encrypt(value, again)))
        std::abort(); // decryption handed out what encryption refuses
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fs::EncryptionEngine engine(boost::make_shared<IdentityService>());
    fs::EncryptionEngine::ProtectedData protectedData;
    for (size_t i = 0; i < size; ++i)
        protectedData.push_back(data[i]);
    RoundTrip<pyx::types::string8_t>(engine, protectedData);
    RoundTrip<pyx::types::string16_t>(engine, protectedData);
    RoundTrip<std::string>(engine, protectedData);
    RoundTrip<std::u16string>(engine, protectedData);
    RoundTrip<uint32_t>(engine, protectedData);
    RoundTrip<bool>(engine, protectedData);
    return 0;
}
