// The product configurations the plug-in supports, and the selection of one
// from "product.cfg" beside the plug-in (section "global", keys "Product"
// and "Version").
#pragma once

#include <od/plugin_state.h>

#include <array>
#include <string>

namespace product_detail {

// Tried in this order; both compare their code and version exactly and
// case-sensitively.
const std::array<ProductConfiguration, 2>& SupportedProductConfigurations();

// Selects `configuration` when its code and version equal the ones read
// (exactly, case-sensitively): the current configuration becomes valid with
// the texts read and the configuration's tenant flag. False leaves the
// current configuration as it was.
bool SelectProductConfiguration(const ProductConfiguration& configuration,
                                const std::u16string& readProduct,
                                const std::u16string& readVersion);

// Clears the current configuration: not valid, empty texts, not tenant.
void ResetProductConfiguration();

// Reads "product.cfg" of `folder` (the file name alone for an empty folder)
// and selects the first supported configuration it names. A missing file, a
// missing key or an unsupported product is traced at level 300 behind
// "InitProductConfiguration: " and resets the configuration. Never throws.
void InitProductConfiguration(const std::u16string& folder);

// "product.cfg" joined to `folder`.
std::u16string ProductConfigPath(const std::u16string& folder);

} // namespace product_detail
