// The VM list's texts: the enumeration tables, the fallbacks, the bases age
// in words, and the container that keeps the rows' stored texts in the
// language of its last localizer.
#include <qt/viewmodels/vmstatelist/vmlistrows/vm_list_loc_helper.h>

#include "framework/tests/service_host_fixture.h"
#include <framework/ui/base/tests/ui_test_support.h>
#include <qt/viewmodels/vmstatelist/tests/vm_list_test_support.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace {

using ui::vmlist_detail::FormatTimeDelta;
using ui::vmlist_detail::NetworkConnectionStatus;
using ui::vmlist_detail::VmListItem;
using ui::vmlist_detail::VmListItemContainer;
using ui::vmlist_detail::VmListLocHelper;
using vmlisttest::ListLocalizer;

// Signed, like the item's age, so that the cases can be written as plain differences such as kDay
// - 1.
constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 24 * kHour;

// The test framework builds a new fixture for each test, so a test may change m_en's table without
// touching the others.
class VmListLocHelperTest : public ::testing::Test
{
protected:
    VmListLocHelperTest() { uitest::EnsureCoreApplication(); }

    // Finds the traces that match the prefix and then clears all recorded traces, those of other
    // prefixes too. A second call therefore sees only what was traced since the first.
    std::vector<vzm_test::TraceEntry> Traces(const std::string& prefix)
    {
        // The result is a vector of its own, so it survives the Clear() that follows.
        std::vector<vzm_test::TraceEntry> found = m_base.Find("UI\t" + prefix);
        m_base.Clear();
        return found;
    }

    // Only the age is set; everything else keeps the defaults of a new item.
    static VmListItem Item(int64_t age)
    {
        VmListItem item;
        item.baseDateAge = age;
        return item;
    }

    hosttest::ScopedEnvironmentService m_environment;
    vzm_test::ScopedBaseServices m_base;
    ListLocalizer m_en;
};

// The number is the age divided by the unit and rounded down, with months of 30 days and years of
// 365. 364 days give 364 / 30 = 12 months, because years start only at 365 days; 729 days are
// still 1 year.
TEST_F(VmListLocHelperTest, TheAgeIsInTheLargestWholeUnit)
{
    struct Case
    {
        int64_t seconds;
        const char* text;
    };
    // The cases come in pairs on both sides of a border, so an off-by-one in a comparison shows up
    // at once.
    const Case cases[] = {
        {0, "en:less than an hour"}, {kHour - 1, "en:less than an hour"},
        {kHour, "en:hours 1"},       {kDay - 1, "en:hours 23"},
        {kDay, "en:days 1"},         {30 * kDay - 1, "en:days 29"},
        {30 * kDay, "en:months 1"},  {364 * kDay, "en:months 12"},
        {365 * kDay, "en:years 1"},  {729 * kDay, "en:years 1"},
        {730 * kDay, "en:years 2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QString(c.text), FormatTimeDelta(m_en.localizer, uint64_t(c.seconds)))
            << c.seconds;
    // The greatest age there is still has its years.
    EXPECT_EQ(QString("en:years 584942417355"), FormatTimeDelta(m_en.localizer, UINT64_MAX));
}

TEST_F(VmListLocHelperTest, TheAgeTextKnowsAMissingDateAndADateAhead)
{
    const VmListLocHelper helper(m_en.localizer);
    EXPECT_EQ(QString("en:no bases"), helper.GetBaseDateText(Item(-1)));
    // A negative age that is not the mark of a missing date is a date ahead
    // of the clock: as fresh as bases can be.
    EXPECT_EQ(QString("en:less than an hour"), helper.GetBaseDateText(Item(-2)));
    // The lowest value has no positive counterpart in 64 bits, so negating it would overflow. It
    // has to be treated as a date ahead without being negated.
    EXPECT_EQ(QString("en:less than an hour"), helper.GetBaseDateText(Item(INT64_MIN)));
    EXPECT_EQ(QString("en:days 3"), helper.GetBaseDateText(Item(3 * kDay)));
}

TEST_F(VmListLocHelperTest, EveryTableValueHasItsText)
{
    const VmListLocHelper helper(m_en.localizer);
    // A setter, a getter and the expected text make one case, so any field can be paired with any
    // of the helper's getters.
    struct Case
    {
        std::function<void(VmListItem&)> set;
        std::function<QString(const VmListItem&)> get;
        const char* text;
    };
    // The getters hold the helper by reference, so it has to outlive the table of cases.
    const auto svm = [&](const VmListItem& i) { return helper.GetSvmConnectionStatusText(i); };
    const auto net = [&](const VmListItem& i) {
        return helper.GetNetworkSvmConnectionStatusText(i);
    };
    const auto nsx = [&](const VmListItem& i) { return helper.GetNsxProtectableStatusText(i); };
    const auto netNsx = [&](const VmListItem& i) {
        return helper.GetNetworkNsxProtectableStatusText(i);
    };
    const auto platform = [&](const VmListItem& i) { return helper.GetVmPlatformTypeText(i); };
    const auto profile = [&](const VmListItem& i) {
        return helper.GetProtectionProfileNameText(i);
    };
    // The outer lambda takes the value and returns the setter. The setter must capture it by
    // value, because the parameter is gone by the time the loop calls it.
    const auto availability = [](AvailabilityStatus::Type v) {
        return [v](VmListItem& i) { i.svmConnectionStatus = v; };
    };
    const auto connection = [](NetworkConnectionStatus::Type v) {
        return [v](VmListItem& i) { i.networkConnectionStatus = v; };
    };
    // Sets the file field and the network field together, so the same setter serves both getters.
    // These share one set of texts, and the cases below divide its four values between them.
    const auto nsxValue = [](NsxProtectableStatusType::Type v) {
        return [v](VmListItem& i) {
            i.nsxProtectableStatus = v;
            i.networkNsxProtectableStatus = v;
        };
    };
    const auto platformValue = [](VmPlatformType::Type v) {
        return [v](VmListItem& i) { i.platformType = v; };
    };
    // Captures the name as a pointer, which holds because the callers pass string literals.
    const auto profileValue = [](ProtectionProfileType::Type v, const char* name = "") {
        return [v, name](VmListItem& i) {
            i.protectionProfileType = v;
            i.protectionProfileName = QString::fromUtf8(name);
        };
    };
    // A profile's stored name counts only for Custom: "ignored" must not show up for Unassigned.
    const Case cases[] = {
        {availability(AvailabilityStatus::Unknown), svm, "en:svm unknown"},
        {availability(AvailabilityStatus::Unavailable), svm, "en:svm unavailable"},
        {availability(AvailabilityStatus::Available), svm, "en:svm available"},
        {availability(AvailabilityStatus::Online), svm, "en:svm online"},
        {connection(NetworkConnectionStatus::UndefinedUnknown), net, "en:net unknown"},
        {connection(NetworkConnectionStatus::NotProtectedUnknown), net, "en:net not protected"},
        {connection(NetworkConnectionStatus::ProtectedNormal), net, "en:net normal"},
        {connection(NetworkConnectionStatus::ProtectedMirrored), net, "en:net mirrored"},
        {nsxValue(NsxProtectableStatusType::Undefined), nsx, "en:nsx undefined"},
        {nsxValue(NsxProtectableStatusType::NotApplicable), nsx, "en:nsx not applicable"},
        {nsxValue(NsxProtectableStatusType::NotProtectable), netNsx, "en:nsx not protectable"},
        {nsxValue(NsxProtectableStatusType::Protectable), netNsx, "en:nsx protectable"},
        {platformValue(VmPlatformType::Undefined), platform, "en:platform undefined"},
        {platformValue(VmPlatformType::Desktop), platform, "en:desktop"},
        {platformValue(VmPlatformType::Server), platform, "en:server"},
        {profileValue(ProtectionProfileType::Unassigned, "ignored"), profile, "en:unassigned"},
        {profileValue(ProtectionProfileType::Root), profile, "en:root"},
        {profileValue(ProtectionProfileType::Unprotected), profile, "en:unprotected"},
        {profileValue(ProtectionProfileType::ProtectionDisabled), profile, "en:disabled"},
        // A custom profile by its own name, also when that is empty.
        {profileValue(ProtectionProfileType::Custom, "Web servers"), profile, "Web servers"},
        {profileValue(ProtectionProfileType::Custom), profile, ""},
    };
    for (const Case& c : cases) {
        // A new item for each case, so that no value set by an earlier one can satisfy a later
        // check.
        VmListItem item;
        c.set(item);
        EXPECT_EQ(QString(c.text), c.get(item));
    }
    // A known value never traces, and the empty name of a custom profile is a valid answer, not a
    // miss.
    EXPECT_TRUE(m_base.Traces().empty());
}

TEST_F(VmListLocHelperTest, AValueOutsideATableTracesAtEveryRequestAndShowsNothing)
{
    const VmListLocHelper helper(m_en.localizer);
    VmListItem item;
    // One item can carry all the wrong numbers, because each getter reads only its own field. The
    // two NSX fields get different numbers, 4 and 17, so the trace tells which of them was read.
    item.svmConnectionStatus = AvailabilityStatus::Type(4);
    item.networkConnectionStatus = NetworkConnectionStatus::Type(-1);
    item.nsxProtectableStatus = NsxProtectableStatusType::Type(4);
    item.networkNsxProtectableStatus = NsxProtectableStatusType::Type(17);
    item.platformType = VmPlatformType::Type(5);
    item.protectionProfileType = ProtectionProfileType::Type(9);
    struct Case
    {
        // The getters below spell out the reference as their return type. Without it the lambda
        // would return a copy, and this function type would hand out a reference to a string
        // already destroyed.
        std::function<const QString&()> get;
        const char* prefix;
        const char* value;
    };
    const Case cases[] = {
        {[&]() -> const QString& { return helper.GetSvmConnectionStatusText(item); },
         "SvmConnectionStatusLocMapper: ", "4"},
        {[&]() -> const QString& { return helper.GetNetworkSvmConnectionStatusText(item); },
         "NetworkConnectionStatusLocMapper: ", "-1"},
        {[&]() -> const QString& { return helper.GetNsxProtectableStatusText(item); },
         "NsxProtectableStatusLocMapper: ", "4"},
        {[&]() -> const QString& { return helper.GetNetworkNsxProtectableStatusText(item); },
         "NsxProtectableStatusLocMapper: ", "17"},
        {[&]() -> const QString& { return helper.GetVmPlatformTypeText(item); },
         "VmPlatformLocMapper: ", "5"},
        {[&]() -> const QString& { return helper.GetProtectionProfileNameText(item); },
         "ProtectionProfileLocMapper: ", "9"},
    };
    // Starts the count after the helper is built, so only the requests below are seen.
    m_base.Clear();
    for (const Case& c : cases) {
        // The second request shows that a miss is not remembered: it traces again and is empty
        // again.
        for (int request = 0; request < 2; ++request)
            EXPECT_TRUE(c.get().isEmpty()) << c.prefix;
        // Takes the traces and clears them. The two NSX cases need this, since they share a prefix
        // and would otherwise count each other's traces.
        const auto traced = Traces(c.prefix);
        ASSERT_EQ(2u, traced.size()) << c.prefix;
        for (const auto& line : traced) {
            EXPECT_EQ(300u, line.level);
            // Checks the number and the wording up to the table's name, which may be anything.
            EXPECT_NE(std::string::npos, line.text.find(std::string("Mapping for value ") +
                                                        c.value + " is not defined in "))
                << line.text;
        }
    }
}

TEST_F(VmListLocHelperTest, EmptyValuesShowTheFallbacks)
{
    const VmListLocHelper helper(m_en.localizer);
    VmListItem item;
    EXPECT_EQ(QString("en:no tenant"), helper.GetTenantNameText(item));
    EXPECT_EQ(QString("en:no scan"), helper.GetLastOdsScanText(item));
    // The same helper and item are used again, so the choice between value and fallback is made at
    // each request and not stored.
    item.tenantName = "Tenant 2";
    item.lastOdsScanText = "3/5/24 2:06 PM";
    EXPECT_EQ(QString("Tenant 2"), helper.GetTenantNameText(item));
    EXPECT_EQ(QString("3/5/24 2:06 PM"), helper.GetLastOdsScanText(item));
}

// The helper fetches its fixed texts when it is built, and the getters only pick from them. A
// change in the dictionary is thus seen only by helpers made later.
TEST_F(VmListLocHelperTest, TheFixedTextsAreLocalizedOncePerHelper)
{
    const VmListLocHelper helper(m_en.localizer);
    // The 19 are 4 connection, 4 network connection, 4 NSX, 3 platform and 4 profile texts; the 3
    // are the texts for no tenant, no scan and no bases. The five age texts are not among them, as
    // they take a number.
    const size_t asked = m_en.table->asked.size();
    // 19 enumeration texts and 3 fallbacks.
    EXPECT_EQ(22u, asked);
    VmListItem item;
    for (int i = 0; i < 3; ++i) {
        helper.GetSvmConnectionStatusText(item);
        helper.GetTenantNameText(item);
    }
    EXPECT_EQ(asked, m_en.table->asked.size());
    // A key that the dictionary lacks stays empty.
    m_en.table->texts.erase(u"VmList_VmPlatformType_Server");
    // Must be built after the erase, because the first helper already holds the server text.
    const VmListLocHelper without(m_en.localizer);
    item.platformType = VmPlatformType::Server;
    EXPECT_TRUE(without.GetVmPlatformTypeText(item).isEmpty());
}

// The container stores the age text in each item and rewrites it from baseDateAge when it gets a
// localizer. Items that arrive later are written on arrival.
TEST_F(VmListLocHelperTest, TheContainerKeepsTheStoredTextsInItsLanguage)
{
    VmListItemContainer container;
    EXPECT_EQ(nullptr, container.GetLocHelper());

    // Without a helper the items come as they are.
    QVector<VmListItem> rows(2);
    rows[0].baseDateAge = 2 * kDay;
    rows[1].baseDateAge = -1;
    rows[1].baseDateText = "as it came";
    for (VmListItem& row : rows)
        row.container = &container;
    // Exchanges the caller's vector with the container's: the caller is left with the previous
    // items, here none.
    container.SetItems(rows);
    EXPECT_TRUE(rows.isEmpty()); // the previous items come back
    ASSERT_EQ(2, container.items.size());
    EXPECT_TRUE(container.items[0].baseDateText.isEmpty());
    EXPECT_EQ(QString("as it came"), container.items[1].baseDateText);

    container.SetLocalizer(m_en.localizer);
    ASSERT_NE(nullptr, container.GetLocHelper());
    // 2 * kDay gives "days 2". The text "as it came" in the other item is overwritten as well,
    // since the age is what counts.
    EXPECT_EQ(QString("en:days 2"), container.items[0].baseDateText);
    EXPECT_EQ(QString("en:no bases"), container.items[1].baseDateText);

    // Another language rewrites every text; a copy taken before keeps its own.
    const QVector<VmListItem> copy = container.items;
    ListLocalizer ru(u"ru");
    container.SetLocalizer(ru.localizer);
    EXPECT_EQ(QString("ru:days 2"), container.items[0].baseDateText);
    EXPECT_EQ(QString("ru:no bases"), container.items[1].baseDateText);
    EXPECT_EQ(QString("ru:svm unknown"),
              container.GetLocHelper()->GetSvmConnectionStatusText(container.items[0]));
    EXPECT_EQ(QString("en:days 2"), copy[0].baseDateText);

    // New items are computed with the helper they find, which stays.
    const boost::shared_ptr<VmListLocHelper> helper = container.GetLocHelper();
    QVector<VmListItem> next(1);
    next[0].baseDateAge = 400 * kDay;
    // 400 days are 400 / 365 = 1 whole year, in the language of the localizer set last. The two
    // previous items come back in `next`.
    container.SetItems(next);
    EXPECT_EQ(2, next.size());
    EXPECT_EQ(QString("ru:years 1"), container.items[0].baseDateText);
    EXPECT_EQ(helper, container.GetLocHelper());
}

TEST_F(VmListLocHelperTest, ALocalizerOnAnEmptyContainerOnlyInstallsTheHelper)
{
    VmListItemContainer container;
    container.SetLocalizer(m_en.localizer);
    EXPECT_NE(nullptr, container.GetLocHelper());
    EXPECT_TRUE(container.items.isEmpty());
    // The same localizer again gives a new helper.
    const auto first = container.GetLocHelper();
    container.SetLocalizer(m_en.localizer);
    EXPECT_NE(first, container.GetLocHelper());
}

} // namespace
