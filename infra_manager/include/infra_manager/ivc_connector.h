// The vCenter connector: the outside component through which the direct
// vCenter facade reaches one vCenter server. A connection gives the
// vCenter's uuid, an object synchronizer that delivers the vCenter's
// objects to an object-information updater, and the vCenter's custom
// fields. Every method returns a pyx result code.
//
// Only IVcConnector's id is fixed by the component; the ids of the
// interfaces it hands out are the ones below, which every implementation of
// the connector in this system answers.
#pragma once

#include <infra_manager/ivc_object_info_updater.h>
#include <infra_manager_schema/structures.h>

#include <pyx/iobject.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <cstdint>

namespace vzm {
namespace vcenter {

// What a connection is made with.
struct VcConnectionSettings
{
    pyx::types::string8_t address;
    pyx::types::string8_t userName;
    pyx::types::string8_t password;
    pyx::types::string8_t locale;
    // The stored certificate of the server, used when useCertificate is set.
    pyx::types::string8_t certificate;
    bool useCertificate = false;
    int32_t authType = 0;
    bool ignoreCertificateErrors = false;
};

using VcCustomFieldDefinitions = pyx::types::vector_t<VcCustomFieldDefinition>;

class IVcObjectSynchronizer : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x6E1C0B52u;

    // Non-zero when the connection must be made again.
    virtual pyx::result_t NeedsRestart() = 0;
    // From now until Stop, delivers the vCenter's objects to `updater`:
    // first the whole tree, then its changes.
    virtual pyx::result_t Start(IVcObjectInfoUpdater* updater) = 0;
    // Ends the delivery; returns once nothing more reaches the updater.
    virtual pyx::result_t Stop() = 0;

protected:
    ~IVcObjectSynchronizer() = default;
};

class IVcCustomFieldsManager : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x6E1C0B53u;

    virtual pyx::result_t Reserved3() = 0; // answers 0x80000043
    // Replaces `fields` by the vCenter's field definitions.
    virtual pyx::result_t GetAvailableFields(VcCustomFieldDefinitions& fields) = 0;
    // Defines a field; *key receives its key.
    virtual pyx::result_t AddField(const VcCustomFieldDefinition& field, int32_t* key) = 0;
    virtual pyx::result_t Reserved6() = 0; // answers 0x80000043
    // Sets field `key` of object `mobId` to `value`.
    virtual pyx::result_t SetField(const pyx::types::string8_t& mobId, int32_t key,
                                   const pyx::types::string8_t& value) = 0;

protected:
    ~IVcCustomFieldsManager() = default;
};

class IVcConnection : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x6E1C0B51u;

    virtual pyx::result_t Reserved3() = 0; // answers 0x80000043
    virtual pyx::result_t Reserved4() = 0; // answers 0x80000043
    // On success *out holds one reference.
    virtual pyx::result_t GetObjectSynchronizer(IVcObjectSynchronizer** out) = 0;
    virtual pyx::result_t GetCustomFieldsManager(IVcCustomFieldsManager** out) = 0;
    // The uuid of the connected vCenter.
    virtual pyx::result_t GetUuid(pyx::types::string8_t& uuid) = 0;

protected:
    ~IVcConnection() = default;
};

class IVcConnector : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0xA1696717u;

    // A connection test; changes nothing.
    virtual pyx::result_t CheckConnection(const VcConnectionSettings& settings) = 0;
    // On success *connection holds one reference to the new connection.
    virtual pyx::result_t Connect(const VcConnectionSettings& settings,
                                  IVcConnection** connection) = 0;

protected:
    ~IVcConnector() = default;
};

} // namespace vcenter
} // namespace vzm
