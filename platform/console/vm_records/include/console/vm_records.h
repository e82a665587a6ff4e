// A seeded generator of the management server's VM view: the records that
// the security VMs of one cluster report about its virtual machines, as the
// server-view stand-in ("SRV_VIEWS") serves them, with the list a reader
// must make of them.
//
// Machines are named as the integration server's stand-in names them ("vm-N"
// with the name "vm N"). Each machine has 1 to 3 records from different
// security VMs, each VM with a trust status of its own. With anomalies on,
// some records are old (3 to 5 days), lack their extra data, hold values of
// the wrong type, hold codes outside the server's tables, lack "vm_id", or
// belong to another cluster.
//
// The expected list follows the reading's rules as stated for the view:
// records that cannot be converted (no "vm_id", an unknown code) are left
// out; a mistyped value reads as its default; per machine, in the server's
// order (ascending "vm_id", then "vm_modification"), the first record gives
// the tenant, the newest the name, path, managed flag and time, and each
// protection block comes from the best record among the first and those
// not older than 48 hours. The generator draws different modification and
// real-time protection times for the records of one machine, so that the
// best record is always one.
#pragma once

#include <console/vdpar.h>

#include <cstdint>
#include <string>
#include <vector>

namespace console_vm_records {

struct RecordShape
{
    uint32_t vms = 45000;
    uint32_t seed = 1;
    std::u16string clusterId = u"domain-c1";
    // The security VMs that report (at least maxRecords of them).
    uint32_t svms = 2500;
    uint32_t minRecords = 1;
    uint32_t maxRecords = 3;
    // Seconds since 1970-01-01 UTC that the record times are drawn before;
    // 0 takes the current time.
    int64_t now = 0;
    bool anomalies = true;
};

// The file protection block of an expected item, in the server's numbers
// (which are the item's).
struct ExpectedFile
{
    bool isTrusted = false;
    int32_t protectionState = 0;
    int32_t powerState = 0;
    int32_t protectionProfileType = 0;
    std::u16string protectionProfileName;
    int32_t vmType = 0;
    int32_t platformType = 0;
    int64_t lastUpdateTime = 0;
    int64_t rtpStatusTime = 0;
    int64_t basesDate = 0;
    int64_t lastScanTime = 0;
    int32_t nsxProtectableStatus = 0;
    int32_t availabilityStatus = 0;
    int64_t modificationTime = 0;
};

struct ExpectedNetwork
{
    bool isTrusted = false;
    int32_t nsxProtectableStatus = 0;
    int32_t availabilityStatus = 0;
    int32_t protectionStatus = 0;
    int32_t protectionMode = 0;
    int64_t modificationTime = 0;
};

struct ExpectedVm
{
    std::u16string vmId;
    std::u16string vmName;
    std::u16string vmPath;
    std::u16string tenantId;
    std::u16string tenantName;
    bool isManaged = false;
    int64_t modificationTime = 0;
    ExpectedFile file;
    ExpectedNetwork network;
};

struct GeneratedRecords
{
    int64_t now = 0;
    // In table order (not the server's).
    std::vector<VDSTD::CAutoPtr<VDPAR::Params>> records;
    // Ascending by machine id (UTF-16 units), as a reader lists them.
    std::vector<ExpectedVm> expected;
    // Records of the cluster that cannot be converted, records of other
    // clusters, and records of the cluster older than 48 hours.
    uint32_t unconvertible = 0;
    uint32_t otherCluster = 0;
    uint32_t outdated = 0;

    // The records for TestableServerViews::SetRecords (borrowed).
    std::vector<VDPAR::Params*> Pointers() const;
};

GeneratedRecords Generate(const RecordShape& shape);

// The console's list of the cluster's security VMs ("CLUSTER_NODES"): an
// array "VDCSP_ITERATOR_ARRAY" of containers with the strings "VDHST_WKS_DN"
// ("SVM-<n>") and "VDHST_WKS_HOSTNAME" ("svm-<n>.example.local").
VDSTD::CAutoPtr<VDPAR::Params> ClusterNodes(uint32_t svms);

// The records as one tree, the layout of the console host's records file:
// an array "VDCSP_ITERATOR_ARRAY" of params values.
VDSTD::CAutoPtr<VDPAR::Params> RecordsTree(const std::vector<VDPAR::Params*>& records);

} // namespace console_vm_records
