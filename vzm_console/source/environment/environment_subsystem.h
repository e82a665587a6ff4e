// The process's pyx::IEnvironment: expands %name% references from a table of
// variables taken once, at construction, from the process environment and
// from the environment service ("Data" and "Localization").
#pragma once

#include "critical_section.h"
#include "environment/ienvironmentservice.h"

#include <pyx/ienvironment.h>
#include <pyx/iservicelocator.h>
#include <pyx/itracer.h>
#include <pyx/object.h>
#include <pyx/objptr.h>
#include <pyx/string.h>

#include <map>

namespace framework {
namespace services {

class EnvironmentSubsystem : public pyx::IServiceLocator, public pyx::IEnvironment
{
public:
    using Interfaces = pyx::InterfaceList<pyx::IServiceLocator, pyx::IEnvironment>;

    // Reads the variables. `locator` (may be null; the root locator passes
    // none) only gives the tracer for the construction's own traces; without
    // one they go to the process tracer. Throws the null-pointer contract
    // exception when the environment service does not exist. An environment
    // entry that is not valid UTF-8 is skipped and traced by name.
    explicit EnvironmentSubsystem(pyx::IServiceLocator* locator = nullptr);

    // 0x6DD4BCBB for any service id gives the IEnvironment face; anything
    // else null and 0x80000001.
    pyx::result_t GetInterface(pyx::iid_t iid, uint32_t serviceId, void** out) override;
    // Names are case-sensitive; "%%" names the empty variable; values are not
    // scanned again. Safe to call from any thread at the same time.
    pyx::result_t ExpandEnvironmentVars(const char16_t* text, pyx::string16_t* out) override;

protected:
    ~EnvironmentSubsystem();

private:
    void LoadVariables();
    void AddVariable(const pyx::string16_t& name, const pyx::string16_t& value);
    pyx::ITracer* Tracer() const noexcept;

    boost::shared_ptr<IEnvironmentService> m_environmentService;
    mutable pyx::CriticalSection m_guard;
    std::map<pyx::string16_t, pyx::string16_t> m_variables;
    pyx::objptr_t<pyx::ITracer> m_tracer;
};

using EnvironmentSubsystemObject = pyx::Object<EnvironmentSubsystem, pyx::SimpleObjectFactory>;

} // namespace services
} // namespace framework
