// The interfaces of the infrastructure facades: the facade itself, its
// settings, and the events that facades raise. Every method returns a pyx
// result code.
#pragma once

#include <infra_manager_schema/structures.h>

#include <pyx/iobject.h>
#include <pyx/string.h>
#include <pyx/vector.h>

namespace vzm {
namespace vcenter {
namespace facade {

// The custom fields of the vCenter a facade is connected to.
class ICustomFieldsManager : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0xB0C6E0AFu;

    // Defines a custom field `name` on the vCenter.
    virtual pyx::result_t AddField(const pyx::types::string8_t& name) = 0;
    // Sets field `key` of object `mobId` to `value`.
    virtual pyx::result_t SetField(const pyx::types::string8_t& mobId, int32_t key,
                                   const pyx::types::string8_t& value) = 0;

protected:
    ~ICustomFieldsManager() = default;
};

class IVcFacade : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x3519B31Bu;

    // A connection test with `settings`.
    virtual pyx::result_t Initialize(const VcFacadeSettings& settings) = 0;
    virtual pyx::result_t GetStatus() = 0;
    // On success *manager holds one reference.
    virtual pyx::result_t GetCustomFieldsManager(ICustomFieldsManager** manager) = 0;

protected:
    ~IVcFacade() = default;
};

// Remote calls number its methods in declaration order: GetSettings is
// method 0 and SetSettings method 1, although SetSettings comes first in
// the interface's slots.
class IVcFacadeSettings : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x6167DE76u;

    virtual pyx::result_t SetSettings(const VcFacadeSettings* settings) = 0;
    virtual pyx::result_t GetSettings(VcFacadeSettings* settings) = 0;

protected:
    ~IVcFacadeSettings() = default;
};

// Gives a facade its settings and starts its work.
class IVcFacadeConstruct : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x08199AA5u;

    virtual pyx::result_t Construct(const VcFacadeSettings* settings) = 0;

protected:
    ~IVcFacadeConstruct() = default;
};

// Connection news of the facades; each notification carries the name of
// the context it concerns.
class IVcFacadeEvents : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x65ECED8Eu;

    virtual pyx::result_t OnConnected(const pyx::types::string8_t& context) = 0;
    virtual pyx::result_t OnDisconnected(const pyx::types::string8_t& context) = 0;
    virtual pyx::result_t OnConnectionError(const pyx::types::string8_t& context) = 0;
    virtual pyx::result_t OnAccessDenied(const pyx::types::string8_t& context) = 0;
    virtual pyx::result_t OnCertificateError(const pyx::types::string8_t& context) = 0;
    virtual pyx::result_t OnCertificateErrorIgnored(const pyx::types::string8_t& context) = 0;
    virtual pyx::result_t OnNotFound(const pyx::types::string8_t& context) = 0;
    virtual pyx::result_t OnNotification(const pyx::types::string8_t& context,
                                         const pyx::types::string8_t& first,
                                         const pyx::types::string8_t& second) = 0;

protected:
    ~IVcFacadeEvents() = default;
};

// Subscribers of the facades' connection news.
class IVcFacadeEventsSubscription : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0xE58AC461u;

    virtual pyx::result_t Subscribe(IVcFacadeEvents* sink) = 0;
    virtual pyx::result_t Unsubscribe(IVcFacadeEvents* sink) = 0;

protected:
    ~IVcFacadeEventsSubscription() = default;
};

// Changes of the inventory a facade keeps, as lists of managed-object ids.
class IVcFacadeInventoryEvents : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0xFB007164u;

    using MobIds = pyx::types::vector_t<pyx::types::string8_t>;

    virtual pyx::result_t OnInventoryChanged(const MobIds& added, const MobIds& removed,
                                             const MobIds& changed) = 0;

protected:
    ~IVcFacadeInventoryEvents() = default;
};

class IVcFacadeInventoryEventsSubscription : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0xBBAC3828u;

    virtual pyx::result_t Subscribe(IVcFacadeInventoryEvents* sink) = 0;
    virtual pyx::result_t Unsubscribe(IVcFacadeInventoryEvents* sink) = 0;

protected:
    ~IVcFacadeInventoryEventsSubscription() = default;
};

} // namespace facade
} // namespace vcenter
} // namespace vzm
