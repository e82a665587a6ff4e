// The list of paths that a targeted on-demand scan covers, each a file or a
// folder, with add, edit and remove through the "TargetScanItem" dialog.
// It edits a ScanTarget profile: its own as a page, or the scan task page's
// copy of the task's targets as that page's child. Rows are read in
// OnInitDataImpl and written back only in OnSyncDataImpl. GUI thread only.
#pragma once

#include <framework/profile/profile.h>
#include <framework/ui/base/base_view_model.h>
#include <qt/common/enums/scriptable_enums.h>

#include <profile_store_schema/structures.h>

#include <QAbstractItemModel>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace framework {
namespace ui {
class ITreeModel;
class TreeModelBase;
} // namespace ui
} // namespace framework

namespace ui {

class TargetScanListViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(QObject* TargetScanList READ GetTargetScanListObject CONSTANT)
    Q_PROPERTY(
        int TargetScanListCount READ GetTargetScanListCount NOTIFY TargetScanListCountChanged)
    Q_PROPERTY(bool TargetScanListAddEnabled READ GetTargetScanListAddEnabled WRITE
                   SetTargetScanListAddEnabled NOTIFY TargetScanListAddEnabledChanged)
    Q_PROPERTY(bool TargetScanListEditEnabled READ GetTargetScanListEditEnabled WRITE
                   SetTargetScanListEditEnabled NOTIFY TargetScanListEditEnabledChanged)
    Q_PROPERTY(bool TargetScanListRemoveEnabled READ GetTargetScanListRemoveEnabled WRITE
                   SetTargetScanListRemoveEnabled NOTIFY TargetScanListRemoveEnabledChanged)

public:
    using Profile = framework::CProfile<vzm::profile_store::ScanTarget>;

    // `profile` must not be empty (precondition "profile").
    TargetScanListViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const boost::shared_ptr<Profile>& profile, QObject* parent = nullptr);
    ~TargetScanListViewModel() override;

    // The rows as targets: trimmed paths, rows with an empty path dropped.
    vzm::profile_store::ScanTarget ScanTargetListToSettings() const;

signals:
    void TargetScanListAddEnabledChanged(bool);
    void TargetScanListEditEnabledChanged(bool);
    void TargetScanListRemoveEnabledChanged(bool);
    void TargetScanListCountChanged();

public slots:
    framework::ui::TreeModelBase* GetTargetScanList();
    void AddTargetScanItems();
    void EditTargetScanItems();
    // Only while removing is enabled: a read-only page keeps its rows even
    // when the list's Delete key asks.
    void RemoveTargetScanItems();
    void OnTargetScanListSelectionChanged();
    bool GetTargetScanListAddEnabled();
    bool GetTargetScanListEditEnabled();
    bool GetTargetScanListRemoveEnabled();
    void SetTargetScanListAddEnabled(bool value);
    void SetTargetScanListEditEnabled(bool value);
    void SetTargetScanListRemoveEnabled(bool value);
    int GetTargetScanListCount();
    void UpdateTargetScanListButtonState();

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnSyncDataImpl() override;
    void OnUpdateDataImpl() override;

private:
    QObject* GetTargetScanListObject() const;
    void Load();
    framework::ui::ITreeModel& List() const;
    QObject* RowData(int row) const;
    QObject* MakeTargetData(const QString& path, ScanTargetType::Type type);
    QStringList SelectAllPaths(ScanTargetType::Type type) const;
    // Opens the target dialog over `path` and `type`; true, with both
    // replaced by the dialog's results, when it was accepted with a path
    // that is neither empty nor already listed for its kind.
    bool QueryParamsForItem(QString& path, ScanTargetType::Type& type);

    boost::shared_ptr<Profile> m_profile;
    // Owned by this view model as its Qt child; the guard tells when the
    // model is gone.
    framework::ui::ITreeModel* m_targetScanList = nullptr;
    QPointer<QAbstractItemModel> m_targetScanListObject;
    bool m_addEnabled = false;
    bool m_editEnabled = false;
    bool m_removeEnabled = false;
};

} // namespace ui
