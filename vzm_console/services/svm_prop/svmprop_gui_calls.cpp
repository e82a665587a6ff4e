/*
 * Carries out calls to an SVM: a proxy is obtained from the factory, a command is sent through it,
 * the status of the result is judged, and parameter trees are converted to or from typed
 * structures. The query forms share one template, which picks the structure of the answer by the
 * type the caller wants filled. The lower steps report result codes, and the typed operations turn
 * failed codes into exceptions. The conversion mutex is held for the conversions alone, not during
 * a call.
 */
#include <services/svm_prop/svmprop_gui_calls.h>

#include <brixel/struct_descriptor.h>
#include <pyx/anydescrptr.h>
#include <pyx/exceptions.h>
#include <pyx/trace.h>
#include <services/vmlist/vm_record_conversion.h>
#include <utils/params_utils.h>

namespace services {
namespace detail {

namespace {

using VDPAR::Params;
using VDSTD::CAutoPtr;
namespace gc = vzm::conn::gui_calls;

constexpr uint32_t kError = 300;
constexpr uint32_t kInfo = 700;
constexpr uint32_t kDetail = 800;

const char16_t* CommandText(const char16_t* command)
{
    return command ? command : u"(null)";
}

// A parameter tree in a trace line, rendered only when the tracer takes
// the line: the trees of a large SVM are long.
struct ParamsDump
{
    // Borrowed: the tree must outlive the trace statement that renders it.
    Params* params;
};

pyx::detail::TraceStream& operator<<(pyx::detail::TraceStream& stream,
                                     const ParamsDump& dump) noexcept
{
    // The operator is noexcept, so an exception leaving it would end the process. A tree that
    // cannot be rendered therefore costs only its text in the trace line.
    try {
        stream << utils::DumpVDParams(std::u16string(), std::u16string(), dump.params, true);
    } catch (...) {
        stream << "(the parameters cannot be rendered)";
    }
    return stream;
}

ParamsDump Dump(Params* params)
{
    return ParamsDump{params};
}

const char16_t* MessageOf(VDERR::Error* error, const char16_t* none)
{
    // Two cases fall back to `none`: no error object at all, and an error without a message. The
    // returned text belongs to the error, so the error must stay held while the text is used.
    const char16_t* message = error ? error->GetMessage() : nullptr;
    return message ? message : none;
}

// The error that goes with a result (counted), or null.
CAutoPtr<VDERR::Error> ErrorOf(IGuiCallResult* result)
{
    VDERR::Error* error = nullptr;
    // GetError hands over a counted pointer, which the returned CAutoPtr takes on without counting
    // it again.
    result->GetError(&error);
    return CAutoPtr<VDERR::Error>(error);
}

// Maps the type a caller wants filled to the structure the answer is converted to, and copies the
// wanted part out. There is no general definition, so a query for a type without a specialization
// does not compile; a new query needs its own one here.
template <class T> struct Payload;
template <> struct Payload<int32_t>
{
    using Structure = gc::SVMInfo;
    static void Take(const Structure& from, int32_t& to)
    {
        to = static_cast<int32_t>(from.protectionType);
    }
};
template <> struct Payload<pyx::types::vector_t<gc::VirtualMachine>>
{
    using Structure = gc::VirtualMachinesList;
    static void Take(const Structure& from, pyx::types::vector_t<gc::VirtualMachine>& to)
    {
        to = from.data;
    }
};
template <> struct Payload<pyx::types::vector_t<vzm::ip_processor::FilterEntry>>
{
    using Structure = gc::BlockedIpsList;
    static void Take(const Structure& from,
                     pyx::types::vector_t<vzm::ip_processor::FilterEntry>& to)
    {
        to = from.blocked;
    }
};

} // namespace

// The proxy is returned to the caller, which keeps it for its own calls; nothing is cached here,
// so every call asks the factory anew.
CAutoPtr<IGuiCallsProxy> SvmGuiCalls::GetCallProxy() const
{
    const std::u16string hostId = vmlist::GetStringValueOr(hostContext, u"HOSTID", u"");
    pyx::detail::TraceLine(tracer, kInfo, "UI\t", "SvmPropService: Current hostId: ", hostId);
    pyx::detail::TraceLine(tracer, kInfo, "UI\t", "SvmPropService: Getting info for: ", hostId);
    CAutoPtr<IGuiCallsProxy> proxy;
    factory->GetGuiCallsProxy(hostId.c_str(), productCode.c_str(), productVersion.c_str(),
                              proxy.Out());
    // The factory's outcome is judged by the pointer alone. Throwing here means that a caller
    // which gets a proxy back need not test it.
    if (!proxy)
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << u"SvmPropService: Failed to get GuiCallsProxy for: " << hostId.c_str()
            << ", product = " << productCode.c_str() << ", version = " << productVersion.c_str();
    return proxy;
}

// Runs one query from call to typed answer. `answer` is assigned in the last step only, so after
// any exception it still holds what the caller put in.
template <class T>
void SvmGuiCalls::Query(IGuiCallsProxy* proxy, const char16_t* command, T& answer,
                        uint32_t timeoutMs) const
{
    using Structure = typename Payload<T>::Structure;
    if (!proxy)
        VDERR_throwError("VDSTD", VDERR::kInvalidArgument, __FILE__, __LINE__);
    CAutoPtr<IGuiCallResult> result;
    // Two codes are checked in turn: this one tells whether the call gave a result at all, the one
    // from CheckGuiCallResult whether that result reports success.
    pyx::result_t code = QueryCallProxy(proxy, command, timeoutMs, result);
    if (PYX_FAILED(code))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, code)
            << "QueryGuiCallProxy FAILED with " << CommandText(command)
            << ", timeout=" << timeoutMs;
    CAutoPtr<Params> out;
    code = CheckGuiCallResult(command, result.get(), out);
    if (PYX_FAILED(code))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, code);
    pyx::detail::TraceLine(tracer, kDetail, "UI\t", "QueryGuiCallProxy with ", CommandText(command),
                           ", returns: ", Dump(out.get()));

    // The converter needs a typed target: an empty Structure goes into the holder together with
    // its descriptor, which is looked up by the type's serialization id.
    const Structure empty{};
    pyx::anydescrptr_holder_t<void> holder;
    holder.CopyFrom(
        &empty,
        brixel::helpers::GetStructDescriptor(provider, pyx::SerObjId_Unqualified<Structure>::eIID),
        allocator);
    CAutoPtr<Params> unsupported; // released unread
    {
        // The lock covers just the conversion. Were it taken before the call, a job waiting up to
        // its timeout for the SVM would hold up the conversions of the other jobs.
        std::lock_guard<std::mutex> lock(*conversionLock);
        code = converter->ParamsToStructure(out, 1, holder, unsupported);
    }
    if (PYX_FAILED(code))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, code)
            << "QueryGuiCallProxy: failed to convert params to";
    // The cast relies on the holder having been filled with the descriptor of this same Structure
    // above. Take copies the payload out, because the holder and its contents end with this
    // function.
    Payload<T>::Take(*static_cast<const Structure*>(holder.get()), answer);
}

void SvmGuiCalls::QueryGuiCallProxy(IGuiCallsProxy* proxy, const char16_t* command,
                                    int32_t& protectionType, uint32_t timeoutMs) const
{
    Query(proxy, command, protectionType, timeoutMs);
}

void SvmGuiCalls::QueryGuiCallProxy(IGuiCallsProxy* proxy, const char16_t* command,
                                    pyx::types::vector_t<gc::VirtualMachine>& data,
                                    uint32_t timeoutMs) const
{
    Query(proxy, command, data, timeoutMs);
}

void SvmGuiCalls::QueryGuiCallProxy(IGuiCallsProxy* proxy, const char16_t* command,
                                    pyx::types::vector_t<vzm::ip_processor::FilterEntry>& blocked,
                                    uint32_t timeoutMs) const
{
    Query(proxy, command, blocked, timeoutMs);
}

// The counterpart of Query for commands with input: the conversion comes first, from structure to
// tree, so input that cannot be serialized fails before anything is sent.
void SvmGuiCalls::ExecGuiCallProxy(IGuiCallsProxy* proxy, const char16_t* command,
                                   const gc::UnblockIpsList& input, uint32_t timeoutMs) const
{
    if (!proxy)
        VDERR_throwError("VDSTD", VDERR::kInvalidArgument, __FILE__, __LINE__);
    pyx::anydescrptr_holder_t<void> holder;
    holder.CopyFrom(&input,
                    brixel::helpers::GetStructDescriptor(
                        provider, pyx::SerObjId_Unqualified<gc::UnblockIpsList>::eIID),
                    allocator);
    CAutoPtr<Params> in;
    pyx::result_t code;
    {
        // The same mutex as in Query, since both directions use the one converter; it is released
        // before the call goes out.
        std::lock_guard<std::mutex> lock(*conversionLock);
        code = converter->StructureToParams(holder, in);
    }
    if (PYX_FAILED(code))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, code)
            << "ExecGuiCallProxy: Can't serialize data to params for command "
            << CommandText(command);
    CAutoPtr<IGuiCallResult> result;
    code = ExecCallProxy(proxy, command, in.get(), timeoutMs, result);
    if (PYX_FAILED(code))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, code)
            << "ExecGuiCallProxy: FAILED with " << CommandText(command)
            << ", timeout=" << timeoutMs;
    CAutoPtr<Params> out;
    // The output tree serves only the trace line below, but the check itself is needed: a call can
    // give a result whose status reports a failure.
    code = CheckGuiCallResult(command, result.get(), out);
    if (PYX_FAILED(code))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, code);
    pyx::detail::TraceLine(tracer, kDetail, "UI\t", "ExecGuiCallProxy with ", CommandText(command),
                           ", returns: ", Dump(out.get()));
}

// Runs `call` and turns its outcome into a code: sOK with a result, sFalse when the call ended
// normally without one, a failure code for an exception. `result` is the pointer that `call`
// fills, taken by reference, so that it is read after the call and not before.
template <class Call>
pyx::result_t SvmGuiCalls::CallGuarded(const char16_t* command, const char* name, Call&& call,
                                       const CAutoPtr<IGuiCallResult>& result) const
{
    CAutoPtr<VDERR::Error> kept;
    try {
        call();
    } catch (VDERR::Error* error) {
        // Attach takes over the thrown error, which is released when `kept` goes. A thrown null
        // pointer is replaced by a created error; otherwise `kept` would stay empty and the test
        // below would take the failure for a normal end.
        kept.Attach(error ? error
                          : VDERR_CreateError("VDSTD", VDERR::kNullError, __FILE__, __LINE__));
        VDERR::SayFailure(5, kept.get(), u"", __FILE__, __LINE__);
    } catch (...) {
        // Must stay inside the handler, where the current exception can still be examined for its
        // code.
        return pyx::detail::TraceError(tracer, name);
    }
    if (kept) {
        pyx::detail::TraceLine(
            tracer, kError, "UI\t",
            "SvmPropService: Failed to get CallConnectorSync for request: ", CommandText(command),
            ", exception: ", MessageOf(kept.get(), u"Null VDERR::Error"));
        return pyx::eUnspecifiedError;
    }
    if (!result)
        return pyx::sFalse; // the caller traces the missing result its own way
    return pyx::sOK;
}

pyx::result_t SvmGuiCalls::QueryCallProxy(IGuiCallsProxy* proxy, const char16_t* command,
                                          uint32_t timeoutMs,
                                          CAutoPtr<IGuiCallResult>& result) const
{
    if (!proxy)
        return pyx::eInvalidArgument;
    pyx::detail::TraceLine(tracer, kDetail, "UI\t",
                           "SvmPropService: Query CallProxy: ", "request: '", CommandText(command),
                           "', timeout: ", timeoutMs);
    // The lambda runs within CallGuarded, so `result` is filled by the time it is tested there.
    // Queries send no input tree, hence the nullptr.
    const pyx::result_t code = CallGuarded(
        command, "services::`anonymous-namespace'::SvmPropService::QueryGuiCallProxy: ",
        [&] { proxy->Call(command, nullptr, timeoutMs, result.Out()); }, result);
    // Only sFalse, a call without a result, goes on to the trace below. The success code and the
    // failures CallGuarded has already traced are returned as they are.
    if (code != pyx::sFalse)
        return code;
    pyx::detail::TraceLine(tracer, kError, "UI\t",
                           "SvmPropService: Failed to get guiCallResult for.");
    return pyx::eUnspecifiedError;
}

pyx::result_t SvmGuiCalls::ExecCallProxy(IGuiCallsProxy* proxy, const char16_t* command,
                                         Params* input, uint32_t timeoutMs,
                                         CAutoPtr<IGuiCallResult>& result) const
{
    // A missing input tree is refused here as well, because Call would otherwise get the null that
    // stands for a query.
    if (!proxy || !input)
        return pyx::eInvalidArgument;
    pyx::detail::TraceLine(tracer, kDetail, "UI\t",
                           "SvmPropService: Exec CallProxy: ", "request: '", CommandText(command),
                           "', timeout: ", timeoutMs, ", inParams = ", Dump(input));
    const pyx::result_t code = CallGuarded(
        command, "services::`anonymous-namespace'::SvmPropService::ExecGuiCallProxy: ",
        [&] { proxy->Call(command, input, timeoutMs, result.Out()); }, result);
    if (code != pyx::sFalse)
        return code;
    pyx::detail::TraceLine(
        tracer, kError, "UI\t",
        "SvmPropService: Failed to get guiCallResult for: ", CommandText(command));
    return pyx::eUnspecifiedError;
}

// Turns the status of a result into a code without throwing; Query and ExecGuiCallProxy raise the
// exception. `out` is filled for status 0 only and stays untouched for every other status.
pyx::result_t SvmGuiCalls::CheckGuiCallResult(const char16_t* command, IGuiCallResult* result,
                                              CAutoPtr<Params>& out) const
{
    if (!result)
        return pyx::eInvalidArgument;
    const int status = result->GetStatus();
    switch (status) {
    case -1: {
        // Held in a local until the trace line is written, as MessageOf returns text that belongs
        // to the error.
        CAutoPtr<VDERR::Error> error = ErrorOf(result);
        pyx::detail::TraceLine(tracer, kError, "UI\t", "SvmPropService: GuiCall ", "\"",
                               CommandText(command), "\"",
                               " is failed: ", "Error: ", MessageOf(error.get(), u"(null)"));
        return pyx::eUnspecifiedError;
    }
    case 0:
        result->GetOutParams(out.Out());
        return pyx::sOK;
    case 1194: {
        CAutoPtr<VDERR::Error> error = ErrorOf(result);
        pyx::detail::TraceLine(tracer, kError, "UI\t", "SvmPropService: GuiCall ", "\"",
                               CommandText(command), "\"", " has no such call");
        return pyx::eInterfaceNotSupported;
    }
    default: {
        CAutoPtr<VDERR::Error> error = ErrorOf(result);
        pyx::detail::TraceLine(tracer, kError, "UI\t", "SvmPropService: GuiCall ", "\"",
                               CommandText(command), "\"", " failed (unknown error): ", status);
        return pyx::eInterfaceNotSupported;
    }
    }
}

} // namespace detail
} // namespace services
