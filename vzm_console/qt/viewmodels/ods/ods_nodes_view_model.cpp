/*
 * Ties one task profile, one connection model and two pickers into a single page and moves the
 * scope kind between profile and page. The factory builds the page, hands it over as a shared
 * object and only then lets service answers in; these are relayed through the page's own signal to
 * the connection model. Loading goes scope kind, connection, then pickers, while storing lets the
 * pickers write first and the scope kind last. Edits mark the page valid again, and only a
 * validation request looks at the selections. The tenant edition uses the machine tree alone, so
 * each step that updates or stores the NSX tree is skipped there.
 */
#include <qt/viewmodels/ods/ods_nodes_view_model.h>

#include <qt/viewmodels/ods/nsx_security_group_tree_view_model.h>
#include <qt/viewmodels/ods/ods_nodes_vm_tree_view_model.h>

#include <framework/ui/base/qt_trace.h>
#include <od/detail/product_services.h>
#include <qt/common/viewmodel/meta_object_support.h>
#include <qt/common/viewmodel/view_model_registrations.h>

#include <pyx/contracts.h>
#include <pyx/exceptions.h>

#include <boost/make_shared.hpp>

#include <string>

namespace ui {

namespace {

using framework::ui::ConnectChecked;
using framework::ui::TraceUi;

bool IsTenant()
{
    return product_detail::initialization::IsTenantEdition();
}

class OdsNodesViewModelFactory final : public framework::ui::IViewModelFactory
{
public:
    void Create(boost::shared_ptr<QObject>& viewModel,
                const boost::shared_ptr<framework::ui::CreationParameters>& parameters) override
    {
        // The same service object serves the connection model's requests and the forwarding of
        // their answers below.
        const boost::shared_ptr<services::intaro::IIntaroService> service =
            services::intaro::GetIntaroService();
        auto* page = new OdsNodesViewModel(
            parameters, factory_kit::ProfileOf<OdsNodesViewModel::Settings>(parameters), service,
            nullptr);
        boost::shared_ptr<QObject> held = factory_kit::AdoptViewModel(page);
        // Each page takes the answers to its own connection model's
        // requests only, and none once the page is gone.
        BaseNodesViewModel::ForwardOwnAnswers(*service, held, page->GetVmTree());
        // The caller's pointer is set last, so an exception in any step above leaves it as it was.
        viewModel = held;
    }
};

} // namespace

OdsNodesViewModel::OdsNodesViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<Profile>& profile,
    const boost::shared_ptr<services::intaro::IIntaroService>& intaroService, QObject* parent)
    : BaseViewModel(creationParameters, parent), m_profile(CONTRACT_REQUIRE_NOT_NULL(profile))
{
    // Made before the trees because both take this one connection model. All three become children
    // of the page, so Qt deletes them with it; the QPointer members do not own them and read null
    // once a child is gone.
    auto* connection = new ServerConnectionViewModel(creationParameters, intaroService, nullptr);
    connection->setParent(this);
    m_connectionModel = connection;
    m_vmTree = new OdsNodesVmTreeViewModel(creationParameters, m_profile, connection, this);
    m_nsxTree = new NsxSecurityGroupTreeViewModel(creationParameters, m_profile, connection, this);
}

OdsNodesViewModel::~OdsNodesViewModel() = default;

OdsNodesVmTreeViewModel* OdsNodesViewModel::GetVmTree()
{
    return m_vmTree.data();
}

NsxSecurityGroupTreeViewModel* OdsNodesViewModel::GetNsxSecurityGroupTree()
{
    return m_nsxTree.data();
}

ServerConnectionViewModel* OdsNodesViewModel::GetConnectionModel()
{
    return m_connectionModel.data();
}

QObject* OdsNodesViewModel::GetVmTreeObject()
{
    return m_vmTree.data();
}

QObject* OdsNodesViewModel::GetNsxSecurityGroupTreeObject()
{
    return m_nsxTree.data();
}

QObject* OdsNodesViewModel::GetConnectionModelObject()
{
    return m_connectionModel.data();
}

InfrastructureType::Type OdsNodesViewModel::GetInfrastructureType()
{
    return m_infrastructureType;
}

// An equal value returns without a signal. A real change is announced, and through the connections
// made in OnInitConnectionsImpl it also counts as a data change and resets the validity.
void OdsNodesViewModel::SetInfrastructureType(InfrastructureType::Type value)
{
    if (m_infrastructureType == value)
        return;
    m_infrastructureType = value;
    emit InfrastructureTypeChanged();
}

// Clears an earlier failed validation as soon as something is edited, without looking at the
// selection; the next ValidateInputData request decides afresh.
void OdsNodesViewModel::ResetDataValidity()
{
    SetIsDataValid(true);
}

void OdsNodesViewModel::UpdateDataValidity()
{
    // Starts as false, so a scope that is neither of the two known kinds is traced and fails
    // validation instead of throwing.
    bool valid = false;
    // The tenant edition is judged by the machine tree whatever scope kind is held. For example,
    // hosts and clusters with no decision in the tree gives false, and the first decision there
    // gives true at the next validation.
    if (IsTenant() || m_infrastructureType == InfrastructureType::HostsAndClusters) {
        valid = m_vmTree && m_vmTree->GetNodesIsSelected();
    } else if (m_infrastructureType == InfrastructureType::NsxSecurityGroup) {
        valid = m_nsxTree && m_nsxTree->GetSelectedNsxGroupCount() != 0;
    } else {
        TraceUi(300, "OdsNodesViewModel: UpdateDataValidity: invalid scan scope: ",
                std::to_string(static_cast<int>(m_infrastructureType)));
    }
    SetIsDataValid(valid);
}

void OdsNodesViewModel::OnInitConnectionsImpl()
{
    // The answers may be emitted on the service's thread: their types are
    // known before the queued connection is made.
    ServerConnectionViewModel::RegisterMetaTypes();
    // Queued, so the connection model handles the answer in the page's thread even when the
    // service emits it from its own.
    framework::ui::ConnectQueuedChecked(
        this,
        SIGNAL(OnIntaroInfoListLoadedSignal(result_t, services::intaro::InfrastructureDataList)),
        m_connectionModel,
        SIGNAL(OnIntaroInfoListLoadedSignal(result_t, services::intaro::InfrastructureDataList)));
    // A change of scope kind reaches ResetDataValidity through DataIsChanged, so it needs no
    // direct connection to that slot.
    ConnectChecked(this, SIGNAL(InfrastructureTypeChanged()), this, SIGNAL(DataIsChanged()));
    ConnectChecked(this, SIGNAL(DataIsChanged()), this, SLOT(ResetDataValidity()));
    ConnectChecked(m_connectionModel, SIGNAL(IsDataValidChanged()), this,
                   SLOT(ResetDataValidity()));
    ConnectChecked(m_vmTree, SIGNAL(DataIsChanged()), this, SLOT(ResetDataValidity()));
    if (!IsTenant())
        ConnectChecked(m_nsxTree, SIGNAL(DataIsChanged()), this, SLOT(ResetDataValidity()));
    ConnectChecked(this, SIGNAL(ValidateInputData()), this, SLOT(UpdateDataValidity()));
}

void OdsNodesViewModel::OnInitDataImpl()
{
    Load();
    // A freshly loaded page shows as valid even with nothing selected; emptiness is reported only
    // when validation is asked for.
    ResetDataValidity();
}

void OdsNodesViewModel::OnUpdateDataImpl()
{
    m_connectionModel->OnUpdateData();
    m_vmTree->OnUpdateData();
    if (!IsTenant())
        m_nsxTree->OnUpdateData();
    Load();
    ResetDataValidity();
}

void OdsNodesViewModel::OnSyncDataImpl()
{
    m_vmTree->OnSyncData();
    if (!IsTenant())
        m_nsxTree->OnSyncData();
    SyncScanScopeType();
}

// The scope kind is read first, so an invalid stored value throws before this method updates a
// child. The connection comes before the trees because the machine tree reads its mode and state
// while loading.
void OdsNodesViewModel::Load()
{
    UpdateScanScopeType();
    m_connectionModel->OnUpdateData();
    m_vmTree->OnUpdateData();
    if (!IsTenant())
        m_nsxTree->OnUpdateData();
}

// Inverse of SyncScanScopeType: a stored 1 selects hosts and clusters and 2 selects NSX security
// groups. Any other number, 0 included, throws, except in the tenant edition, which never reads
// the stored value.
void OdsNodesViewModel::UpdateScanScopeType()
{
    if (IsTenant()) {
        SetInfrastructureType(InfrastructureType::HostsAndClusters);
        return;
    }
    switch (m_profile->Get()->scanScopeType) {
    case 1:
        SetInfrastructureType(InfrastructureType::HostsAndClusters);
        break;
    case 2:
        SetInfrastructureType(InfrastructureType::NsxSecurityGroup);
        break;
    default:
        throw pyx::RuntimeError(__FILE__, __LINE__,
                                u"OdsNodesViewModel: UpdateScanScopeType: invalid scan scope");
    }
}

// Writes only the scope kind, 1 or 2, into the profile. A task opened with 2 and left alone is
// stored with 2 again, while the tenant edition stores 1 whatever the page holds.
void OdsNodesViewModel::SyncScanScopeType()
{
    Settings& settings = *m_profile->Get();
    if (IsTenant()) {
        settings.scanScopeType = 1;
        return;
    }
    switch (m_infrastructureType) {
    case InfrastructureType::HostsAndClusters:
        settings.scanScopeType = 1;
        break;
    case InfrastructureType::NsxSecurityGroup:
        settings.scanScopeType = 2;
        break;
    default:
        throw pyx::RuntimeError(
            __FILE__, __LINE__,
            u"OdsNodesViewModel: SyncScanScopeType: invalid infrastructure type");
    }
}

boost::shared_ptr<framework::ui::IViewModelFactory> MakeOdsNodesViewModelFactory()
{
    return boost::make_shared<OdsNodesViewModelFactory>();
}

} // namespace ui
