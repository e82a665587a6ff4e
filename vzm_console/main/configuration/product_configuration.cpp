/*
 * Holds the process's one current product selection and fills it from an ini file.
 * InitProductConfiguration reads the product and version and offers them to the supported
 * configurations until one matches. Selecting and resetting both end in Publish, so the copies
 * kept behind other accessors follow each change.
 */
#include "product_configuration.h"

#include "plugin_trace.h"

#include <od/detail/product_services.h>
#include <utils/simple_ini_parser.h>

#include <pyx/exceptions.h>

#include <stdexcept>

namespace product_detail {
namespace {

CurrentProductConfiguration g_current;

// The settings controllers and the pages read the code, the version and
// the edition through their own accessors; keep them equal to the selection.
void Publish()
{
    initialization::SetProductConfiguration(pyx::string16_t(g_current.productCode.c_str()),
                                            pyx::string16_t(g_current.version.c_str()));
    initialization::SetTenantEdition(g_current.tenant);
}

} // namespace

// The reference is to the one shared object, so a later selection or reset shows through it.
const CurrentProductConfiguration& GetCurrentProductConfiguration()
{
    return g_current;
}

const std::array<ProductConfiguration, 2>& SupportedProductConfigurations()
{
    static const std::array<ProductConfiguration, 2> kSupported = {{
        {u"VZM", u"5.0.0.0", false},
        {u"VZMT", u"5.0.0.0", true},
    }};
    return kSupported;
}

bool SelectProductConfiguration(const ProductConfiguration& configuration,
                                const std::u16string& readProduct,
                                const std::u16string& readVersion)
{
    if (configuration.productCode != readProduct || configuration.version != readVersion)
        return false;
    g_current.valid = true;
    g_current.productCode = readProduct;
    g_current.version = readVersion;
    g_current.tenant = configuration.tenant;
    Publish();
    return true;
}

void ResetProductConfiguration()
{
    g_current = CurrentProductConfiguration();
    Publish();
}

std::u16string ProductConfigPath(const std::u16string& folder)
{
    // Joining an empty folder would give "/product.cfg", a file in the root directory.
    return folder.empty() ? std::u16string(u"product.cfg") : folder + u"/product.cfg";
}

void InitProductConfiguration(const std::u16string& folder)
{
    try {
        const auto parser = framework::utils::CreateSimpleIniParser(ProductConfigPath(folder));
        const auto section = parser->GetSection(u"global");
        const std::u16string product = section.GetValue(u"Product");
        const std::u16string version = section.GetValue(u"Version");
        for (const ProductConfiguration& configuration : SupportedProductConfigurations())
            if (SelectProductConfiguration(configuration, product, version))
                return;
        // Caught just below, so an unsupported product is traced and reset the same way as an
        // unreadable file.
        throw std::runtime_error("Unsupported product config");
    } catch (...) {
        TraceCurrentException(kTraceError, "InitProductConfiguration: ");
        ResetProductConfiguration();
    }
}

} // namespace product_detail
