#include <qt/viewmodels/networkprotectionsettings/settings/network_filter_settings_view_model.h>

#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/qt_trace.h>
#include <qt/common/profiles/profile_templates.h>
#include <qt/common/viewmodel/meta_object_support.h>

#include <pyx/contracts.h>

namespace ui {

namespace {

using framework::ui::DialogResult;
using framework::ui::TraceCaught;
using framework::ui::TraceUi;
using vzm::network_protection::NetworkAddressInfo;
using vzm::network_protection::NetworkFilterExcludeItem;

constexpr int kBlockerLockId = 21; // netFilterSettings.blockerSettings
constexpr int kExcludeLockId = 22; // netFilterSettings.excludeSettings

bool SameMask(const NetworkAddressInfo& a, const NetworkAddressInfo& b)
{
    if (a.type != b.type || a.subnetBitsAmount != b.subnetBitsAmount ||
        a.vlanMatch != b.vlanMatch || a.vlanTag != b.vlanTag || a.bytes.size() != b.bytes.size())
        return false;
    for (uint32_t i = 0; i < a.bytes.size(); ++i)
        if (a.bytes[i] != b.bytes[i])
            return false;
    return true;
}

bool SameExclusions(const NetworkExcludeListViewModel::Exclusions& a,
                    const NetworkExcludeListViewModel::Exclusions& b)
{
    if (a.size() != b.size())
        return false;
    for (uint32_t i = 0; i < a.size(); ++i)
        if (!SameMask(a[i].addressMask, b[i].addressMask) || a[i].action != b[i].action ||
            !(a[i].comment == b[i].comment))
            return false;
    return true;
}

} // namespace

NetworkFilterSettingsViewModel::NetworkFilterSettingsViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<PolicyProfile>& profile, QObject* parent)
    : BaseViewModel(creationParameters, parent), m_profile(CONTRACT_REQUIRE_NOT_NULL(profile)),
      m_ExcludeSettingsList(new NetworkExcludeListViewModel(creationParameters, profile, this)),
      m_locks(profile, {kBlockerLockId, kExcludeLockId}, this)
{
}

NetworkFilterSettingsViewModel::~NetworkFilterSettingsViewModel() = default;

uint NetworkFilterSettingsViewModel::GetBlockTimeout()
{
    return m_blockTimeout;
}

void NetworkFilterSettingsViewModel::SetBlockTimeout(uint value)
{
    framework::ui::SetPropertyValue(m_blockTimeout, value, [this] { emit BlockTimeoutChanged(); });
}

NetworkExcludeListViewModel* NetworkFilterSettingsViewModel::GetExcludeSettingsList()
{
    return m_ExcludeSettingsList.data();
}

QLockFieldData* NetworkFilterSettingsViewModel::GetNetworkFilterBlockerSettingsLock()
{
    return m_locks.Find(kBlockerLockId);
}

QLockFieldData* NetworkFilterSettingsViewModel::GetNetworkFilterExcludeSettingsLock()
{
    return m_locks.Find(kExcludeLockId);
}

const framework::ui::FieldTable<NetworkFilterSettingsViewModel, vzm::VzmPolicy>&
NetworkFilterSettingsViewModel::Fields()
{
    using Page = NetworkFilterSettingsViewModel;
    static const framework::ui::FieldTable<Page, vzm::VzmPolicy> table{
        framework::ui::fields::Plain(
            &Page::GetBlockTimeout, &Page::SetBlockTimeout, &Page::BlockTimeoutChanged,
            &vzm::VzmPolicy::netFilterSettings,
            &vzm::network_protection::NetworkFilterSettings::blockerSettings,
            &vzm::network_protection::NetworkFilterBlockerSettings::blockTimeoutSeconds),
    };
    return table;
}

vzm::VzmPolicy& NetworkFilterSettingsViewModel::Policy() const
{
    return *CONTRACT_INVARIANT_NOT_NULL(m_profile->Get());
}

NetworkExcludeListViewModel& NetworkFilterSettingsViewModel::ExcludeList() const
{
    return *CONTRACT_INVARIANT_NOT_NULL(m_ExcludeSettingsList.data());
}

void NetworkFilterSettingsViewModel::OnInitDataImpl()
{
    Load();
}

void NetworkFilterSettingsViewModel::OnUpdateDataImpl()
{
    Load();
}

void NetworkFilterSettingsViewModel::Load()
{
    Fields().Load(*this, Policy());
    m_locks.UpdateFromProfile(m_profile);
    ExcludeList().OnUpdateData();
}

void NetworkFilterSettingsViewModel::OnInitConnectionsImpl()
{
    Fields().Connect(*this, this, SIGNAL(DataIsChanged()));
    framework::ui::ConnectChecked(&ExcludeList(), SIGNAL(DataIsChanged()), this,
                                  SIGNAL(DataIsChanged()));
    m_locks.ConnectMandatoryChanged(this, SIGNAL(DataIsChanged()));
}

void NetworkFilterSettingsViewModel::OnSyncDataImpl()
{
    Fields().Store(*this, Policy());
    m_locks.SyncToProfile(m_profile);
    ExcludeList().OnSyncData();
}

void NetworkFilterSettingsViewModel::OnExcludeSettingsListSettings()
{
    try {
        OnSyncData();
        // The copy must start from the rows shown: rows that cannot be
        // written would be replaced by the policy's after the window.
        NetworkExcludeListViewModel& list = ExcludeList();
        if (!list.GetDataIsSynchronised()) {
            TraceUi(500, "NetworkFilterSettingsViewModel: OnExcludeSettingsListSettings: refused "
                         "while the exclusion list holds rows that cannot be written");
            return;
        }
        const boost::shared_ptr<PolicyProfile> clone =
            CONTRACT_INVARIANT_NOT_NULL(framework::CloneProfile<vzm::VzmPolicy>(m_profile));
        const auto parameters = framework::MakeCreationParameters<vzm::VzmPolicy>(clone);
        parameters->SetProperty(QStringLiteral("IsReadOnly"), GetIsReadOnly());
        // The window is a page of the sheet too; as a dialog it shows its
        // own OK and Cancel.
        parameters->SetProperty(QStringLiteral("IsDialog"), true);
        if (DoModalDialog(QStringLiteral("NetworkExcludeListSettings"), parameters) !=
            DialogResult::Accepted)
            return;
        const auto& copy = CONTRACT_INVARIANT_NOT_NULL(clone->Get())
                               ->netFilterSettings.excludeSettings.excludesList;
        auto& own = Policy().netFilterSettings.excludeSettings.excludesList;
        if (SameExclusions(copy, own))
            return;
        own = copy;
        list.OnUpdateData();
        emit DataIsChanged();
    } catch (const std::exception&) {
        TraceCaught("");
    }
}

} // namespace ui
