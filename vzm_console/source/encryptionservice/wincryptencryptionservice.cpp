#include <encryptionservice/encryptionservices.h>

#include <storage/ui_trace.h>

#include <pyx/exceptions.h>
#include <pyx/guarded.h>
#include <win32/data_protection.h>
#include <win32/last_error.h>

#include <boost/make_shared.hpp>

#include <cstring>

namespace framework {
namespace services {

namespace {

// The plaintext of the check: nine bytes, no terminator.
constexpr char kTestData[] = "test_data";
constexpr size_t kTestDataSize = sizeof(kTestData) - 1;

// Data protection bound to the current user. The enabled flag is the outcome
// of the check at construction and never changes; requests are served
// whatever it says.
class EncriptionService final : public IEncryptionService
{
public:
    EncriptionService() : m_enabled(detail::GetIsEncriptrionEnabledImpl(*this)) {}

    bool IsEnabled() override { return m_enabled; }

    int Encode(const void* data, size_t size, std::vector<uint8_t>& out) override
    {
        std::vector<uint8_t> blob;
        if (!win32::ProtectData(NonNullInput(data, size), size, blob)) {
            const uint32_t error = win32::GetLastError();
            detail::TraceUi(pyx::trace_level::Error,
                            "WinCrypt (encode) Failed to crypt: result = ", error);
            return 2;
        }
        out.swap(blob);
        return 0;
    }

    int Decode(const void* data, size_t size, std::vector<uint8_t>& out) override
    {
        std::vector<uint8_t> plain;
        if (!win32::UnprotectData(NonNullInput(data, size), size, plain)) {
            const uint32_t error = win32::GetLastError();
            detail::TraceUi(pyx::trace_level::Error,
                            "WinCrypt (decode) Failed to crypt: result = ", error);
            return 2;
        }
        out.swap(plain);
        return 0;
    }

private:
    // The pointer handed to data protection is never null, also for no
    // bytes at all.
    static const void* NonNullInput(const void* data, size_t size) noexcept
    {
        static const uint8_t kNoBytes = 0;
        return size == 0 ? &kNoBytes : data;
    }

    const bool m_enabled;
};

} // namespace

namespace detail {

bool GetIsEncriptrionEnabledImpl(IEncryptionService& service) noexcept
{
    const pyx::result_t tested = pyx::Guarded(
        ::GetTracer(),
        "UI: WinCrypt (GetIsEncriptrionEnabledImpl) Failed: ", [&]() -> pyx::result_t {
            std::vector<uint8_t> encoded;
            if (service.Encode(kTestData, kTestDataSize, encoded) != 0 || encoded.empty())
                throw pyx::CheckFailedException(__FILE__, __LINE__)
                    << "Failed to crypt: result = " << win32::GetLastError();
            std::vector<uint8_t> decoded;
            if (service.Decode(encoded.data(), encoded.size(), decoded) != 0 || decoded.empty())
                throw pyx::CheckFailedException(__FILE__, __LINE__)
                    << "Failed to decrypt: result = " << win32::GetLastError();
            if (decoded.size() != kTestDataSize ||
                std::memcmp(decoded.data(), kTestData, kTestDataSize) != 0)
                throw pyx::CheckFailedException(__FILE__, __LINE__)
                    << "Failed to compare results of testing...";
            return pyx::sOK;
        });
    if (PYX_FAILED(tested))
        return false;
    TraceUi(pyx::trace_level::Info, "WinCrypt (GetIsEncriptrionEnabledImpl): Succeeded ...");
    return true;
}

} // namespace detail

boost::shared_ptr<IEncryptionService> CreateWinCryptEncryptionService()
{
    return boost::make_shared<EncriptionService>();
}

} // namespace services
} // namespace framework
