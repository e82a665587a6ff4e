/*
 * Keeps the targets of an on-demand scan as rows of a tree model, each row backed by an object
 * whose properties hold a path and a type. Loading turns the profile's items into such rows, and
 * syncing builds a new structure from the rows and replaces the profile's. Adding and editing
 * share one modal dialog and one check for duplicates, made separately for files and folders. The
 * model's own signals drive the change notice, the row count, the button states and the insert and
 * delete requests.
 */
#include <qt/viewmodels/ods/target_scan_list_view_model.h>

#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/itree_model.h>
#include <framework/ui/base/qt_trace.h>
#include <qt/common/mappers/mapper_tables.h>
#include <qt/common/text/utf16_text.h>
#include <qt/common/viewmodel/meta_object_support.h>

#include <pyx/contracts.h>

#include <QVariant>
#include <QVariantList>

#include <boost/make_shared.hpp>

#include <exception>

namespace ui {

namespace {

using framework::ui::ConnectChecked;
using framework::ui::SetPropertyValue;
using framework::ui::TraceUi;

// Names of the dynamic properties on a row's object. MakeTargetData and EditTargetScanItems write
// them; TypeOf and PathOf read them back.
const char kPath[] = "path";
const char kTargetType[] = "targetType";

// An object without the property yields 0, since an invalid QVariant converts to 0.
ScanTargetType::Type TypeOf(const QObject& data)
{
    return static_cast<ScanTargetType::Type>(data.property(kTargetType).toInt());
}

// Trims on reading, so a stored path with outer spaces is compared and saved without them.
QString PathOf(const QObject& data)
{
    return data.property(kPath).toString().trimmed();
}

void TraceFailure(const std::exception& error)
{
    TraceUi(300, error.what());
}

} // namespace

// m_targetScanListObject is read from m_targetScanList, so the list must be declared, and thereby
// initialised, first.
TargetScanListViewModel::TargetScanListViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<Profile>& profile, QObject* parent)
    : BaseViewModel(creationParameters, parent), m_profile(CONTRACT_REQUIRE_NOT_NULL(profile)),
      m_targetScanList(CONTRACT_INVARIANT_NOT_NULL(framework::ui::CreateTreeModel(this))),
      m_targetScanListObject(m_targetScanList->GetItemModel())
{
}

TargetScanListViewModel::~TargetScanListViewModel() = default;

framework::ui::TreeModelBase* TargetScanListViewModel::GetTargetScanList()
{
    // The item model object tells whether the list can still be used. Once it is gone this getter
    // gives null, while List() treats the same state as a broken invariant.
    return m_targetScanListObject ? m_targetScanList->GetTreeModel() : nullptr;
}

QObject* TargetScanListViewModel::GetTargetScanListObject() const
{
    return m_targetScanListObject.data();
}

framework::ui::ITreeModel& TargetScanListViewModel::List() const
{
    CONTRACT_INVARIANT_NOT_NULL(m_targetScanListObject.data());
    return *m_targetScanList;
}

int TargetScanListViewModel::GetTargetScanListCount()
{
    // Counts top-level rows, including any with a blank path, which ScanTargetListToSettings
    // leaves out.
    return List().GetItemModel()->rowCount();
}

bool TargetScanListViewModel::GetTargetScanListAddEnabled()
{
    return m_addEnabled;
}

bool TargetScanListViewModel::GetTargetScanListEditEnabled()
{
    return m_editEnabled;
}

bool TargetScanListViewModel::GetTargetScanListRemoveEnabled()
{
    return m_removeEnabled;
}

void TargetScanListViewModel::SetTargetScanListAddEnabled(bool value)
{
    SetPropertyValue(m_addEnabled, value, [&] { emit TargetScanListAddEnabledChanged(value); });
}

void TargetScanListViewModel::SetTargetScanListEditEnabled(bool value)
{
    SetPropertyValue(m_editEnabled, value, [&] { emit TargetScanListEditEnabledChanged(value); });
}

void TargetScanListViewModel::SetTargetScanListRemoveEnabled(bool value)
{
    SetPropertyValue(m_removeEnabled, value,
                     [&] { emit TargetScanListRemoveEnabledChanged(value); });
}

void TargetScanListViewModel::UpdateTargetScanListButtonState()
{
    // Read-only turns all three buttons off. Otherwise, with two indexes selected, adding and
    // removing are possible and editing is not, as it handles one row.
    const bool writable = !GetIsReadOnly();
    const int selected = List().GetSelectedIndexes().size();
    SetTargetScanListAddEnabled(writable);
    SetTargetScanListEditEnabled(writable && selected == 1);
    SetTargetScanListRemoveEnabled(writable && selected >= 1);
}

void TargetScanListViewModel::OnTargetScanListSelectionChanged()
{
    UpdateTargetScanListButtonState();
}

QObject* TargetScanListViewModel::MakeTargetData(const QString& path, ScanTargetType::Type type)
{
    // Owned by this view model, which deletes it at the latest with itself.
    auto* data = new QObject(this);
    data->setProperty(kPath, path);
    data->setProperty(kTargetType, static_cast<int>(type));
    return data;
}

void TargetScanListViewModel::Load()
{
    // Each load builds a new root with new row objects, so no row object should be kept across a
    // reload.
    auto* root = new QObject(this);
    QVariantList children;
    for (const vzm::profile_store::ScanTargetItem& item : m_profile->Get()->items) {
        // The stored number goes through the mapper, not a cast, so the stored and the shown
        // enumerations may differ; saving uses the opposite mapper.
        const ScanTargetType::Type type = framework::mappers::ToUiScanTargetType(
            framework::mappers::ScanTargetTypeValue::FromValue(item.targetType));
        const QString path = framework::utils::Utf16ToQString(item.targetName);
        children.append(QVariant::fromValue<QObject*>(MakeTargetData(path, type)));
    }
    // The children are attached before the root is handed over, so the model receives the complete
    // list.
    root->setProperty("children", children);
    List().SetRootData(root);
    // The new root may leave another selection behind, so the buttons are worked out again.
    UpdateTargetScanListButtonState();
}

QObject* TargetScanListViewModel::RowData(int row) const
{
    // The row must exist and have data; callers pass rows below rowCount or the row of a valid
    // index.
    return CONTRACT_REQUIRE_NOT_NULL(List().GetData(List().GetItemModel()->index(row, 0)));
}

vzm::profile_store::ScanTarget TargetScanListViewModel::ScanTargetListToSettings() const
{
    vzm::profile_store::ScanTarget target;
    const int rows = List().GetItemModel()->rowCount();
    for (int row = 0; row < rows; ++row) {
        const QObject* data = RowData(row);
        const QString path = PathOf(*data);
        // Blank rows are dropped: three rows, one of them blank, store two items. The order of the
        // rest is kept.
        if (path.isEmpty())
            continue;
        vzm::profile_store::ScanTargetItem item;
        item.targetType = framework::mappers::FromUiScanTargetType(TypeOf(*data)).value();
        // QString gives its UTF-16 units under another 16-bit type, hence the cast. The length is
        // passed along, so the text does not depend on a terminator.
        item.targetName = pyx::types::string16_t(reinterpret_cast<const char16_t*>(path.utf16()),
                                                 static_cast<size_t>(path.size()));
        target.items.push_back(item);
    }
    return target;
}

QStringList TargetScanListViewModel::SelectAllPaths(ScanTargetType::Type type) const
{
    QStringList paths;
    const int rows = List().GetItemModel()->rowCount();
    for (int row = 0; row < rows; ++row) {
        const QObject* data = RowData(row);
        // Paths come back trimmed, the same form in which QueryParamsForItem compares a new one.
        if (TypeOf(*data) == type)
            paths.append(PathOf(*data));
    }
    return paths;
}

// Both arguments are input and output: they fill the dialog and are overwritten only when the
// result is true, so a caller's values survive a cancel or a refusal.
bool TargetScanListViewModel::QueryParamsForItem(QString& path, ScanTargetType::Type& type)
{
    auto parameters = boost::make_shared<framework::ui::CreationParameters>();
    // The edited item's own path is taken out of the list for its type, or saving it unchanged
    // would clash with itself. Editing file "C:\a" beside file "C:\b" reserves only "C:\b".
    QStringList files = SelectAllPaths(ScanTargetType::File);
    QStringList folders = SelectAllPaths(ScanTargetType::Directory);
    (type == ScanTargetType::File ? files : folders).removeAll(path);
    // These names must match the dialog's Qt properties, as the values are passed by name.
    parameters->SetProperty(QStringLiteral("ReservedFilePaths"), files);
    parameters->SetProperty(QStringLiteral("ReservedFolderPaths"), folders);
    parameters->SetProperty(QStringLiteral("Path"), path);
    parameters->SetProperty(QStringLiteral("TargetType"), static_cast<int>(type));

    // Names the dialog properties to be read back after it closes.
    ResultsMap results(QStringLiteral("Path, TargetType"));
    if (DoModalDialog(QStringLiteral("TargetScanItem"), parameters, results) !=
        framework::ui::DialogResult::Accepted) {
        TraceUi(800, "TargetScanListViewModel: QueryParamsForItem canceled...");
        return false;
    }
    // The dialog's Path property keeps the text as typed, so it is trimmed again here.
    const QString newPath = results.value(QStringLiteral("Path")).toString().trimmed();
    const auto newType =
        static_cast<ScanTargetType::Type>(results.value(QStringLiteral("TargetType")).toInt());
    if (newPath.isEmpty()) {
        TraceUi(300, "Add new target path failed: path is empty");
        return false;
    }
    // Checked against the list of the new type: a file turned into a folder must not match an
    // existing folder, while a file and a folder may share a path.
    if ((newType == ScanTargetType::File ? files : folders).contains(newPath)) {
        TraceUi(300, "Add new target path failed: already exists");
        return false;
    }
    path = newPath;
    type = newType;
    return true;
}

void TargetScanListViewModel::AddTargetScanItems()
{
    // The slot is also reached through the model's InsertRequest, so the button state is tested
    // here and not left to the button.
    if (!m_addEnabled)
        return;
    try {
        QString path;
        ScanTargetType::Type type = ScanTargetType::File;
        if (QueryParamsForItem(path, type))
            List().AppendData(MakeTargetData(path, type), QModelIndex());
    } catch (const std::exception& error) {
        TraceFailure(error);
    }
}

void TargetScanListViewModel::EditTargetScanItems()
{
    if (!m_editEnabled)
        return;
    try {
        // The enabled state comes from the selection but the row from the current index, so the
        // index is checked before use.
        const QModelIndex index = List().GetCurrentIndex();
        CONTRACT_INVARIANT(index.isValid());
        QObject* data = RowData(index.row());
        QString path = PathOf(*data);
        ScanTargetType::Type type = TypeOf(*data);
        if (!QueryParamsForItem(path, type))
            return;
        // The row keeps its object and gets new property values. ReplaceData is then given column
        // 0, whichever column was current.
        data->setProperty(kPath, path);
        data->setProperty(kTargetType, static_cast<int>(type));
        List().ReplaceData(List().GetItemModel()->index(index.row(), 0), data);
    } catch (const std::exception& error) {
        TraceFailure(error);
    }
}

void TargetScanListViewModel::RemoveTargetScanItems()
{
    // DeleteRequest from the model arrives here too, also while the list is read-only or nothing
    // is selected.
    if (!m_removeEnabled)
        return;
    try {
        List().RemoveSelectedRows();
    } catch (const std::exception& error) {
        TraceFailure(error);
    }
}

void TargetScanListViewModel::OnInitDataImpl()
{
    Load();
    // Sent after the rows are in place, so a listener that reads the count gets the new one.
    emit TargetScanListCountChanged();
}

void TargetScanListViewModel::OnUpdateDataImpl()
{
    Load();
    emit TargetScanListCountChanged();
    UpdateTargetScanListButtonState();
}

void TargetScanListViewModel::OnInitConnectionsImpl()
{
    QObject* model = List().GetItemModel();
    // The model's change marks this view model as changed, which is how row edits reach its
    // DataIsChanged.
    ConnectChecked(model, SIGNAL(DataIsChanged()), this, SIGNAL(DataIsChanged()));
    ConnectChecked(model, SIGNAL(SelectionChanged()), this,
                   SLOT(OnTargetScanListSelectionChanged()));
    // The same model signal also announces the count, so replacing a row may raise it with the
    // number unchanged.
    ConnectChecked(model, SIGNAL(DataIsChanged()), this, SIGNAL(TargetScanListCountChanged()));
    ConnectChecked(model, SIGNAL(InsertRequest()), this, SLOT(AddTargetScanItems()));
    ConnectChecked(model, SIGNAL(DeleteRequest()), this, SLOT(RemoveTargetScanItems()));
    // The button states depend on read-only as well as on the selection, so both signals lead to
    // the same update.
    ConnectChecked(this, SIGNAL(IsReadOnlyChanged()), this,
                   SLOT(UpdateTargetScanListButtonState()));
}

void TargetScanListViewModel::OnSyncDataImpl()
{
    *m_profile->Get() = ScanTargetListToSettings();
}

} // namespace ui
