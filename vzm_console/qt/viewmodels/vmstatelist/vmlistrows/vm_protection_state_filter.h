// The protection and power state filter behind the VM state list's check
// boxes. The list model asks it row by row (IsAccepted); the framework's
// proxy-level filtering is not used, so FilterData accepts every row.
// Nothing stores the boxes: a new page starts with all of them clear. GUI
// thread only; the order of signals, slots and properties is a contract.
#pragma once

#include <framework/ui/base/filter_action_base.h>
#include <qt/common/enums/scriptable_enums.h>

#include <QtCore/QModelIndex>
#include <QtCore/QObject>

class QAbstractItemModel;

namespace ui {
namespace vmlist_detail {

struct VmListItem;

class VmProtectionStateFilter : public framework::ui::FilterActionBase
{
    Q_OBJECT
    Q_ENUMS(ProtectionStateFilterFlag)
    Q_PROPERTY(
        bool FilterAll READ GetFilterAll WRITE SetFilterAll NOTIFY ProtectionStateFilterChanged)
    Q_PROPERTY(bool FilterProtected READ GetFilterProtected WRITE SetFilterProtected NOTIFY
                   ProtectionStateFilterChanged)
    Q_PROPERTY(bool FilterNotProtected READ GetFilterNotProtected WRITE SetFilterNotProtected NOTIFY
                   ProtectionStateFilterChanged)
    Q_PROPERTY(bool FilterPowerOn READ GetFilterPowerOn WRITE SetFilterPowerOn NOTIFY
                   ProtectionStateFilterChanged)
    Q_PROPERTY(bool FilterPowerOff READ GetFilterPowerOff WRITE SetFilterPowerOff NOTIFY
                   ProtectionStateFilterChanged)
    Q_PROPERTY(ProtectionType::Type ProtectionType READ GetProtectionType WRITE SetProtectionType
                   NOTIFY ProtectionTypeChanged)

public:
    // The flags of the combined mask, and of a row's state.
    enum ProtectionStateFilterFlag
    {
        NullProtectionStateFilter = 0,
        Protected = 1,
        NotProtected = 2,
        PowerOn = 4,
        PowerOff = 8,
    };

    explicit VmProtectionStateFilter(QObject* parent = nullptr);

    // False for SVMs, templates and managed machines whatever the boxes; true
    // for every other row while no box is checked; otherwise whether the
    // row's state is one the checked boxes show. PowerOn without Protected or
    // NotProtected shows every powered-on machine.
    bool IsAccepted(const VmListItem& row) const;

    // The combined mask of the checked boxes.
    int GetProtectionStateFilterFlag() const { return m_ProtectionStateFilterFlag; }

    // Every row passes: the list model filters its rows itself. (The base's
    // slot; not declared again, so that this class adds no slot of its own.)
    bool FilterData(QAbstractItemModel* model, int row, QModelIndex parent) override;

signals:
    void ProtectionStateFilterChanged();
    void ProtectionTypeChanged();

public slots:
    bool GetFilterAll();
    bool GetFilterProtected();
    bool GetFilterNotProtected();
    bool GetFilterPowerOn();
    bool GetFilterPowerOff();
    // True clears the four boxes; false does nothing.
    void SetFilterAll(bool value);
    void SetFilterProtected(bool value);
    void SetFilterNotProtected(bool value);
    void SetFilterPowerOn(bool value);
    void SetFilterPowerOff(bool value);
    // Recomputes the mask from the boxes; signals when it changed.
    void UpdateProtectionStateFilterFlag();
    void SetProtectionType(ProtectionType::Type value);
    ProtectionType::Type GetProtectionType();

private:
    void SetBox(bool& box, bool value);

    bool m_FilterProtected = false;
    bool m_FilterNotProtected = false;
    bool m_FilterPowerOn = false;
    bool m_FilterPowerOff = false;
    int m_ProtectionStateFilterFlag = NullProtectionStateFilter;
    ProtectionType::Type m_ProtectionType = ProtectionType::File;
};

} // namespace vmlist_detail
} // namespace ui
