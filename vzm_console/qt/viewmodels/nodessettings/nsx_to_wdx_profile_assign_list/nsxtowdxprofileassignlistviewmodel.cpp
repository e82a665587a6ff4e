#include <qt/viewmodels/nodessettings/nsx_to_wdx_profile_assign_list/nsxtowdxprofileassignlistviewmodel.h>

#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/itree_model.h>
#include <framework/ui/base/qt_trace.h>
#include <od/detail/product_services.h>
#include <qt/common/profiles/profile_templates.h>
#include <qt/common/text/utf16_text.h>
#include <qt/common/viewmodel/meta_object_support.h>
#include <qt/viewmodels/profiles/profile_dialog_parameters.h>

#include <pyx/contracts.h>
#include <pyx/exceptions.h>

#include <QtCore/QStringList>

#include <map>
#include <set>

namespace ui {

namespace ps = vzm::profile_store;
using framework::ui::GuardSlot;
using framework::ui::TraceUi;
using framework::ui::Untagged;

namespace detail {

InfrastructureAssignments::iterator
FindInfrastructureProfileAssignment(const pyx::types::string8_t& id,
                                    InfrastructureAssignments& list)
{
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->infrastructureId == id)
            return it;
    return list.end();
}

bool TryFindInfrastructureProfileAssignment(const pyx::types::string8_t& id,
                                            const InfrastructureAssignments& list,
                                            ps::InfrastructureProfileAssignment& entry)
{
    for (const ps::InfrastructureProfileAssignment& candidate : list)
        if (candidate.infrastructureId == id) {
            entry = candidate;
            return true;
        }
    return false;
}

ps::InfrastructureProfileAssignment&
GetOrAddInfrastructureProfileAssignment(const pyx::types::string8_t& id,
                                        InfrastructureAssignments& list)
{
    const auto found = FindInfrastructureProfileAssignment(id, list);
    if (found != list.end())
        return *found;
    ps::InfrastructureProfileAssignment entry;
    entry.assignmentType = 0;
    entry.infrastructureId = id;
    list.push_back(entry);
    return list.back();
}

} // namespace detail

namespace {

const char kPrefix[] = "NsxToWdxProfileAssignListViewModel: ";

QString FromUtf16(const pyx::string16_t& text)
{
    return framework::utils::Utf16ToQString(std::u16string(text.data(), text.size()));
}

} // namespace

NsxToWdxProfileAssignListViewModel::NsxToWdxProfileAssignListViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<PolicyProfile>& profile, ServerConnectionViewModel* connectionViewModel,
    QObject* parent)
    : BaseViewModel(creationParameters, parent),
      m_mainProfileId(
          detail::ProfileIdToQString(detail::RequireDefaultSettings()->GetMainProfileId())),
      m_mainProfileName(
          framework::utils::Utf16ToQString(detail::RequireDefaultSettings()->GetMainProfileName())),
      m_unassignedProfileId(
          detail::ProfileIdToQString(detail::RequireDefaultSettings()->GetUnassignedProfileId())),
      m_unassignedProfileName(framework::utils::Utf16ToQString(
          detail::RequireDefaultSettings()->GetUnassignedProfileName())),
      m_profile(CONTRACT_REQUIRE_NOT_NULL(profile))
{
    m_tree = CONTRACT_INVARIANT_NOT_NULL(framework::ui::CreateTreeModel(this));
    m_NodesTree = m_tree->GetItemModel();
    m_connectionModel = CONTRACT_REQUIRE_NOT_NULL(connectionViewModel);
}

framework::ui::ITreeModel& NsxToWdxProfileAssignListViewModel::Tree() const
{
    return *m_tree;
}

ServerConnectionViewModel* NsxToWdxProfileAssignListViewModel::GetConnectionModel()
{
    return m_connectionModel.data();
}

framework::ui::TreeModelBase* NsxToWdxProfileAssignListViewModel::GetNodesTree()
{
    return m_NodesTree ? m_tree->GetTreeModel() : nullptr;
}

QObject* NsxToWdxProfileAssignListViewModel::GetNodesTreeObject()
{
    return m_NodesTree.data();
}

QObject* NsxToWdxProfileAssignListViewModel::GetConnectionModelObject()
{
    return m_connectionModel.data();
}

QString NsxToWdxProfileAssignListViewModel::GetDefaultProfileId()
{
    return m_defaultProfileId;
}

QString NsxToWdxProfileAssignListViewModel::GetDefaultProfileName()
{
    return m_defaultProfileName;
}

QString NsxToWdxProfileAssignListViewModel::GetMainProfileId()
{
    return m_mainProfileId;
}

QString NsxToWdxProfileAssignListViewModel::GetMainProfileName()
{
    return m_mainProfileName;
}

QString NsxToWdxProfileAssignListViewModel::GetUnassignedProfileId()
{
    return m_unassignedProfileId;
}

QString NsxToWdxProfileAssignListViewModel::GetUnassignedProfileName()
{
    return m_unassignedProfileName;
}

void NsxToWdxProfileAssignListViewModel::OnInitDataImpl()
{
    ReloadAssignments();
    RefreshNsxProfiles();
}

void NsxToWdxProfileAssignListViewModel::OnUpdateDataImpl()
{
    ReloadAssignments();
    RefreshNsxProfiles();
}

void NsxToWdxProfileAssignListViewModel::OnInitConnectionsImpl()
{
    framework::ui::ConnectChecked(m_NodesTree.data(), SIGNAL(DataIsChanged()), this,
                                  SIGNAL(DataIsChanged()));
    framework::ui::ConnectChecked(this, SIGNAL(DefaultProfileChanged()), this,
                                  SIGNAL(DataIsChanged()));
    framework::ui::ConnectChecked(GetConnectionModel(),
                                  SIGNAL(RaiseIntaroInfrastructureDataLoaded(bool)), this,
                                  SLOT(OnIntaroInfrastructureDataLoaded(bool)));
}

void NsxToWdxProfileAssignListViewModel::OnIntaroInfrastructureDataLoaded(
    bool isNewInfrastructureSelected)
{
    GuardSlot("", [&] {
        if (isNewInfrastructureSelected)
            ReloadAssignments();
        RefreshNsxProfiles();
    });
}

void NsxToWdxProfileAssignListViewModel::ReloadAssignments()
{
    ResetMaps();
    AddBuiltInProfiles();
    ResetDefaultProfile();
    FillProfileMap();
    FillNsxAssignmentMap();
}

void NsxToWdxProfileAssignListViewModel::ResetMaps()
{
    m_profileMap.clear();
    m_assignmentMap.clear();
}

void NsxToWdxProfileAssignListViewModel::AddBuiltInProfiles()
{
    m_profileMap.insert(m_mainProfileId, m_mainProfileName);
    m_profileMap.insert(m_unassignedProfileId, m_unassignedProfileName);
}

void NsxToWdxProfileAssignListViewModel::ResetDefaultProfile()
{
    SetDefaultProfile(m_mainProfileId);
}

void NsxToWdxProfileAssignListViewModel::FillProfileMap()
{
    for (const ps::Profile& profile : m_profile->Get()->protectionPolicy.profiles.profiles)
        m_profileMap.insert(detail::ProfileIdToQString(profile.id),
                            detail::ProfileNameToQString(profile.name));
}

void NsxToWdxProfileAssignListViewModel::FillNsxAssignmentMap()
{
    const QString infrastructureId = GetConnectionModel()->GetInfrastructureId();
    if (infrastructureId.isEmpty()) {
        TraceUi(700, kPrefix, "FillNsxAssignmentMap: ", "infra Id is null");
        return;
    }
    ps::InfrastructureProfileAssignment entry;
    if (!detail::TryFindInfrastructureProfileAssignment(
            detail::ToUtf8String(infrastructureId),
            m_profile->Get()->protectionPolicy.profileAssignments.profilesAssignedToInfrastructures,
            entry)) {
        TraceUi(800, kPrefix,
                "FillNsxAssignmentMap: ", "no profile assingment found for infra = \"",
                infrastructureId, "\"");
        return;
    }
    for (const ps::NSXProfileAssignmentItem& item : entry.nsxProfileAssignments.items)
        m_assignmentMap.insert(FromUtf16(item.nsxProfileId),
                               detail::ProfileIdToQString(item.profileId));
    if (!entry.nsxProfileAssignments.defaultProfileId.empty())
        SetDefaultProfile(detail::ProfileIdToQString(entry.nsxProfileAssignments.defaultProfileId));
}

QString NsxToWdxProfileAssignListViewModel::ProfileName(const QString& id) const
{
    return m_profileMap.value(id).toString();
}

void NsxToWdxProfileAssignListViewModel::SetDefaultProfile(const QString& id)
{
    if (id == m_defaultProfileId)
        return;
    m_defaultProfileId = id;
    m_defaultProfileName = ProfileName(id);
    emit DefaultProfileChanged();
}

void NsxToWdxProfileAssignListViewModel::RefreshNsxProfiles()
{
    const QString infrastructureId = GetConnectionModel()->GetInfrastructureId();
    const services::intaro::InfrastructureDataList list =
        GetConnectionModel()->GetInfrastructureDataList();
    const services::intaro::InfrastructureData* data =
        ServerConnectionViewModel::FindInfrastructureData(list, infrastructureId);
    if (!data) {
        TraceUi(800, "FillNodesTree: skipped...");
        return;
    }
    FillNsxProfileMap(data->nsxProfiles);
    UpdateUnassignedNsxProfiles();
    FillNodesTree(data->nsxProfiles);
    m_loadedInfrastructureId = infrastructureId;
    m_nsxProfilesLoaded = true;
}

void NsxToWdxProfileAssignListViewModel::FillNsxProfileMap(
    const pyx::types::vector_t<services::intaro::NsxProfileInfo>& profiles)
{
    TraceUi(800, kPrefix, "Filling FillNsxProfileMap...");
    QSet<QString> ids;
    for (const services::intaro::NsxProfileInfo& profile : profiles) {
        const QString id = FromUtf16(profile.idFromVendor);
        if (ids.contains(id)) {
            TraceUi(800, "FillNsxProfileMap: skipped to add nsxProfileId = \"", id,
                    "\"due to dublicate (id from vendor).");
            continue;
        }
        ids.insert(id);
    }
    m_nsxProfileIds = ids;
}

void NsxToWdxProfileAssignListViewModel::UpdateUnassignedNsxProfiles()
{
    if (!m_profileMap.contains(m_defaultProfileId)) {
        TraceUi(700, "NsxToWdxProfileAssignListViewModel::UpdateUnassignedNsxProfiles: ",
                "Defaul profile \"", m_defaultProfileId, "\" ",
                "not found. will update to default");
        ResetDefaultProfile();
    }
    for (const QString& key : m_assignmentMap.keys())
        if (!m_profileMap.contains(m_assignmentMap.value(key).toString()))
            m_assignmentMap.remove(key);
    for (const QString& id : m_nsxProfileIds)
        if (!m_assignmentMap.contains(id))
            m_assignmentMap.insert(id, m_defaultProfileId);
    for (const QString& key : m_assignmentMap.keys())
        if (!m_nsxProfileIds.contains(key))
            m_assignmentMap.remove(key);
}

void NsxToWdxProfileAssignListViewModel::FillNodesTree(
    const pyx::types::vector_t<services::intaro::NsxProfileInfo>& profiles)
{
    TraceUi(800, kPrefix, "Filling FillNodesTree...");
    std::map<QString, std::set<QString>> groups;
    for (const services::intaro::NsxProfileInfo& profile : profiles)
        groups[FromUtf16(profile.idFromVendor)].insert(FromUtf16(profile.templateName));
    auto* root = new QObject(this);
    QVariantList rows;
    for (const auto& group : groups) {
        QStringList names;
        for (const QString& name : group.second)
            names.append(name);
        rows.append(QVariant::fromValue(
            CreateRow(group.first, names.join(", "), GetAssignedProfileId(group.first))));
    }
    root->setProperty("children", rows);
    m_tree->SetRootData(root);
}

QString NsxToWdxProfileAssignListViewModel::GetAssignedProfileId(const QString& nsxProfileId) const
{
    return m_assignmentMap.value(nsxProfileId).toString();
}

QObject* NsxToWdxProfileAssignListViewModel::CreateRow(const QString& nsxProfileId,
                                                       const QString& nsxProfileName,
                                                       const QString& profileId)
{
    auto* row = new QObject(this);
    UpdateNsxToWdxAssignData(row, nsxProfileId, nsxProfileName, profileId);
    return row;
}

void NsxToWdxProfileAssignListViewModel::UpdateNsxToWdxAssignData(QObject* row,
                                                                  const QString& nsxProfileId,
                                                                  const QString& nsxProfileName,
                                                                  const QString& wdxProfileId)
{
    QObject* data = row;
    CONTRACT_INVARIANT_NOT_NULL(data);
    data->setProperty("nsxProfileId", nsxProfileId);
    data->setProperty("nsxProfileName", nsxProfileName);
    UpdateNsxToWdxAssignData(data, wdxProfileId);
}

void NsxToWdxProfileAssignListViewModel::UpdateNsxToWdxAssignData(QObject* row,
                                                                  const QString& wdxProfileId)
{
    QObject* data = row;
    CONTRACT_INVARIANT_NOT_NULL(data);
    data->setProperty("wdxProfileId", wdxProfileId);
    data->setProperty("wdxProfileName", ProfileName(wdxProfileId));
}

QString NsxToWdxProfileAssignListViewModel::SelectProfile(const QString& profileId)
{
    const boost::shared_ptr<PolicyProfile> clone =
        framework::CloneProfile<vzm::VzmPolicy>(m_profile);
    const boost::shared_ptr<framework::ui::CreationParameters> parameters =
        framework::MakeCreationParameters(clone);
    parameters->SetContextValue("profileId", profileId);
    ResultsMap results("SelectedProfileId, IsUnassignedProfileIdSelected");
    if (DoModalDialog("SelectProfileForNsx", parameters, results) !=
        framework::ui::DialogResult::Accepted)
        return QString();
    QString chosen = results.value("SelectedProfileId").toString();
    if (results.value("IsUnassignedProfileIdSelected").toBool())
        chosen = m_unassignedProfileId;
    if (chosen.isEmpty())
        throw pyx::CheckFailedException(__FILE__, __LINE__) << "Error in profile selection ...";
    return chosen;
}

void NsxToWdxProfileAssignListViewModel::OnChangeProfileAssignment()
{
    GuardSlot(
        Untagged("UI: NsxToWdxProfileAssignListViewModel: OnChangeProfileAssignment: failed: "),
        [&] {
            if (GetIsReadOnly() || !m_NodesTree || m_tree->GetIsReadOnly())
                return;
            const QModelIndex index = m_tree->GetCurrentIndex();
            // Without a current row the model answers its root, which is no row.
            QObject* row = index.isValid() ? m_tree->GetData(index) : nullptr;
            CONTRACT_INVARIANT_NOT_NULL(row);
            QString profileId = row->property("wdxProfileId").toString();
            const QString nsxProfileId = row->property("nsxProfileId").toString();
            if (profileId.isEmpty())
                profileId = m_defaultProfileId;
            const QString chosen = SelectProfile(profileId);
            if (chosen.isEmpty())
                return;
            m_assignmentMap.insert(nsxProfileId, chosen);
            UpdateNsxToWdxAssignData(row, chosen);
            m_tree->ReplaceData(index, row);
        });
}

void NsxToWdxProfileAssignListViewModel::OnSelectDefaultProfile()
{
    GuardSlot(Untagged("UI: NsxToWdxProfileAssignListViewModel: OnSelectDefaultProfile: failed: "),
              [&] {
                  if (GetIsReadOnly())
                      return;
                  const QString chosen = SelectProfile(m_defaultProfileId);
                  if (!chosen.isEmpty())
                      SetDefaultProfile(chosen);
              });
}

void NsxToWdxProfileAssignListViewModel::OnSyncDataImpl()
{
    const QString infrastructureId = GetConnectionModel()->GetInfrastructureId();
    if (infrastructureId.isEmpty())
        return;
    // Profiles not loaded yet for this infrastructure: the list knows nothing
    // of its NSX service profiles, and the stored items stay as they are.
    if (!m_nsxProfilesLoaded || m_loadedInfrastructureId != infrastructureId)
        return;
    pyx::types::vector_t<ps::NSXProfileAssignmentItem> items;
    for (auto it = m_assignmentMap.constBegin(); it != m_assignmentMap.constEnd(); ++it) {
        if (!m_nsxProfileIds.contains(it.key()))
            continue;
        ps::NSXProfileAssignmentItem item;
        item.profileId = detail::ToUtf8String(it.value().toString());
        item.nsxProfileId = detail::ToPyxString(it.key());
        items.push_back(item);
    }
    ps::InfrastructureProfileAssignment& entry = detail::GetOrAddInfrastructureProfileAssignment(
        detail::ToUtf8String(infrastructureId),
        m_profile->Get()->protectionPolicy.profileAssignments.profilesAssignedToInfrastructures);
    entry.nsxProfileAssignments.defaultProfileId = detail::ToUtf8String(m_defaultProfileId);
    entry.nsxProfileAssignments.items = items;
}

} // namespace ui
