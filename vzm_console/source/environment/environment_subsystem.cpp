#include "environment/environment_subsystem.h"

#include "base_services.h"

#include <pyx/contracts.h>
#include <pyx/exceptions.h>
#include <pyx/guarded.h>
#include <pyx/objclient.h>
#include <pyx/textconv.h>
#include <pyx/trace.h>

#include <win32/environment.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace framework {
namespace services {

namespace {

const char* const kTracePrefix = "UI\tUI\tEnvironmentSubsystem: ";

} // namespace

EnvironmentSubsystem::EnvironmentSubsystem(pyx::IServiceLocator* locator)
    : m_environmentService(CONTRACT_REQUIRE_NOT_NULL(GetEnvironmentService()))
{
    if (locator)
        pyx::GetInterface(locator, m_tracer.Ref());
    LoadVariables();
}

EnvironmentSubsystem::~EnvironmentSubsystem() = default;

pyx::ITracer* EnvironmentSubsystem::Tracer() const noexcept
{
    return m_tracer ? m_tracer.get() : ::GetTracer();
}

void EnvironmentSubsystem::LoadVariables()
{
    pyx::CriticalSection::Lock lock(m_guard);
    // The environment is read as UTF-8, entry by entry in block order; the
    // name ends at the first "=" (an entry that starts with "=" has an empty
    // name).
    const std::vector<std::string> block = win32::GetEnvironmentStrings();
    for (const std::string& entry : block) {
        const char* text = entry.c_str();
        const char* end = text + std::strlen(text);
        const char* equals = static_cast<const char*>(std::memchr(text, '=', end - text));
        const char* nameEnd = equals ? equals : end;
        const char* valueBegin = equals ? equals + 1 : end;

        pyx::string16_t name;
        pyx::string16_t value;
        if (PYX_FAILED(pyx::text::Utf8ToUtf16(text, nameEnd, name, 0))) {
            pyx::detail::TraceLine(Tracer(), pyx::trace_level::Warning, kTracePrefix,
                                   "skipped an environment variable whose name is not UTF-8");
            continue;
        }
        if (PYX_FAILED(pyx::text::Utf8ToUtf16(valueBegin, end, value, 0))) {
            // Only the name: values may hold credentials.
            pyx::detail::TraceLine(Tracer(), pyx::trace_level::Warning, kTracePrefix,
                                   "skipped variable \"", name, "\": its value is not UTF-8");
            continue;
        }
        AddVariable(name, value);
    }

    // The machine's BIOS uuid, which the inventory tools match against the
    // uuids of the inventory's virtual machines. A value given in the
    // environment wins (tests and hosts that know better set it); otherwise
    // the firmware's product uuid, where the system lets this user read it.
    // The text is taken as written: the inventory compares the 16 bytes in
    // the order of the text, with no swapping of the first three groups.
    const pyx::string16_t biosUuidName(u"BIOS-UUID");
    if (m_variables.find(biosUuidName) == m_variables.end()) {
        std::ifstream dmi("/sys/class/dmi/id/product_uuid");
        std::string text;
        if (dmi && std::getline(dmi, text)) {
            while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
                text.pop_back();
            pyx::string16_t value;
            if (!text.empty() && PYX_SUCCEEDED(pyx::text::Utf8ToUtf16(
                                     text.data(), text.data() + text.size(), value, 0)))
                AddVariable(biosUuidName, value);
        }
    }

    AddVariable(pyx::string16_t(u"Data"),
                pyx::text::ToPyxString(m_environmentService->GetDataFolder()));
    AddVariable(pyx::string16_t(u"Localization"),
                pyx::text::MbToString16(m_environmentService->GetLanguage().c_str()));
}

void EnvironmentSubsystem::AddVariable(const pyx::string16_t& name, const pyx::string16_t& value)
{
    m_variables[name] = value;
    // The value is never traced: environment variables may hold credentials.
    pyx::detail::TraceLine(Tracer(), pyx::trace_level::Detail, kTracePrefix, "add variable \"",
                           name, "\"");
}

pyx::result_t EnvironmentSubsystem::GetInterface(pyx::iid_t iid, uint32_t, void** out)
{
    if (!out)
        return pyx::eInvalidArgument;
    if (iid == pyx::IEnvironment::IID)
        return static_cast<pyx::IEnvironment*>(this)->QueryInterface(iid, out);
    *out = nullptr;
    return pyx::eInterfaceNotSupported;
}

pyx::result_t EnvironmentSubsystem::ExpandEnvironmentVars(const char16_t* text,
                                                          pyx::string16_t* out)
{
    if (!out)
        return pyx::eInvalidArgument;
    return pyx::Guarded([&]() -> pyx::result_t {
        const pyx::string16_t source(text);
        pyx::string16_t output;
        if (!pyx::char_traits<char16_t>::find(source.data(), source.size(), u'%')) {
            output = source;
        } else {
            pyx::string16_t name;
            bool inside = false;
            for (char16_t unit : source) {
                if (!inside) {
                    if (unit == u'%')
                        inside = true;
                    else
                        output.push_back(unit);
                } else if (unit != u'%') {
                    name.push_back(unit);
                } else {
                    {
                        pyx::CriticalSection::Lock lock(m_guard);
                        const auto found = m_variables.find(name);
                        if (found != m_variables.end()) {
                            output.append(found->second);
                        } else {
                            output.push_back(u'%');
                            output.append(name);
                            output.push_back(u'%');
                        }
                    }
                    name.clear();
                    inside = false;
                }
            }
            if (inside) {
                pyx::detail::TraceLine(Tracer(), pyx::trace_level::Error, kTracePrefix,
                                       "invalid format \"", text, "\"");
                return pyx::eNotFound;
            }
        }
        out->swap(output);
        // A null text is written as "(null)". The expanded text is not traced: it carries variable
        // values.
        pyx::detail::TraceLine(Tracer(), pyx::trace_level::Detail, kTracePrefix, "for variable \"",
                               text, "\" expanded");
        return pyx::sOK;
    });
}

} // namespace services
} // namespace framework
