/*
 * Holds the path and type being edited for one scan target and decides whether they may be
 * accepted. The reserved paths are kept as two lists, and the current type selects the one that
 * counts, so a change of type or of either list can change the verdict. Validity and the network
 * path question both work on the trimmed path, while the path itself stays as typed.
 */
#include <qt/viewmodels/ods/target_scan_item_view_model.h>

#include <qt/common/viewmodel/meta_object_support.h>

namespace ui {

using framework::ui::ConnectChecked;
using framework::ui::SetPropertyValue;

TargetScanItemViewModel::TargetScanItemViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters, QObject* parent)
    : BaseViewModel(creationParameters, parent)
{
}

QString TargetScanItemViewModel::GetPath()
{
    return m_path;
}

void TargetScanItemViewModel::SetPath(const QString& value)
{
    SetPropertyValue(m_path, value, [&] { emit PathChanged(m_path); });
}

ScanTargetType::Type TargetScanItemViewModel::GetTargetType()
{
    return m_targetType;
}

void TargetScanItemViewModel::SetTargetType(ScanTargetType::Type value)
{
    SetPropertyValue(m_targetType, value, [&] { emit TargetTypeChanged(m_targetType); });
}

QStringList TargetScanItemViewModel::GetReservedPaths()
{
    // Every type other than File gets the folder list.
    return m_targetType == ScanTargetType::File ? m_reservedFilePaths : m_reservedFolderPaths;
}

QStringList TargetScanItemViewModel::GetReservedFilePaths()
{
    return m_reservedFilePaths;
}

void TargetScanItemViewModel::SetReservedFilePaths(const QStringList& value)
{
    // OnInitConnectionsImpl passes this signal on as ReservedPathsChanged, which readers of the
    // combined list watch.
    SetPropertyValue(m_reservedFilePaths, value, [&] { emit ReservedFilePathsChanged(); });
}

QStringList TargetScanItemViewModel::GetReservedFolderPaths()
{
    return m_reservedFolderPaths;
}

void TargetScanItemViewModel::SetReservedFolderPaths(const QStringList& value)
{
    SetPropertyValue(m_reservedFolderPaths, value, [&] { emit ReservedFolderPathsChanged(); });
}

QString TargetScanItemViewModel::GetNormalizedPath()
{
    // Trimmed on each read and not written back, so typing a space does not alter the text being
    // edited.
    return m_path.trimmed();
}

void TargetScanItemViewModel::UpdateDataIsValid()
{
    const QString path = GetNormalizedPath();
    // The length limit is inclusive: 32000 units pass and 32001 fail. Case counts in the
    // comparison, so with "C:\Data" reserved, "c:\data" is still valid.
    SetIsDataValid(!path.isEmpty() && path.size() <= kMaxPathLength &&
                   !GetReservedPaths().contains(path, Qt::CaseSensitive));
}

bool TargetScanItemViewModel::IsTargetPathAccepted()
{
    // The escaped literal is two backslashes. Leading white space does not hide a network path,
    // because the trimmed text is tested.
    if (!GetNormalizedPath().startsWith(QStringLiteral("\\\\")))
        return true;
    // Any result other than Accepted refuses the path.
    return DoModalDialog(QStringLiteral("TargetScanNetworkPathSelectedWarning")) ==
           framework::ui::DialogResult::Accepted;
}

qint32 TargetScanItemViewModel::GetMaxPathLength()
{
    return kMaxPathLength;
}

void TargetScanItemViewModel::OnInitDataImpl()
{
    // The values arrive as creation-parameter properties.
}

const framework::ui::FieldTable<TargetScanItemViewModel>& TargetScanItemViewModel::Fields()
{
    using Page = TargetScanItemViewModel;
    namespace fields = framework::ui::fields;
    // The entries name signals only, so they serve Connect and carry nothing to load or store.
    static const framework::ui::FieldTable<Page> table{
        fields::Unstored(&Page::PathChanged),
        fields::Unstored(&Page::TargetTypeChanged),
        fields::Unstored(&Page::ReservedPathsChanged),
    };
    return table;
}

void TargetScanItemViewModel::OnInitConnectionsImpl()
{
    Fields().Connect(*this, this, SIGNAL(DataIsChanged()));
    // ReservedPaths has no setter of its own; it is derived from the type and the two lists, so
    // the signals of all three are forwarded as its change signal.
    ConnectChecked(this, SIGNAL(TargetTypeChanged(ScanTargetType::Type)), this,
                   SIGNAL(ReservedPathsChanged()));
    ConnectChecked(this, SIGNAL(ReservedFilePathsChanged()), this, SIGNAL(ReservedPathsChanged()));
    ConnectChecked(this, SIGNAL(ReservedFolderPathsChanged()), this,
                   SIGNAL(ReservedPathsChanged()));
    ConnectChecked(this, SIGNAL(UpdateDataIsValidSignal()), this, SLOT(UpdateDataIsValid()));
}

void TargetScanItemViewModel::OnSyncDataImpl()
{
    // The values leave through the dialog's results.
}

} // namespace ui
