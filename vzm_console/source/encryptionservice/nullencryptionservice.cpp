#include <encryptionservice/encryptionservices.h>

#include <boost/make_shared.hpp>

namespace framework {
namespace services {

namespace {

class EncriptionService final : public IEncryptionService
{
public:
    bool IsEnabled() override { return false; }
    int Encode(const void*, size_t, std::vector<uint8_t>&) override { return 1; }
    int Decode(const void*, size_t, std::vector<uint8_t>&) override { return 1; }
};

} // namespace

boost::shared_ptr<IEncryptionService> CreateNullEncryptionService()
{
    return boost::make_shared<EncriptionService>();
}

} // namespace services
} // namespace framework
