// The texts of the VM list's columns in the language of the list's
// localizer: the enumeration texts, localized once when the helper is made
// and kept in tables, and the texts of values that may be missing (tenant,
// last scan, bases date). A helper is immutable once made; the list's
// container makes a new one for every localizer. GUI thread.
#pragma once

#include <qt/viewmodels/vmstatelist/vmlistrows/vm_list_item.h>

#include <QtCore/QSharedPointer>
#include <QtCore/QString>

#include <cstdint>
#include <memory>

namespace framework {
class QtLocalizer;
} // namespace framework

namespace ui {
namespace vmlist_detail {

class VmListLocHelper
{
public:
    // Localizes every fixed text over `localizer`, which must not be null and
    // is kept for the age texts. Throws what the localizer or the allocator
    // throws.
    explicit VmListLocHelper(const QSharedPointer<framework::QtLocalizer>& localizer);
    virtual ~VmListLocHelper();
    VmListLocHelper(const VmListLocHelper&) = delete;
    VmListLocHelper& operator=(const VmListLocHelper&) = delete;

    // The text of the item's value. A value outside its table is traced at
    // level 300 (at every request) and gives an empty text. The references
    // stay valid while the helper and the item live.
    const QString& GetSvmConnectionStatusText(const VmListItem& item) const;
    const QString& GetNetworkSvmConnectionStatusText(const VmListItem& item) const;
    const QString& GetNsxProtectableStatusText(const VmListItem& item) const;
    const QString& GetNetworkNsxProtectableStatusText(const VmListItem& item) const;
    const QString& GetVmPlatformTypeText(const VmListItem& item) const;
    // The profile's own name for a custom profile (also when it is empty),
    // else the text of the profile type.
    const QString& GetProtectionProfileNameText(const VmListItem& item) const;
    // The item's text, or the localized fallback when it is empty.
    const QString& GetTenantNameText(const VmListItem& item) const;
    const QString& GetLastOdsScanText(const VmListItem& item) const;
    // The age of the item's bases in words: the no-bases text for -1, less
    // than an hour for any other negative age.
    QString GetBaseDateText(const VmListItem& item) const;

private:
    class Impl;
    std::unique_ptr<const Impl> m_impl;
};

// `seconds` in the largest whole unit: years of 365 days, months of 30 days
// below a year (1 to 12), days, hours, or less than an hour. Each text has
// the number as its parameter "DateTimeDelta".
QString FormatTimeDelta(const QSharedPointer<framework::QtLocalizer>& localizer, uint64_t seconds);

} // namespace vmlist_detail
} // namespace ui
