/*
 * Implements two reference-counted services behind factory functions: one passes events on to its
 * subscribers, the other looks up tenants in a map. Lines of a control file end in the same Raise
 * calls a test can make directly, and lines of a tenants file go through SetTenant. A mutex in
 * each object guards its list or map. Raising copies the subscriber list under that mutex and
 * calls the sinks after letting it go, so a sink may call back into the task.
 */
#include <pyx_host/vm_services.h>

#include <pyx/guarded.h>
#include <pyx/objptr.h>
#include <pyx/refcount.h>
#include <pyx/results.h>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

namespace pyx_host {

namespace {

// Copies unit by unit without converting, so surrogate pairs pass through as they are.
pyx::string16_t Wide(const std::u16string& text)
{
    pyx::string16_t out;
    for (char16_t c : text)
        out.push_back(c);
    return out;
}

// Turns each byte into one UTF-16 unit, which is right for ASCII text only: "T7" becomes u"T7".
std::u16string FromUtf8Ascii(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

class VmMonitorTask final : public TestableVmMonitorTask
{
public:
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override
    {
        // The count is kept in a local because no member may be read after the delete.
        const uint32_t count = m_refs.Decrement();
        if (count == 0)
            delete this;
        return count;
    }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        if (iid != 0 && iid != IID)
            return pyx::eInterfaceNotSupported;
        AddRef();
        *out = static_cast<IVmMonitorTaskEventsSubscription*>(this);
        return pyx::sOK;
    }
    pyx::result_t Subscribe(vzm::vm_monitor_task::IVmMonitorTaskEvents* sink) override
    {
        if (!sink)
            return pyx::eInvalidArgument;
        return pyx::Guarded([&]() -> pyx::result_t {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Sinks are compared by address. Refusing a duplicate means that a sink gets an event
            // once and that one Unsubscribe is enough to remove it.
            for (const auto& known : m_sinks)
                if (known.get() == sink)
                    return pyx::eAlreadyDone;
            // The list holds its own reference, so the sink stays alive until it unsubscribes or
            // the task ends.
            m_sinks.emplace_back(sink);
            return pyx::sOK;
        });
    }
    pyx::result_t Unsubscribe(vzm::vm_monitor_task::IVmMonitorTaskEvents* sink) override
    {
        // Declared outside the locked block so that the list's reference is released after the
        // mutex. That release may run the sink's own code, which could call back into this task
        // and would deadlock on a held mutex.
        pyx::objptr_t<vzm::vm_monitor_task::IVmMonitorTaskEvents> removed;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it)
                if (it->get() == sink) {
                    removed = std::move(*it);
                    m_sinks.erase(it);
                    // The erase has invalidated the iterator, so the loop must not go on.
                    break;
                }
        }
        return removed ? pyx::sOK : pyx::eNotFound;
    }

    void RaiseProtectionStateChanged(const std::string& mobId, bool isVmProtected) override
    {
        const pyx::types::string8_t id(mobId.c_str());
        // The sinks' results are ignored, so one that fails does not keep the event from the next.
        // A sink removed during the loop may still get this event, because the copy keeps it
        // alive.
        for (const auto& sink : Sinks())
            sink->OnProtectionStateChanged(id, isVmProtected);
    }
    void RaiseTenantIdChanged(const std::string& mobId, bool isEnabled,
                              const std::u16string& tenantId) override
    {
        const pyx::types::string8_t id(mobId.c_str());
        const pyx::string16_t tenant = Wide(tenantId);
        for (const auto& sink : Sinks()) {
            pyx::objptr_t<vzm::IVmTenantsInfoEvents> tenants;
            // Asked anew for each event. Sinks without this interface are passed over, which is
            // not an error.
            if (PYX_SUCCEEDED(sink->QueryInterface(vzm::IVmTenantsInfoEvents::IID, tenants.Ref())))
                tenants->OnTenantIdChanged(id, isEnabled, tenant);
        }
    }
    pyx::result_t ApplyControlFile(const std::string& path) override
    {
        std::ifstream in(path);
        if (!in)
            return pyx::eNotFound;
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string verb, mobId, tenant, extra;
            // A line that is empty or holds just white space is skipped.
            if (!(words >> verb))
                continue;
            // A failed read leaves the stream failed, so the later reads fail too. "tenant vm-2
            // T7" gives an id and a tenant and no extra word. "protected vm-1 x" also passes this
            // check, with x taken as a tenant, and is refused below because "protected" allows
            // none.
            const bool hasId = static_cast<bool>(words >> mobId);
            const bool hasTenant = static_cast<bool>(words >> tenant);
            if (!hasId || (words >> extra))
                return pyx::eInvalidArgument;
            // Events go out as their lines are read, with no lock held, so a bad line further down
            // does not undo them.
            if (verb == "protected" && !hasTenant)
                RaiseProtectionStateChanged(mobId, true);
            else if (verb == "unprotected" && !hasTenant)
                RaiseProtectionStateChanged(mobId, false);
            else if (verb == "tenant" && hasTenant)
                RaiseTenantIdChanged(mobId, true, FromUtf8Ascii(tenant));
            else if (verb == "no-tenant" && !hasTenant)
                RaiseTenantIdChanged(mobId, false, std::u16string());
            else
                return pyx::eInvalidArgument;
        }
        return pyx::sOK;
    }
    size_t Subscribers() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sinks.size();
    }

private:
    // A copy, so that a sink may unsubscribe while it is being called.
    std::vector<pyx::objptr_t<vzm::vm_monitor_task::IVmMonitorTaskEvents>> Sinks()
    {
        // The returned copy is made before the guard's destructor unlocks the mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sinks;
    }

    pyx::detail::RefCount m_refs;
    std::mutex m_mutex;
    std::vector<pyx::objptr_t<vzm::vm_monitor_task::IVmMonitorTaskEvents>> m_sinks;
};

class TenantsTable final : public TestableTenantsTable
{
public:
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override
    {
        const uint32_t count = m_refs.Decrement();
        if (count == 0)
            delete this;
        return count;
    }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        if (iid != 0 && iid != IID)
            return pyx::eInterfaceNotSupported;
        AddRef();
        *out = static_cast<vzm::IVmTenantsInfo*>(this);
        return pyx::sOK;
    }
    pyx::result_t Reserved3() override { return pyx::eNotImplemented; }
    // `tenantId` is written only when the VM is found; on eNotFound the caller's string keeps its
    // value.
    pyx::result_t GetVmTenantId(const pyx::types::string8_t& mobId,
                                pyx::string16_t& tenantId) override
    {
        return pyx::Guarded([&]() -> pyx::result_t {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto found = m_tenants.find(std::string(mobId.c_str(), mobId.size()));
            if (found == m_tenants.end())
                return pyx::eNotFound;
            tenantId = Wide(found->second);
            return pyx::sOK;
        });
    }
    void SetTenant(const std::string& mobId, const std::u16string& tenantId) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Erasing an unknown VM does nothing. Since empty tenants are not stored, a successful
        // lookup does not yield an empty one.
        if (tenantId.empty())
            m_tenants.erase(mobId);
        else
            m_tenants[mobId] = tenantId;
    }
    pyx::result_t LoadFile(const std::string& path) override
    {
        std::ifstream in(path);
        if (!in)
            return pyx::eNotFound;
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string mobId, tenant, extra;
            if (!(words >> mobId))
                continue;
            if (!(words >> tenant) || (words >> extra))
                return pyx::eInvalidArgument;
            // SetTenant takes the mutex for each line, so this method must not hold it. A lookup
            // on another thread can see a half-loaded file, the last line for a VM wins, and lines
            // before a bad one stay in the table.
            SetTenant(mobId, FromUtf8Ascii(tenant));
        }
        return pyx::sOK;
    }

private:
    pyx::detail::RefCount m_refs;
    std::mutex m_mutex;
    std::map<std::string, std::u16string> m_tenants;
};

} // namespace

pyx::result_t CreateVmMonitorTask(TestableVmMonitorTask** out)
{
    if (!out)
        return pyx::eInvalidArgument;
    // `*out` is assigned only after the object has been built, so it is left alone if the
    // allocation throws.
    return pyx::Guarded([&]() -> pyx::result_t {
        *out = new VmMonitorTask; // its count starts at 1: the caller's
        return pyx::sOK;
    });
}

pyx::result_t CreateTenantsTable(TestableTenantsTable** out)
{
    if (!out)
        return pyx::eInvalidArgument;
    return pyx::Guarded([&]() -> pyx::result_t {
        *out = new TenantsTable; // its count starts at 1: the caller's
        return pyx::sOK;
    });
}

} // namespace pyx_host
