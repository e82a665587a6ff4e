// The builder of inventory differences that IInventoryManager hands out: the
// caller describes a complete inventory, and the commit removes what was not
// described again and reports what was added, deleted and changed. It has no
// proxy or stub: the object is usable only inside the process that created
// it.
#pragma once

#include <pyx/iobject.h>
#include <pyx/string.h>
#include <pyx/variant.h>

#include <cstdint>

namespace vzm {
namespace inventory {

class IInventoryDiffBuilder : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x36D34610u;

    // An id already present counts as described again and answers 0.
    virtual pyx::result_t AddMobId(const pyx::types::string8_t& mobId) = 0;
    virtual pyx::result_t GetRootMobId(pyx::types::string8_t& rootMobId) = 0;
    virtual pyx::result_t SetRoot(const pyx::types::string8_t& mobId) = 0;
    virtual pyx::result_t SetParent(const pyx::types::string8_t& mobId,
                                    const pyx::types::string8_t& parentMobId) = 0;
    virtual pyx::result_t GetData(const pyx::types::string8_t& mobId, uint32_t propId,
                                  pyx::types::variant_t& value) = 0;
    virtual pyx::result_t SetData(const pyx::types::string8_t& mobId, uint32_t propId,
                                  const pyx::types::variant_t& value) = 0;
    virtual pyx::result_t Commit() = 0;

protected:
    ~IInventoryDiffBuilder() = default;
};

} // namespace inventory
} // namespace vzm
