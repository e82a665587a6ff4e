// What every settings accessor of the plug-in needs: the params converter.
#pragma once

#include <brixel/omnideck/iparams_converter.h>
#include <pyx/iservicelocator.h>
#include <pyx/objptr.h>

namespace wd {
namespace settings {

// A new params converter for `locator` (one reference, released with its
// owner). pyx::CheckResultFailedException with the factory's or the
// creation's result code when it cannot be made.
pyx::objptr_t<brixel::omnideck::IParamsConverter>
CreateParamsConverter(pyx::IServiceLocator* locator);

} // namespace settings
} // namespace wd
