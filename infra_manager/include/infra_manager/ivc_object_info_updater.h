// The object-information updater of the direct-vCenter path: a client
// writes vCenter object records (vcenter::mob_info classes, each with its
// structure descriptor) into the inventory through one transaction at a
// time, either a whole new tree or single changes, and commits once.
#pragma once

#include <pyx/anydescrptr.h>
#include <pyx/iobject.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <utility>

namespace vzm {
namespace vcenter {

class IVcObjectInfoUpdaterTransaction : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x3F0C416Cu;

    using Record = pyx::anydescrptr_holder_t<void>;
    using Records = pyx::types::vector_t<std::pair<pyx::types::string8_t, Record>>;

    // A new tree: the first element is the root's own record, keyed by
    // `rootId`; the records are moved out of `objects`. 0x80000046 for an
    // empty list, a root id that is not the first record's mobId or a record
    // that is not of the eight vCenter classes; 0x80010101 in an update.
    virtual pyx::result_t BuildNew(const pyx::types::string8_t& rootId, Records& objects) = 0;
    // A copy of the record the transaction's inventory holds for `mobId`.
    virtual pyx::result_t GetObjectInfo(const pyx::types::string8_t& mobId, Record& info) = 0;
    // Starts an update transaction; 0x80010101 in a build.
    virtual pyx::result_t BeginUpdate() = 0;
    // `parentId` is not read: the transaction resolves every parent itself.
    virtual pyx::result_t AddObject(const pyx::types::string8_t& parentId, Record& info) = 0;
    virtual pyx::result_t ModifyObject(const pyx::types::string8_t& parentId, const Record& oldInfo,
                                       Record& newInfo) = 0;
    virtual pyx::result_t RemoveObject(const pyx::types::string8_t& mobId) = 0;
    // Writes what is pending and commits it. A failure keeps everything
    // pending for another Commit; success empties the transaction.
    virtual pyx::result_t Commit() = 0;

protected:
    ~IVcObjectInfoUpdaterTransaction() = default;
};

class IVcObjectInfoUpdater : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x2AC7DBA7u;

    virtual pyx::result_t CreateTransaction(IVcObjectInfoUpdaterTransaction** transaction) = 0;

protected:
    ~IVcObjectInfoUpdater() = default;
};

} // namespace vcenter
} // namespace vzm
