// The file exclusions of one protection profile or scan task: the excluded
// folders and file masks as a list model, and the filter by file type (a
// text of extensions, whether they are excluded, letter case). Edits stay in
// the view model until the page syncs; one item is added or edited in the
// window "ExclusionPath", and the list is written to and read from an
// exclusion file. GUI thread only.
//
// The page of the view-model id "FileExclusionList", and the child that the
// profile settings page and the scan task page create over a profile holding
// their FileFilterProfile member. The order of signals, slots and
// properties is a contract.
#pragma once

#include <framework/profile/profile.h>
#include <framework/ui/base/base_view_model.h>
#include <profile_store_schema/structures.h>
#include <qt/common/enums/scriptable_enums.h>
#include <qt/common/viewmodel/field_table.h>
#include <qt/common/viewmodel/view_model_registrations.h>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <boost/shared_ptr.hpp>

namespace framework {
namespace ui {
class ITreeModel;
class TreeModelBase;
} // namespace ui
} // namespace framework

QT_BEGIN_NAMESPACE
class QAbstractItemModel;
class QModelIndex;
QT_END_NAMESPACE

namespace ui {

class FileExclusionListViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(int FilesTypeExclusionAction READ GetFilesTypeExclusionAction WRITE
                   SetFilesTypeExclusionAction NOTIFY FilesTypeExclusionActionChanged)
    Q_PROPERTY(bool IsCaseSensitive READ GetIsCaseSensitive WRITE SetIsCaseSensitive NOTIFY
                   IsCaseSensitiveChanged)
    Q_PROPERTY(QString FilesTypeExclusionTypes READ GetFilesTypeExclusionTypes WRITE
                   SetFilesTypeExclusionTypes NOTIFY FilesTypeExclusionTypesChanged)
    Q_PROPERTY(QObject* ExclusionList READ GetExclusionListObject CONSTANT)
    Q_PROPERTY(
        int ExclusionsFolderCount READ GetExclusionsFolderCount NOTIFY ExclusionsListCountChanged)
    Q_PROPERTY(int ExclusionsFileMaskCount READ GetExclusionsFileMaskCount NOTIFY
                   ExclusionsListCountChanged)
    Q_PROPERTY(bool ExclusionsListAddEnabled READ GetExclusionsListAddEnabled WRITE
                   SetExclusionsListAddEnabled NOTIFY ExclusionsListAddEnabledChanged)
    Q_PROPERTY(bool ExclusionsListEditEnabled READ GetExclusionsListEditEnabled WRITE
                   SetExclusionsListEditEnabled NOTIFY ExclusionsListEditEnabledChanged)
    Q_PROPERTY(bool ExclusionsListRemoveEnabled READ GetExclusionsListRemoveEnabled WRITE
                   SetExclusionsListRemoveEnabled NOTIFY ExclusionsListRemoveEnabledChanged)
    Q_PROPERTY(bool ExclusionsListImportEnabled READ GetExclusionsListImportEnabled WRITE
                   SetExclusionsListImportEnabled NOTIFY ExclusionsListImportEnabledChanged)
    Q_PROPERTY(bool ExclusionsListExportEnabled READ GetExclusionsListExportEnabled WRITE
                   SetExclusionsListExportEnabled NOTIFY ExclusionsListExportEnabledChanged)

public:
    using Settings = vzm::profile_store::FileFilterProfile;
    using SettingsProfile = framework::CProfile<Settings>;

    // `profile` must not be empty (precondition "profile"); the view model
    // edits its structure from the first load until it is destroyed.
    FileExclusionListViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const boost::shared_ptr<SettingsProfile>& profile, QObject* parent = nullptr);
    ~FileExclusionListViewModel() override;

    // The file operations behind the two slots (their key texts).
    ::ResultCode::Type ExportExclusionPathsImpl(const QString& filePath);
    ::ResultCode::Type ImportExclusionPathsImpl(const QString& filePath);

signals:
    void FilesTypeExclusionActionChanged(int);
    void IsCaseSensitiveChanged(bool);
    void FilesTypeExclusionTypesChanged(const QString&);
    void ExclusionsListAddEnabledChanged(bool);
    void ExclusionsListEditEnabledChanged(bool);
    void ExclusionsListRemoveEnabledChanged(bool);
    void ExclusionsListImportEnabledChanged(bool);
    void ExclusionsListExportEnabledChanged(bool);
    void ExclusionsListCountChanged();

public slots:
    int GetFilesTypeExclusionAction();
    bool GetIsCaseSensitive();
    QString GetFilesTypeExclusionTypes();
    void SetFilesTypeExclusionAction(int value);
    void SetIsCaseSensitive(bool value);
    void SetFilesTypeExclusionTypes(QString value);
    framework::ui::TreeModelBase* GetExclusionList();
    // Add and Edit open "ExclusionPath"; Remove removes the selected rows.
    // Each does nothing unless its enable flag is set; failures are traced.
    void AddExclusionPaths();
    void EditExclusionPaths();
    void RemoveExclusionPaths();
    // The key text of the result ("Ok", "OperationCanceled", ...).
    QString ImportExclusionPaths(QString filePath);
    QString ExportExclusionPaths(QString filePath);
    bool GetExclusionsListAddEnabled();
    bool GetExclusionsListEditEnabled();
    bool GetExclusionsListRemoveEnabled();
    bool GetExclusionsListImportEnabled();
    bool GetExclusionsListExportEnabled();
    void SetExclusionsListAddEnabled(bool value);
    void SetExclusionsListEditEnabled(bool value);
    void SetExclusionsListRemoveEnabled(bool value);
    void SetExclusionsListImportEnabled(bool value);
    void SetExclusionsListExportEnabled(bool value);
    // The rows of the list by type, as the page currently holds them.
    int GetExclusionsFolderCount();
    int GetExclusionsFileMaskCount();

protected slots:
    void UpdateExclusionsListButtonState();

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnSyncDataImpl() override;
    void OnUpdateDataImpl() override;

private:
    // The file-type filter's three properties; the list loads and stores
    // apart, row by row.
    static const framework::ui::FieldTable<FileExclusionListViewModel, Settings>& Fields();
    QObject* GetExclusionListObject();
    // The list model while it exists (invariant otherwise).
    framework::ui::ITreeModel& List() const;
    Settings& Structure() const;
    void Load();
    void Store();
    // The list alone, from the folders and masks of `settings`: folders
    // first, each kind in order.
    void LoadList(const Settings& settings);
    // Replaces the folders and masks of `settings` by the rows (all, or the
    // selected ones in selection order).
    void StoreAllRows(Settings& settings) const;
    void StoreSelectedRows(Settings& settings) const;
    void AppendExclusionListItemToSettings(const QModelIndex& index, Settings& settings) const;
    QObject* CreateExclusionData(const QString& path, bool isRecursive,
                                 ::FileExclusionItemType::Type type);
    static void UpdateExclusionData(QObject* data, const QString& path, bool isRecursive,
                                    ::FileExclusionItemType::Type type);
    QStringList SelectAllPaths(::FileExclusionItemType::Type type) const;
    int CountRows(::FileExclusionItemType::Type type) const;
    bool DoExclusionPathItemDialog(QObject* data, bool isNew);

    bool ExportExclusionsQueryIsSelected(bool& isSelected);
    bool ImportExclusionsQueryAddImport(bool& doAddImport);
    bool ImportExclusionsQueryOverwriteExistance(::FileExclusionItemType::Type type,
                                                 const QString& path, bool& doOverwrite,
                                                 bool& doNotNotify);

    boost::shared_ptr<SettingsProfile> m_profile;
    // The list model, a child of the view model; the guard reads null once
    // it is destroyed.
    framework::ui::ITreeModel* m_exclusionList = nullptr;
    QPointer<QAbstractItemModel> m_exclusionListObject;
    int m_filesTypeExclusionAction = 0;
    bool m_isCaseSensitive = false;
    QString m_filesTypeExclusionTypes;
    // The extension text as the last load made it: Store keeps the stored
    // extensions while the text equals it, so that entries the text cannot
    // carry survive an apply that did not touch the filter.
    QString m_loadedExtensionsText;
    bool m_addEnabled = false;
    bool m_editEnabled = false;
    bool m_removeEnabled = false;
    bool m_importEnabled = false;
    bool m_exportEnabled = false;
};

// Registered under "FileExclusionList": the view model over the creation
// parameters' profile as CProfile<FileFilterProfile>, without parent.
using FileExclusionListViewModelFactory =
    factory_kit::ProfileViewModelFactory<FileExclusionListViewModel,
                                         vzm::profile_store::FileFilterProfile>;

} // namespace ui
