// The GUI calls of the SVM properties service: a proxy for the SVM's product
// on the managed host, the query and exec sequences over it and the judging
// of a call's result. Every sequence runs on the thread of the job that
// needs it, with its own proxy, result and trees, and takes no lock.
//
// Failures of the typed operations (GetCallProxy, the Query and Exec forms)
// leave as pyx exceptions or console errors (VDERR::Error*); the others
// answer result codes.
#pragma once

#include <brixel/omnideck/iparams_converter.h>
#include <console/gui_calls.h>
#include <pyx/descriptor.h>
#include <pyx/iallocator.h>
#include <pyx/itracer.h>
#include <vzm_external_schema/gui_calls.h>

#include <mutex>
#include <string>

namespace services {
namespace detail {

constexpr uint32_t kGuiCallTimeoutMs = 60000;

// What the sequences work with; every pointer borrowed, none null except
// the tracer (null traces nothing). The params converter runs one conversion
// at a time: every use of it holds `conversionLock`, which whoever shares
// the converter across threads shares too.
struct SvmGuiCalls
{
    VDPAR::Params* hostContext;
    IGuiCallsFactory* factory;
    std::u16string productCode;
    std::u16string productVersion;
    brixel::omnideck::IParamsConverter* converter;
    pyx::IMetaInfoProvider* provider;
    pyx::IAllocator* allocator;
    pyx::ITracer* tracer;
    std::mutex* conversionLock;

    // A proxy for the host of "HOSTID" (empty when absent); throws
    // pyx::CheckFailedException when the factory gives none.
    VDSTD::CAutoPtr<IGuiCallsProxy> GetCallProxy() const;

    // The three queries, handing back the payload of the answer.
    void QueryGuiCallProxy(IGuiCallsProxy* proxy, const char16_t* command, int32_t& protectionType,
                           uint32_t timeoutMs) const;
    void QueryGuiCallProxy(IGuiCallsProxy* proxy, const char16_t* command,
                           pyx::types::vector_t<vzm::conn::gui_calls::VirtualMachine>& data,
                           uint32_t timeoutMs) const;
    void QueryGuiCallProxy(IGuiCallsProxy* proxy, const char16_t* command,
                           pyx::types::vector_t<vzm::ip_processor::FilterEntry>& blocked,
                           uint32_t timeoutMs) const;
    // Sends `input`; the answer's tree is traced, not read.
    void ExecGuiCallProxy(IGuiCallsProxy* proxy, const char16_t* command,
                          const vzm::conn::gui_calls::UnblockIpsList& input,
                          uint32_t timeoutMs) const;

    // 0 with a result; 0x80000046 without a proxy (or input tree), 0x8000004B
    // when the call raised a console error or gave no result, the mapped
    // code of any other exception.
    pyx::result_t QueryCallProxy(IGuiCallsProxy* proxy, const char16_t* command, uint32_t timeoutMs,
                                 VDSTD::CAutoPtr<IGuiCallResult>& result) const;
    pyx::result_t ExecCallProxy(IGuiCallsProxy* proxy, const char16_t* command,
                                VDPAR::Params* input, uint32_t timeoutMs,
                                VDSTD::CAutoPtr<IGuiCallResult>& result) const;
    // Status 0: 0 and the output tree. -1: 0x8000004B; 1194 and any other
    // status: 0x80000001; no result: 0x80000046. Failures are traced.
    pyx::result_t CheckGuiCallResult(const char16_t* command, IGuiCallResult* result,
                                     VDSTD::CAutoPtr<VDPAR::Params>& out) const;

private:
    template <class T>
    void Query(IGuiCallsProxy* proxy, const char16_t* command, T& answer, uint32_t timeoutMs) const;
    template <class Call>
    pyx::result_t CallGuarded(const char16_t* command, const char* name, Call&& call,
                              const VDSTD::CAutoPtr<IGuiCallResult>& result) const;
};

} // namespace detail
} // namespace services
