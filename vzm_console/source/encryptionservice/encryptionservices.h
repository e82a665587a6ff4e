// The two back ends of the encryption engine.
#pragma once

#include <encryptionservice/iencryptionservice.h>

#include <boost/shared_ptr.hpp>

namespace framework {
namespace services {

// The data-protection back end for the current user. Every call makes a new
// instance, which checks once, while it is created, that protecting and
// unprotecting works here; IsEnabled reports that check. A failed check is
// traced and never fails the creation, nor does it stop the back end from
// serving requests.
boost::shared_ptr<IEncryptionService> CreateWinCryptEncryptionService();

// The inert back end: disabled, refuses every request (answer 1, `out`
// untouched, no trace), so that nothing is stored or read in clear while it
// is in place.
boost::shared_ptr<IEncryptionService> CreateNullEncryptionService();

namespace detail {

// The data-protection back end's check, run on any back end: protects the
// nine bytes "test_data" through `service`, turns them back and compares.
// True when all three steps pass (traced at level 700); otherwise the
// failure is traced at level 300 and the answer is false. Never throws.
bool GetIsEncriptrionEnabledImpl(IEncryptionService& service) noexcept;

} // namespace detail

} // namespace services
} // namespace framework
