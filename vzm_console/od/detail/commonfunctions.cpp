/*
 * Forwards converter creation to utils under this namespace; a thrown exception passes through to
 * the caller.
 */
#include "commonfunctions.h"

#include <utils/params_utils.h>

namespace wd {
namespace settings {

pyx::objptr_t<brixel::omnideck::IParamsConverter>
CreateParamsConverter(pyx::IServiceLocator* locator)
{
    return utils::CreateParamsConverter(locator);
}

} // namespace settings
} // namespace wd
