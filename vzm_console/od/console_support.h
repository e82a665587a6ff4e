// What the console objects of the plug-in share: the settings wrappers they
// run, their traces, the check of a created object and the top-level merge
// of console parameter containers. GUI thread only.
#pragma once

#include <od/detail/isettings_wrapper.h>

#include <base_services.h>
#include <console/vdpar.h>
#include <pyx/contracts.h>
#include <pyx/exceptions.h>
#include <pyx/string.h>
#include <pyx/trace.h>

#include <functional>

namespace od {

// The settings wrappers by kind: the settings exchange's own in the
// product, a test's elsewhere. Each call makes a new wrapper; a task type
// the settings exchange does not serve throws pyx::InvalidArgumentException.
struct SettingsWrapperFactory
{
    std::function<wd::settings::SettingsWrapperPtr()> createPolicy;
    std::function<wd::settings::SettingsWrapperPtr(const pyx::string16_t& taskType)> createTask;
};

// Holds the process-wide reputation-network information provider over the
// console's interfaces for the length of a policy write, whose
// normalisation reads it; it is released again on every way out, a failure
// of that being traced after `releaseFailure` and otherwise ignored.
class NmrProviderScope
{
public:
    NmrProviderScope(VDPlugin::IEnumInterfaces* interfaces, const char* releaseFailure);
    NmrProviderScope(const NmrProviderScope&) = delete;
    NmrProviderScope& operator=(const NmrProviderScope&) = delete;
    ~NmrProviderScope();

private:
    const char* m_releaseFailure;
};

// The settings exchange's wrappers.
SettingsWrapperFactory ProductSettingsWrappers();

template <class... Parts> void Trace(uint32_t level, const Parts&... parts)
{
    pyx::detail::TraceLine(GetTracer(), level, "UI\t", parts...);
}

// A failed result becomes pyx::CheckResultFailedException with `text`.
inline void CheckResult(pyx::result_t result, const char* text)
{
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, result) << text;
}

// `text` followed by the container as indented text, at level 1000 only
// (secrets masked); nothing is rendered when that level is not traced.
void TraceParamsDump(const char* text, VDPAR::Params* params);

// Copies every top-level value of `source` into `target`, replacing a value
// of the same name in its place.
void MergeValues(VDPAR::Params* source, VDPAR::Params* target);

} // namespace od

// The invariant null-pointer check of an object just made, naming what made
// it (`expression`, a literal) rather than the variable that holds it.
#define OD_CHECK_CREATED(_ptr, _expression)                                                        \
    ::code_contracts::VerifyInvariant(::code_contracts::detail::MakePointerCheck(                  \
        _ptr,                                                                                      \
        ::code_contracts::SourceInfo{_expression, __PRETTY_FUNCTION__, CONTRACT_FILE, __LINE__}))
