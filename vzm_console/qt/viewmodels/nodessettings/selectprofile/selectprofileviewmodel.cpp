#include <qt/viewmodels/nodessettings/selectprofile/selectprofileviewmodel.h>

#include <framework/ui/base/creation_parameters.h>
#include <od/detail/product_services.h>
#include <qt/common/text/utf16_text.h>
#include <qt/common/viewmodel/meta_object_support.h>
#include <qt/common/viewmodel/view_model_registrations.h>
#include <qt/viewmodels/profiles/profile_dialog_parameters.h>

#include <pyx/contracts.h>

#include <boost/make_shared.hpp>

namespace ui {

SelectProfileViewModel::SelectProfileViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<PolicyProfile>& profile, const QString& mainProfileId,
    const QString& unassignedProfileId, const QString& selectedProfileId,
    const QString& parentProfileId, QObject* parent)
    : BaseViewModel(creationParameters, parent), m_profile(CONTRACT_REQUIRE_NOT_NULL(profile)),
      m_mainProfileId(mainProfileId), m_unassignedProfileId(unassignedProfileId),
      m_selectedProfileId(selectedProfileId), m_parentProfileId(parentProfileId)
{
}

void SelectProfileViewModel::OnInitDataImpl()
{
    FillProfileMap();
    FindParentProfileName();
    // The kind reflects what the caller gave; only then is the list's
    // selection filled in, so that it always shows a real profile.
    InitSelectedProfileType();
    InitSelectedProfileId();
}

void SelectProfileViewModel::OnInitConnectionsImpl()
{
    framework::ui::ConnectChecked(this, SIGNAL(SelectedProfileIdChanged(QString)), this,
                                  SIGNAL(DataIsChanged()));
    framework::ui::ConnectChecked(this, SIGNAL(SelectedProfileTypeChanged()), this,
                                  SIGNAL(DataIsChanged()));
    framework::ui::ConnectChecked(this, SIGNAL(ForceApplyOnChildNodesChanged()), this,
                                  SIGNAL(DataIsChanged()));
}

void SelectProfileViewModel::OnSyncDataImpl()
{
    // The dialog writes nothing into the policy: its caller applies the choice.
}

void SelectProfileViewModel::FillProfileMap()
{
    m_profileMap.clear();
    m_profileMap.insert(m_mainProfileId, GetMainProfileName());
    // Ids are UTF-8 like every other narrow id of these pages.
    for (const vzm::profile_store::Profile& profile :
         m_profile->Get()->protectionPolicy.profiles.profiles)
        m_profileMap.insert(detail::ProfileIdToQString(profile.id),
                            detail::ProfileNameToQString(profile.name));
}

void SelectProfileViewModel::FindParentProfileName()
{
    const auto found = m_profileMap.constFind(m_parentProfileId);
    if (found != m_profileMap.constEnd())
        m_parentProfileName = found.value().toString();
}

void SelectProfileViewModel::InitSelectedProfileType()
{
    if (!m_selectedProfileId.isEmpty())
        m_selectedType = m_selectedProfileId == m_unassignedProfileId ? kUnassigned : kListProfile;
    else if (!m_parentProfileId.isEmpty() && !m_isRootNodeSelected)
        m_selectedType = kParentProfile;
    else
        m_selectedType = kUnassigned;
}

void SelectProfileViewModel::InitSelectedProfileId()
{
    if (!m_selectedProfileId.isEmpty() && m_selectedProfileId != m_unassignedProfileId)
        return;
    if (!m_parentProfileId.isEmpty() && m_parentProfileId != m_unassignedProfileId)
        m_selectedProfileId = m_parentProfileId;
    else
        m_selectedProfileId = m_mainProfileId;
}

void SelectProfileViewModel::SetSelectedType(int type)
{
    framework::ui::SetPropertyValue(m_selectedType, type,
                                    [this] { emit SelectedProfileTypeChanged(); });
}

QString SelectProfileViewModel::GetSelectedProfileId()
{
    return m_selectedProfileId;
}

void SelectProfileViewModel::SetSelectedProfileId(QString value)
{
    framework::ui::SetPropertyValue(m_selectedProfileId, std::move(value),
                                    [this] { emit SelectedProfileIdChanged(m_selectedProfileId); });
}

QString SelectProfileViewModel::GetUnassignedProfileId()
{
    return m_unassignedProfileId;
}

QString SelectProfileViewModel::GetMainProfileId()
{
    return m_mainProfileId;
}

QString SelectProfileViewModel::GetMainProfileName()
{
    return framework::utils::Utf16ToQString(detail::RequireDefaultSettings()->GetMainProfileName());
}

QString SelectProfileViewModel::GetParentProfileId()
{
    return m_parentProfileId;
}

QString SelectProfileViewModel::GetParentProfileName()
{
    return m_parentProfileName;
}

bool SelectProfileViewModel::GetIsParentProfileIdSelected()
{
    return m_selectedType == kParentProfile;
}

void SelectProfileViewModel::SetIsParentProfileIdSelected(bool value)
{
    if (value)
        SetSelectedType(kParentProfile);
}

bool SelectProfileViewModel::GetIsCustomtProfileIdSelected()
{
    return m_selectedType == kListProfile;
}

void SelectProfileViewModel::SetIsCustomtProfileIdSelected(bool value)
{
    if (value)
        SetSelectedType(kListProfile);
}

bool SelectProfileViewModel::GetIsUnassignedProfileIdSelected()
{
    return m_selectedType == kUnassigned;
}

void SelectProfileViewModel::SetIsUnassignedProfileIdSelected(bool value)
{
    if (value)
        SetSelectedType(kUnassigned);
}

bool SelectProfileViewModel::GetForceApplyOnChildNodes()
{
    return m_forceApplyOnChildNodes;
}

void SelectProfileViewModel::SetForceApplyOnChildNodes(bool value)
{
    framework::ui::SetPropertyValue(m_forceApplyOnChildNodes, value,
                                    [this] { emit ForceApplyOnChildNodesChanged(); });
}

bool SelectProfileViewModel::GetForceApplyOnChildNodesEnabled()
{
    return m_forceApplyOnChildNodesEnabled;
}

void SelectProfileViewModel::SetForceApplyOnChildNodesEnabled(bool value)
{
    framework::ui::SetPropertyValue(m_forceApplyOnChildNodesEnabled, value,
                                    [this] { emit ForceApplyOnChildNodesEnabledChanged(); });
}

QVariantMap SelectProfileViewModel::GetProfileMap()
{
    return m_profileMap;
}

bool SelectProfileViewModel::GetIsRootNodeSelected()
{
    return m_isRootNodeSelected;
}

void SelectProfileViewModel::SetIsRootNodeSelected(bool value)
{
    framework::ui::SetPropertyValue(m_isRootNodeSelected, value,
                                    [this] { emit IsRootNodeSelectedChanged(); });
}

void SelectProfileViewModelFactory::Create(
    boost::shared_ptr<QObject>& viewModel,
    const boost::shared_ptr<framework::ui::CreationParameters>& parameters)
{
    const boost::shared_ptr<services::IDefaultSettingsService> defaults =
        detail::RequireDefaultSettings();
    const QString mainId = detail::ProfileIdToQString(defaults->GetMainProfileId());
    const QString unassignedId = detail::ProfileIdToQString(defaults->GetUnassignedProfileId());
    QString selectedId;
    QString parentId;
    if (parameters) {
        selectedId = parameters->GetContextValue("profileId").toString();
        parentId = parameters->GetContextValue("parentProfileId").toString();
    }
    viewModel = factory_kit::AdoptViewModel(
        new SelectProfileViewModel(parameters, factory_kit::ProfileOf<vzm::VzmPolicy>(parameters),
                                   mainId, unassignedId, selectedId, parentId, nullptr));
}

boost::shared_ptr<framework::ui::IViewModelFactory> SelectProfileViewModelFactory::Make()
{
    return boost::make_shared<SelectProfileViewModelFactory>();
}

} // namespace ui
