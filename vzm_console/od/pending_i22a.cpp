// Until the plug-in's life cycle lands: no product configuration, nothing
// initialised, and the version check as its stand-in answers.
#include "plugin_state.h"

namespace product_detail {

const CurrentProductConfiguration& GetCurrentProductConfiguration()
{
    static const CurrentProductConfiguration none;
    return none;
}

namespace initialization {

bool IsInitialized()
{
    return false;
}
bool EnsureGuiInitialized()
{
    return false;
}
bool IsWindowsVersionOrGreater(uint16_t major, uint16_t minor, uint16_t)
{
    return major < 10 || (major == 10 && minor == 0);
}

} // namespace initialization
} // namespace product_detail
