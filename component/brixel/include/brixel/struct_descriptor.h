// The descriptor of a structure by its serialization id, as the console
// plug-in's helpers look it up.
#pragma once

#include <pyx/descriptor.h>

namespace brixel {
namespace helpers {

// The descriptor of `typeId` from `provider`. Throws
// brixel::helpers::SerializableObjectError "Can't get metainfo" with the
// provider's result when it does not know the type (or `provider` is null,
// as 0x80000046).
const pyx::SerObjDescriptorEntry* GetStructDescriptor(pyx::IMetaInfoProvider* provider,
                                                      pyx::types::serid_t typeId);

} // namespace helpers
} // namespace brixel
