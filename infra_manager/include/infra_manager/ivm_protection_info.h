// The interfaces of the protection information of virtual machines. Every
// method returns a pyx result code.
#pragma once

#include <infra_manager_schema/structures.h>

#include <pyx/iobject.h>
#include <pyx/string.h>
#include <pyx/vector.h>

namespace vzm {

using VmProtectionInfoList = pyx::types::vector_t<VmProtectionInfo>;

// The records the integration server keeps for the VMs of one SVM.
class IVmProtectionInfo : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0xBC0E469Au;

    virtual pyx::result_t SetVmProtectionInfoList(const pyx::types::string8_t& svmUuid,
                                                  const VmProtectionInfoList& list) = 0;
    virtual pyx::result_t GetVmProtectionInfoList(const pyx::types::string8_t& svmUuid,
                                                  VmProtectionInfoList& list) = 0;

protected:
    ~IVmProtectionInfo() = default;
};

// The records kept on this SVM.
class IVmProtectionInfo2 : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x0AB3CA11u;

    // Appends a copy of every record; the list is not cleared first.
    virtual pyx::result_t GetVmProtectionInfoList(VmProtectionInfoList& list) = 0;
    virtual pyx::result_t GetVmProtectionInfo(const pyx::types::string8_t& mobId,
                                              VmProtectionInfo& info) = 0;
    virtual pyx::result_t SetVmProtectionInfo(const VmProtectionInfo& info) = 0;

protected:
    ~IVmProtectionInfo2() = default;
};

class IVmProtectionInfoControl : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x584B9A97u;

    virtual pyx::result_t ForcePullUpdates() = 0;
    virtual pyx::result_t ForcePushUpdates() = 0;

protected:
    ~IVmProtectionInfoControl() = default;
};

class IVmProtectionInfoEvents : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x13FEBAF7u;

    virtual pyx::result_t OnVmProtectionInfoChanged(const pyx::types::string8_t& mobId) = 0;

protected:
    ~IVmProtectionInfoEvents() = default;
};

class IVmProtectionInfoEventsSubscription : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0xAD0E5C29u;

    virtual pyx::result_t Subscribe(IVmProtectionInfoEvents* sink) = 0;
    virtual pyx::result_t Unsubscribe(IVmProtectionInfoEvents* sink) = 0;

protected:
    ~IVmProtectionInfoEventsSubscription() = default;
};

} // namespace vzm
