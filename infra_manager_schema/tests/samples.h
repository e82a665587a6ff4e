// One filled instance of each structure: every member holds a value other
// than its default, vectors hold two elements, so that a member that is lost
// on the way shows.
#pragma once

#include <infra_manager_schema/structures.h>

#include <pyx/string.h>
#include <pyx/vector.h>

#include <string>

namespace schema_test {

// Builds the test data: Sample default-constructs a structure and hands it to the Fill overload
// for its type. Those overloads use small helpers for strings, id lists and bytes, and call one
// another for nested structures. Objects of the inventory tree go through FillVcObject, which sets
// the shared members before the overload adds its own. The values are fixed, so two samples of one
// type are equal, and some of them are searched literally by the tests.
inline pyx::types::string8_t S8(const std::string& text)
{
    return pyx::types::string8_t(text.c_str());
}
inline pyx::string16_t S16(const std::u16string& text)
{
    return pyx::string16_t(text.c_str());
}
inline pyx::types::vector_t<pyx::types::string8_t> Ids(const std::string& a, const std::string& b)
{
    pyx::types::vector_t<pyx::types::string8_t> ids;
    ids.push_back(S8(a));
    ids.push_back(S8(b));
    return ids;
}
// Gives five consecutive bytes: 0xF0 yields F0 F1 F2 F3 F4. The sum is computed as int, so the
// cast brings it back to one byte, and a start above 0xFB would wrap round to 0.
inline pyx::types::vector_t<unsigned char> Bytes(unsigned char first)
{
    pyx::types::vector_t<unsigned char> bytes;
    for (unsigned char i = 0; i < 5; ++i)
        bytes.push_back(static_cast<unsigned char>(first + i));
    return bytes;
}

// The seed keeps vector elements apart: 1 gives key 101 with "field-1", 2 gives 102 with
// "field-2", so swapped or repeated elements show. The default lets Sample call it with the
// structure alone.
inline void Fill(vzm::vcenter::VcCustomField& v, int32_t seed = 1)
{
    v.key = 100 + seed;
    v.name = S8("field-" + std::to_string(seed));
    v.value = S8("value-" + std::to_string(seed));
}

inline void Fill(vzm::vcenter::VcPrivilegePolicy& v, const std::string& tag = "p")
{
    v.createPrivilege = S8(tag + ".Create");
    v.readPrivilege = S8(tag + ".Read");
    v.updatePrivilege = S8(tag + ".Update");
    v.deletePrivilege = S8(tag + ".Delete");
}

inline void Fill(vzm::vcenter::VcCustomFieldDefinition& v)
{
    v.key = -7;
    v.name = S8("Owner");
    v.mobTypes = 0x18;
    // Different tags, "def.Create" against "val.Create", reveal an exchange of the two nested
    // policies.
    Fill(v.definitionAccessPrivileges, "def");
    Fill(v.valueAccessPrivileges, "val");
}

// The root members, which the stand-in base descriptors carry.
inline void FillRoot(vzm::inventory::MobInfoBase& v, uint32_t type)
{
    // Type 4, the virtual machine, gives "mob-4", which the test of the stored form searches for.
    v.mobId = S8("mob-" + std::to_string(type));
    v.mobType = vzm::inventory::mob_type_t::FromValue(type);
    // One character above ASCII and one that does not fit into a single byte, so narrowing the
    // text on the way would change it.
    v.name = S16(u"Object \u00e9\u4e2d");
}

// Fills what the tree objects have in common; T must derive from MobInfoBase for the FillRoot call
// to compile. The overloads below pass a different type number each, from 1 to 8, so their ids
// differ too.
template <class T> void FillVcObject(T& v, uint32_t type)
{
    FillRoot(v, type);
    v.moRef = S8("moref-" + std::to_string(type));
    v.parent = S8("group-" + std::to_string(type));
    // The elements must exist before they are indexed; resize creates them and the next lines fill
    // them in place.
    v.customFields.resize(2);
    Fill(v.customFields[0], 1);
    Fill(v.customFields[1], 2);
}

inline void Fill(vzm::vcenter::mob_info::ComputeResource& v)
{
    FillVcObject(v, 6);
    v.rootResourcePool = S8("resgroup-8");
}
inline void Fill(vzm::vcenter::mob_info::DataCenter& v)
{
    FillVcObject(v, 5);
    // Four different ids, so that two folder members mapped to each other's name would not go
    // unnoticed.
    v.hostFolder = S8("group-h4");
    v.vmFolder = S8("group-v3");
    v.networkFolder = S8("group-n5");
    v.datastoreFolder = S8("group-s6");
}
inline void Fill(vzm::vcenter::mob_info::Folder& v)
{
    FillVcObject(v, 2);
    v.objects = Ids("vm-1", "group-v7");
}
inline void Fill(vzm::vcenter::mob_info::Host& v)
{
    FillVcObject(v, 3);
}
inline void Fill(vzm::vcenter::mob_info::ResourcePool& v)
{
    FillVcObject(v, 7);
    v.resourcePools = Ids("resgroup-9", "resgroup-10");
    v.vms = Ids("vm-11", "vm-12");
}
inline void Fill(vzm::vcenter::mob_info::VApp& v)
{
    FillVcObject(v, 8);
    v.resourcePools = Ids("resgroup-13", "resgroup-14");
    v.vms = Ids("vm-15", "vm-16");
}
inline void Fill(vzm::vcenter::mob_info::VCenter& v)
{
    FillVcObject(v, 1);
    v.rootFolder = S8("group-d1");
}
inline void Fill(vzm::vcenter::mob_info::DataStoreUrlPair& v, int seed = 1)
{
    // The digit is made by adding the seed to '0', so seeds must stay between 0 and 9; 10 would
    // give a colon.
    v.name = S16(u"datastore" + std::u16string(1, char16_t(u'0' + seed)));
    v.url = S16(u"ds:///vmfs/volumes/" + std::u16string(1, char16_t(u'0' + seed)));
}
inline void Fill(vzm::vcenter::mob_info::VirtualMachine& v)
{
    FillVcObject(v, 4);
    v.configPathRelative = S16(u"vm/vm.vmx");
    v.configPath = S16(u"[datastore1] vm/vm.vmx");
    v.dataStoreUrls.resize(2);
    Fill(v.dataStoreUrls[0], 1);
    Fill(v.dataStoreUrls[1], 2);
    v.parentFolder = S8("group-v3");
    v.parentResourcePool = S8("resgroup-8");
}

inline void Fill(vzm::vcenter::facade::VcFacadeSettings& v)
{
    v.address = S8("https://vcenter.example");
    v.userName = S8("administrator");
    // Searched literally by the password test, so both places have to change together.
    v.password = S8("S3cret-Passw0rd");
    v.uuid = S8("d4c1-uuid");
    v.locale = S8("de_DE");
    v.certificate = S8("-----BEGIN CERTIFICATE-----");
    v.checkMode = 2;
    v.infoProvider = 1;
    v.authType = 3;
}
inline void Fill(vzm::vcenter::facade::VcFacadeSettingsCrypto& v)
{
    v.address = Bytes(0x10);
    v.userName = Bytes(0x20);
    // Starts at 0xF0 to cover bytes above 0x7F, where a mix-up of signed and unsigned char would
    // show.
    v.password = Bytes(0xF0);
    v.uuid = S8("d4c1-uuid");
    v.locale = S8("en_US");
    v.certificate = S8("cert");
    v.checkMode = 1;
    v.infoProvider = 4;
}

inline void Fill(vzm::VmProtectionInfo& v)
{
    v.id = S8("vm-42");
    // Present in the sample; the test of the absent case resets it on its own copy.
    v.tenantId.set(S16(u"tenant-7"));
    v.osInfo = S8("Debian GNU/Linux 12");
    // The eight timestamps differ only in the last digit, so exchanged members show. Precision
    // loss shows as well: at this size a double can only hold multiples of 16.
    v.lastProtectionTimestamp = pyx::datetime_t(133000000000000001ull);
    v.protectionStartedTimestamp = pyx::datetime_t(133000000000000002ull);
    v.protectionStoppedTimestamp = pyx::datetime_t(133000000000000003ull);
    v.lastFullScanStartedTimestamp = pyx::datetime_t(133000000000000004ull);
    v.lastFullScanCompletedTimestamp = pyx::datetime_t(133000000000000005ull);
    v.lastIncomingAttackTimestamp = pyx::datetime_t(133000000000000006ull);
    v.lastOutgoingAttackTimestamp = pyx::datetime_t(133000000000000007ull);
    v.lastInfectionFoundTimestamp = pyx::datetime_t(133000000000000008ull);
    v.nsxPolicyStatus = 3;
    v.netNSXPolicyStatus = 2;
    v.vmState = 2;
    v.updates = 0x00A;
    v.isOutdated = true;
}

inline void Fill(vzm::InfrastructureInfo& v)
{
    v.id = S8("infra-1");
    v.type = S8("vcenter");
    v.name = S8("Main site");
    v.address = S8("vc.example");
    v.locale = S8("fr_FR");
    v.serverId = S8("server-1");
    v.serverName = S16(u"Int\u00e9gration");
    v.rootId = S8("group-d1");
    v.protectionPlatformType = 2;
}
inline void Fill(vzm::InfrastructureConnectionStatus& v)
{
    v.state = 1;
    // Negative, so a conversion that drops the sign is noticed.
    v.cause = -3;
    v.message = S8("certificate rejected");
}
inline void Fill(vzm::InfrastructureListItem& v)
{
    v.id = S8("infra-2");
    v.serverId = S8("server-2");
    v.type = S8("nsx");
    v.name = S8("Branch");
    Fill(v.connectionStatus);
}

inline void Fill(vzm::vcenter::facade::nsx::MobIdNameTuple& v, int seed = 1)
{
    v.id = S8("vm-" + std::to_string(seed));
    v.name = S16(u"machine " + std::u16string(1, char16_t(u'0' + seed)));
}
inline void Fill(vzm::vcenter::facade::nsx::NsxSecurityGroupInfo& v)
{
    v.id = S8("securitygroup-3");
    v.name = S16(u"Web servers");
    v.virtualMachines.resize(2);
    Fill(v.virtualMachines[0], 1);
    Fill(v.virtualMachines[1], 2);
}
inline void Fill(vzm::vcenter::facade::nsx::NsxServiceProfileVirtualMachine& v, int seed = 1)
{
    // Counting from 10 gives "vm-11" and "vm-12", distinct from the "vm-1" and "vm-2" of the
    // security group's machines.
    v.id = S8("vm-" + std::to_string(10 + seed));
    v.name = S16(u"guest " + std::u16string(1, char16_t(u'0' + seed)));
}
inline void Fill(vzm::vcenter::facade::nsx::NsxServiceProfile& v)
{
    v.id = S8("serviceprofile-4");
    v.name = S16(u"Default profile");
    v.templateId = S16(u"template-1");
    v.templateName = S16(u"Anti-malware");
    v.idFromVendor = S16(u"vendor-77");
    v.virtualMachines.resize(2);
    Fill(v.virtualMachines[0], 1);
    Fill(v.virtualMachines[1], 2);
}

// Picks the overload by type. A new Fill must stand above this template: the structures live in
// other namespaces, so argument-dependent lookup would not find an overload of schema_test
// declared later.
template <class T> T Sample()
{
    T value;
    Fill(value);
    return value;
}

} // namespace schema_test
