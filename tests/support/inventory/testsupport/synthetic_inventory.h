// A seeded synthetic inventory with the shape of one vCenter at its maxima,
// scaled by the number of virtual machines: at 45,000 VMs 10 data centres,
// 100 clusters, 2,500 hosts, about 1,100 resource pools and 3,040 folders.
// Each VM has 2 disks, 1-2 NICs with addresses, guest OS information,
// random uuids, and for every other VM a vCenter-side record with its
// configuration path. Shared by the tests and the benchmarks.
#pragma once

#include <pyx/schema_frame.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace inventory_synthetic {

// One object of the tree, linked to its parent by id and not by pointer, so the vector of nodes
// can grow or be copied freely.
struct Node
{
    std::string id;
    std::string parent; // empty for the root
    // As Generate writes it and RecordValue reads it: 1 root, 2 folder, 3 host, 4 virtual machine,
    // 5 data centre, 6 cluster, 7 resource pool.
    uint32_t type = 0;  // mob_type
    std::u16string name;
    // Virtual machines only.
    pyx::guid_t uuid, instanceUuid, locationId;
    // Decides which of two record types RecordValue makes; `configPath` is filled only when this
    // is true.
    bool vcenterSide = false;
    std::u16string configPath;
    // The id of the host node the machine runs on. Its `parent` is a folder instead.
    std::string host;
    std::string osName;
    std::vector<std::string> addresses; // one per NIC
};

struct Inventory
{
    std::vector<Node> nodes; // parents before children
    // Id bytes, string payload and fixed fields, as a lower bound of what
    // any store must hold.
    size_t rawBytes = 0;
};

// The seed fixes the sequence of random numbers, so the order of the draws is part of the result:
// one more call to random() changes all that is drawn after it. With zero machines the other kinds
// still get at least one node each.
inline Inventory Generate(uint32_t vms, uint32_t seed = 42)
{
    std::mt19937 random(seed);
    Inventory result;
    const double scale = vms / 45000.0;
    // Rounds to the nearest number but never below 1, which also keeps the modulo operations below
    // from dividing by zero. For 450 machines the scale is 0.01: 2,500 hosts become 25, 3,020
    // folders become 30 (from 30.2), and 10 data centres become 1 (from 0.1).
    auto count = [&](double atMaximum) {
        return std::max<uint32_t>(1, static_cast<uint32_t>(atMaximum * scale + 0.5));
    };
    // The reference points into the vector and is valid only until the next add, which may move
    // the nodes.
    auto add = [&](std::string id, std::string parent, uint32_t type,
                   std::u16string name) -> Node& {
        result.nodes.push_back(Node());
        Node& node = result.nodes.back();
        node.id = std::move(id);
        node.parent = std::move(parent);
        node.type = type;
        node.name = std::move(name);
        // Sizes are read from the node because the parameters have been moved from. Names count
        // two bytes per UTF-16 unit: the root gives 2 + 0 + 14 + 8 = 24.
        result.rawBytes += node.id.size() + node.parent.size() + node.name.size() * 2 + 8;
        return node;
    };
    // Four 32-bit draws fill the 16 bytes; no version bits are set.
    auto guid = [&] {
        pyx::guid_t g;
        uint32_t* words = reinterpret_cast<uint32_t*>(&g);
        for (int i = 0; i < 4; ++i)
            words[i] = random();
        return g;
    };
    add("vc", "", 1, u"vcenter");
    const uint32_t dcs = count(10), clusters = count(100), hosts = count(2500);
    // Fewer than the totals, since other loops add the rest: 2 folders for each of 10 data centres
    // make 3,040, and one root pool for each of 100 clusters makes 1,100.
    const uint32_t folders = count(3020), pools = count(1000);
    std::vector<std::string> hostFolders, vmFolders, clusterIds, hostIds, poolIds;
    for (uint32_t d = 0; d < dcs; ++d) {
        const std::string dc = "datacenter-" + std::to_string(d);
        add(dc, "vc", 5, u"DC");
        hostFolders.push_back("group-h" + std::to_string(d));
        add(hostFolders.back(), dc, 2, u"host");
        vmFolders.push_back("group-v" + std::to_string(d));
        add(vmFolders.back(), dc, 2, u"vm");
    }
    for (uint32_t f = 0; f < folders; ++f) {
        // The 1 before the number keeps these ids apart from the data centres' own folders as long
        // as there are at most ten of those: the first id here is group-v10, the last one there
        // group-v9.
        const std::string id = "group-v1" + std::to_string(f);
        add(id, vmFolders[random() % vmFolders.size()], 2, u"folder");
        // Added only after its own parent was drawn, so a folder can nest in earlier ones but
        // never in itself, and parents stay ahead of children.
        vmFolders.push_back(id);
    }
    for (uint32_t c = 0; c < clusters; ++c) {
        clusterIds.push_back("domain-c" + std::to_string(c));
        // Dealt out in turn, not at random: with 10 data centres, cluster 37 goes to group-h7.
        add(clusterIds.back(), hostFolders[c % hostFolders.size()], 6, u"cluster");
        poolIds.push_back("resgroup-" + std::to_string(c));
        add(poolIds.back(), clusterIds.back(), 7, u"Resources");
    }
    for (uint32_t p = 0; p < pools; ++p) {
        const std::string id = "resgroup-1" + std::to_string(p);
        // The modulo is by `clusters`, not by the size of the list, so only the clusters' root
        // pools are drawn and these pools sit exactly one level below them.
        add(id, poolIds[random() % clusters], 7, u"pool");
        poolIds.push_back(id);
    }
    for (uint32_t h = 0; h < hosts; ++h) {
        hostIds.push_back("host-" + std::to_string(h));
        add(hostIds.back(), clusterIds[h % clusterIds.size()], 3, u"esx.example.test");
    }
    for (uint32_t v = 0; v < vms; ++v) {
        // Holding this reference through the loop body is fine because no other node is added
        // before the next round.
        Node& vm = add("vm-" + std::to_string(v), vmFolders[random() % vmFolders.size()], 4,
                       u"virtual machine");
        vm.uuid = guid();
        vm.instanceUuid = guid();
        vm.locationId = guid();
        vm.vcenterSide = v % 2 == 0;
        // Skips the three characters of "vm-" and widens the digits: vm-42 gets "[datastore1]
        // vm-42/vm.vmx". Odd numbers keep an empty path.
        if (vm.vcenterSide)
            vm.configPath =
                u"[datastore1] vm-" + std::u16string(vm.id.begin() + 3, vm.id.end()) + u"/vm.vmx";
        // Drawn independently of the folder, so the two may lie in different data centres.
        vm.host = hostIds[random() % hostIds.size()];
        vm.osName = "Guest Linux 64-bit";
        const int nics = 1 + static_cast<int>(random() % 2);
        for (int n = 0; n < nics; ++n)
            vm.addresses.push_back("10." + std::to_string(random() % 256) + "." +
                                   std::to_string(random() % 256) + "." +
                                   std::to_string(random() % 256));
        // 48 is three uuids of 16 bytes; the path adds nothing when it is empty.
        result.rawBytes += 48 + vm.configPath.size() * 2 + vm.host.size() + vm.osName.size() +
                           2 * 8; // uuids, disks
        for (const std::string& address : vm.addresses)
            result.rawBytes += address.size() + 17;
    }
    return result;
}

} // namespace inventory_synthetic

#include <infra_manager_schema/structures.h>
#include <inventory_schema/structures.h>

#include <pyx/anydescrptr.h>
#include <pyx/descriptor.h>
#include <pyx/variant.h>

namespace inventory_synthetic {

// The record of `node` as a kind-17 value, its memory from `allocator`;
// `provider` gives the descriptors of both schema modules.
inline pyx::types::variant_t RecordValue(const Node& node, pyx::IMetaInfoProvider* provider,
                                         pyx::IAllocator* allocator)
{
    namespace mi = vzm::inventory::mob_info;
    // The record is passed on as an untyped pointer, so `typeId` must name exactly the type of
    // `record`, and `provider` must know it. The holder takes a copy, which lets the records below
    // be locals.
    auto hold = [&](const auto& record, pyx::types::serid_t typeId) {
        const pyx::SerObjDescriptorEntry* descriptor = nullptr;
        provider->GetMetaInfo(typeId, &descriptor);
        pyx::anydescrptr_holder_t<void> holder;
        holder.CopyFrom(&record, descriptor, allocator);
        return pyx::types::variant_t(std::move(holder));
    };
    // Fills the fields that all record types share. The parent is not among them, so the caller
    // has to place the node in the tree itself.
    auto base = [&](vzm::inventory::MobInfoBase& record) {
        record.mobId = node.id.c_str();
        record.mobType = static_cast<vzm::inventory::mob_type::Enum>(node.type);
        record.name = node.name.c_str();
    };
    switch (node.type) {
    case 4: {
        // Both kinds of machine are filled through the richer type, and the choice between them is
        // made at the end.
        vzm::vcenter::mob_info::VirtualMachine vm;
        base(vm);
        vm.uuid = node.uuid;
        vm.instanceUuid = node.instanceUuid;
        vm.locationId = node.locationId;
        vm.host = node.host.c_str();
        vm.guestOs.fullName = node.osName.c_str();
        // Two disks for each machine, matching the two that Generate counts in `rawBytes`.
        for (int d = 0; d < 2; ++d) {
            mi::DiskInfo disk;
            disk.sizeMB = 40960;
            vm.diskInfo.push_back(disk);
        }
        for (const std::string& address : node.addresses) {
            mi::NicInfo nic;
            nic.connected = true;
            nic.networkName = "VM Network";
            nic.ipAddrs.push_back(pyx::types::string8_t(address.c_str()));
            vm.nicInfo.push_back(nic);
        }
        if (node.vcenterSide) {
            vm.configPath = node.configPath.c_str();
            return hold(vm, 0x88B06FF9u);
        }
        // The cast hands over the base part alone, so that the type copied agrees with the
        // descriptor for this id.
        return hold(static_cast<const mi::VirtualMachine&>(vm), 0xB0A0BB8Au);
    }
    case 3: {
        mi::Host host;
        base(host);
        host.memoryMB = 262144;
        return hold(host, 0xECC7C0D6u);
    }
    case 6: {
        mi::ComputeResource cluster;
        base(cluster);
        cluster.isCluster = true;
        return hold(cluster, 0x29FEA260u);
    }
    case 7: {
        mi::ResourcePool pool;
        base(pool);
        return hold(pool, 0xCC83B885u);
    }
    case 5: {
        mi::DataCenter dc;
        base(dc);
        return hold(dc, 0xCC9187ECu);
    }
    case 2: {
        mi::Folder folder;
        base(folder);
        return hold(folder, 0x8508542Au);
    }
    // Type 1, the root, ends here, and so does a number without a case: a new type needs its own
    // case or it is recorded as a VirtualInfrastructure.
    default: {
        mi::VirtualInfrastructure vi;
        base(vi);
        return hold(vi, 0xD0017E50u);
    }
    }
}

} // namespace inventory_synthetic
