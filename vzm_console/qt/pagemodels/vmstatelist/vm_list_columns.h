// The thirteen columns of the VM state list, as one static table of
// definitions: what a column shows for a row, which status icon it paints,
// and how it sorts. The list model copies the table and marks the columns of
// the current mode as active (its text filter searches only those). Header
// texts, widths and which columns a view shows are the form's. GUI thread,
// except that the static tables may be built from any thread.
#pragma once

#include <qt/viewmodels/vmstatelist/vmlistrows/vm_list_item.h>

#include <pyx/vector.h>

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVector>
#include <QtGui/QIcon>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ui {
namespace vmlist_detail {

using VmListRows = QVector<const VmListItem*>;

struct VmListColumn
{
    int id;          // its position in the table, from 0
    const char* key; // the column sets name their members by it
    std::function<QString(const VmListItem&)> text;
    // A QIcon, or an invalid QVariant.
    std::function<QVariant(const VmListItem&)> decoration;
    // Sort the rows in place, ascending (descending) by the column's sort
    // value; rows whose values compare equal end in no defined order.
    std::function<void(VmListRows&)> sortAscending;
    std::function<void(VmListRows&)> sortDescending;
    bool isActive;
};

using VmListColumns = pyx::types::vector_t<VmListColumn>;

// The column numbers of the table.
enum VmListColumnId
{
    kColumnCommonProtectionStatus = 0,
    kColumnNetworkProtectionStatus = 1,
    kColumnTenantName = 2,
    kColumnNsxProtectableStatus = 3,
    kColumnNetworkNsxProtectableStatus = 4,
    kColumnName = 5,
    kColumnPath = 6,
    kColumnSvmConnectionStatus = 7,
    kColumnVmPlatformType = 8,
    kColumnProtectionProfileName = 9,
    kColumnBaseDate = 10,
    kColumnLastOdsScan = 11,
    kColumnNetworkSvmConnectionStatus = 12,
    kVmListColumnCount = 13,
};

// A copy of the whole table in table order, every column inactive.
VmListColumns GetVmListColumns();

// Marks active exactly the columns whose key is one of `names` (byte for
// byte).
void ApplyColumnSet(const std::vector<std::string>& names, VmListColumns& columns);
// The file-protection set: name, path, file protection status, NSX
// protectability, SVM connection, platform, profile and tenant.
void ApplyFileProtectionColumns(VmListColumns& columns);
// The network-protection set: name, path, network protection status, NSX
// protectability for network protection and the network SVM connection.
void ApplyNetworkProtectionColumns(VmListColumns& columns);
// The basic set: name and path.
void ApplyBasicColumns(VmListColumns& columns);

// The status icon of `status`, one of the skin's images
// "/decl/common/images/vm_status_{off,on,protected}.png"; a value outside
// the three is traced at level 300 and gives an empty icon.
QIcon GetProtectionStatusIcon(ProtectionCommonStatus::Type status);

// The comparison that both sorts of column `id` order by: negative when
// `a`'s sort value is less than `b`'s, 0 when they are equal, positive
// otherwise. Integers for the status icons, signed 64-bit numbers for the
// bases age and the last scan time, NaturalCompare without case for tenant,
// name and path, and UTF-16 code units for the other texts. A column outside
// the table compares every two rows equal.
int CompareSortValues(int id, const VmListItem& a, const VmListItem& b);

// Sort keys for the natural order without case: the keys of two texts
// compare, unit by unit (a shorter key first when one is the beginning of
// the other), as NaturalCompare(a, b, Qt::CaseInsensitive) compares the
// texts. Sorting by a key compares plain numbers instead of walking the
// texts' runs at every comparison. The keys of many texts share one buffer.
class NaturalSortKeys
{
public:
    void Reserve(size_t texts, size_t units);
    // Appends the key of `text`; its number is the count of keys before it.
    void Add(const QString& text);
    size_t Count() const { return m_starts.size(); }
    // Key `i` as its first unit and its length.
    const uint32_t* Key(size_t i) const { return m_units.data() + m_starts[i]; }
    size_t Length(size_t i) const;
    // Negative, 0 or positive, as the texts of keys `i` and `j` compare.
    int Compare(size_t i, size_t j) const;

private:
    std::vector<uint32_t> m_units;
    std::vector<size_t> m_starts;
};

} // namespace vmlist_detail
} // namespace ui
