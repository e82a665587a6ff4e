/*
 * Fills a tree model with one data object per infrastructure of the service and turns the
 * selection in that tree into an id, or into none. Start-up takes the list, settles the mode from
 * the opener's values, fills the tree and computes validity. Later, selection and mode signals
 * drive the same state: first the selected id is renewed, then validity is derived from it.
 * CompleteSelection comes last and compares the original id and mode with the current ones to
 * decide whether a warning box must be accepted.
 */
#include <qt/viewmodels/intaro/intaro_view_model.h>

#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/itree_model.h>
#include <framework/ui/base/qt_trace.h>
#include <qt/common/text/utf16_text.h>
#include <qt/common/viewmodel/meta_object_support.h>
#include <qt/common/viewmodel/view_model_registrations.h>
#include <qt/viewmodels/common/intaro_connection_state.h>
#include <qt/viewmodels/common/pyx_strings.h>

#include <pyx/contracts.h>

#include <QtCore/QVariant>
#include <QtCore/QVariantList>

#include <boost/make_shared.hpp>

#include <exception>
#include <set>
#include <utility>

namespace ui {

namespace {

using framework::ui::ConnectChecked;
using framework::ui::SetPropertyValue;
using framework::ui::TraceUi;
using framework::utils::FromUtf8;

// The texts of the confirmation of a changed assignment, by page and choice.
struct ChangeTexts
{
    // Both members are passed to the message box as Latin-1 text, so they must stay within that
    // character set.
    const char* text;
    const char* title;
};

constexpr ChangeTexts kToIntaro = {
    "VcenterChangedToIntaro_SettingsWillBeLost_PolicyWarningMessage",
    "VcenterChangedToIntaro_SettingsWillBeLost_PolicyWarningMessage_Header"};
constexpr ChangeTexts kFromIntaro = {
    "VcenterChangedFromIntaro_SettingsWillBeLost_PolicyWarningMessage",
    "VcenterChangedFromIntaro_SettingsWillBeLost_PolicyWarningMessage_Header"};
// Used when Intaro mode is off before and after, so that just the infrastructure differs, for
// example "vc-1" replaced by "vc-3".
constexpr ChangeTexts kPolicyChange = {
    "VcenterChanged_SettingsWillBeLost_PolicyWarningMessage",
    "VcenterChanged_SettingsWillBeLost_PolicyWarningMessage_Header"};
constexpr ChangeTexts kOdsChange = {"VcenterChanged_SettingsWillBeLost_OdsWarningMessage",
                                    "VcenterChanged_SettingsWillBeLost_OdsWarningMessage_Header"};

} // namespace

// The tree is created as a child of this object, and its item model is read from it in the next
// initializer. This relies on m_infrastructureTree being declared before
// m_infrastructureTreeObject, since members are initialized in declaration order.
IntaroViewModel::IntaroViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<services::intaro::IIntaroService>& intaroService,
    const services::ConnectionSettings&, QObject* parent)
    : BaseServerConnectionViewModel(creationParameters, intaroService, parent),
      m_infrastructureTree(CONTRACT_INVARIANT_NOT_NULL(framework::ui::CreateTreeModel(this))),
      m_infrastructureTreeObject(m_infrastructureTree->GetItemModel())
{
}

IntaroViewModel::~IntaroViewModel() = default;

// The raw tree pointer does not notice when the model is destroyed, but the QPointer beside it
// becomes null. Checking the guard first keeps a call during teardown from reaching a dead tree.
framework::ui::ITreeModel& IntaroViewModel::List() const
{
    CONTRACT_INVARIANT_NOT_NULL(m_infrastructureTreeObject.data());
    return *m_infrastructureTree;
}

// Unlike List(), this answers null once the model is gone, so a caller can ask at a late stage
// without breaking a contract.
framework::ui::TreeModelBase* IntaroViewModel::GetInfrastructureList()
{
    return m_infrastructureTreeObject ? m_infrastructureTree->GetTreeModel() : nullptr;
}

const framework::ui::TreeModelBase* IntaroViewModel::GetInfrastructureList() const
{
    return m_infrastructureTreeObject ? m_infrastructureTree->GetTreeModel() : nullptr;
}

QObject* IntaroViewModel::GetInfrastructureListObject() const
{
    return m_infrastructureTreeObject.data();
}

// Qt calls the receivers of a signal in the order they were connected, so the order of these lines
// decides what each receiver sees.
void IntaroViewModel::OnInitConnectionsImpl()
{
    BaseServerConnectionViewModel::OnInitConnectionsImpl();
    QAbstractItemModel* list = List().GetItemModel();
    // DataIsChanged is forwarded before OnSelectionChanged has run, so its listeners may still
    // read the previous id and validity during that signal.
    ConnectChecked(list, SIGNAL(SelectionChanged()), this, SIGNAL(DataIsChanged()));
    ConnectChecked(this, SIGNAL(IsIntaroModeChanged()), this, SIGNAL(DataIsChanged()));
    ConnectChecked(list, SIGNAL(SelectionChanged()), this, SLOT(OnSelectionChanged()));
    ConnectChecked(this, SIGNAL(IsIntaroModeChanged()), this, SLOT(UpdateDataValidity()));
    // Must stay after the connection to OnSelectionChanged: validity is computed from the selected
    // id, and would otherwise follow the previous selection.
    ConnectChecked(list, SIGNAL(SelectionChanged()), this, SLOT(UpdateDataValidity()));
}

void IntaroViewModel::OnInitDataImpl()
{
    TraceUi(800, "IntaroInfrastructureList: Initing...");
    // Taken before the tree is filled, because both the rows and InfrastructureCount come from
    // this member.
    m_infrastructureList = GetServiceInfrastructureList();
    // An assigned infrastructure starts the dialog outside Intaro mode.
    SetIsIntaroMode(m_originalInfrastructureId.isEmpty() && GetIsIntaroModeSupported() &&
                    m_originalIsIntaroMode);
    // Runs after the mode is set, since validity depends on it. No row is selected here: with
    // "vc-1" assigned the dialog starts invalid until a selection arrives.
    UpdateList();
    UpdateDataValidity();
}

void IntaroViewModel::UpdateList()
{
    TraceUi(800, "IntaroInfrastructureList: Updating...");
    FillInfrastructureTree();
    UpdateDataValidity();
}

// Each entry becomes a QObject whose dynamic properties are the row's columns of data.
// OnSelectionChanged and SelectOriginalInfrastructure read "id" and "state" back by name, so a
// renamed property must be renamed there too.
void IntaroViewModel::FillInfrastructureTree()
{
    TraceUi(800, "IntaroInfrastructureList: Filling VM list...");
    auto* root = new QObject(this);
    QVariantList children;
    // The try block sits inside the loop, so an entry that throws is traced and left out while the
    // remaining ones are still added.
    for (const services::intaro::InfrastructureData& entry : m_infrastructureList) {
        try {
            auto* row = new QObject(this);
            row->setProperty("id", FromUtf8(entry.id));
            row->setProperty("name", framework::utils::Utf16ToQString(entry.serverName));
            row->setProperty("uuid", FromUtf8(entry.serverId));
            // The service's state is mapped to the user interface's enumeration, which is the one
            // OnSelectionChanged compares with.
            row->setProperty("state",
                             static_cast<int>(framework::mappers::ToUiIntaroConnectionState(
                                 static_cast<framework::mappers::IntaroConnectionStateValue>(
                                     entry.connectionState))));
            row->setProperty("address", FromUtf8(entry.address));
            children.append(QVariant::fromValue<QObject*>(row));
        } catch (const std::exception& error) {
            TraceUi(500, "IntaroInfrastructureList: Failed add infrastructure: \"",
                    std::string(entry.name.data(), entry.name.size()),
                    "\" to list: ", error.what());
        }
    }
    // The root needs its children before SetRootData hands it to the tree. Root and rows are
    // children of this view model, which keeps them alive while the tree refers to them.
    root->setProperty("children", children);
    List().SetRootData(root);
    emit InfrastructureCountChanged();
}

void IntaroViewModel::UpdateDataValidity()
{
    SetIsDataValid(!m_selectedInfrastructureId.isEmpty() ||
                   (GetIsIntaroModeSupported() && GetIsIntaroMode()));
}

void IntaroViewModel::OnSelectionChanged()
{
    // The selection model answers one index per selected cell: a row
    // selected across its columns is still one row.
    std::set<std::pair<int, QModelIndex>> rows;
    // Keeps the first index met, which stands for the row when it turns out to be the sole one.
    QModelIndex first;
    for (const QModelIndex& index : List().GetSelectedIndexes()) {
        // The insertion succeeds once per row. Row 0 selected across three columns gives three
        // indexes but one entry. The parent is part of the key, so equal row numbers under
        // different parents count as two rows.
        if (rows.insert({index.row(), index.parent()}).second && !first.isValid())
            first = index;
    }
    QString selected;
    // No row or several rows leave the id empty, and so does a single row that is not connected.
    if (rows.size() == 1) {
        const QObject* data = List().GetData(first);
        if (data && data->property("state").toInt() == IntaroConnectionStateType::Connected)
            selected = data->property("id").toString();
    }
    // Also called with an empty id, which drops the choice left by an earlier selection.
    SetSelectedInfrastructureId(selected);
}

void IntaroViewModel::SelectOriginalInfrastructure()
{
    if (m_originalInfrastructureId.isEmpty())
        return;
    QAbstractItemModel* model = List().GetItemModel();
    // Walks the top-level rows and does not stop at a match: if an id occurs twice, both rows are
    // made current in turn and the later one comes last. An id that is not listed changes nothing.
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        const QObject* data = List().GetData(index);
        if (data && data->property("id").toString() == m_originalInfrastructureId)
            List().SetCurrentIndex(index);
    }
}

bool IntaroViewModel::CompleteSelection()
{
    // Checked before everything else, so even an initial creation cannot be accepted with invalid
    // data.
    if (!GetIsDataValid())
        return false;
    // In Intaro mode the id is ignored on either side. A row still selected when the mode is
    // switched on therefore does not count as a change.
    const QString newId = GetIsIntaroMode() ? QString() : m_selectedInfrastructureId;
    const QString oldId = m_originalIsIntaroMode ? QString() : m_originalInfrastructureId;
    // Without an earlier id or mode there are no settings to lose, so nothing is asked.
    const bool nothingAssigned = !m_originalIsIntaroMode && oldId.isEmpty();
    // Both mode and id must agree. From "vc-1" to "vc-1" is unchanged; from Intaro mode to "vc-3"
    // differs in both and leads to the question.
    const bool unchanged = m_originalIsIntaroMode == GetIsIntaroMode() && oldId == newId;
    if (nothingAssigned || GetIsInitialCreation() || unchanged)
        return true;
    return ConfirmChangeAssignment();
}

// Reached only for a real change, so Intaro mode being on here means that it was off before. The
// policy flag is tested first and wins if both flags are set.
bool IntaroViewModel::ConfirmChangeAssignment()
{
    const ChangeTexts* texts = nullptr;
    if (GetIsPolicy())
        texts = GetIsIntaroMode()        ? &kToIntaro
                : m_originalIsIntaroMode ? &kFromIntaro
                                         : &kPolicyChange;
    else if (GetIsOds())
        texts = &kOdsChange;
    // With neither flag set there is no fitting text, so the change is refused and no box is
    // opened.
    if (!texts) {
        TraceUi(300,
                "ConfirmChangeAssignment: Invalid state. This is neither policy nor ods task.");
        return false;
    }
    // Any result other than Accepted counts as a refusal.
    return DoWarningMessageBox(QLatin1String(texts->text), QLatin1String(texts->title),
                               QStringLiteral("Ok|Cancel")) ==
           framework::ui::DialogResult::Accepted;
}

void IntaroViewModel::SetSelectedInfrastructureId(QString value)
{
    SetPropertyValue(m_selectedInfrastructureId, value,
                     [&] { emit SelectedInfrastructureIdChanged(); });
}

QString IntaroViewModel::GetSelectedInfrastructureId()
{
    return m_selectedInfrastructureId;
}

void IntaroViewModel::SetOriginalInfrastructureId(QString value)
{
    SetPropertyValue(m_originalInfrastructureId, value,
                     [&] { emit OriginalInfrastructureIdChanged(); });
}

QString IntaroViewModel::GetOriginalInfrastructureId()
{
    return m_originalInfrastructureId;
}

void IntaroViewModel::SetOriginalIsIntaroMode(bool value)
{
    SetPropertyValue(m_originalIsIntaroMode, value, [&] { emit OriginalIsIntaroModeChanged(); });
}

bool IntaroViewModel::GetOriginalIsIntaroMode()
{
    return m_originalIsIntaroMode;
}

// Counts the entries taken from the service, not the rows of the tree.
int IntaroViewModel::GetInfrastructureCount()
{
    return static_cast<int>(m_infrastructureList.size());
}

void IntaroViewModelFactory::Create(
    boost::shared_ptr<QObject>& viewModel,
    const boost::shared_ptr<framework::ui::CreationParameters>& parameters)
{
    const boost::shared_ptr<services::intaro::IIntaroService> service =
        services::intaro::GetIntaroService();
    // Created without a Qt parent, because its lifetime is held by the shared pointer given back
    // through viewModel.
    viewModel = factory_kit::AdoptViewModel(
        new IntaroViewModel(parameters, service, service->GetConnectionSettings(), nullptr));
}

boost::shared_ptr<framework::ui::IViewModelFactory> IntaroViewModelFactory::Make()
{
    return boost::make_shared<IntaroViewModelFactory>();
}

} // namespace ui
