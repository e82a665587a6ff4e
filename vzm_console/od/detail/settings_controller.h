// The controller base of a settings kind and the wrapper template that
// runs the fixed life cycle of ISettingsWrapper over it. A controller says
// which accessor to use, how the profile's lists are prepared, where
// defaults come from and how settings are normalised after reading and
// before saving; the wrapper runs the steps with their traces and result
// codes. GUI thread only.
#pragma once

#include <od/detail/commonfunctions.h>
#include <od/detail/isettings_wrapper.h>
#include <settingsaccessor/isettings_accessor.h>
#include <settingsaccessor/profile_types.h>

#include <base_services.h>
#include <pyx/contracts.h>
#include <pyx/guarded.h>
#include <pyx/trace.h>

#include <boost/make_shared.hpp>

namespace wd {
namespace settings {

using Messages = framework::FieldPathList;

template <class S> class SettingsController
{
public:
    using Settings = S;
    using ProfilePtr = boost::shared_ptr<framework::CProfile<S>>;

    SettingsController()
        : m_settingsAccessor(boost::make_shared<framework::NullSettingsAccessor>()),
          m_profile(
              boost::make_shared<framework::CProfile<S>>(S(), framework::FieldsDescriptionPtr()))
    {
    }
    virtual ~SettingsController() = default;

    virtual void InitProfile(ProfilePtr& profile) { (void)profile; }
    virtual void InitDefaultSettings(ProfilePtr& profile) { (void)profile; }
    virtual void PrepareSettingsForRead(ProfilePtr& profile) { (void)profile; }
    virtual void NormalizeSettingsOnLoad(Messages& messages) { (void)messages; }
    virtual void NormalizeSettingsOnSave(Messages& messages) { (void)messages; }
    virtual pyx::result_t SaveSettings()
    {
        boost::shared_ptr<framework::Profile> profile = m_profile;
        return m_settingsAccessor->SaveSettings(profile);
    }
    virtual pyx::result_t ReadSettings() { return m_settingsAccessor->ReadSettings(m_profile); }
    virtual pyx::result_t ReadSettingsForUpgrade() { return pyx::eNotFound; }
    virtual bool IsModified() { return m_profile->IsChanged(); }
    virtual pyx::result_t GetFieldIdList1(framework::FieldPathList& paths)
    {
        return m_settingsAccessor->GetFieldIdList1(paths);
    }
    virtual pyx::result_t GetFieldIdList2(framework::FieldPathList& paths)
    {
        return m_settingsAccessor->GetFieldIdList2(paths);
    }
    virtual pyx::result_t GetIsRbackReadonly(bool& readOnly)
    {
        return m_settingsAccessor->GetIsRbackReadonly(readOnly);
    }
    virtual boost::shared_ptr<framework::ISettingsAccessor>
    CreateSettingsAccessor(VDPlugin::IEnumInterfaces* pIfaces)
    {
        (void)pIfaces;
        return boost::make_shared<framework::NullSettingsAccessor>();
    }

    // The controller's accessor, then the profile's lists, then the
    // accessor in place. May be called again.
    void Init(VDPlugin::IEnumInterfaces* pIfaces)
    {
        const boost::shared_ptr<framework::ISettingsAccessor> accessor =
            CreateSettingsAccessor(pIfaces);
        InitProfile(m_profile);
        InitSettingsAccessor(accessor);
    }
    void
    InitSettingsAccessor(const boost::shared_ptr<framework::ISettingsAccessor>& settingsAccessor)
    {
        CONTRACT_INVARIANT_NOT_NULL(settingsAccessor);
        m_settingsAccessor = settingsAccessor;
    }

protected:
    boost::shared_ptr<framework::ISettingsAccessor> m_settingsAccessor;
    ProfilePtr m_profile;
};

// A task kind's controller: its accessor class A over the task's
// parameters.
template <class S, class A> class TaskSettingsController : public SettingsController<S>
{
public:
    boost::shared_ptr<framework::ISettingsAccessor>
    CreateSettingsAccessor(VDPlugin::IEnumInterfaces* pIfaces) override
    {
        return CreateTaskAccessor(pIfaces,
                                  framework::ISettingsAccessor::VdSettingsMode::WithSettings, -1);
    }

protected:
    boost::shared_ptr<framework::ISettingsAccessor>
    CreateTaskAccessor(VDPlugin::IEnumInterfaces* pIfaces,
                       framework::ISettingsAccessor::VdSettingsMode::Type mode, int32_t level)
    {
        const pyx::objptr_t<brixel::omnideck::IParamsConverter> converter =
            CreateParamsConverter(GetServiceLocator());
        return boost::make_shared<A>(
            pIfaces, converter.get(), mode,
            static_cast<brixel::settings_manager::settings_level::Enum>(level));
    }
};

template <class C> class SettingsWrapper : public C, public ISettingsWrapper
{
public:
    void Init(VDPlugin::IEnumInterfaces* pIfaces) override
    {
        Trace("OD: SettingsWrapper: Init...");
        C::Init(pIfaces);
    }
    boost::shared_ptr<framework::Profile> GetProfile() override { return this->m_profile; }

    pyx::result_t CreateDefaultProfile() override
    {
        Trace("OD: SettingsWrapper: Creating default profile settings...");
        return pyx::Guarded(GetTracer(), "SettingsWrapper::CreateDefaultProfile: ", [&] {
            this->InitDefaultSettings(this->m_profile);
            this->m_profile->CommitState();
            return pyx::sOK;
        });
    }
    pyx::result_t UpgradeProfileFromStorage() override
    {
        Trace("OD: SettingsWrapper: Reading settings from upgrade storage...");
        return pyx::Guarded(GetTracer(), "SettingsWrapper:UpgradeProfileFromStorage:: ", [&] {
            return Read(true);
        });
    }
    pyx::result_t ReadProfileFromStorage() override
    {
        Trace("OD: SettingsWrapper: Reading settings from storage...");
        return pyx::Guarded(
            GetTracer(), "SettingsWrapper::ReadProfileFromStorage: ", [&] { return Read(false); });
    }
    pyx::result_t SaveProfile() override
    {
        Trace("OD: SettingsWrapper: Saving settings...");
        return pyx::Guarded(GetTracer(), "SettingsWrapper::SaveProfile: ", [&] {
            this->NormalizeSettingsOnSave(m_messages);
            const pyx::result_t saved = this->SaveSettings();
            if (PYX_FAILED(saved)) {
                pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error, "UI\t",
                                       "OD: SettingsWrapper: Failed to save settings...");
                return saved;
            }
            this->m_profile->CommitState();
            return pyx::sOK;
        });
    }
    bool IsModified() override { return C::IsModified(); }
    const framework::FieldPathList& GetMessages() override { return m_messages; }
    pyx::result_t GetFieldIdList1(framework::FieldPathList& paths) override
    {
        return this->m_settingsAccessor->GetFieldIdList1(paths);
    }
    pyx::result_t GetFieldIdList2(framework::FieldPathList& paths) override
    {
        return this->m_settingsAccessor->GetFieldIdList2(paths);
    }
    pyx::result_t GetIsRbackReadonly(bool& readOnly) override
    {
        return this->m_settingsAccessor->GetIsRbackReadonly(readOnly);
    }

private:
    static void Trace(const char* text)
    {
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail, "UI\t", text);
    }
    // The saved state is taken before the normalisations, so that their
    // corrections show as changes and the next apply stores them.
    pyx::result_t Read(bool upgrade)
    {
        this->PrepareSettingsForRead(this->m_profile);
        const pyx::result_t read = upgrade ? this->ReadSettingsForUpgrade() : this->ReadSettings();
        if (PYX_FAILED(read))
            return read;
        this->m_profile->CommitState();
        m_messages.clear();
        this->NormalizeSettingsOnLoad(m_messages);
        Messages discarded;
        this->NormalizeSettingsOnSave(discarded);
        return pyx::sOK;
    }

    Messages m_messages;
};

} // namespace settings
} // namespace wd
