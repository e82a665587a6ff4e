#include <qt/viewmodels/avprotection/av_protection_settings_view_model.h>
#include <qt/viewmodels/avprotection/threat_types_view_model.h>

#include "qt/viewmodels/avprotection/tests/av_pages_test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace {

using vzm::profile_store::AvProtectionSettings;
using vzm::profile_store::AvScanSettings;
using Page = ui::AvProtectionSettingsViewModel;

class AvProtectionSettingsTest : public avtest::AvPagesTest
{
protected:
    // A page over `settings`, initialised (loaded and connected) unless
    // `connected` is false.
    std::unique_ptr<Page> MakePage(const AvProtectionSettings& settings, bool connected = true)
    {
        profile = ProfileOver(settings);
        auto page = std::make_unique<Page>(parameters, profile, nullptr);
        if (connected)
            page->Initialize();
        return page;
    }
    const AvProtectionSettings& Stored() const { return *profile->Get(); }

    boost::shared_ptr<framework::ui::CreationParameters> parameters = Parameters();
    boost::shared_ptr<framework::CProfile<AvProtectionSettings>> profile;
};

// The page's own emissions (no connections made): a filter lacking Virware
// or Trojware is stored, then completed, and the page reports one change.
TEST_F(AvProtectionSettingsTest, TheDetectFilterAlwaysKeepsVirwareAndTrojware)
{
    struct Case
    {
        int stored;
        int set;
        int result;
        int filterSignals;
        int dataSignals;
    };
    const Case cases[] = {
        {3, 0, 3, 2, 1}, {3, 4, 7, 2, 1}, {3, 3, 3, 0, 0}, {7, 5, 7, 2, 1}, {3, 63, 63, 1, 0},
    };
    for (const Case& c : cases) {
        auto page = MakePage(AvProtectionSettings(), false);
        page->SetDetectFilter(c.stored);
        QSignalSpy filter(page.get(), SIGNAL(DetectFilterChanged()));
        QSignalSpy data(page.get(), SIGNAL(DataIsChanged()));
        page->SetDetectFilter(c.set);
        EXPECT_EQ(c.result, page->GetDetectFilter()) << c.stored << " <- " << c.set;
        EXPECT_EQ(c.filterSignals, filter.count()) << c.stored << " <- " << c.set;
        EXPECT_EQ(c.dataSignals, data.count()) << c.stored << " <- " << c.set;
    }

    // A stored filter without the two loads with them and is written back
    // with them.
    AvProtectionSettings settings;
    settings.scanSettings.detectFilter = 4;
    auto page = MakePage(settings);
    EXPECT_EQ(7, page->property("DetectFilter").toInt());
    page->OnSyncData();
    EXPECT_EQ(7, Stored().scanSettings.detectFilter);
}

TEST_F(AvProtectionSettingsTest, TheSixFlagPropertiesFollowTheFilterAndNeverNotify)
{
    const char* const flags[] = {"VirwareDetectFilter", "TrojwareDetectFilter",
                                 "MalwareDetectFilter", "AdwareDetectFilter",
                                 "DialersDetectFilter", "OtherDetectFilter"};
    auto page = MakePage(AvProtectionSettings());
    for (const char* flag : flags) {
        const QMetaProperty property =
            page->metaObject()->property(page->metaObject()->indexOfProperty(flag));
        EXPECT_TRUE(property.isConstant()) << flag;
        EXPECT_FALSE(property.hasNotifySignal()) << flag;
        EXPECT_FALSE(page->setProperty(flag, false)) << flag;
    }
    for (int filter : {3, 3 | 4, 3 | 8 | 32, 63, 3 | 16}) {
        page->SetDetectFilter(filter);
        for (int bit = 0; bit < 6; ++bit)
            EXPECT_EQ((filter & (1 << bit)) != 0, page->property(flags[bit]).toBool())
                << filter << " " << flags[bit];
    }
}

// Every plain field reaches its own property and comes back into its own
// field; nmrMode is not the page's.
TEST_F(AvProtectionSettingsTest, EveryFieldLoadsIntoItsPropertyAndStoresBack)
{
    struct Field
    {
        const char* property;
        std::function<QVariant(const AvScanSettings&)> read;
        QVariant loaded;
        QVariant edited;
    };
    AvScanSettings scan;
    scan.scanArchives = true;
    scan.scanSfx = true;
    scan.scanMailBases = true;
    scan.scanOLE = true;
    scan.enablePackedObjectsSizeLimit = true;
    scan.packedObjectsSizeLimit = 11;
    scan.objectScanTimeLimit = 22;
    scan.maxRecursionDepth = 33;
    scan.stopProcessingOnFirstDetect = true;
    scan.detectFilter = 3 | 16;
    scan.nmrMode = 5;
    const std::vector<Field> fields = {
        {"ScanArchives", [](const AvScanSettings& s) { return QVariant(s.scanArchives); }, true,
         false},
        {"TryDeleteContainer",
         [](const AvScanSettings& s) { return QVariant(s.tryDeleteContainer); }, false, true},
        {"ScanSfx", [](const AvScanSettings& s) { return QVariant(s.scanSfx); }, true, false},
        {"ScanPacked", [](const AvScanSettings& s) { return QVariant(s.scanPacked); }, false, true},
        {"ScanMailBases", [](const AvScanSettings& s) { return QVariant(s.scanMailBases); }, true,
         false},
        {"ScanPlainMail", [](const AvScanSettings& s) { return QVariant(s.scanPlainMail); }, false,
         true},
        {"ScanOLE", [](const AvScanSettings& s) { return QVariant(s.scanOLE); }, true, false},
        {"TreatMultiplePackedAsMalware",
         [](const AvScanSettings& s) { return QVariant(s.treatMultiplePackedAsMalware); }, false,
         true},
        {"EnablePackedObjectsSizeLimit",
         [](const AvScanSettings& s) { return QVariant(s.enablePackedObjectsSizeLimit); }, true,
         false},
        {"PackedObjectsSizeLimit",
         [](const AvScanSettings& s) { return QVariant(int(s.packedObjectsSizeLimit)); }, 11, 44},
        {"EnableHeuristic", [](const AvScanSettings& s) { return QVariant(s.enableHeuristic); },
         false, true},
        {"EnableObjectScanTimeLimit",
         [](const AvScanSettings& s) { return QVariant(s.enableObjectScanTimeLimit); }, false,
         true},
        {"ObjectScanTimeLimit",
         [](const AvScanSettings& s) { return QVariant(int(s.objectScanTimeLimit)); }, 22, 55},
        {"MaxRecursionDepth",
         [](const AvScanSettings& s) { return QVariant(int(s.maxRecursionDepth)); }, 33, 66},
        {"StopProcessingOnFirstDetect",
         [](const AvScanSettings& s) { return QVariant(s.stopProcessingOnFirstDetect); }, true,
         false},
        {"DetectFilter", [](const AvScanSettings& s) { return QVariant(int(s.detectFilter)); },
         3 | 16, 3 | 4 | 8},
    };
    AvProtectionSettings settings;
    settings.scanSettings = scan;
    auto page = MakePage(settings);
    for (const Field& field : fields)
        EXPECT_EQ(field.loaded, page->property(field.property)) << field.property;
    EXPECT_FALSE(page->GetDataIsDirty()) << "a load is no edit";

    QSignalSpy changed(page.get(), SIGNAL(DataIsChanged()));
    for (const Field& field : fields)
        EXPECT_TRUE(page->setProperty(field.property, field.edited)) << field.property;
    EXPECT_EQ(static_cast<int>(fields.size()), changed.count()) << "one change per property";
    page->OnSyncData();
    for (const Field& field : fields)
        EXPECT_EQ(field.edited, field.read(Stored().scanSettings)) << field.property;
    EXPECT_EQ(5u, Stored().scanSettings.nmrMode);
}

// The mapped fields, product value to UI value on load and back on store.
// A stored value the UI cannot show loads as the mapper's default with one
// trace line and survives an apply without edits; an edit writes the
// edited value's product value.
TEST_F(AvProtectionSettingsTest, MappedFieldsShowTheirUiValueAndKeepWhatTheUiCannotShow)
{
    struct Access
    {
        const char* property;
        std::function<uint32_t&(AvProtectionSettings&)> field;
    };
    const Access scanLevel{"ScanLevel",
                           [](AvProtectionSettings& s) -> uint32_t& { return s.scanLevel; }};
    const Access heuristic{"HeuristicLevel", [](AvProtectionSettings& s) -> uint32_t& {
                               return s.scanSettings.heuristicLevel;
                           }};
    const Access action{"ActionForInfected",
                        [](AvProtectionSettings& s) -> uint32_t& { return s.actions.forInfected; }};
    const Access offline{"ActionForInfectedOffline", [](AvProtectionSettings& s) -> uint32_t& {
                             return s.actions.forInfectedOffline;
                         }};
    struct Case
    {
        const Access* access;
        uint32_t stored;
        int shown;
        bool traced;
        int edited;
        uint32_t written;
    };
    const Case cases[] = {
        {&scanLevel, 0xFFFFFFFFu, AvScanLevelType::Custom, false, AvScanLevelType::High, 2},
        {&scanLevel, 2, AvScanLevelType::High, false, AvScanLevelType::Custom, 0xFFFFFFFFu},
        {&scanLevel, 0, AvScanLevelType::Low, false, AvScanLevelType::Medium, 1},
        {&scanLevel, 9, AvScanLevelType::Custom, true, AvScanLevelType::Low, 0},
        {&heuristic, 2, HeuristicLevelType::High, false, HeuristicLevelType::Medium, 1},
        {&heuristic, 7, HeuristicLevelType::Low, true, HeuristicLevelType::High, 2},
        {&action, 4, ActionForInfectedType::Delete, false, ActionForInfectedType::Block, 5},
        {&action, 0, ActionForInfectedType::Auto, false, ActionForInfectedType::Delete, 4},
        {&action, 3, ActionForInfectedType::Auto, true, ActionForInfectedType::DisinfectOrBlock, 1},
        {&offline, 5, ActionForInfectedType::Block, false, ActionForInfectedType::Auto, 0},
        {&offline, 6, ActionForInfectedType::Auto, true, ActionForInfectedType::DisinfectOrDelete,
         2},
    };
    for (const Case& c : cases) {
        const std::string name =
            std::string(c.access->property) + " stored " + std::to_string(c.stored);
        AvProtectionSettings settings;
        c.access->field(settings) = c.stored;
        services.host.Clear();
        auto page = MakePage(settings);
        EXPECT_EQ(c.shown, page->property(c.access->property).toInt()) << name;
        EXPECT_EQ(c.traced, services.host.Traced("Mappers: Mapping for value ")) << name;

        page->OnSyncData();
        AvProtectionSettings stored = Stored();
        EXPECT_EQ(c.stored, c.access->field(stored)) << name << ": apply without edits";

        // Picking the shown value again is no edit either.
        page->setProperty(c.access->property, c.shown == 0 ? 1 : 0);
        page->setProperty(c.access->property, c.shown);
        page->OnSyncData();
        stored = Stored();
        EXPECT_EQ(c.stored, c.access->field(stored)) << name << ": the shown value picked again";

        page->setProperty(c.access->property, c.edited);
        page->OnSyncData();
        stored = Stored();
        EXPECT_EQ(c.written, c.access->field(stored)) << name << ": edited";
    }
}

// The threat-types dialog over a clone: only an accepted dialog that
// changed something reaches the page's profile, which then reloads.
class EditThreatTypesTest : public AvProtectionSettingsTest
{
protected:
    EditThreatTypesTest()
    {
        views.manager->make = [this](const std::string&,
                                     const boost::shared_ptr<framework::ui::CreationParameters>& p,
                                     const boost::shared_ptr<framework::ui::IView>& parent) {
            boost::shared_ptr<QObject> made;
            ui::ThreatTypesViewModelFactory().Create(made, p);
            dialog = boost::dynamic_pointer_cast<ui::ThreatTypesViewModel>(made);
            dialog->Initialize();
            auto view = boost::make_shared<uitest::FakeView>(made, parent);
            view->modalResult = result;
            // The dialog's OK commits its view model before it closes.
            view->onModal = [this] {
                if (answer)
                    answer(*dialog);
                if (result == 1)
                    dialog->OnSyncData();
            };
            return view;
        };
    }
    std::unique_ptr<Page> Opened(const AvProtectionSettings& settings)
    {
        auto page = MakePage(settings);
        page->SetDialog(pageView);
        return page;
    }

    uitest::ScopedViewManager views;
    boost::shared_ptr<uitest::FakeView> pageView = boost::make_shared<uitest::FakeView>();
    boost::shared_ptr<ui::ThreatTypesViewModel> dialog;
    std::function<void(ui::ThreatTypesViewModel&)> answer;
    int result = 1;
};

TEST_F(EditThreatTypesTest, AnAcceptedChangeIsCopiedBackAndReloaded)
{
    AvProtectionSettings settings;
    settings.scanSettings.detectFilter = 3;
    settings.actions.forInfected = 6;
    auto page = Opened(settings);
    page->SetScanArchives(true); // pending: synced before the dialog opens
    answer = [](ui::ThreatTypesViewModel& d) {
        EXPECT_FALSE(d.GetIsReadOnly());
        d.SetMalware(true);
        d.SetTreatMultiplePackedAsMalware(true);
    };
    QSignalSpy filter(page.get(), SIGNAL(DetectFilterChanged()));
    page->EditThreatTypes();

    ASSERT_EQ(1u, views.manager->calls.size());
    const auto& call = views.manager->calls[0];
    EXPECT_EQ("ThreatTypes", call.windowId);
    EXPECT_EQ(pageView, call.parent);
    EXPECT_NE(profile, call.parameters->GetProfile()) << "the dialog edits a clone";
    EXPECT_EQ(QVariant(false), call.parameters->m_properties.value("IsReadOnly"));
    EXPECT_TRUE(framework::ProfileCast<AvProtectionSettings>(call.parameters->GetProfile())
                    ->Get()
                    ->scanSettings.scanArchives);

    EXPECT_EQ(7, Stored().scanSettings.detectFilter);
    EXPECT_TRUE(Stored().scanSettings.treatMultiplePackedAsMalware);
    EXPECT_TRUE(Stored().scanSettings.scanArchives);
    EXPECT_EQ(6u, Stored().actions.forInfected) << "a value the UI cannot show survives";
    EXPECT_EQ(7, page->GetDetectFilter());
    EXPECT_TRUE(page->GetMalwareDetectFilter());
    EXPECT_TRUE(page->GetTreatMultiplePackedAsMalware());
    EXPECT_EQ(1, filter.count());
}

TEST_F(EditThreatTypesTest, AcceptedUnchangedRejectedAndFailedLeaveTheProfile)
{
    struct Case
    {
        const char* name;
        int result;
        bool edits;
        bool windowMade;
    };
    const Case cases[] = {
        {"accepted without a change", 1, false, true},
        {"rejected", 0, true, true},
        {"failed", -1, true, true},
        {"no window", 1, true, false},
    };
    for (const Case& c : cases) {
        AvProtectionSettings settings;
        settings.scanSettings.detectFilter = 3 | 8;
        auto page = Opened(settings);
        page->OnSyncData();
        const AvProtectionSettings* before = profile->Get();
        result = c.result;
        answer = [&c](ui::ThreatTypesViewModel& d) {
            if (c.edits) {
                d.SetAdware(false);
                d.SetOther(true);
                d.OnSyncData(); // even a synced clone stays the dialog's
            }
        };
        auto make = views.manager->make;
        if (!c.windowMade)
            views.manager->make = nullptr;
        QSignalSpy changed(page.get(), SIGNAL(DataIsChanged()));
        page->EditThreatTypes();
        views.manager->make = make;

        EXPECT_EQ(before, profile->Get()) << c.name << ": nothing copied";
        EXPECT_EQ(3 | 8, Stored().scanSettings.detectFilter) << c.name;
        EXPECT_EQ(3 | 8, page->GetDetectFilter()) << c.name;
        EXPECT_EQ(0, changed.count()) << c.name;
    }
    EXPECT_TRUE(services.host.Traced("UI: Failed to create dialog: ThreatTypes"));
}

TEST_F(EditThreatTypesTest, AReadOnlyPageOpensAReadOnlyDialog)
{
    parameters->SetProperty("IsReadOnly", true);
    auto page = Opened(AvProtectionSettings());
    bool dialogReadOnly = false;
    answer = [&dialogReadOnly](ui::ThreatTypesViewModel& d) { dialogReadOnly = d.GetIsReadOnly(); };
    page->EditThreatTypes();
    ASSERT_EQ(1u, views.manager->calls.size());
    EXPECT_EQ(QVariant(true), views.manager->calls[0].parameters->m_properties.value("IsReadOnly"));
    EXPECT_TRUE(dialogReadOnly);
}

} // namespace
