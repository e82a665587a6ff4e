/*
 * Decides which rows the check boxes let through. Each box change goes through
 * UpdateProtectionStateFilterFlag, which rebuilds one mask from the four booleans; a changed mask
 * emits ProtectionStateFilterChanged, which is forwarded to `invalidate`. IsAccepted reads only
 * that mask and the protection type, reduces the row to the same flags and compares the two.
 */
#include <qt/viewmodels/vmstatelist/vmlistrows/vm_protection_state_filter.h>

#include <qt/common/viewmodel/meta_object_support.h>
#include <qt/viewmodels/vmstatelist/vmlistrows/vm_list_item.h>

namespace ui {
namespace vmlist_detail {

namespace {

// Protection and power combine into three row states: 5, 6 and 10. There is no state for a machine
// that is protected and powered off.
constexpr int kProtectedOn = VmProtectionStateFilter::Protected | VmProtectionStateFilter::PowerOn;
constexpr int kNotProtectedOn =
    VmProtectionStateFilter::NotProtected | VmProtectionStateFilter::PowerOn;
constexpr int kNotProtectedOff =
    VmProtectionStateFilter::NotProtected | VmProtectionStateFilter::PowerOff;

// A protected machine counts as running unless it is powered off; an
// unprotected one counts as powered off unless it runs, so that an
// undefined power state goes with the protection state.
int StateFlags(int state, ::ProtectionPowerStateType::Type power)
{
    // A protected machine that is powered off fails this test and the next, and so ends as
    // kNotProtectedOff.
    if (state == ::ProtectionStateType::Protected && power != ::ProtectionPowerStateType::PowerOff)
        return kProtectedOn;
    if (power == ::ProtectionPowerStateType::PowerOn)
        return kNotProtectedOn;
    return kNotProtectedOff;
}

} // namespace

VmProtectionStateFilter::VmProtectionStateFilter(QObject* parent) : FilterActionBase(parent)
{
    framework::ui::ConnectChecked(this, SIGNAL(ProtectionStateFilterChanged()), this,
                                  SIGNAL(invalidate()));
}

bool VmProtectionStateFilter::IsAccepted(const VmListItem& row) const
{
    if (row.vmType == ::VmType::SVM || row.vmType == ::VmType::Template || row.isManaged)
        return false;
    // A copy, since the widening below must not reach the stored mask.
    int mask = m_ProtectionStateFilterFlag;
    if (mask == NullProtectionStateFilter)
        return true;
    int flags;
    switch (m_ProtectionType) {
    case ProtectionType::File:
        flags = StateFlags(row.protectionState, row.powerState);
        break;
    case ProtectionType::Network:
        // The network status is compared as a plain number with the file enumeration's Protected,
        // so both enumerations must give that state the same number.
        flags = StateFlags(row.networkProtectionStatus, row.powerState);
        break;
    default:
        return true;
    }
    // PowerOn alone asks for the running machines, protected or not; each of
    // the two protection boxes already brings its own PowerOn bit.
    if ((mask & PowerOn) != 0 && (mask & (Protected | NotProtected)) == 0)
        mask |= Protected | NotProtected;
    // The On states need both bits. With Protected checked (5), an unprotected running row (6)
    // shares only PowerOn (4) and is hidden. PowerOff is enough alone, because only one row state
    // carries it.
    const int shown = mask & flags;
    return (shown & kProtectedOn) == kProtectedOn || (shown & kNotProtectedOn) == kNotProtectedOn ||
           (shown & PowerOff) != 0;
}

bool VmProtectionStateFilter::FilterData(QAbstractItemModel*, int, QModelIndex)
{
    return true;
}

bool VmProtectionStateFilter::GetFilterAll()
{
    // "All" is not stored; it is simply the empty mask.
    return m_ProtectionStateFilterFlag == NullProtectionStateFilter;
}

bool VmProtectionStateFilter::GetFilterProtected()
{
    return m_FilterProtected;
}

bool VmProtectionStateFilter::GetFilterNotProtected()
{
    return m_FilterNotProtected;
}

bool VmProtectionStateFilter::GetFilterPowerOn()
{
    return m_FilterPowerOn;
}

bool VmProtectionStateFilter::GetFilterPowerOff()
{
    return m_FilterPowerOff;
}

void VmProtectionStateFilter::SetFilterAll(bool value)
{
    // Unchecking "All" has no meaning of its own; checking another box ends it.
    if (!value)
        return;
    // Written directly rather than through SetBox, so that the mask is recomputed once and at most
    // one signal follows.
    m_FilterProtected = false;
    m_FilterNotProtected = false;
    m_FilterPowerOn = false;
    m_FilterPowerOff = false;
    UpdateProtectionStateFilterFlag();
}

void VmProtectionStateFilter::SetBox(bool& box, bool value)
{
    if (box == value)
        return;
    box = value;
    UpdateProtectionStateFilterFlag();
}

void VmProtectionStateFilter::SetFilterProtected(bool value)
{
    SetBox(m_FilterProtected, value);
}

void VmProtectionStateFilter::SetFilterNotProtected(bool value)
{
    SetBox(m_FilterNotProtected, value);
}

void VmProtectionStateFilter::SetFilterPowerOn(bool value)
{
    SetBox(m_FilterPowerOn, value);
}

void VmProtectionStateFilter::SetFilterPowerOff(bool value)
{
    SetBox(m_FilterPowerOff, value);
}

void VmProtectionStateFilter::UpdateProtectionStateFilterFlag()
{
    // Rebuilt from zero because the boxes share the PowerOn bit: unchecking Protected must not
    // remove the bit that NotProtected still needs.
    int mask = NullProtectionStateFilter;
    if (m_FilterProtected)
        mask |= kProtectedOn;
    if (m_FilterNotProtected)
        mask |= kNotProtectedOn;
    if (m_FilterPowerOn)
        mask |= PowerOn;
    if (m_FilterPowerOff)
        mask |= PowerOff;
    framework::ui::SetPropertyValue(m_ProtectionStateFilterFlag, mask,
                                    [this] { emit ProtectionStateFilterChanged(); });
}

void VmProtectionStateFilter::SetProtectionType(ProtectionType::Type value)
{
    framework::ui::SetPropertyValue(m_ProtectionType, value,
                                    [this] { emit ProtectionTypeChanged(); });
}

ProtectionType::Type VmProtectionStateFilter::GetProtectionType()
{
    return m_ProtectionType;
}

} // namespace vmlist_detail
} // namespace ui
