// The dialog that edits one target of a targeted on-demand scan: its path
// and whether it is a file or a folder. The paths already in the list come
// in as the reserved paths of each kind; the dialog is valid for a
// non-empty path that is not reserved for its kind and fits the maximum
// length. Values arrive as creation-parameter properties and leave through
// the dialog's results. GUI thread only.
#pragma once

#include <framework/ui/base/base_view_model.h>
#include <qt/common/enums/scriptable_enums.h>
#include <qt/common/viewmodel/field_table.h>

#include <QString>
#include <QStringList>

namespace ui {

class TargetScanItemViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(qint32 MaxPathLength READ GetMaxPathLength CONSTANT)
    Q_PROPERTY(QString Path READ GetPath WRITE SetPath NOTIFY PathChanged)
    Q_PROPERTY(ScanTargetType::Type TargetType READ GetTargetType WRITE SetTargetType NOTIFY
                   TargetTypeChanged)
    Q_PROPERTY(QStringList ReservedPaths READ GetReservedPaths NOTIFY ReservedPathsChanged)
    Q_PROPERTY(QStringList ReservedFilePaths READ GetReservedFilePaths WRITE SetReservedFilePaths
                   NOTIFY ReservedFilePathsChanged)
    Q_PROPERTY(QStringList ReservedFolderPaths READ GetReservedFolderPaths WRITE
                   SetReservedFolderPaths NOTIFY ReservedFolderPathsChanged)

public:
    // The longest path, in UTF-16 units, that a target may have.
    static constexpr qint32 kMaxPathLength = 32000;

    explicit TargetScanItemViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        QObject* parent = nullptr);

signals:
    void PathChanged(const QString&);
    void TargetTypeChanged(ScanTargetType::Type);
    void ReservedPathsChanged();
    void ReservedFilePathsChanged();
    void ReservedFolderPathsChanged();

public slots:
    QString GetPath();
    void SetPath(const QString& value);
    ScanTargetType::Type GetTargetType();
    void SetTargetType(ScanTargetType::Type value);
    // The folder paths for a folder target, the file paths for a file.
    QStringList GetReservedPaths();
    QStringList GetReservedFilePaths();
    void SetReservedFilePaths(const QStringList& value);
    QStringList GetReservedFolderPaths();
    void SetReservedFolderPaths(const QStringList& value);
    // Path without white space at either end.
    QString GetNormalizedPath();
    void UpdateDataIsValid();
    // A network path ("\\" first) is accepted only when the administrator
    // confirms the warning window; any other path at once.
    bool IsTargetPathAccepted();
    qint32 GetMaxPathLength();

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnSyncDataImpl() override;

private:
    // The values whose change marks the dialog changed; they arrive as
    // properties and leave as the dialog's results, so none is stored.
    static const framework::ui::FieldTable<TargetScanItemViewModel>& Fields();

    QString m_path;
    ScanTargetType::Type m_targetType = ScanTargetType::File;
    QStringList m_reservedFilePaths;
    QStringList m_reservedFolderPaths;
};

} // namespace ui
