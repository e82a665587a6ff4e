// The console's GUI calls: commands that a plug-in's pages send to its
// product on a managed host, through a factory the console hands out under
// the interface name "GUICALLS_FAC2X". Input and output data are parameter
// trees.
//
// Every object is counted; whoever receives one through an out parameter
// owns that reference.
#pragma once

#include <console/vdpar.h>

#include <cstdint>

// The answer to one call.
class VD_API IGuiCallResult : public VDSTD::VDBaseQI
{
public:
    static constexpr const char* kInterfaceName = "IGuiCallResult";

    // 0 done, -1 failed, 1194 the product does not know the command; other
    // values are failures of the transport or the product.
    virtual int GetStatus() = 0;
    // The output tree (counted) or null.
    virtual void GetOutParams(VDPAR::Params** out) = 0;
    // The error that goes with a status other than 0 (counted), or null.
    virtual void GetError(VDERR::Error** out) = 0;

protected:
    ~IGuiCallResult() = default;
};

// The calls to one product on one managed host.
class VD_API IGuiCallsProxy : public VDSTD::VDBaseQI
{
public:
    static constexpr const char* kInterfaceName = "IGuiCallsProxy";

    // Sends `command` with `input` (null: none) and waits up to `timeoutMs`
    // milliseconds for the answer, which *out receives (null when none came).
    // A transport failure may raise a console error.
    virtual void Call(const char16_t* command, VDPAR::Params* input, uint32_t timeoutMs,
                      IGuiCallResult** out) = 0;

protected:
    ~IGuiCallsProxy() = default;
};

class VD_API IGuiCallsFactory : public VDSTD::VDBaseQI
{
public:
    static constexpr const char* kInterfaceName = "IGuiCallsFactory";
    // The name the console gives the factory among a plug-in's interfaces.
    static constexpr const char16_t* kConsoleName = u"GUICALLS_FAC2X";

    // A proxy (counted) for the product of that code and version on the
    // host, in *out, or null. The answer says whether one was made; callers
    // look at *out.
    virtual bool GetGuiCallsProxy(const char16_t* hostId, const char16_t* productCode,
                                  const char16_t* productVersion, IGuiCallsProxy** out) = 0;

protected:
    ~IGuiCallsFactory() = default;
};
