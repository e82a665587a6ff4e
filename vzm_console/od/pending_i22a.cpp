// Stands in for product initialisation until it lands: no product
// configuration has been selected.
#include "plugin_state.h"

namespace product_detail {

const CurrentProductConfiguration& GetCurrentProductConfiguration()
{
    static const CurrentProductConfiguration none;
    return none;
}

} // namespace product_detail
