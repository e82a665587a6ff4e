// The threat-types dialog: the detect-filter kinds of a profile's
// anti-malware scan settings and whether multiply packed objects count as
// malware. Opened by the anti-malware settings page over a clone of its
// profile; edits go straight into that clone's structure on sync, and the
// page decides whether to keep them. GUI thread only.
#pragma once

#include <framework/profile/profile.h>
#include <framework/ui/base/base_view_model.h>
#include <qt/common/viewmodel/field_table.h>
#include <qt/common/viewmodel/view_model_registrations.h>

#include <profile_store_schema/structures.h>

#include <boost/shared_ptr.hpp>

namespace ui {

class ThreatTypesViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(bool Virware READ GetVirware WRITE SetVirware NOTIFY VirwareChanged)
    Q_PROPERTY(bool Trojware READ GetTrojware WRITE SetTrojware NOTIFY TrojwareChanged)
    Q_PROPERTY(bool Malware READ GetMalware WRITE SetMalware NOTIFY MalwareChanged)
    Q_PROPERTY(bool Adware READ GetAdware WRITE SetAdware NOTIFY AdwareChanged)
    Q_PROPERTY(bool Dialers READ GetDialers WRITE SetDialers NOTIFY DialersChanged)
    Q_PROPERTY(bool Other READ GetOther WRITE SetOther NOTIFY OtherChanged)
    Q_PROPERTY(bool TreatMultiplePackedAsMalware READ GetTreatMultiplePackedAsMalware WRITE
                   SetTreatMultiplePackedAsMalware NOTIFY TreatMultiplePackedAsMalwareChanged)

public:
    using Profile = framework::CProfile<vzm::profile_store::AvProtectionSettings>;

    // `profile` must not be empty (precondition "profile").
    ThreatTypesViewModel(const boost::shared_ptr<framework::ui::CreationParameters>& parameters,
                         const boost::shared_ptr<Profile>& profile, QObject* parent);

signals:
    void VirwareChanged(bool);
    void TrojwareChanged(bool);
    void MalwareChanged(bool);
    void AdwareChanged(bool);
    void DialersChanged(bool);
    void OtherChanged(bool);
    void TreatMultiplePackedAsMalwareChanged(bool);

public slots:
    bool GetVirware();
    void SetVirware(bool value);
    bool GetTrojware();
    void SetTrojware(bool value);
    bool GetMalware();
    void SetMalware(bool value);
    bool GetAdware();
    void SetAdware(bool value);
    bool GetDialers();
    void SetDialers(bool value);
    bool GetOther();
    void SetOther(bool value);
    bool GetTreatMultiplePackedAsMalware();
    void SetTreatMultiplePackedAsMalware(bool value);

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    // Writes the six kinds into the low bits of detectFilter, keeping bits
    // 64 and 128, and the packed-as-malware flag; nothing else.
    void OnSyncDataImpl() override;

private:
    // The seven properties, in the order they load, store and mark the
    // dialog changed.
    static const framework::ui::FieldTable<ThreatTypesViewModel,
                                           vzm::profile_store::AvProtectionSettings>&
    Fields();

    boost::shared_ptr<Profile> m_profile;
    bool m_virware = false;
    bool m_trojware = false;
    bool m_malware = false;
    bool m_adware = false;
    bool m_dialers = false;
    bool m_other = false;
    bool m_treatMultiplePackedAsMalware = false;
};

// Registered under "ThreatTypes".
using ThreatTypesViewModelFactory =
    factory_kit::ProfileViewModelFactory<ThreatTypesViewModel,
                                         vzm::profile_store::AvProtectionSettings>;

} // namespace ui
