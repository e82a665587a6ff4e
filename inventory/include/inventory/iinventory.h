// One inventory tree: its objects by mob id, their parent links and their
// property values.
#pragma once

#include <inventory/validity.h>

#include <pyx/iobject.h>
#include <pyx/string.h>
#include <pyx/variant.h>
#include <pyx/vector.h>

#include <cstdint>

namespace vzm {
namespace inventory {

// Read access to a tree by string ids: a caller gets the root id, walks down through child lists
// or up through parent ids, and reads one value at a time by object id and property id. Answers
// arrive in reference parameters, beside the result code.
class IInventory : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x7BD7A217u;

    virtual pyx::result_t GetValidity(validity_t& validity) = 0;
    virtual pyx::result_t GetRootMobId(pyx::types::string8_t& rootMobId) = 0;
    virtual pyx::result_t GetParentId(const pyx::types::string8_t& mobId,
                                      pyx::types::string8_t& parentMobId) = 0;
    virtual pyx::result_t
    GetChildrenList(const pyx::types::string8_t& mobId,
                    pyx::types::vector_t<pyx::types::string8_t>& children) = 0;
    virtual pyx::result_t GetData(const pyx::types::string8_t& mobId, uint32_t propId,
                                  pyx::types::variant_t& value) = 0;
    virtual pyx::result_t GetAllMobIds(pyx::types::vector_t<pyx::types::string8_t>& mobIds) = 0;

protected:
    // Protected and non-virtual, so outside code cannot delete an object through this interface.
    ~IInventory() = default;
};

} // namespace inventory
} // namespace vzm
