// The page lists of the controllers: which pages the console shows, in which
// groups, for the property sheet and the wizard, the standard and the tenant
// edition, a console of a virtual administration server or not, FSTEC mode
// and a user without the right to change the object.
#include "pages_controller.h"

#include <base_services.h>
#include <pyx/trace.h>

namespace od {

namespace {

using framework::PageInfo;

void Trace(const char* text)
{
    pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Info, "UI\t", text);
}

PageInfo Page(const char* windowId, const char16_t* titleId, const char16_t* subTitleId,
              int32_t helpId)
{
    PageInfo page;
    page.m_windowId = windowId;
    page.m_titleId = titleId;
    page.m_subTitleId = subTitleId;
    page.m_helpId = helpId;
    return page;
}

// Pages shared by several lists.
PageInfo LoginTenant()
{
    return Page("vCenterLoginTenant", u"vCenterLoginTenantWizardWindowTitle",
                u"vCenterLoginTenantWindowSubTitle", 65713);
}
PageInfo ReadOnlyNotice()
{
    return Page("TaskSettingsIsReadOnlyWizard", u"TaskWizardWindowEmptyTitle",
                u"TaskWizardWindowEmptySubTitle", 0);
}
PageInfo TenantNotice()
{
    return Page("TenantTaskSettingsIsNotAvailableIfNotVirtualServer", u"TaskWizardWindowEmptyTitle",
                u"TaskWizardWindowEmptySubTitle", 0);
}
PageInfo ProfileSummaryWizard()
{
    return Page("MainProfileSummaryWizard", u"mainProfileSummaryWizardWindowTitle",
                u"mainProfileSummaryWindowSubTitle", 58434);
}
PageInfo NodesTreeWizard(int32_t helpId)
{
    return Page("OdsNodesTreeWizard", u"ActionZoneWizardWindowTitle", u"ActionZoneWindowSubTitle",
                helpId);
}
PageInfo CheckAndPerformanceWizard()
{
    return Page("OdsCheckAndPerformanceWizard", u"CheckAndPerformanceWizardWindowTitle",
                u"CheckAndPerformanceWindowSubTitle", 59839);
}
PageInfo ExclusionsWizard()
{
    return Page("OdsExclusionsWizard", u"ExclusionsWizardWindowTitle", u"ExclusionsWindowSubTitle",
                58457);
}
PageInfo NodesTree(int32_t helpId)
{
    return Page("OdsNodesTree", u"ActionZoneWindowTitle", u"ActionZoneWindowSubTitle", helpId);
}
PageInfo CheckAndPerformance()
{
    return Page("OdsCheckAndPerformance", u"CheckAndPerformanceWindowTitle",
                u"CheckAndPerformanceWindowSubTitle", 59843);
}
PageInfo Exclusions()
{
    return Page("OdsExclusions", u"ExclusionsWindowTitle", u"ExclusionsWindowSubTitle", 59844);
}

} // namespace

void GroupPolicyPagesController::BuildPages()
{
    m_pagesInfo.Clear();
    const bool tenant = IsTenant();
    if (IsWizardPageType()) {
        if (tenant) {
            if (IsVirtualServer(m_intaroService))
                m_pagesInfo.AddPageInfo(LoginTenant());
            m_pagesInfo.AddPageInfo(ProfileSummaryWizard());
            m_pagesInfo.AddPageInfo(Page("TenantNMRAgreementWizard", u"NMRWizardWindowTitle",
                                         u"NMRWizardWindowSubTitle", 186239));
        } else {
            m_pagesInfo.AddPageInfo(Page("vCenterLogin", u"vCenterLoginWizardWindowTitle",
                                         u"vCenterLoginWindowSubTitle", 145557));
            m_pagesInfo.AddPageInfo(ProfileSummaryWizard());
            m_pagesInfo.AddPageInfo(Page("SnmpSettingsWizard", u"SnmpSettingsWizardWindowTitle",
                                         u"SnmpSettingsWizardWindowSubTitle", 57785));
            m_pagesInfo.AddPageInfo(Page("NMRAgreementWizard", u"NMRWizardWindowTitle",
                                         u"NMRWizardWindowSubTitle", 58435));
        }
        return;
    }

    m_pagesInfo.AddGroup(u"FileProtectionSettingsGroup");
    m_pagesInfo.AddPageInfo(Page("MainProfileSummary", u"mainProfileSummaryWindowTitle",
                                 u"mainProfileSummaryWindowSubTitle", 59785));
    m_pagesInfo.AddPageInfo(
        Page("ProfileList", u"ProfileListWindowTitle", u"ProfileListWindowSubTitle", 58394));
    if (tenant) {
        if (IsVirtualServer(m_intaroService))
            m_pagesInfo.AddPageInfo(
                Page("NodesTree", u"PolicyWindowTitle", u"PolicyWindowSubTitle", 179543));
        m_pagesInfo.AddGroup(u"");
        m_pagesInfo.AddPageInfo(Page("TenantNMRAgreementSettings", u"NMRSettingsWindowTitle",
                                     u"NMRSettingsWindowSubTitle", 77351));
        return;
    }

    m_pagesInfo.AddPageInfo(
        Page("NodesTree", u"PolicyWindowTitle", u"PolicyWindowSubTitle", 57951));
    m_pagesInfo.AddGroup(u"");
    if (IsFstec()) {
        Trace("OD: GroupPolicyPagesController: no network protection settings provided for FSTEC "
              "configuration");
    } else {
        m_pagesInfo.AddGroup(u"NetworkProtectionSettingsGroup");
        m_pagesInfo.AddPageInfo(Page("NetworkIpsIdsGeneralSettings",
                                     u"NetworkAttackBlockerGeneralSettingsWindowTitle",
                                     u"NetworkAttackBlockerGeneralSettingsWindowSubTitle", 58043));
        m_pagesInfo.AddPageInfo(Page("UrlFilteringSettings", u"UrlFilteringSettingsWindowTitle",
                                     u"UrlFilteringSettingsWindowSubTitle", 58456));
        m_pagesInfo.AddPageInfo(Page("PolicyOtherSettings", u"PolicyOtherWindowTitle",
                                     u"PolicyOtherWindowSubTitle", 81552));
        m_pagesInfo.AddPageInfo(Page("NetworkExcludeListSettings",
                                     u"NetworkFilterExcludeSettingsWindowTitle",
                                     u"NetworkFilterExcludeSettingsWindowSubTitle", 58442));
        m_pagesInfo.AddGroup(u"");
    }
    m_pagesInfo.AddPageInfo(Page("NMRAgreementSettings", u"NMRSettingsWindowTitle",
                                 u"NMRSettingsWindowSubTitle", 59834));
    m_pagesInfo.AddPageInfo(Page("SnmpSettingsSettings", u"SnmpSettingsWindowTitle",
                                 u"SnmpSettingsWindowSubTitle", 57789));
    m_pagesInfo.AddGroup(u"");
    m_pagesInfo.AddPageInfo(Page("BackupSettings", u"backupSettingsWindowTitle",
                                 u"backupSettingsWindowSubTitle", 61976));
}

void LocalPolicyPagesController::BuildPages()
{
    m_pagesInfo.Clear();
    if (IsTenant())
        return;
    m_pagesInfo.AddGroup(u"");
    m_pagesInfo.AddPageInfo(Page("SvmProp_VmList", u"SvmProp_VmListSettingsWindowTitle",
                                 u"SvmProp_VmListSettingsWindowSubtitle", 159781));
    m_pagesInfo.AddPageInfo(Page("SvmProp_BlockedIpList",
                                 u"SvmProp_BlockedIpListSettingsWindowTitle",
                                 u"SvmProp_BlockedIpListSettingsWindowSubtitle", 77350));
}

void ClasterConfiguratorPagesController::BuildPages()
{
    m_pagesInfo.Clear();
    if (IsTenant())
        return;
    m_pagesInfo.AddGroup(u"");
    m_pagesInfo.AddPageInfo(
        Page("VmStateList", u"VmListSettingsWindowTitle", u"VmListSettingsWindowSubtitle", 58455));
}

void OdsTaskPagesController::BuildPages()
{
    m_pagesInfo.Clear();
    const bool tenant = IsTenant();
    const bool virtualServer = IsVirtualServer(m_intaroService);
    if (IsExactlyWizard()) {
        if (IsRbacReadOnly()) {
            m_pagesInfo.AddPageInfo(ReadOnlyNotice());
        } else if (tenant && !virtualServer) {
            Trace("OD: OdsTaskPagesController: show fake window in wizard for tenant plugin if "
                  "this is not Wdx VirtualServer");
            m_pagesInfo.AddPageInfo(TenantNotice());
        } else if (tenant) {
            m_pagesInfo.AddPageInfo(LoginTenant());
            m_pagesInfo.AddPageInfo(NodesTreeWizard(65917));
            m_pagesInfo.AddPageInfo(CheckAndPerformanceWizard());
            m_pagesInfo.AddPageInfo(ExclusionsWizard());
        } else {
            m_pagesInfo.AddPageInfo(Page("vCenterLogin", u"vCenterLoginWizardWindowTitle",
                                         u"vCenterLoginWindowSubTitle", 58454));
            m_pagesInfo.AddPageInfo(NodesTreeWizard(59054));
            m_pagesInfo.AddPageInfo(CheckAndPerformanceWizard());
            m_pagesInfo.AddPageInfo(ExclusionsWizard());
        }
        return;
    }
    if (tenant && !virtualServer) {
        Trace("OD: OdsTaskPagesController: no settings provided for tenant plugin if this is not "
              "Wdx VirtualServer");
        return;
    }
    m_pagesInfo.AddGroup(u"");
    m_pagesInfo.AddPageInfo(NodesTree(tenant ? 159699 : 59841));
    m_pagesInfo.AddPageInfo(CheckAndPerformance());
    m_pagesInfo.AddPageInfo(Exclusions());
}

void OdsScanAllTaskPagesController::BuildPages()
{
    m_pagesInfo.Clear();
    const bool tenant = IsTenant();
    const bool virtualServer = IsVirtualServer(m_intaroService);
    if (IsExactlyWizard()) {
        if (IsRbacReadOnly()) {
            m_pagesInfo.AddPageInfo(ReadOnlyNotice());
        } else if (tenant && !virtualServer) {
            Trace("OD: OdsScanAllTaskPagesController: show fake window in wizard for tenant "
                  "plugin if this is not Wdx VirtualServer");
            m_pagesInfo.AddPageInfo(TenantNotice());
        } else {
            m_pagesInfo.AddPageInfo(CheckAndPerformanceWizard());
            m_pagesInfo.AddPageInfo(ExclusionsWizard());
        }
        return;
    }
    if (tenant && !virtualServer) {
        Trace("OD: OdsTaskPagesController: no settings provided for tenant plugin if this is not "
              "Wdx VirtualServer");
        return;
    }
    m_pagesInfo.AddGroup(u"");
    m_pagesInfo.AddPageInfo(CheckAndPerformance());
    m_pagesInfo.AddPageInfo(Exclusions());
}

void ReadOnlyNoticeTaskPagesController::BuildPages()
{
    m_pagesInfo.Clear();
    if (IsExactlyWizard() && IsRbacReadOnly())
        m_pagesInfo.AddPageInfo(ReadOnlyNotice());
}

} // namespace od
