// The entry of text_catalog: the dictionary and the dictionary provider.
//
// The provider is one process-wide service. Its manifest line:
//     service 0xFCE491D4 0x7C47A10C 0x1271B0CE 0x7AF6AE3C
// (class, the service key of this module, ITextCatalogProvider and
// ITextCatalogProviderConstruct).
#include "text_catalog.h"
#include "text_catalog_provider_impl.h"

#include <pyx/modruntime.h>
#include <pyx/module.h>

namespace {
const pyx::ClassEntry kClasses[] = {
    pyx::ClassEntryFor<vzm::TextCatalog>(vzm::kTextCatalogClassId),
    pyx::ClassEntryFor<vzm::TextCatalogProvider>(vzm::kTextCatalogProviderClassId),
};
} // namespace

PYX_MODULE_ENTRY(pyx::MakeClassTable(kClasses))
PYX_MODULE_GET_TRACER()
