// Configures the dictionary provider: its default language and its folder.
// Called inside the process only; it has no proxy.
#pragma once

#include <pyx/iobject.h>

namespace vzm {

struct TextCatalogProviderSettings;

class ITextCatalogProviderConstruct : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x7AF6AE3Cu;

    // Replaces the language and the folder with those of `settings`; 0, or
    // 0x80000046 when `settings` is null.
    virtual pyx::result_t Construct(const TextCatalogProviderSettings* settings) = 0;

protected:
    ~ITextCatalogProviderConstruct() = default;
};

} // namespace vzm
