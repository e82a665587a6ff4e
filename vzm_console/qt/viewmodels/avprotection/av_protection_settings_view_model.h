// The anti-malware scan settings of one protection profile or scan task:
// scan level, scanned object kinds, size and time limits, heuristics, the
// detect filter and the actions on infected objects. Edits a
// CProfile<AvProtectionSettings> in place: loaded in OnInitDataImpl and
// OnUpdateDataImpl, written back in OnSyncDataImpl. A page of its own
// ("AvProtectionSettings") and the anti-malware child of the profile
// settings and scan task pages. GUI thread only.
//
// The scan level, heuristic level and both actions are shown through the
// value mappers. A stored value that the UI cannot show (action 3 or 6, an
// unknown level) shows as the mapper's default and is written back
// unchanged unless the administrator picks another value.
#pragma once

#include <framework/profile/profile.h>
#include <framework/ui/base/base_view_model.h>
#include <qt/common/enums/scriptable_enums.h>
#include <qt/common/viewmodel/field_table.h>
#include <qt/common/viewmodel/view_model_registrations.h>

#include <profile_store_schema/structures.h>

#include <boost/shared_ptr.hpp>

namespace ui {

class AvProtectionSettingsViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(AvScanLevelType::Type ScanLevel READ GetScanLevel WRITE SetScanLevel NOTIFY
                   ScanLevelChanged)
    Q_PROPERTY(
        bool ScanArchives READ GetScanArchives WRITE SetScanArchives NOTIFY ScanArchivesChanged)
    Q_PROPERTY(bool TryDeleteContainer READ GetTryDeleteContainer WRITE SetTryDeleteContainer NOTIFY
                   TryDeleteContainerChanged)
    Q_PROPERTY(bool ScanSfx READ GetScanSfx WRITE SetScanSfx NOTIFY ScanSfxChanged)
    Q_PROPERTY(bool ScanPacked READ GetScanPacked WRITE SetScanPacked NOTIFY ScanPackedChanged)
    Q_PROPERTY(
        bool ScanMailBases READ GetScanMailBases WRITE SetScanMailBases NOTIFY ScanMailBasesChanged)
    Q_PROPERTY(
        bool ScanPlainMail READ GetScanPlainMail WRITE SetScanPlainMail NOTIFY ScanPlainMailChanged)
    Q_PROPERTY(bool ScanOLE READ GetScanOLE WRITE SetScanOLE NOTIFY ScanOLEChanged)
    Q_PROPERTY(bool TreatMultiplePackedAsMalware READ GetTreatMultiplePackedAsMalware WRITE
                   SetTreatMultiplePackedAsMalware NOTIFY TreatMultiplePackedAsMalwareChanged)
    Q_PROPERTY(bool EnablePackedObjectsSizeLimit READ GetEnablePackedObjectsSizeLimit WRITE
                   SetEnablePackedObjectsSizeLimit NOTIFY EnablePackedObjectsSizeLimitChanged)
    Q_PROPERTY(int PackedObjectsSizeLimit READ GetPackedObjectsSizeLimit WRITE
                   SetPackedObjectsSizeLimit NOTIFY PackedObjectsSizeLimitChanged)
    Q_PROPERTY(bool EnableHeuristic READ GetEnableHeuristic WRITE SetEnableHeuristic NOTIFY
                   EnableHeuristicChanged)
    Q_PROPERTY(HeuristicLevelType::Type HeuristicLevel READ GetHeuristicLevel WRITE
                   SetHeuristicLevel NOTIFY HeuristicLevelChanged)
    Q_PROPERTY(bool EnableObjectScanTimeLimit READ GetEnableObjectScanTimeLimit WRITE
                   SetEnableObjectScanTimeLimit NOTIFY EnableObjectScanTimeLimitChanged)
    Q_PROPERTY(int ObjectScanTimeLimit READ GetObjectScanTimeLimit WRITE SetObjectScanTimeLimit
                   NOTIFY ObjectScanTimeLimitChanged)
    Q_PROPERTY(int MaxRecursionDepth READ GetMaxRecursionDepth WRITE SetMaxRecursionDepth NOTIFY
                   MaxRecursionDepthChanged)
    Q_PROPERTY(bool StopProcessingOnFirstDetect READ GetStopProcessingOnFirstDetect WRITE
                   SetStopProcessingOnFirstDetect NOTIFY StopProcessingOnFirstDetectChanged)
    Q_PROPERTY(
        int DetectFilter READ GetDetectFilter WRITE SetDetectFilter NOTIFY DetectFilterChanged)
    Q_PROPERTY(ActionForInfectedType::Type ActionForInfected READ GetActionForInfected WRITE
                   SetActionForInfected NOTIFY ActionForInfectedChanged)
    Q_PROPERTY(ActionForInfectedType::Type ActionForInfectedOffline READ GetActionForInfectedOffline
                   WRITE SetActionForInfectedOffline NOTIFY ActionForInfectedOfflineChanged)
    Q_PROPERTY(bool VirwareDetectFilter READ GetVirwareDetectFilter CONSTANT)
    Q_PROPERTY(bool TrojwareDetectFilter READ GetTrojwareDetectFilter CONSTANT)
    Q_PROPERTY(bool MalwareDetectFilter READ GetMalwareDetectFilter CONSTANT)
    Q_PROPERTY(bool AdwareDetectFilter READ GetAdwareDetectFilter CONSTANT)
    Q_PROPERTY(bool DialersDetectFilter READ GetDialersDetectFilter CONSTANT)
    Q_PROPERTY(bool OtherDetectFilter READ GetOtherDetectFilter CONSTANT)

public:
    using Profile = framework::CProfile<vzm::profile_store::AvProtectionSettings>;

    // `profile` must not be empty (precondition "profile").
    AvProtectionSettingsViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& parameters,
        const boost::shared_ptr<Profile>& profile, QObject* parent);

signals:
    void ScanLevelChanged(AvScanLevelType::Type);
    void ScanArchivesChanged(bool);
    void TryDeleteContainerChanged(bool);
    void ScanSfxChanged(bool);
    void ScanPackedChanged(bool);
    void ScanMailBasesChanged(bool);
    void ScanPlainMailChanged(bool);
    void ScanOLEChanged(bool);
    void TreatMultiplePackedAsMalwareChanged(bool);
    void EnablePackedObjectsSizeLimitChanged(bool value);
    void PackedObjectsSizeLimitChanged(int value);
    void EnableHeuristicChanged(bool value);
    void HeuristicLevelChanged(HeuristicLevelType::Type value);
    void EnableObjectScanTimeLimitChanged(bool value);
    void ObjectScanTimeLimitChanged(int value);
    void MaxRecursionDepthChanged(int value);
    void StopProcessingOnFirstDetectChanged(bool value);
    void DetectFilterChanged();
    void ActionForInfectedChanged(ActionForInfectedType::Type value);
    void ActionForInfectedOfflineChanged(ActionForInfectedType::Type value);

public slots:
    AvScanLevelType::Type GetScanLevel();
    void SetScanLevel(AvScanLevelType::Type value);
    bool GetScanArchives();
    void SetScanArchives(bool value);
    bool GetTryDeleteContainer();
    void SetTryDeleteContainer(bool value);
    bool GetScanSfx();
    void SetScanSfx(bool value);
    bool GetScanPacked();
    void SetScanPacked(bool value);
    bool GetScanMailBases();
    void SetScanMailBases(bool value);
    bool GetScanPlainMail();
    void SetScanPlainMail(bool value);
    bool GetScanOLE();
    void SetScanOLE(bool value);
    bool GetTreatMultiplePackedAsMalware();
    void SetTreatMultiplePackedAsMalware(bool value);
    bool GetEnablePackedObjectsSizeLimit();
    void SetEnablePackedObjectsSizeLimit(bool value);
    int GetPackedObjectsSizeLimit();
    void SetPackedObjectsSizeLimit(int value);
    bool GetEnableHeuristic();
    void SetEnableHeuristic(bool value);
    HeuristicLevelType::Type GetHeuristicLevel();
    void SetHeuristicLevel(HeuristicLevelType::Type value);
    bool GetEnableObjectScanTimeLimit();
    void SetEnableObjectScanTimeLimit(bool value);
    int GetObjectScanTimeLimit();
    void SetObjectScanTimeLimit(int value);
    int GetMaxRecursionDepth();
    void SetMaxRecursionDepth(int value);
    bool GetStopProcessingOnFirstDetect();
    void SetStopProcessingOnFirstDetect(bool value);
    int GetDetectFilter();
    // Stores `value`; a filter lacking Virware or Trojware then gets both
    // (a second DetectFilterChanged) and the page reports DataIsChanged.
    void SetDetectFilter(int value);
    // Syncs the page, opens "ThreatTypes" over a clone of the profile (read
    // only when this page is) and, when the dialog is accepted with a
    // change, copies the clone back and reloads. Failures are traced; the
    // page keeps its state.
    void EditThreatTypes();
    ActionForInfectedType::Type GetActionForInfected();
    void SetActionForInfected(ActionForInfectedType::Type value);
    ActionForInfectedType::Type GetActionForInfectedOffline();
    void SetActionForInfectedOffline(ActionForInfectedType::Type value);
    bool GetVirwareDetectFilter();
    bool GetTrojwareDetectFilter();
    bool GetMalwareDetectFilter();
    bool GetAdwareDetectFilter();
    bool GetDialersDetectFilter();
    bool GetOtherDetectFilter();

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnSyncDataImpl() override;
    void OnUpdateDataImpl() override;

private:
    // The twenty read/write properties, in the order they load, store and
    // mark the page changed.
    static const framework::ui::FieldTable<AvProtectionSettingsViewModel,
                                           vzm::profile_store::AvProtectionSettings>&
    Fields();
    void Load();

    boost::shared_ptr<Profile> m_profile;
    AvScanLevelType::Type m_scanLevel = AvScanLevelType::Custom;
    bool m_scanArchives = false;
    bool m_tryDeleteContainer = false;
    bool m_scanSfx = false;
    bool m_scanPacked = false;
    bool m_scanMailBases = false;
    bool m_scanPlainMail = false;
    bool m_scanOLE = false;
    bool m_treatMultiplePackedAsMalware = false;
    bool m_enablePackedObjectsSizeLimit = false;
    int m_packedObjectsSizeLimit = 0;
    bool m_enableHeuristic = false;
    HeuristicLevelType::Type m_heuristicLevel = HeuristicLevelType::Low;
    bool m_enableObjectScanTimeLimit = false;
    int m_objectScanTimeLimit = 0;
    int m_maxRecursionDepth = 0;
    bool m_stopProcessingOnFirstDetect = false;
    int m_detectFilter = 0;
    ActionForInfectedType::Type m_actionForInfected = ActionForInfectedType::Auto;
    ActionForInfectedType::Type m_actionForInfectedOffline = ActionForInfectedType::Auto;
};

// Registered under "AvProtectionSettings".
using AvProtectionSettingsViewModelFactory =
    factory_kit::ProfileViewModelFactory<AvProtectionSettingsViewModel,
                                         vzm::profile_store::AvProtectionSettings>;

} // namespace ui
