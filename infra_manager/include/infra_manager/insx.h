// The NSX interfaces of the integration-server facade. Every method returns
// a pyx result code.
#pragma once

#include <infra_manager_schema/structures.h>

#include <pyx/iobject.h>
#include <pyx/string.h>
#include <pyx/vector.h>

namespace vzm {
namespace vcenter {
namespace facade {
namespace nsx {

class INsxSecurityGroupInfoProvider : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0xB54A5CA4u;

    virtual pyx::result_t GetSecurityGroups(pyx::types::vector_t<NsxSecurityGroupInfo>& groups,
                                            bool fillVmList) = 0;
    virtual pyx::result_t GetSecurityGroupInfo(const pyx::types::string8_t& groupId,
                                               NsxSecurityGroupInfo& info) = 0;

protected:
    ~INsxSecurityGroupInfoProvider() = default;
};

class INsxServiceProfiles : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0xDE7CCE50u;

    virtual pyx::result_t GetNsxServiceProfiles(pyx::types::vector_t<NsxServiceProfile>& profiles,
                                                bool fillVmList) = 0;

protected:
    ~INsxServiceProfiles() = default;
};

} // namespace nsx
} // namespace facade
} // namespace vcenter
} // namespace vzm
