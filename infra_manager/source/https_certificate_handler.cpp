#include "https_certificate_handler.h"

#include "sealwire_loader.h"

#include <infra_manager/ifacade_events_controller.h>

#include <pyx/exceptions.h>
#include <pyx/itracer.h>
#include <pyx/object.h>
#include <pyx/results.h>
#include <pyx/trace.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vzm {
namespace {

constexpr const char* kSource = "source\\rest_client";
constexpr int32_t kCertificateErrorCode = static_cast<int32_t>(0xA0010002u);

// The library's latest error as text (at most 256 bytes).
std::string LibraryError(const sealwire::Entries& library)
{
    char buffer[256] = {};
    const unsigned long error = library.ERR_get_error();
    library.ERR_error_string_n(error, buffer, sizeof buffer);
    return buffer;
}

void ClearLibraryErrors(const sealwire::Entries& library)
{
    while (library.ERR_get_error() != 0) {
    }
}

struct X509Deleter
{
    const sealwire::Entries* library;
    void operator()(x509_st* certificate) const { library->X509_free(certificate); }
};
using X509Ptr = std::unique_ptr<x509_st, X509Deleter>;
using CertificateSet = std::vector<X509Ptr>;

class HttpsCertificateHandler : public pyx::ObjectRootEx<pyx::NoServiceStrategy>,
                                public network_services::IHttpsCertificateHandler
{
public:
    using Interfaces = pyx::InterfaceList<network_services::IHttpsCertificateHandler>;

    HttpsCertificateHandler(pyx::IServiceLocator* locator, const pyx::types::string8_t& path,
                            int32_t checkMode)
        : m_path(path.c_str(), path.size()), m_ignore(static_cast<uint8_t>(checkMode & 0xFF))
    {
        if (locator) {
            locator->GetInterface(pyx::ITracer::IID, 0, m_tracer.Ref());
            if (PYX_FAILED(locator->GetInterface(vcenter::facade::IFacadeEventsController::IID, 0,
                                                 m_controller.Ref())))
                m_controller.reset();
        }
        if (!m_controller)
            Trace(pyx::trace_level::Warning,
                  "[vzm] HTTP certification handler, can't get FacadeEventsController");
    }

    pyx::result_t
    CheckServerCertificate(pyx::IObject*, const pyx::string16_t&,
                           const pyx::types::vector_t<network_services::HttpCertificateInfo>& chain,
                           bool& accept) override
    {
        try {
            return Check(chain, accept);
        } catch (const pyx::Exception& e) {
            pyx::detail::TraceLine(m_tracer.get(), pyx::trace_level::Error, "[vzm] HTTPS ", e);
            accept = false;
            return pyx::detail::ResultFromCurrentException();
        } catch (const std::exception& e) {
            pyx::detail::TraceLine(m_tracer.get(), pyx::trace_level::Error, "[vzm] HTTPS ",
                                   e.what());
            accept = false;
            return pyx::detail::ResultFromCurrentException();
        }
    }

    // For tests: how often the PEM file was read.
    uint32_t FileReads() const { return m_fileReads; }

protected:
    ~HttpsCertificateHandler() = default;

private:
    template <class... Values> void Trace(uint32_t level, const Values&... values)
    {
        pyx::detail::TraceLine(m_tracer.get(), level, values...);
    }

    void Report()
    {
        if (m_controller)
            m_controller->ReportCertificateError(kCertificateErrorCode, m_ignore != 0);
    }

    pyx::result_t Check(const pyx::types::vector_t<network_services::HttpCertificateInfo>& chain,
                        bool& accept)
    {
        constexpr uint32_t kDetail = pyx::trace_level::Detail;
        if (accept) {
            Trace(kDetail, "[vzm] HTTPS overall status OK, allow");
            return pyx::sOK;
        }
        if (chain.empty()) {
            Trace(kDetail, "[vzm] HTTPS can't get server certificate, deny");
            Report();
            return pyx::sOK;
        }

        // Statuses the pinning tolerates: none, and an issuer nobody trusts
        // (a pinned self-signed certificate).
        bool relaxable = false;
        for (const network_services::HttpCertificateInfo& info : chain)
            for (uint8_t status : info.statuses)
                if (status != network_services::kCertificateStatusOk &&
                    status != network_services::kCertificateStatusUntrusted)
                    relaxable = true;

        const sealwire::Entries& library = sealwire::Library();
        const network_services::HttpCertificateInfo& leafInfo = chain[0];
        const unsigned char* der = leafInfo.der.begin();
        X509Ptr leaf(library.d2i_X509(nullptr, &der, static_cast<long>(leafInfo.der.size())),
                     X509Deleter{&library});
        if (!leaf)
            throw pyx::CheckFailedException(kSource, 82) << LibraryError(library).c_str();

        if (!Pinned(library, leaf.get())) {
            Trace(kDetail, "[vzm] HTTPS x509 certificate not found, deny");
            Report();
            return pyx::sOK;
        }
        if (!relaxable) {
            Trace(kDetail, "[vzm] HTTPS x509 certificate compare OK, allow");
            accept = true;
            return pyx::sOK;
        }
        if (m_ignore) {
            Trace(kDetail, "[vzm] HTTPS ignore SSL errors, allow");
            accept = true;
        } else {
            Trace(kDetail, "[vzm] HTTPS certificate verify failed, deny");
        }
        Report();
        return pyx::sOK;
    }

    // True when `leaf` equals a certificate of the file. The file's set is
    // read at first use and again whenever a leaf matches none of it.
    bool Pinned(const sealwire::Entries& library, x509_st* leaf)
    {
        std::shared_ptr<const CertificateSet> set;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            set = m_set;
        }
        if (set && Contains(library, *set, leaf))
            return true;
        std::shared_ptr<const CertificateSet> fresh = ReadFile(library);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_set = fresh;
        }
        return Contains(library, *fresh, leaf);
    }

    static bool Contains(const sealwire::Entries& library, const CertificateSet& set, x509_st* leaf)
    {
        for (const X509Ptr& certificate : set)
            if (library.X509_cmp(certificate.get(), leaf) == 0)
                return true;
        return false;
    }

    std::shared_ptr<const CertificateSet> ReadFile(const sealwire::Entries& library)
    {
        ++m_fileReads;
        auto set = std::make_shared<CertificateSet>();
        Trace(pyx::trace_level::Detail, "[vzm] HTTPS SSL certificate file path: ", m_path);
        std::FILE* file = std::fopen(m_path.c_str(), "r");
        if (!file) {
            Trace(pyx::trace_level::Detail,
                  "[vzm] HTTPS can't get x509 certificate from PEM: ", std::strerror(errno));
            return set;
        }
        for (;;) {
            x509_st* certificate = library.PEM_read_X509(file, nullptr, nullptr, nullptr);
            if (!certificate) {
                // The end of the file, or text after the last certificate.
                if (set->empty())
                    Trace(
                        pyx::trace_level::Detail,
                        "[vzm] HTTPS can't get x509 certificate from PEM: ", LibraryError(library));
                ClearLibraryErrors(library);
                break;
            }
            set->emplace_back(certificate, X509Deleter{&library});
        }
        std::fclose(file);
        return set;
    }

    std::string m_path;
    uint8_t m_ignore;
    pyx::objptr_t<pyx::ITracer> m_tracer;
    pyx::objptr_t<vcenter::facade::IFacadeEventsController> m_controller;
    std::mutex m_lock;
    std::shared_ptr<const CertificateSet> m_set;
    std::atomic<uint32_t> m_fileReads{0};
};

using HttpsCertificateHandlerObject =
    pyx::Object<HttpsCertificateHandler, pyx::SimpleObjectFactory>;

} // namespace

pyx::result_t CreateHttpsCertificateHandler(
    pyx::IServiceLocator* locator, const pyx::types::string8_t& certificatePath, int32_t checkMode,
    pyx::objptr_t<network_services::IHttpsCertificateHandler>& out) noexcept
{
    HttpsCertificateHandlerObject* object = nullptr;
    const pyx::result_t created =
        HttpsCertificateHandlerObject::CreateObject(&object, locator, certificatePath, checkMode);
    if (PYX_FAILED(created))
        return created;
    out.Attach(object);
    return pyx::sOK;
}

} // namespace vzm
