// Stand-ins for what the defaults provider and the first-time set-up drive:
// scripted settings wrappers that record their calls, the UI framework
// tests' view manager answering a table of windows by id, a view that also
// embeds, and a localizer over a table of texts.
#pragma once

#include <od/console_support.h>
#include <od/detail/product_services.h>
#include <od/detail/tests/product_fakes.h>

#include <framework/localizer/localizer.h>
#include <framework/profile/profile.h>
#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/iview.h>
#include <framework/ui/base/iview_manager.h>
#include <framework/ui/base/tests/ui_test_support.h>
#include <framework/ui/views/iview_win_extension.h>

#include <console/vderr.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace odtest {

using vzm::VzmPolicy;

// The recorded calls, comma-separated.
inline std::string Joined(const std::vector<std::string>& calls)
{
    std::string joined;
    for (const std::string& call : calls)
        joined += (joined.empty() ? "" : ",") + call;
    return joined;
}

// The console code a call raised, 0 when it returned, -1 for a null error.
template <class Call> int CodeOf(Call&& call)
{
    try {
        call();
        return 0;
    } catch (VDERR::Error* raised) {
        const VDSTD::CAutoPtr<VDERR::Error> error(raised);
        return error ? error->GetCode() : -1;
    }
}

// A wrapper whose results are scripted and whose calls are recorded in
// order ("Init", "Upgrade", "Default", "Save"). Its profile is a policy
// profile with the given settings.
class ScriptedWrapper final : public wd::settings::ISettingsWrapper
{
public:
    explicit ScriptedWrapper(std::vector<std::string>& calls)
        : m_calls(calls), m_profile(boost::make_shared<framework::CProfile<VzmPolicy>>(
                              VzmPolicy(), framework::FieldsDescriptionPtr()))
    {
    }

    void Init(VDPlugin::IEnumInterfaces* interfaces) override
    {
        initInterfaces = interfaces;
        m_calls.push_back("Init");
    }
    boost::shared_ptr<framework::Profile> GetProfile() override { return m_profile; }
    pyx::result_t CreateDefaultProfile() override
    {
        m_calls.push_back("Default");
        return defaultResult;
    }
    pyx::result_t UpgradeProfileFromStorage() override
    {
        m_calls.push_back("Upgrade");
        if (PYX_SUCCEEDED(upgradeResult))
            m_profile->Get()->version = upgradedVersion;
        return upgradeResult;
    }
    pyx::result_t ReadProfileFromStorage() override
    {
        m_calls.push_back("Read");
        return pyx::sOK;
    }
    pyx::result_t SaveProfile() override
    {
        m_calls.push_back("Save");
        savedPolicy = *m_profile->Get();
        return saveResult;
    }
    bool IsModified() override { return false; }
    const framework::FieldPathList& GetMessages() override { return m_messages; }
    pyx::result_t GetFieldIdList1(framework::FieldPathList&) override { return pyx::sOK; }
    pyx::result_t GetFieldIdList2(framework::FieldPathList&) override { return pyx::sOK; }
    pyx::result_t GetIsRbackReadonly(bool& readOnly) override
    {
        readOnly = false;
        return pyx::sOK;
    }

    pyx::result_t defaultResult = pyx::sOK;
    pyx::result_t upgradeResult = pyx::sOK;
    pyx::result_t saveResult = pyx::sOK;
    uint32_t upgradedVersion = 7;
    VDPlugin::IEnumInterfaces* initInterfaces = nullptr;
    VzmPolicy savedPolicy;

private:
    std::vector<std::string>& m_calls;
    boost::shared_ptr<framework::CProfile<VzmPolicy>> m_profile;
    framework::FieldPathList m_messages;
};

// Makes scripted wrappers, one per request, and records the requests
// ("policy", or "task:" and the type).
struct ScriptedWrappers
{
    std::vector<std::string> calls;
    std::vector<boost::shared_ptr<ScriptedWrapper>> made;
    // Applied to every new wrapper.
    std::function<void(ScriptedWrapper&)> script = [](ScriptedWrapper&) {};
    bool answerEmpty = false;

    od::SettingsWrapperFactory Factory()
    {
        od::SettingsWrapperFactory factory;
        factory.createPolicy = [this] { return Make("policy"); };
        factory.createTask = [this](const pyx::string16_t& type) {
            if (type != u"UpdaterTaskType" && type != u"VmAllScannerTaskType" &&
                type != u"VmListScannerTaskType" && type != u"RollbackTaskType" &&
                type != u"AutopatchTaskType")
                throw pyx::InvalidArgumentException(__FILE__, __LINE__,
                                                    pyx::string16_t(u"Unsupported task type"));
            std::string narrow;
            for (char16_t c : std::u16string(type.c_str()))
                narrow += static_cast<char>(c);
            return Make("task:" + narrow);
        };
        return factory;
    }

private:
    wd::settings::SettingsWrapperPtr Make(const std::string& what)
    {
        calls.push_back(what);
        if (answerEmpty)
            return wd::settings::SettingsWrapperPtr();
        auto wrapper = boost::make_shared<ScriptedWrapper>(calls);
        script(*wrapper);
        made.push_back(wrapper);
        return wrapper;
    }
};

// A view of the UI framework's tests that also embeds into a window.
class EmbeddableView final : public uitest::FakeView, public framework::ui::IViewWinExtension
{
public:
    void EmbedIntoWindow(win32::HWND parent) override { embeddedInto = parent; }

    win32::HWND embeddedInto = nullptr;
};

// The UI framework tests' view manager, answering the views of a table by
// window id (empty for others).
struct WindowTable
{
    WindowTable()
    {
        views.manager->make = [this](const std::string& windowId,
                                     const boost::shared_ptr<framework::ui::CreationParameters>&,
                                     const boost::shared_ptr<framework::ui::IView>&) {
            const auto found = windows.find(windowId);
            return found == windows.end() ? boost::shared_ptr<framework::ui::IView>()
                                          : found->second;
        };
    }
    const std::vector<uitest::FakeViewManager::Call>& Requests() const
    {
        return views.manager->calls;
    }

    uitest::ScopedViewManager views;
    std::map<std::string, boost::shared_ptr<framework::ui::IView>> windows;
};

// Texts by key; a missing key is the empty text.
class TableLocalizer final : public framework::localization::ILocalizer
{
public:
    explicit TableLocalizer(std::map<std::u16string, std::u16string> texts)
        : m_texts(std::move(texts))
    {
    }
    std::u16string GetString(const std::u16string& key, const std::u16string&,
                             framework::localization::IParamResolver&) override
    {
        return Text(key);
    }
    std::u16string GetString(const std::u16string& key,
                             framework::localization::IParamResolver&) override
    {
        return Text(key);
    }
    std::u16string GetString(const std::u16string& key, const std::u16string&) override
    {
        return Text(key);
    }
    std::u16string GetString(const std::u16string& key) const override { return Text(key); }
    std::string ReadStream(const std::u16string&) override { return {}; }
    void GetStream(const std::u16string&, pyx::objptr_t<pyx::IIO>& stream) override
    {
        stream = pyx::objptr_t<pyx::IIO>();
    }
    void
    SetParamResolver(const boost::shared_ptr<framework::localization::IParamResolver>&) override
    {
    }

private:
    std::u16string Text(const std::u16string& key) const
    {
        const auto found = m_texts.find(key);
        return found == m_texts.end() ? std::u16string() : found->second;
    }
    std::map<std::u16string, std::u16string> m_texts;
};

// Counts the reputation-network providers made and whether one is
// installed, over the product fakes' provider.
struct CountingNmrFactory
{
    CountingNmrFactory()
    {
        services::SetNmrInfoProviderService(nullptr);
        services::SetNmrInfoProviderFactory([this](VDPlugin::IEnumInterfaces* interfaces) {
            ++created;
            givenInterfaces = interfaces;
            return boost::shared_ptr<services::INmrInfoProviderService>(
                boost::make_shared<settingstest::FakeNmr>());
        });
    }
    ~CountingNmrFactory()
    {
        services::SetNmrInfoProviderFactory(nullptr);
        services::SetNmrInfoProviderService(nullptr);
    }
    static bool Installed() { return static_cast<bool>(services::GetNmrInfoProviderService()); }

    int created = 0;
    VDPlugin::IEnumInterfaces* givenInterfaces = nullptr;
};

} // namespace odtest
