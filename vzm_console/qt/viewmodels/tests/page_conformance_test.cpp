// The meta-objects of the pages' view models against the promised
// interfaces of their classes: names, types, access, notify signals and
// order, as forms and scripts bind them. One row per view-model class.
#include <testsupport/page_interfaces.h>

#include <qt/viewmodels/avprotection/av_protection_settings_view_model.h>
#include <qt/viewmodels/avprotection/scan_area_view_model.h>
#include <qt/viewmodels/avprotection/threat_types_view_model.h>
#include <qt/viewmodels/exclusions/exclusion_path_view_model.h>
#include <qt/viewmodels/exclusions/file_exclusion_list_view_model.h>
#include <qt/viewmodels/ods/ods_view_model.h>
#include <qt/viewmodels/ods/target_scan_item_view_model.h>
#include <qt/viewmodels/ods/target_scan_list_view_model.h>
#include <qt/viewmodels/profiles/new_profile_name_view_model.h>
#include <qt/viewmodels/profiles/profile_list_view_model.h>
#include <qt/viewmodels/profiles/profile_settings_view_model.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace framework::ui::conformance;

struct PageClass
{
    const QMetaObject* meta;
    const char* className;
};

const PageClass kPageClasses[] = {
    // Anti-malware settings and threat types.
    {&ui::AvProtectionSettingsViewModel::staticMetaObject, "ui::AvProtectionSettingsViewModel"},
    {&ui::ThreatTypesViewModel::staticMetaObject, "ui::ThreatTypesViewModel"},
    {&ui::ScanAreaViewModel::staticMetaObject, "ui::ScanAreaViewModel"},
    // File exclusions and the exclusion dialog.
    {&ui::FileExclusionListViewModel::staticMetaObject, "ui::FileExclusionListViewModel"},
    {&ui::ExclusionPathViewModel::staticMetaObject, "ui::ExclusionPathViewModel"},
    // The on-demand scan task's settings, its targets and the target dialog.
    {&ui::OdsViewModel::staticMetaObject, "ui::OdsViewModel"},
    {&ui::TargetScanListViewModel::staticMetaObject, "ui::TargetScanListViewModel"},
    {&ui::TargetScanItemViewModel::staticMetaObject, "ui::TargetScanItemViewModel"},
    // Protection profiles.
    {&ui::ProfileListViewModel::staticMetaObject, "ui::ProfileListViewModel"},
    {&ui::ProfileSettingsViewModel::staticMetaObject, "ui::ProfileSettingsViewModel"},
    {&ui::NewProfileNameViewModel::staticMetaObject, "ui::NewProfileNameViewModel"},
};

TEST(PageConformanceTest, EveryPageViewModelKeepsItsInterface)
{
    for (const PageClass& page : kPageClasses) {
        EXPECT_STREQ(page.className, page.meta->className());
        const ClassSpec* spec = FindPageInterface(page.className);
        ASSERT_NE(nullptr, spec) << page.className;
        std::string differences;
        for (const std::string& line : CheckConformance(*page.meta, *spec))
            differences += line + "\n";
        EXPECT_EQ("", differences) << page.className;
    }
}

} // namespace
