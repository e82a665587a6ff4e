/*
 * Holds one exclusion item while a window edits it and judges whether it may be accepted. Values
 * come in through the setters, whose change signals are gathered by the field table into
 * DataIsChanged. UpdateDataIsValid() then weighs the path against the item type and the reserved
 * paths of that type, and leaves a reason in ModelState and a verdict in IsDataValid. The reserved
 * list shown to the window is derived from the type and the two stored lists, so its change signal
 * is forwarded from theirs.
 */
#include <qt/viewmodels/exclusions/exclusion_path_view_model.h>

#include <qt/common/viewmodel/meta_object_support.h>
#include <qt/common/viewmodel/view_model_registrations.h>

#include <QtCore/QRegularExpression>

namespace ui {

using framework::ui::ConnectChecked;
using framework::ui::SetPropertyValue;

ExclusionPathViewModel::ExclusionPathViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters, QObject* parent)
    : BaseViewModel(creationParameters, parent)
{
}

QString ExclusionPathViewModel::GetPath()
{
    return m_path;
}

void ExclusionPathViewModel::SetPath(QString value)
{
    SetPropertyValue(m_path, std::move(value), [this] { emit PathChanged(); });
}

bool ExclusionPathViewModel::GetIsRecursive()
{
    return m_isRecursive;
}

void ExclusionPathViewModel::SetIsRecursive(bool value)
{
    SetPropertyValue(m_isRecursive, value, [this] { emit IsRecursiveChanged(); });
}

FileExclusionItemType::Type ExclusionPathViewModel::GetExclusionItemType()
{
    return m_itemType;
}

void ExclusionPathViewModel::SetExclusionItemType(FileExclusionItemType::Type value)
{
    SetPropertyValue(m_itemType, value, [this] { emit ExclusionItemTypeChanged(); });
}

bool ExclusionPathViewModel::GetExclusionItemTypeReadOnly()
{
    return m_itemTypeReadOnly;
}

void ExclusionPathViewModel::SetExclusionItemTypeReadOnly(bool value)
{
    SetPropertyValue(m_itemTypeReadOnly, value,
                     [this] { emit ExclusionItemTypeReadOnlyChanged(); });
}

// Chosen anew at each call, so switching the type from Folder to FileMask at once changes which
// paths count as taken. An unknown type falls out of the switch and reserves nothing.
QStringList ExclusionPathViewModel::GetReservedPaths()
{
    switch (m_itemType) {
    case FileExclusionItemType::FileMask:
        return m_reservedFilePaths;
    case FileExclusionItemType::Folder:
        return m_reservedFolderPaths;
    }
    return QStringList();
}

QStringList ExclusionPathViewModel::GetReservedFilePaths()
{
    return m_reservedFilePaths;
}

void ExclusionPathViewModel::SetReservedFilePaths(QStringList value)
{
    SetPropertyValue(m_reservedFilePaths, std::move(value),
                     [this] { emit ReservedFilePathsChanged(); });
}

QStringList ExclusionPathViewModel::GetReservedFolderPaths()
{
    return m_reservedFolderPaths;
}

void ExclusionPathViewModel::SetReservedFolderPaths(QStringList value)
{
    SetPropertyValue(m_reservedFolderPaths, std::move(value),
                     [this] { emit ReservedFolderPathsChanged(); });
}

ResultCode::Type ExclusionPathViewModel::GetModelState()
{
    return m_modelState;
}

void ExclusionPathViewModel::SetModelState(ResultCode::Type value)
{
    SetPropertyValue(m_modelState, value, [this] { emit ModelStateChanged(); });
}

// The first check that fails decides: no path, then a path in use, then a wildcard in a folder. In
// each branch the reason is set before the validity, so whoever reacts to the validity already
// reads the matching reason.
void ExclusionPathViewModel::UpdateDataIsValid()
{
    // Only the judged copy is trimmed. m_path keeps its blanks, so a reader of Path has to trim it
    // too.
    const QString path = m_path.trimmed();
    if (path.isEmpty()) {
        SetModelState(ResultCode::NotInitialized);
        SetIsDataValid(false);
        return;
    }
    // Exact comparison: with "C:\Temp" reserved, "C:\temp" still passes.
    if (GetReservedPaths().contains(path, Qt::CaseSensitive)) {
        SetModelState(ResultCode::Found);
        SetIsDataValid(false);
        return;
    }
    static const QRegularExpression wildcard(QStringLiteral("[*?]"));
    // Wildcards are refused for folders alone: "C:\Logs*" gives InvalidArgument as a folder and Ok
    // as a file mask.
    if (m_itemType == FileExclusionItemType::Folder && path.contains(wildcard)) {
        SetModelState(ResultCode::InvalidArgument);
        SetIsDataValid(false);
        return;
    }
    SetModelState(ResultCode::Ok);
    SetIsDataValid(true);
}

// Names the signals that mark the dialog changed. The two reserved lists are covered through
// ReservedPathsChanged, and ModelStateChanged is absent because it is the outcome of the judging,
// not an input.
const framework::ui::FieldTable<ExclusionPathViewModel>& ExclusionPathViewModel::Fields()
{
    using Page = ExclusionPathViewModel;
    namespace fields = framework::ui::fields;
    static const framework::ui::FieldTable<Page> table{
        fields::Unstored(&Page::PathChanged),
        fields::Unstored(&Page::IsRecursiveChanged),
        fields::Unstored(&Page::ExclusionItemTypeChanged),
        fields::Unstored(&Page::ExclusionItemTypeReadOnlyChanged),
        fields::Unstored(&Page::ReservedPathsChanged),
    };
    return table;
}

void ExclusionPathViewModel::OnInitConnectionsImpl()
{
    ConnectChecked(this, SIGNAL(UpdateDataIsValidSignal()), this, SLOT(UpdateDataIsValid()));
    Fields().Connect(*this, this, SIGNAL(DataIsChanged()));
    // ReservedPaths has no setter of its own and would go stale in the window without this. A new
    // list of reserved files travels from ReservedFilePathsChanged to ReservedPathsChanged and on
    // through the table to DataIsChanged.
    for (const char* changed :
         {SIGNAL(ExclusionItemTypeChanged()), SIGNAL(ReservedFilePathsChanged()),
          SIGNAL(ReservedFolderPathsChanged())})
        ConnectChecked(this, changed, this, SIGNAL(ReservedPathsChanged()));
}

void ExclusionPathViewModelFactory::Create(
    boost::shared_ptr<QObject>& viewModel,
    const boost::shared_ptr<framework::ui::CreationParameters>& parameters)
{
    // Created without a Qt parent, as the shared pointer handed back is to own it.
    viewModel = factory_kit::AdoptViewModel(new ExclusionPathViewModel(parameters, nullptr));
}

boost::shared_ptr<framework::ui::IViewModelFactory> ExclusionPathViewModelFactory::Make()
{
    return boost::make_shared<ExclusionPathViewModelFactory>();
}

} // namespace ui
