// The certificate validator: decides whether a connection may go on with a
// server whose certificate the host did not accept by itself. It verifies
// the chain against the system's trust anchors (and the file named by
// VZM_EXTRA_CA_FILE, for test servers), lists its faults, checks the host
// name, and accepts at once a certificate that the administrator accepted
// for the same server before; otherwise a validity logic decides.
//
// Thread safety: Validate may run on several connection threads at once.
// The decision steps (storage look-ups, the logic, recording the verdict)
// run one validation at a time, so a second connection waits for the first
// prompt's answer and sees what it decided. SetValidityLogic never waits
// for a validation, so the GUI thread can replace (and cancel) a prompt
// that is waiting for it.
#pragma once

#include "certificatevaliditylogic.h"
#include "detail/certificate_storage_helper.h"

#include <framework/idisposable.h>
#include <pyx/iservicelocator.h>
#include <pyx/vector.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <mutex>

#include <openssl/x509.h>

namespace services {

namespace detail {
// Where the validator's exceptions are located, and their lines.
extern const char* const kCertificateValidatorFile;
constexpr int32_t kCreateChainLine = 75;
constexpr int32_t kNullLocatorLine = 309;
constexpr int32_t kEmptyDefaultLogicLine = 310;
constexpr int32_t kNoLogicLine = 349;
constexpr int32_t kNotInitializedLine = 438;
} // namespace detail

class ICertificateValidator : public framework::IDisposable
{
public:
    // Replaces the current logic; an empty pointer brings the default logic
    // back.
    virtual void SetValidityLogic(const boost::shared_ptr<ICertificateValidityLogic>& logic) = 0;
    // True accepts the server's certificate (the first of `certificates`,
    // the others its chain as the server sent it), false refuses it. The
    // certificates are only borrowed. Throws pyx::CheckFailedException when
    // no chain can be built, and what the logic throws.
    virtual bool Validate(const char16_t* address,
                          const pyx::types::vector_t<X509*>& certificates) = 0;
};

class CertificateValidator : public ICertificateValidator
{
public:
    // `sl` must outlive the validator. Throws pyx::CheckFailedException for a
    // null locator or an empty default logic, and the storage helper's
    // construction failures.
    CertificateValidator(pyx::IServiceLocator* sl,
                         const boost::shared_ptr<ICertificateValidityLogic>& defaultValidityLogic);

    void SetValidityLogic(const boost::shared_ptr<ICertificateValidityLogic>& logic) override;
    bool Validate(const char16_t* address,
                  const pyx::types::vector_t<X509*>& certificates) override;

private:
    boost::shared_ptr<ICertificateValidityLogic> CurrentLogic();

    pyx::IServiceLocator* m_sl;
    boost::shared_ptr<ICertificateValidityLogic> m_currentLogic;
    const boost::shared_ptr<ICertificateValidityLogic> m_defaultLogic;
    detail::CertificateStorageHelper m_storageHelper;
    // Guards m_currentLogic only; held for a pointer copy.
    std::mutex m_logicLock;
    // Serialises the decision steps of Validate.
    std::mutex m_validationLock;
};

// The process-wide validator. Init creates it unless one exists (then it
// does nothing); the getter throws pyx::CheckFailedException
// "CertificateValidationController: not initialized..." while there is none;
// Free drops the kept one (it goes with its last holder).
void InitCertificateValidationController(
    pyx::IServiceLocator* sl, const boost::shared_ptr<ICertificateValidityLogic>& defaultLogic);
boost::shared_ptr<ICertificateValidator> CertificateValidationController();
void FreeCertificateValidationController();

} // namespace services
