// The facade events controller: where the facades and the transport's
// certificate handler report connection state and errors. The registered
// service of its interface id.
#pragma once

#include <pyx/iobject.h>
#include <pyx/string.h>

#include <cstdint>

namespace vzm {
namespace vcenter {
namespace facade {

class IFacadeEventsController : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x748DA735u;

    // Which kind of provider reports (1 vCenter, 2 integration server), its
    // name, and whether certificate errors are ignored. 0.
    virtual pyx::result_t SetContext(int32_t providerKind, const pyx::types::string8_t& name,
                                     bool ignoreCertificateErrors) = 0;
    virtual pyx::result_t ReportConnected() = 0;
    virtual pyx::result_t ReportDisconnected() = 0;
    virtual pyx::result_t ReportError(int32_t error) = 0;
    // The same code is reported at most once per 12 hours; 0 when held back.
    virtual pyx::result_t ReportConnectionError(int32_t error, bool ignoreCertificateErrors) = 0;
    virtual pyx::result_t ReportCertificateError(int32_t error, bool ignoreCertificateErrors) = 0;

protected:
    ~IFacadeEventsController() = default;
};

} // namespace facade
} // namespace vcenter
} // namespace vzm
