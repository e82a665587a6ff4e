/*
 * Backs the page that edits file exclusions: a list of folders and masks, and a file-type filter.
 * Load() copies the profile into properties and into row objects of a tree model; the user's edits
 * live there until Store() writes them back. Adding and editing go through a modal window, and
 * import and export move the lists from and to files. List signals feed the page's change signal,
 * the counts and the button flags, and the editing, import and export entry points check those
 * flags again before they act. An import brings the profile up to date first, because it merges
 * and compares there.
 */
#include <qt/viewmodels/exclusions/file_exclusion_list_view_model.h>

#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/itree_model.h>
#include <framework/ui/base/qt_trace.h>
#include <qt/common/viewmodel/meta_object_support.h>
#include <qt/viewmodels/common/pyx_strings.h>
#include <qt/viewmodels/common/result_texts.h>
#include <qt/viewmodels/exclusions/exclusion_merge.h>
#include <qt/viewmodels/exclusions/extensions_parser.h>
#include <services/exportimport/exclusion_list.h>

#include <base_services.h>

#include <pyx/contracts.h>
#include <pyx/itracer.h>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QModelIndex>
#include <QtCore/QVariant>

#include <boost/make_shared.hpp>

#include <string>
#include <utility>

namespace ui {

namespace {

using framework::ui::ConnectChecked;
using framework::ui::DialogResult;
using framework::ui::GuardSlot;
using framework::ui::SetPropertyValue;
using framework::ui::TraceUi;
using framework::ui::Untagged;
using framework::utils::PyxStringToQString;
using framework::utils::QStringToPyxString;
namespace trace_level = pyx::trace_level;

// Names of the dynamic properties that make up a row object. Qt answers a misspelled name with an
// empty variant and no error, so writers and readers share these constants.
const char kPath[] = "path";
const char kIsRecursive[] = "isRecursive";
const char kPathType[] = "pathType";

QStringList ToStringList(const pyx::types::vector_t<pyx::types::string16_t>& texts)
{
    QStringList list;
    list.reserve(static_cast<int>(texts.size()));
    for (const auto& text : texts)
        list.append(PyxStringToQString(text));
    return list;
}

// The characters after the last "." that follows the last path separator;
// empty without such a dot.
QString FileExtension(const QString& path)
{
    // Both kinds of separator count. In "C:\a.b\list" the separator at 6 lies behind the dot at 4,
    // so there is no extension; "list.DAT" has no separator (-1) and gives "DAT".
    const int separator =
        std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > separator ? path.mid(dot + 1) : QString();
}

// Takes a merge into `settings` back when it goes out of scope.
struct MergeUndo
{
    // Notes the two list sizes, so it has to be constructed before the merge begins.
    explicit MergeUndo(FileExclusionListViewModel::Settings& merged)
        : settings(merged), paths(merged.paths.size()), masks(merged.excludeMasks.size())
    {
    }
    // A copy would take the same merge back a second time.
    MergeUndo(const MergeUndo&) = delete;
    MergeUndo& operator=(const MergeUndo&) = delete;
    ~MergeUndo()
    {
        // Runs before the lists are cut, since a record may point at an appended entry. With two
        // folders listed and a file naming a new one twice with different flags, the record has
        // index 2, which no longer exists after the resize.
        for (auto it = overwritten.rbegin(); it != overwritten.rend(); ++it)
            settings.paths[it->first].isRecursive = it->second;
        settings.paths.resize(paths);
        settings.excludeMasks.resize(masks);
    }
    // Comparing sizes is enough because a merge only appends. Overwritten flags do not show here
    // and have to be checked separately.
    bool Grown() const
    {
        return settings.paths.size() != paths || settings.excludeMasks.size() != masks;
    }

    // A reference into the caller's settings, which must outlive this object.
    FileExclusionListViewModel::Settings& settings;
    const uint32_t paths;
    const uint32_t masks;
    // Mutable so that the merge can write its records through an undo object that is otherwise
    // const.
    mutable detail::OverwrittenFlags overwritten;
};

} // namespace

FileExclusionListViewModel::FileExclusionListViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<SettingsProfile>& profile, QObject* parent)
    : BaseViewModel(creationParameters, parent), m_profile(profile)
{
    // A page without a profile has nothing to load or store, so it is refused here instead of
    // failing at the first Load().
    CONTRACT_REQUIRE_NOT_NULL(profile);
    m_exclusionList = CONTRACT_INVARIANT_NOT_NULL(framework::ui::CreateTreeModel(this));
    // Kept beside the model itself to tell whether its item model still exists; the other methods
    // test this handle before they touch m_exclusionList.
    m_exclusionListObject = m_exclusionList->GetItemModel();
}

FileExclusionListViewModel::~FileExclusionListViewModel() = default;

// For callers that need a living list: a vanished one breaks the contract. Code that has to cope
// with its absence, such as the counts and the button state, tests the handle itself.
framework::ui::ITreeModel& FileExclusionListViewModel::List() const
{
    CONTRACT_INVARIANT_NOT_NULL(m_exclusionListObject.data());
    return *m_exclusionList;
}

// Properties.

int FileExclusionListViewModel::GetFilesTypeExclusionAction()
{
    return m_filesTypeExclusionAction;
}

bool FileExclusionListViewModel::GetIsCaseSensitive()
{
    return m_isCaseSensitive;
}

QString FileExclusionListViewModel::GetFilesTypeExclusionTypes()
{
    return m_filesTypeExclusionTypes;
}

void FileExclusionListViewModel::SetFilesTypeExclusionAction(int value)
{
    SetPropertyValue(m_filesTypeExclusionAction, value,
                     [&] { emit FilesTypeExclusionActionChanged(value); });
}

void FileExclusionListViewModel::SetIsCaseSensitive(bool value)
{
    SetPropertyValue(m_isCaseSensitive, value, [&] { emit IsCaseSensitiveChanged(value); });
}

void FileExclusionListViewModel::SetFilesTypeExclusionTypes(QString value)
{
    // Null and empty are one text to the page: neither re-announces the other.
    if (m_filesTypeExclusionTypes == value)
        return;
    m_filesTypeExclusionTypes = std::move(value);
    // Emits the member, as `value` has been moved from by now.
    emit FilesTypeExclusionTypesChanged(m_filesTypeExclusionTypes);
}

// Null once the item model is gone, so m_exclusionList is not used after that point.
framework::ui::TreeModelBase* FileExclusionListViewModel::GetExclusionList()
{
    return m_exclusionListObject ? m_exclusionList->GetTreeModel() : nullptr;
}

QObject* FileExclusionListViewModel::GetExclusionListObject()
{
    return m_exclusionListObject.data();
}

bool FileExclusionListViewModel::GetExclusionsListAddEnabled()
{
    return m_addEnabled;
}

bool FileExclusionListViewModel::GetExclusionsListEditEnabled()
{
    return m_editEnabled;
}

bool FileExclusionListViewModel::GetExclusionsListRemoveEnabled()
{
    return m_removeEnabled;
}

bool FileExclusionListViewModel::GetExclusionsListImportEnabled()
{
    return m_importEnabled;
}

bool FileExclusionListViewModel::GetExclusionsListExportEnabled()
{
    return m_exportEnabled;
}

// This flag and the four after it are recomputed by UpdateExclusionsListButtonState(); a value set
// from elsewhere lasts until that runs next.
void FileExclusionListViewModel::SetExclusionsListAddEnabled(bool value)
{
    SetPropertyValue(m_addEnabled, value, [&] { emit ExclusionsListAddEnabledChanged(value); });
}

void FileExclusionListViewModel::SetExclusionsListEditEnabled(bool value)
{
    SetPropertyValue(m_editEnabled, value, [&] { emit ExclusionsListEditEnabledChanged(value); });
}

void FileExclusionListViewModel::SetExclusionsListRemoveEnabled(bool value)
{
    SetPropertyValue(m_removeEnabled, value,
                     [&] { emit ExclusionsListRemoveEnabledChanged(value); });
}

void FileExclusionListViewModel::SetExclusionsListImportEnabled(bool value)
{
    SetPropertyValue(m_importEnabled, value,
                     [&] { emit ExclusionsListImportEnabledChanged(value); });
}

void FileExclusionListViewModel::SetExclusionsListExportEnabled(bool value)
{
    SetPropertyValue(m_exportEnabled, value,
                     [&] { emit ExclusionsListExportEnabledChanged(value); });
}

// Counted from the rows at each call instead of being stored, so a view has to read it again when
// ExclusionsListCountChanged comes.
int FileExclusionListViewModel::GetExclusionsFolderCount()
{
    return CountRows(::FileExclusionItemType::Folder);
}

int FileExclusionListViewModel::GetExclusionsFileMaskCount()
{
    return CountRows(::FileExclusionItemType::FileMask);
}

// Life cycle.

void FileExclusionListViewModel::OnInitDataImpl()
{
    Load();
    // The counts have no stored value whose setter could announce them, so loading has to do it.
    emit ExclusionsListCountChanged();
}

void FileExclusionListViewModel::OnUpdateDataImpl()
{
    Load();
    emit ExclusionsListCountChanged();
    UpdateExclusionsListButtonState();
}

void FileExclusionListViewModel::OnSyncDataImpl()
{
    Store();
}

void FileExclusionListViewModel::OnInitConnectionsImpl()
{
    QAbstractItemModel* list = List().GetItemModel();
    // A changed row leads to three things: the page counts as edited, the buttons are recomputed
    // and the counts are announced. Direct connections run in the order they were made, so
    // listeners to the page's signal come before the other two.
    ConnectChecked(list, SIGNAL(DataIsChanged()), this, SIGNAL(DataIsChanged()));
    ConnectChecked(list, SIGNAL(SelectionChanged()), this, SLOT(UpdateExclusionsListButtonState()));
    ConnectChecked(list, SIGNAL(DataIsChanged()), this, SLOT(UpdateExclusionsListButtonState()));
    ConnectChecked(list, SIGNAL(DataIsChanged()), this, SIGNAL(ExclusionsListCountChanged()));
    Fields().Connect(*this, this, SIGNAL(DataIsChanged()));
    // Requests that come from the list itself do not pass through a button, so the slots behind
    // them have to check the enabled flags.
    ConnectChecked(list, SIGNAL(InsertRequest()), this, SLOT(AddExclusionPaths()));
    ConnectChecked(list, SIGNAL(DeleteRequest()), this, SLOT(RemoveExclusionPaths()));
    ConnectChecked(this, SIGNAL(IsReadOnlyChanged()), this,
                   SLOT(UpdateExclusionsListButtonState()));
}

// Load and store.

FileExclusionListViewModel::Settings& FileExclusionListViewModel::Structure() const
{
    // Asked from the profile at each call and not cached. The result is a reference, so writing to
    // it changes the profile's own data.
    return *CONTRACT_INVARIANT_NOT_NULL(m_profile->Get());
}

const framework::ui::FieldTable<FileExclusionListViewModel, FileExclusionListViewModel::Settings>&
FileExclusionListViewModel::Fields()
{
    using Page = FileExclusionListViewModel;
    namespace fields = framework::ui::fields;
    // Built once and shared by all pages, which is why the functions inside get the page as a
    // parameter and capture nothing.
    static const framework::ui::FieldTable<Page, Settings> table{
        // 1 when the listed extensions are excluded, 0 when only they are
        // scanned.
        fields::Plain(&Page::GetFilesTypeExclusionAction, &Page::SetFilesTypeExclusionAction,
                      &Page::FilesTypeExclusionActionChanged, &Settings::isExtensionsExcluded),
        fields::Plain(&Page::GetIsCaseSensitive, &Page::SetIsCaseSensitive,
                      &Page::IsCaseSensitiveChanged, &Settings::isCaseSensitive),
        fields::Custom<Page, Settings>(
            [](Page& page, const Settings& stored) {
                // Remembers the text as it was shown, so that storing can tell whether the user
                // edited it.
                page.m_loadedExtensionsText =
                    detail::JoinExtensions(ToStringList(stored.extensions));
                page.SetFilesTypeExclusionTypes(page.m_loadedExtensionsText);
            },
            [](Page& page, Settings& stored) {
                // An untouched text leaves the stored extensions exactly as they are. Writing them
                // back regardless would drop the entries that JoinExtensions() could not show,
                // such as one beginning with a double quote.
                if (page.m_filesTypeExclusionTypes == page.m_loadedExtensionsText)
                    return;
                QStringList kept;
                // Keeps the first of equal tokens and compares exactly: tmp TMP tmp is stored as
                // tmp and TMP.
                for (const QString& token : detail::ParseExtensions(page.m_filesTypeExclusionTypes))
                    if (!token.isEmpty() && !kept.contains(token))
                        kept.append(token);
                pyx::types::vector_t<pyx::types::string16_t> extensions;
                extensions.reserve(static_cast<uint32_t>(kept.size()));
                for (const QString& token : kept)
                    extensions.push_back(QStringToPyxString(token));
                stored.extensions = std::move(extensions);
            },
            &Page::FilesTypeExclusionTypesChanged),
    };
    return table;
}

void FileExclusionListViewModel::Load()
{
    const Settings& settings = Structure();
    Fields().Load(*this, settings);
    LoadList(settings);
}

// Builds one row object per entry and replaces the whole list. It takes any settings, so an import
// can show a merge result that is not what the profile will keep.
void FileExclusionListViewModel::LoadList(const Settings& settings)
{
    framework::ui::ITreeModel& list = List();
    // A child of the page, as the row objects are, so these objects live no longer than the page
    // does.
    auto* root = new QObject(this);
    QVariantList children;
    children.reserve(static_cast<int>(settings.paths.size() + settings.excludeMasks.size()));
    // Folders come first, then masks. Each kind keeps its order, so loading and storing without an
    // edit writes the lists back in the same sequence.
    for (const auto& folder : settings.paths)
        children.append(QVariant::fromValue(CreateExclusionData(
            PyxStringToQString(folder.path), folder.isRecursive, ::FileExclusionItemType::Folder)));
    // The recursive flag means nothing for a mask; false fills the property and is ignored when
    // the row is stored.
    for (const auto& mask : settings.excludeMasks)
        children.append(QVariant::fromValue(CreateExclusionData(
            PyxStringToQString(mask), false, ::FileExclusionItemType::FileMask)));
    // The children are attached before the model receives the root, so it gets a complete tree.
    root->setProperty("children", children);
    list.SetRootData(root);
    // Needed here and not only in the update handler, because an import reloads the list without
    // passing through there.
    UpdateExclusionsListButtonState();
}

void FileExclusionListViewModel::Store()
{
    Settings& settings = Structure();
    Fields().Store(*this, settings);
    StoreAllRows(settings);
}

// Rebuilds both lists from the rows. Clearing first matters when the target is the profile: its
// old entries would otherwise stay and double up.
void FileExclusionListViewModel::StoreAllRows(Settings& settings) const
{
    const QAbstractItemModel* list = List().GetItemModel();
    settings.paths.clear();
    settings.excludeMasks.clear();
    const int rows = list->rowCount();
    for (int row = 0; row < rows; ++row)
        AppendExclusionListItemToSettings(list->index(row, 0), settings);
}

// Takes the rows in the order in which the list reports the selection.
void FileExclusionListViewModel::StoreSelectedRows(Settings& settings) const
{
    const framework::ui::ITreeModel& list = List();
    settings.paths.clear();
    settings.excludeMasks.clear();
    for (const QModelIndex& index : list.GetSelectedIndexes())
        AppendExclusionListItemToSettings(index, settings);
}

// Sorts one row into the folder or the mask list by its type. The path is trimmed, so blanks
// around it do not reach the profile or an exported file.
void FileExclusionListViewModel::AppendExclusionListItemToSettings(const QModelIndex& index,
                                                                   Settings& settings) const
{
    QObject* data = CONTRACT_INVARIANT_NOT_NULL(List().GetData(index));
    const QString path = data->property(kPath).toString().trimmed();
    const bool isRecursive = data->property(kIsRecursive).toBool();
    const int type = data->property(kPathType).toInt();
    switch (type) {
    case ::FileExclusionItemType::Folder: {
        vzm::profile_store::FileFilterPath folder;
        folder.isRecursive = isRecursive;
        folder.path = QStringToPyxString(path);
        settings.paths.push_back(std::move(folder));
        return;
    }
    case ::FileExclusionItemType::FileMask:
        settings.excludeMasks.push_back(QStringToPyxString(path));
        return;
    // A row of unknown type is left out and traced; the rows after it are still stored.
    default:
        TraceUi(trace_level::Warning,
                "ExclusionList: failed to add exclusion due to unknown type: ", type, ", path=\"",
                path, "\", isRecursive=", isRecursive ? 1 : 0);
    }
}

// The new object belongs to the page until the page dies or the caller deletes it, so one that is
// not put in the list needs a deleteLater().
QObject* FileExclusionListViewModel::CreateExclusionData(const QString& path, bool isRecursive,
                                                         ::FileExclusionItemType::Type type)
{
    auto* data = new QObject(this);
    UpdateExclusionData(data, path, isRecursive, type);
    return data;
}

// The one place that writes the three row properties, used for loaded, added and edited rows
// alike, so they cannot drift apart.
void FileExclusionListViewModel::UpdateExclusionData(QObject* data, const QString& path,
                                                     bool isRecursive,
                                                     ::FileExclusionItemType::Type type)
{
    CONTRACT_INVARIANT_NOT_NULL(data);
    data->setProperty(kPath, path);
    data->setProperty(kIsRecursive, isRecursive);
    // Stored as a plain int, since the readers fetch it with toInt().
    data->setProperty(kPathType, static_cast<int>(type));
}

// Reads the rows and not the profile, so entries added but not yet stored count too. The paths are
// trimmed to compare equal with the trimmed path that comes back from the dialog.
QStringList FileExclusionListViewModel::SelectAllPaths(::FileExclusionItemType::Type type) const
{
    QStringList paths;
    framework::ui::ITreeModel& list = List();
    const QAbstractItemModel* rows = list.GetItemModel();
    for (int row = 0; row < rows->rowCount(); ++row) {
        QObject* data = CONTRACT_INVARIANT_NOT_NULL(list.GetData(rows->index(row, 0)));
        if (data->property(kPathType).toInt() == type)
            paths.append(data->property(kPath).toString().trimmed());
    }
    return paths;
}

int FileExclusionListViewModel::CountRows(::FileExclusionItemType::Type type) const
{
    // Without a list the count is 0 instead of a broken contract, because the count getters may be
    // read while the model is already gone.
    if (m_exclusionListObject.isNull())
        return 0;
    const QAbstractItemModel* list = m_exclusionList->GetItemModel();
    int count = 0;
    const int rows = list->rowCount();
    for (int row = 0; row < rows; ++row) {
        const QObject* data = m_exclusionList->GetData(list->index(row, 0));
        if (data != nullptr && data->property(kPathType).toInt() == type)
            ++count;
    }
    return count;
}

// Add, edit, remove.

bool FileExclusionListViewModel::DoExclusionPathItemDialog(QObject* data, bool isNew)
{
    CONTRACT_INVARIANT_NOT_NULL(data);
    const QString currentPath = data->property(kPath).toString();
    const int currentType = data->property(kPathType).toInt();
    auto parameters = boost::make_shared<framework::ui::CreationParameters>();
    parameters->SetProperty(QStringLiteral("Path"), currentPath);
    parameters->SetProperty(QStringLiteral("IsRecursive"), data->property(kIsRecursive).toBool());
    parameters->SetProperty(QStringLiteral("ExclusionItemType"), currentType);
    // The type can be chosen for a new entry but not for an existing one.
    parameters->SetProperty(QStringLiteral("ExclusionItemTypeReadOnly"), !isNew);

    QStringList files = SelectAllPaths(::FileExclusionItemType::FileMask);
    QStringList folders = SelectAllPaths(::FileExclusionItemType::Folder);
    if (!isNew) {
        // The edited item may keep its own path.
        QStringList& own = currentType == ::FileExclusionItemType::FileMask ? files : folders;
        // Otherwise accepting the window without a change would be refused as a duplicate. Each
        // equal entry is removed, so a path that is already listed twice can still be edited.
        own.removeAll(currentPath.trimmed());
    }
    parameters->SetProperty(QStringLiteral("ReservedFilePaths"), files);
    parameters->SetProperty(QStringLiteral("ReservedFolderPaths"), folders);

    // The names to read back from the window, joined into one list: "Path, IsRecursive,
    // ExclusionItemType".
    ResultsMap results(QStringLiteral("%1, %2, %3")
                           .arg(QStringLiteral("Path"), QStringLiteral("IsRecursive"),
                                QStringLiteral("ExclusionItemType")));
    if (DoModalDialog(QStringLiteral("ExclusionPath"), parameters, results) !=
        DialogResult::Accepted)
        return false;

    const QString path = results.value(QStringLiteral("Path")).toString().trimmed();
    const bool isRecursive = results.value(QStringLiteral("IsRecursive")).toBool();
    const auto type = static_cast<::FileExclusionItemType::Type>(
        results.value(QStringLiteral("ExclusionItemType")).toInt());
    // Repeats the window's own judgement on what it returned, so an empty path cannot enter the
    // list even if the window was accepted with one.
    if (path.isEmpty()) {
        TraceUi(trace_level::Error, "Add new exclusion failed: path is empty");
        return false;
    }
    // Goes by the type that came back, not the one sent in: a new entry starts as a folder, and if
    // the user makes it a mask it has to be compared with the masks.
    const QStringList& reserved = type == ::FileExclusionItemType::FileMask ? files : folders;
    if (reserved.contains(path, Qt::CaseSensitive)) {
        TraceUi(trace_level::Error, "Add new exclusion failed: already exists");
        return false;
    }
    // The row object is written only here, after every check, so a return of false means that it
    // is unchanged.
    UpdateExclusionData(data, path, isRecursive, type);
    return true;
}

void FileExclusionListViewModel::AddExclusionPaths()
{
    // The list's insert request arrives here directly, and a read-only page has to ignore it.
    if (!m_addEnabled)
        return;
    GuardSlot(Untagged("UI: FileExclusionListViewModel: AddExclusionPaths: failed: "), [&] {
        // A new entry starts as a recursive folder with an empty path.
        QObject* data = CONTRACT_INVARIANT_NOT_NULL(
            CreateExclusionData(QString(), true, ::FileExclusionItemType::Folder));
        // The invalid index stands for the root, so the entry becomes a top-level row.
        if (DoExclusionPathItemDialog(data, true))
            List().AppendData(data, QModelIndex());
        else
            data->deleteLater(); // never shown
    });
}

void FileExclusionListViewModel::EditExclusionPaths()
{
    if (!m_editEnabled)
        return;
    GuardSlot(Untagged("UI: FileExclusionListViewModel: EditExclusionPaths: failed: "), [&] {
        framework::ui::ITreeModel& list = List();
        const QModelIndex index = list.GetCurrentIndex();
        CONTRACT_INVARIANT(index.isValid());
        // The current index may lie in any column; the row object is looked up through column 0,
        // as elsewhere in this class.
        const QModelIndex rowIndex = list.GetItemModel()->index(index.row(), 0, index.parent());
        QObject* data = CONTRACT_INVARIANT_NOT_NULL(list.GetData(rowIndex));
        // The dialog has already changed the object in place. Handing the same object back to its
        // row tells the list to take the new values.
        if (DoExclusionPathItemDialog(data, false))
            list.ReplaceData(rowIndex, data);
    });
}

void FileExclusionListViewModel::RemoveExclusionPaths()
{
    // The list's Delete key reaches here too: a read-only page keeps its rows.
    if (!m_removeEnabled)
        return;
    GuardSlot(Untagged("UI: FileExclusionListViewModel: RemoveExclusionPaths: failed: "),
              [&] { List().RemoveSelectedRows(); });
}

// Derives the five flags from read-only state, selection and row count. On a read-only page with
// three rows and one selected, only export stays enabled, as it changes nothing in the page.
// Without a living list both numbers are 0.
void FileExclusionListViewModel::UpdateExclusionsListButtonState()
{
    const bool readOnly = GetIsReadOnly();
    const bool alive = !m_exclusionListObject.isNull();
    const int selected = alive ? m_exclusionList->GetSelectedIndexes().size() : 0;
    const int rows = alive ? m_exclusionList->GetItemModel()->rowCount() : 0;
    SetExclusionsListAddEnabled(!readOnly);
    SetExclusionsListEditEnabled(!readOnly && selected == 1);
    SetExclusionsListRemoveEnabled(!readOnly && selected >= 1);
    SetExclusionsListImportEnabled(!readOnly);
    SetExclusionsListExportEnabled(rows >= 1);
}

// Export and import.

QString FileExclusionListViewModel::ExportExclusionPaths(QString filePath)
{
    return EnumToKeyText<::ResultCode>(ExportExclusionPathsImpl(filePath));
}

QString FileExclusionListViewModel::ImportExclusionPaths(QString filePath)
{
    return EnumToKeyText<::ResultCode>(ImportExclusionPathsImpl(filePath));
}

::ResultCode::Type FileExclusionListViewModel::ExportExclusionPathsImpl(const QString& filePath)
{
    // Switched-off export reports Ok, so the caller shows no error for a request that did nothing.
    // The import treats its flag the same way.
    if (!m_exportEnabled)
        return ::ResultCode::Ok;
    return GuardSlot(
        Untagged("UI: FileExclusionListViewModel: ExportExclusionPathsImpl: failed: "),
        ::ResultCode::InternalError, [&] {
            const pyx::types::string16_t path = QStringToPyxString(filePath);
            // An empty path counts as a cancelled choice of file, not as a failure.
            if (path.empty()) {
                TraceUi(trace_level::Detail, "FileExclusionListViewModel: ExportExclusionPaths "
                                             "canceled. File path is empty.");
                return ::ResultCode::Ok;
            }
            TraceUi(trace_level::Detail,
                    "FileExclusionListViewModel: Exporting exclusions to file: ", filePath);
            bool selectedOnly = false;
            // Without a selection there is nothing to ask and the whole list is exported.
            // Cancelling the question ends the export with Ok and writes no file.
            if (!List().GetSelectedIndexes().isEmpty() &&
                !ExportExclusionsQueryIsSelected(selectedOnly))
                return ::ResultCode::Ok;
            // Filled from the rows, so edits that are not stored yet are exported as well. Only
            // its two lists are used; the file-type filter does not go into the file.
            Settings rows;
            if (selectedOnly)
                StoreSelectedRows(rows);
            else
                StoreAllRows(rows);
            services::export_import::ExclusionList list;
            list.paths = std::move(rows.paths);
            list.excludeMasks = std::move(rows.excludeMasks);
            return ToExportImportResult(
                services::export_import::SaveExclusionsToXml(GetServiceLocator(), path, list));
        });
}

::ResultCode::Type FileExclusionListViewModel::ImportExclusionPathsImpl(const QString& filePath)
{
    if (!m_importEnabled)
        return ::ResultCode::Ok;
    return GuardSlot(
        Untagged("UI: FileExclusionListViewModel: ImportExclusionPathsImpl: failed: "),
        ::ResultCode::InternalError, [&] {
            const pyx::types::string16_t path = QStringToPyxString(filePath);
            if (path.empty()) {
                TraceUi(trace_level::Detail, "FileExclusionListViewModel: ImportExclusionPaths "
                                             "canceled. Filepath is empty.");
                return ::ResultCode::Ok;
            }
            bool doAddImport = false;
            // Adding or replacing makes no difference to an empty list, so the question is skipped
            // and the replacing branch runs.
            if (List().GetItemModel()->rowCount() > 0 &&
                !ImportExclusionsQueryAddImport(doAddImport))
                return ::ResultCode::Ok;

            Settings imported;
            pyx::result_t read = 0;
            // The extension alone picks the reader, in any case: "list.DAT" goes to the dat
            // reader, and other names, including those without an extension, are read as XML.
            if (FileExtension(filePath).compare(QLatin1String("dat"), Qt::CaseInsensitive) == 0) {
                read = services::export_import::LoadExclusionsFromDat(GetServiceLocator(), path,
                                                                      imported);
            } else {
                services::export_import::ExclusionList list;
                read =
                    services::export_import::LoadExclusionsFromXml(GetServiceLocator(), path, list);
                imported.paths = std::move(list.paths);
                imported.excludeMasks = std::move(list.excludeMasks);
            }
            // Negative results are failures. Nothing in the page or the profile has been touched
            // up to this point.
            if (read < 0)
                return ToExportImportResult(read);
            detail::CheckImportedExclusions(imported);

            // Brings unsaved edits into the profile first. Both branches below work against
            // Structure(), and a reload from an older state would lose those edits.
            OnSyncData();
            const auto ask = [this](const QString& folder, bool& doOverwrite, bool& doNotNotify) {
                return ImportExclusionsQueryOverwriteExistance(::FileExclusionItemType::Folder,
                                                               folder, doOverwrite, doNotNotify);
            };
            bool changed = false;
            if (doAddImport) {
                // The merge runs on the profile's own lists and is taken back
                // whatever happens, which spares a copy of a long list.
                Settings& current = Structure();
                // Its destructor runs on each way out of this block: the normal end, the cancelled
                // question and an exception.
                const MergeUndo undo(current);
                if (!detail::MergeImportedExclusions(imported, current, ask, undo.overwritten))
                    return ::ResultCode::OperationCanceled;
                // Has to be read while the undo object is alive, since its destructor cuts the
                // lists back to their former sizes.
                changed = undo.Grown() || !undo.overwritten.empty();
                // The rows copy the merged entries before the undo takes them out of the profile.
                // The imported entries then exist in the page alone until the next Store().
                if (changed)
                    LoadList(current);
            } else {
                // Merging into empty settings still does work: it folds repeated entries of the
                // file together and asks when the file names one folder with both flags.
                Settings result;
                detail::OverwrittenFlags overwritten;
                if (!detail::MergeImportedExclusions(imported, result, ask, overwritten))
                    return ::ResultCode::OperationCanceled;
                // Only the list is reloaded: an empty result's filter is not
                // the page's and is not compared.
                changed = !detail::SameExclusionLists(result, Structure());
                if (changed)
                    LoadList(result);
            }
            // The list was replaced by code and not edited by the user, so the page announces it
            // itself. An import that brings nothing new does not mark the page as edited.
            if (changed) {
                emit ExclusionsListCountChanged();
                emit DataIsChanged();
            }
            return ::ResultCode::Ok;
        });
}

// False means that the user cancelled, and isSelected is then left as it was. The answer itself,
// selected rows or all, comes back through the parameter.
bool FileExclusionListViewModel::ExportExclusionsQueryIsSelected(bool& isSelected)
{
    auto parameters = boost::make_shared<framework::ui::CreationParameters>();
    parameters->SetProperty(QStringLiteral("IsSelected"), false);
    ResultsMap results(QStringLiteral("IsSelected"));
    if (DoModalDialog(QStringLiteral("ExportExclusionsQueryIsSelected"), parameters, results) !=
        DialogResult::Accepted) {
        TraceUi(trace_level::Detail,
                "FileExclusionListViewModel: ExportExclusionsQueryIsSelected canceled...");
        return false;
    }
    isSelected = results.value(QStringLiteral("IsSelected")).toBool();
    return true;
}

// The question opens with "do not add" preset. False means cancelled, which the caller must keep
// apart from an accepted answer with doAddImport false: that one replaces the list.
bool FileExclusionListViewModel::ImportExclusionsQueryAddImport(bool& doAddImport)
{
    auto parameters = boost::make_shared<framework::ui::CreationParameters>();
    parameters->SetProperty(QStringLiteral("DoAddImport"), false);
    ResultsMap results(QStringLiteral("DoAddImport"));
    if (DoModalDialog(QStringLiteral("ImportExclusionsQueryAddImport"), parameters, results) !=
        DialogResult::Accepted) {
        TraceUi(trace_level::Detail,
                "FileExclusionListViewModel: ImportExclusionsQueryAddImport canceled...");
        return false;
    }
    doAddImport = results.value(QStringLiteral("DoAddImport")).toBool();
    return true;
}

bool FileExclusionListViewModel::ImportExclusionsQueryOverwriteExistance(
    ::FileExclusionItemType::Type type, const QString& path, bool& doOverwrite, bool& doNotNotify)
{
    auto parameters = boost::make_shared<framework::ui::CreationParameters>();
    // Both answers start as false for each question, whatever was chosen for the folder before.
    parameters->SetProperty(QStringLiteral("DoOverwrite"), false);
    parameters->SetProperty(QStringLiteral("DoNotNotify"), false);
    parameters->SetProperty(QStringLiteral("FunctionDoNotNotifyEnabled"), true);
    // The window receives the type as a key text and not as a number.
    parameters->SetProperty(QStringLiteral("CurrentRecordType"),
                            EnumToKeyText<::FileExclusionItemType>(type));
    parameters->SetProperty(QStringLiteral("Path"), path);
    ResultsMap results(QStringLiteral("DoOverwrite, DoNotNotify"));
    // Cancelling stops the whole import. To keep just this folder's flag, the user accepts with
    // DoOverwrite off, and the merge goes on with the next entry.
    if (DoModalDialog(QStringLiteral("ImportExclusionsQueryOverwriteExistance"), parameters,
                      results) != DialogResult::Accepted) {
        TraceUi(trace_level::Detail,
                "FileExclusionListViewModel: ImportExclusionsQueryOverwriteExistance canceled...");
        return false;
    }
    // Both outputs are written only after acceptance. The merge reuses them for later folders once
    // DoNotNotify is true, so they have to stem from the same answer.
    doOverwrite = results.value(QStringLiteral("DoOverwrite")).toBool();
    doNotNotify = results.value(QStringLiteral("DoNotNotify")).toBool();
    return true;
}

} // namespace ui
