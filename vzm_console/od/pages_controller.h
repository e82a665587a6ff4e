// The pages controllers: everything a configurator serves the console with
// for one kind of policy or task. The base reads the settings when the
// console hands over its interfaces, creates each page as a view of the view
// manager wrapped in a ConfiguratorPage, saves the settings when a page is
// applied and stores defaults on request; the derived controllers add their
// page list, text scope and hooks. Each controller keeps its own settings
// metadata (locks and access rights of its object), so that two open
// configurators never see each other's. GUI thread only.
#pragma once

#include <od/live_objects.h>
#include <od/pages_environment.h>
#include <od/pages_info.h>

#include <settingsaccessor/settings_meta_service.h>

#include <console/plugin_interfaces.h>
#include <pyx/results.h>

#include <boost/weak_ptr.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace framework {
namespace ui {
class IView;
} // namespace ui
} // namespace framework

namespace ui {
namespace actions {
class IQueryAction;
} // namespace actions
} // namespace ui

namespace od {

class PagesControllerBase : public LiveConsoleObject
{
public:
    using ConfiguratorType = VDPlugin::IVDConfigurator::tagCONFIGURATOR_TYPES;
    using PageType = VDPlugin::IVDConfigurator::tagPAGE_TYPES;

    // A null wrapper is the null-pointer contract violation.
    PagesControllerBase(const wd::settings::SettingsWrapperPtr& settingsWrapper,
                        PagesEnvironmentPtr environment);
    virtual ~PagesControllerBase();

    // The page list for the current conditions, replacing an earlier one.
    virtual void BuildPages() {}
    virtual std::string GetLocalizerScope() const { return {}; }

    void SetTypes(ConfiguratorType configuratorType, PageType pageType,
                  const char16_t* taskTypeName);

    // Console errors pass unchanged; other failures become the console error
    // "VDSTD" with the mapped code. Each is traced first.
    void SetInterfaces(VDPlugin::IEnumInterfaces* pIfaces);
    VDSTD::CAutoPtr<VDPlugin::IVDConfiguratorPage> CreatePage(VDPlugin::HWND parent, long index);
    void ApplyDefaultData();
    // Saves changed settings: 0, or the negative result of the save. Never
    // throws.
    pyx::result_t OnApply();

    long GetPagesCount() const { return m_pagesInfo.GetPageCount(); }
    // False without a page at `index`; the outs are written only otherwise.
    bool GetPageHelp(long index, const char16_t** helpFile, long* topicId);
    // Localized texts, kept per page until the controller goes; the empty
    // text for an index without a page.
    const char16_t* GetPageTitle(long index);
    const char16_t* GetPageSubTitle(long index);
    // The "groups" list, or empty when the page list has no groups.
    VDSTD::CAutoPtr<VDPAR::Params> GetGrouping();

    const framework::PagesInfo& GetPagesInfo() const { return m_pagesInfo; }
    // This controller's settings metadata; empty before SetInterfaces.
    const services::SettingsMetaServicePtr& GetSettingsMetaService() const { return m_meta; }

    // The console error code of a result code (1182 for codes without one,
    // after a trace).
    static int MapResultToConsoleError(pyx::result_t result);

    // The teardown's: lets go of the settings, the texts, the metadata and
    // the services made over the console's interfaces.
    void ReleasePluginResources() noexcept override;

protected:
    // The derived controllers' services, let go of at the teardown.
    virtual void ReleaseServices() noexcept {}
    // The settings wrapper; the failed invariant after the teardown.
    const wd::settings::SettingsWrapperPtr& Settings() const;
    virtual void OnProfileLoaded() {}
    virtual void OnSetInterfaces() {}
    virtual boost::shared_ptr<framework::ui::CreationParameters>
    CreateCreationParameters(long index);

    // Whether a selected view is one of the pages this controller created,
    // for the one-time actions it arms.
    std::function<bool(const boost::shared_ptr<framework::ui::IView>&)> OwnPages() const;

    // Conditions of the page lists.
    bool IsWizardPageType() const { return m_pageType != 0; }
    bool IsExactlyWizard() const { return m_pageType == 1; }
    bool IsTenant() const;
    bool IsFstec() const;
    // False without metadata.
    bool IsRbacReadOnly() const;
    framework::localization::ILocalizer& Localizer();

    ConfiguratorType m_configuratorType = ConfiguratorType(0);
    PageType m_pageType = PageType(0);
    std::string m_taskTypeName;
    VDPlugin::IEnumInterfaces* m_pIfaces = nullptr;
    framework::PagesInfo m_pagesInfo;
    PagesEnvironmentPtr m_environment;
    wd::settings::SettingsWrapperPtr m_settingsWrapper;

private:
    void ReadSettings();
    const char16_t* CachedText(std::map<long, std::u16string>& cache, long index, bool title);

    std::u16string m_helpFilePath;
    boost::shared_ptr<framework::localization::ILocalizer> m_localizer;
    services::SettingsMetaServicePtr m_meta;
    std::map<long, std::u16string> m_titles;
    std::map<long, std::u16string> m_subTitles;
    // The views of the pages created so far; the filters of OwnPages share it.
    std::shared_ptr<std::vector<boost::weak_ptr<framework::ui::IView>>> m_createdViews =
        std::make_shared<std::vector<boost::weak_ptr<framework::ui::IView>>>();
    bool m_settingsRead = false;
};

// True when the Intaro service says that the console belongs to a virtual
// administration server; false without one.
bool IsVirtualServer(const boost::shared_ptr<services::intaro::IIntaroService>& service);

class GroupPolicyPagesController : public PagesControllerBase
{
public:
    using PagesControllerBase::PagesControllerBase;
    void BuildPages() override;
    std::string GetLocalizerScope() const override { return "policy"; }

protected:
    void OnSetInterfaces() override;
    void OnProfileLoaded() override;
    void ReleaseServices() noexcept override;

private:
    // In a property sheet only: the warnings of a policy that another
    // release saved, armed for the first page selected.
    void SubscribeSettingsUpgradeCheckNotifier();

    boost::shared_ptr<services::intaro::IIntaroService> m_intaroService;
    boost::shared_ptr<services::INmrInfoProviderService> m_nmrInfoProvider;
    boost::shared_ptr<ui::actions::IQueryAction> m_upgradeNotifier;
};

class LocalPolicyPagesController : public PagesControllerBase
{
public:
    using PagesControllerBase::PagesControllerBase;
    void BuildPages() override;
    std::string GetLocalizerScope() const override { return "policy"; }

protected:
    void OnSetInterfaces() override;
    boost::shared_ptr<framework::ui::CreationParameters>
    CreateCreationParameters(long index) override;
    void ReleaseServices() noexcept override;

private:
    boost::shared_ptr<services::INmrInfoProviderService> m_nmrInfoProvider;
};

class ClasterConfiguratorPagesController : public PagesControllerBase
{
public:
    using PagesControllerBase::PagesControllerBase;
    void BuildPages() override;
    std::string GetLocalizerScope() const override { return "policy"; }

protected:
    boost::shared_ptr<framework::ui::CreationParameters>
    CreateCreationParameters(long index) override;
};

class OdsTaskPagesControllerBase : public PagesControllerBase
{
public:
    using PagesControllerBase::PagesControllerBase;
    std::string GetLocalizerScope() const override { return "ods"; }

protected:
    void OnSetInterfaces() override;
    void OnProfileLoaded() override;
    void ReleaseServices() noexcept override;
    // As the group policy's, for a task that another release saved.
    void SubscribeSettingsUpgradeCheckNotifier();

    boost::shared_ptr<services::intaro::IIntaroService> m_intaroService;
    boost::shared_ptr<ui::actions::IQueryAction> m_upgradeNotifier;
};

class OdsTaskPagesController : public OdsTaskPagesControllerBase
{
public:
    using OdsTaskPagesControllerBase::OdsTaskPagesControllerBase;
    void BuildPages() override;
};

class OdsScanAllTaskPagesController : public OdsTaskPagesControllerBase
{
public:
    using OdsTaskPagesControllerBase::OdsTaskPagesControllerBase;
    void BuildPages() override;
};

// Update, rollback and auto-patch: a notice page in a read-only wizard, no
// pages otherwise.
class ReadOnlyNoticeTaskPagesController : public PagesControllerBase
{
public:
    using PagesControllerBase::PagesControllerBase;
    void BuildPages() override;
};

class UpdaterTaskPagesController : public ReadOnlyNoticeTaskPagesController
{
public:
    using ReadOnlyNoticeTaskPagesController::ReadOnlyNoticeTaskPagesController;
    std::string GetLocalizerScope() const override { return "updater"; }
};

class RollbackTaskPagesController : public ReadOnlyNoticeTaskPagesController
{
public:
    using ReadOnlyNoticeTaskPagesController::ReadOnlyNoticeTaskPagesController;
    std::string GetLocalizerScope() const override { return "updater"; }
};

class InstallAutoPatchTaskPagesController : public ReadOnlyNoticeTaskPagesController
{
public:
    using ReadOnlyNoticeTaskPagesController::ReadOnlyNoticeTaskPagesController;
    std::string GetLocalizerScope() const override { return "installautopatch"; }
};

} // namespace od
