// The window "ExclusionPath": one file exclusion, a folder (recursive or
// not) or a file mask, entered or edited by the administrator. It has no
// profile: the item and the paths already in use arrive as properties, and
// the opener reads "Path", "IsRecursive" and "ExclusionItemType" back when
// the window is accepted. The view model decides whether the window may be
// accepted. GUI thread only; the order of signals, slots and properties is
// a contract.
#pragma once

#include <framework/ui/base/base_view_model.h>
#include <framework/ui/base/iview_model_registry.h>
#include <qt/common/enums/scriptable_enums.h>
#include <qt/common/viewmodel/field_table.h>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <boost/shared_ptr.hpp>

namespace ui {

class ExclusionPathViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(QString Path READ GetPath WRITE SetPath NOTIFY PathChanged)
    Q_PROPERTY(bool IsRecursive READ GetIsRecursive WRITE SetIsRecursive NOTIFY IsRecursiveChanged)
    Q_PROPERTY(FileExclusionItemType::Type ExclusionItemType READ GetExclusionItemType WRITE
                   SetExclusionItemType NOTIFY ExclusionItemTypeChanged)
    Q_PROPERTY(bool ExclusionItemTypeReadOnly READ GetExclusionItemTypeReadOnly WRITE
                   SetExclusionItemTypeReadOnly NOTIFY ExclusionItemTypeReadOnlyChanged)
    Q_PROPERTY(QStringList ReservedPaths READ GetReservedPaths NOTIFY ReservedPathsChanged)
    Q_PROPERTY(QStringList ReservedFilePaths READ GetReservedFilePaths WRITE SetReservedFilePaths
                   NOTIFY ReservedFilePathsChanged)
    Q_PROPERTY(QStringList ReservedFolderPaths READ GetReservedFolderPaths WRITE
                   SetReservedFolderPaths NOTIFY ReservedFolderPathsChanged)
    Q_PROPERTY(
        ResultCode::Type ModelState READ GetModelState WRITE SetModelState NOTIFY ModelStateChanged)

public:
    explicit ExclusionPathViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        QObject* parent = nullptr);

signals:
    void PathChanged();
    void IsRecursiveChanged();
    void ExclusionItemTypeChanged();
    void ExclusionItemTypeReadOnlyChanged();
    void ReservedPathsChanged();
    void ReservedFilePathsChanged();
    void ReservedFolderPathsChanged();
    void ModelStateChanged();

public slots:
    QString GetPath();
    void SetPath(QString value);
    bool GetIsRecursive();
    void SetIsRecursive(bool value);
    FileExclusionItemType::Type GetExclusionItemType();
    void SetExclusionItemType(FileExclusionItemType::Type value);
    bool GetExclusionItemTypeReadOnly();
    void SetExclusionItemTypeReadOnly(bool value);
    // The reserved paths of the current item type (empty for an unknown one).
    QStringList GetReservedPaths();
    QStringList GetReservedFilePaths();
    void SetReservedFilePaths(QStringList value);
    QStringList GetReservedFolderPaths();
    void SetReservedFolderPaths(QStringList value);
    // Why the data is invalid: Ok, NotInitialized (no path), Found (the path
    // is in use) or InvalidArgument (a folder with "*" or "?").
    ResultCode::Type GetModelState();
    void SetModelState(ResultCode::Type value);
    // Judges the item and sets ModelState and IsDataValid.
    void UpdateDataIsValid();

protected:
    void OnInitConnectionsImpl() override;

private:
    // The values whose change marks the dialog changed; they arrive as
    // properties and leave as the dialog's results, so none is stored.
    static const framework::ui::FieldTable<ExclusionPathViewModel>& Fields();

    QString m_path;
    bool m_isRecursive = true;
    FileExclusionItemType::Type m_itemType = FileExclusionItemType::Folder;
    bool m_itemTypeReadOnly = false;
    QStringList m_reservedFilePaths;
    QStringList m_reservedFolderPaths;
    ResultCode::Type m_modelState = ResultCode::Ok;
};

// Registered under "ExclusionPath": the view model over the creation
// parameters, without parent; a profile they carry is not used.
class ExclusionPathViewModelFactory final : public framework::ui::IViewModelFactory
{
public:
    void Create(boost::shared_ptr<QObject>& viewModel,
                const boost::shared_ptr<framework::ui::CreationParameters>& parameters) override;
    static boost::shared_ptr<framework::ui::IViewModelFactory> Make();
};

} // namespace ui
