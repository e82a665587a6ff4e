// The network filter and its exclusion list: the row texts and the masks
// they give, validation that names the first bad row, a write back that
// takes the rows shown and refuses bad ones, the list's commands on a
// read-only page, the block time-out's range and the exclusion dialog.
#include "qt/viewmodels/networkprotectionsettings/tests/network_pages_test_support.h"

#include <qt/viewmodels/common/pyx_strings.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace networktest;
using vzm::network_protection::NetworkAddressInfo;
using vzm::network_protection::NetworkFilterExcludeItem;
using NetworkExcludeListTest = NetworkPagesTest;

// The key for the answer to the exclusion dialog in `answers`.
const char kDialog[] = "NetworkExcludeListSettings";

// Builds a stored exclusion directly, without the text parser, so that tests can compare the two.
// Four bytes make type 0, any other number type 1; the length is not checked. In these tests
// prefix 255 goes with an address written without "/", and vlanMatch 0 with "novlan", 2 with a
// given tag and 3 with "*".
NetworkFilterExcludeItem Exclusion(std::initializer_list<uint8_t> bytes, uint8_t prefix,
                                   uint8_t vlanMatch, uint16_t vlanTag, uint32_t action,
                                   const char16_t* comment)
{
    NetworkFilterExcludeItem item;
    item.addressMask.type = bytes.size() == 4 ? 0 : 1;
    for (uint8_t byte : bytes)
        item.addressMask.bytes.push_back(byte);
    item.addressMask.subnetBitsAmount = prefix;
    item.addressMask.vlanMatch = vlanMatch;
    item.addressMask.vlanTag = vlanTag;
    item.action = action;
    item.comment = comment;
    return item;
}

// One comparable line for a mask: bytes 10, 0, 0, 1 with prefix 255, match 2 and tag 7 give
// "0:10.0.0.1./255 2 7". The dot after the last byte is part of the format that the expected texts
// follow.
std::string Describe(const NetworkAddressInfo& mask)
{
    std::string text = std::to_string(mask.type) + ":";
    for (uint8_t byte : mask.bytes)
        text += std::to_string(byte) + ".";
    return text + "/" + std::to_string(mask.subnetBitsAmount) + " " +
           std::to_string(mask.vlanMatch) + " " + std::to_string(mask.vlanTag);
}

// The status of each row in list order, as left by the last check; nothing is checked here.
std::vector<int> Statuses(framework::ui::ITreeModel& list)
{
    std::vector<int> statuses;
    for (int row = 0; row < list.GetItemModel()->rowCount(); ++row)
        statuses.push_back(RowOf(list, row)->property("status").toInt());
    return statuses;
}

// A page over the default policy with the given exclusions, along with the list's view model and
// tree. The profile is shared with the page, so tests see write backs through Exclusions(); the
// three raw pointers refer to objects this class does not own.
class ExclusionPage
{
public:
    ExclusionPage(NetworkExcludeListTest& test, const std::vector<NetworkFilterExcludeItem>& items,
                  bool readOnly = false)
        : profile(test.ReadPolicy("default_policy"))
    {
        // The items go into the policy before MakePage, so that the page finds them when it first
        // fills its rows.
        for (const NetworkFilterExcludeItem& item : items)
            Exclusions().push_back(item);
        page = &test.MakePage(profile, readOnly);
        list = ExcludeList(*page);
        tree = &TreeOf(list, "AddressList");
        test.FollowCurrentRow(*tree);
    }
    // A reference into the live policy, not a snapshot: a test that wants the earlier state must
    // copy it.
    pyx::types::vector_t<NetworkFilterExcludeItem>& Exclusions()
    {
        return profile->Get()->netFilterSettings.excludeSettings.excludesList;
    }
    // Called by name because the list is held as a plain QObject. The result is not looked at, so
    // a misspelt slot would show only as failing expectations later.
    void Validate() { QMetaObject::invokeMethod(list, "UpdateDataValidity"); }
    int State() const { return list->property("ModelState").toInt(); }
    bool Valid() const { return list->property("IsDataValid").toBool(); }

    boost::shared_ptr<PolicyProfile> profile;
    Page* page = nullptr;
    QObject* list = nullptr;
    framework::ui::ITreeModel* tree = nullptr;
};

TEST_F(NetworkExcludeListTest, EachRowTextGivesItsStatusAndMask)
{
    struct Case
    {
        const char* text;
        int status;
        const char* mask; // Describe() of the stored mask, for Ok
    };
    const Case cases[] = {
        {"192.168.1.0/24 novlan", ResultCode::Ok, "0:192.168.1.0./24 0 0"},
        {"10.0.0.1 vlan 7", ResultCode::Ok, "0:10.0.0.1./255 2 7"},
        {"10.0.0.1 vlan *", ResultCode::Ok, "0:10.0.0.1./255 3 0"},
        {"10.0.0.1 vlan 4095", ResultCode::Ok, "0:10.0.0.1./255 1 4095"},
        {"10.0.0.1 vlan novlan", ResultCode::Ok, "0:10.0.0.1./255 0 0"},
        {"10.0.0.1", ResultCode::InvalidArgument, ""},
        {"10.0.0.1 VLAN 7", ResultCode::InvalidArgument, ""},
        {"10.0.0.1 vlan", ResultCode::InvalidArgument, ""},
        {"10.0.0.1 vlan 7 x", ResultCode::InvalidArgument, ""},
        {"10.0.0.1 vlan abc", ResultCode::InvalidArgument, ""},
        {"10.0.0.1 vlan 0", ResultCode::LessThan, ""},
        {"10.0.0.1 vlan 4096", ResultCode::MoreThan, ""},
        {"server1 novlan", ResultCode::NotMatched, ""},
        {"server1", ResultCode::NotMatched, ""},
        {"", ResultCode::InvalidArgument, ""},
        {" \t ", ResultCode::InvalidArgument, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        ExclusionPage page(*this, {Exclusion({10, 9, 9, 9}, 255, 0, 0, 2, u"kept")});
        EditRow(*page.tree, 0, "address", QString::fromUtf8(c.text));
        // Checked at once by the edit, and again by the validation.
        EXPECT_EQ(c.status, RowOf(*page.tree, 0)->property("status").toInt());
        page.Validate();
        EXPECT_EQ(c.status, RowOf(*page.tree, 0)->property("status").toInt());
        const bool ok = c.status == ResultCode::Ok;
        EXPECT_EQ(ok ? ResultCode::Ok : ResultCode::NotMatched, page.State());
        EXPECT_EQ(ok, page.Valid());
        page.page->OnSyncData();
        ASSERT_EQ(1u, page.Exclusions().size());
        EXPECT_EQ(ok ? c.mask : "0:10.9.9.9./255 0 0", Describe(page.Exclusions()[0].addressMask));
        // Editing the address must not disturb the other fields of the row.
        EXPECT_EQ(2u, page.Exclusions()[0].action);
        EXPECT_EQ(pyx::string16_t(u"kept"), page.Exclusions()[0].comment);
    }
}

TEST_F(NetworkExcludeListTest, MasksAreShownInTheirTextForm)
{
    // The reverse direction, from stored masks to texts. Prefix 255 is shown without a "/" part
    // while 24 and 64 are written out, and the run of zero bytes in the IPv6 address is shortened
    // to "::".
    ExclusionPage page(*this,
                       {Exclusion({192, 168, 1, 0}, 24, 0, 0, 0, u"Office"),
                        Exclusion({10, 0, 0, 1}, 255, 2, 7, 3, u"Сервер"),
                        Exclusion({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 64,
                                  3, 0, 1, u"")});
    const char* const texts[] = {"192.168.1.0/24 novlan", "10.0.0.1 vlan 7",
                                 "2001:db8::1/64 vlan *"};
    // The stored actions 0, 3 and 1 as UI values, in row order.
    const int actions[] = {NetworkFilterExcludeAction::UseDefaultAction,
                           NetworkFilterExcludeAction::AlwaysAllowThisSource,
                           NetworkFilterExcludeAction::DoNotCheckThisSource};
    for (int row = 0; row < 3; ++row) {
        QObject* data = RowOf(*page.tree, row);
        EXPECT_EQ(texts[row], data->property("address").toString());
        EXPECT_EQ(actions[row], data->property("excludeAction").toInt());
        EXPECT_EQ(ResultCode::Ok, data->property("status").toInt());
    }
    // The stored comment is UTF-16; text outside ASCII must come through the conversion unchanged.
    EXPECT_EQ(QString::fromUtf8("Сервер"), RowOf(*page.tree, 1)->property("comment").toString());
}

// Three rows, the second and the third bad: both marked, the second made
// current and opened, and neither the validation nor the write back
// changes the policy's list.
TEST_F(NetworkExcludeListTest, BadRowsAreMarkedTheFirstIsOpenedAndNothingIsWritten)
{
    ExclusionPage page(*this, {Exclusion({10, 0, 0, 1}, 255, 2, 7, 0, u"a"),
                               Exclusion({10, 0, 0, 2}, 255, 2, 7, 0, u"b"),
                               Exclusion({10, 0, 0, 3}, 255, 2, 7, 0, u"c")});
    // `auto` makes a copy here; a reference would follow the policy and compare it with itself.
    const auto before = page.Exclusions();
    // Row 1 loses its VLAN part and becomes InvalidArgument; row 2 gets a tag above 4095 and
    // becomes MoreThan.
    EditRow(*page.tree, 1, "address", "10.0.0.2");
    EditRow(*page.tree, 2, "address", "10.0.0.3 vlan 5000");
    // Editing resets the state until the next validation.
    EXPECT_EQ(ResultCode::Ok, page.State());
    EXPECT_TRUE(page.page->GetIsDataValid());

    // Created after the edits, so that only requests made by the validation are counted.
    QSignalSpy current(page.tree->GetItemModel(), SIGNAL(OnSetCurrentIndex(QModelIndex)));
    QSignalSpy edit(page.tree->GetItemModel(), SIGNAL(OnEditRequest(QModelIndex)));
    page.Validate();
    EXPECT_EQ(ResultCode::NotMatched, page.State());
    EXPECT_FALSE(page.page->GetIsDataValid());
    EXPECT_EQ((std::vector<int>{ResultCode::Ok, ResultCode::InvalidArgument, ResultCode::MoreThan}),
              Statuses(*page.tree));
    // One request although two rows are bad: only the first of them is made current and opened.
    ASSERT_EQ(1, current.count());
    EXPECT_EQ(1, current.at(0).at(0).value<QModelIndex>().row());
    ASSERT_EQ(1, edit.count());
    EXPECT_EQ(1, edit.at(0).at(0).value<QModelIndex>().row());

    // Drops earlier traces, so that the one found below comes from the write back. Its row number
    // counts from zero: row 1 is the second row.
    base.Clear();
    page.page->OnSyncData();
    EXPECT_TRUE(base.Traced("NetworkExcludeListViewModel: the exclusions are not written: row 1"));
    EXPECT_FALSE(page.page->GetIsDataValid());
    // A refused write leaves the page modified, so the edits are not taken as saved.
    EXPECT_TRUE(page.page->GetDataIsDirty());
    // Sizes are asserted first because the loop indexes both lists by the same number.
    ASSERT_EQ(before.size(), page.Exclusions().size());
    for (uint32_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(Describe(before[i].addressMask), Describe(page.Exclusions()[i].addressMask));

    // Correcting the rows lets the next write back through.
    EditRow(*page.tree, 1, "address", "10.0.0.2 vlan 8");
    EditRow(*page.tree, 2, "address", "10.0.0.3 vlan *");
    EXPECT_EQ(ResultCode::Ok, page.State());
    // No validation is called in between: the write back checks the corrected rows itself.
    page.page->OnSyncData();
    EXPECT_TRUE(page.page->GetIsDataValid());
    EXPECT_TRUE(page.list->property("DataIsSynchronised").toBool());
    EXPECT_EQ("0:10.0.0.2./255 2 8", Describe(page.Exclusions()[1].addressMask));
    EXPECT_EQ("0:10.0.0.3./255 3 0", Describe(page.Exclusions()[2].addressMask));
}

// The write back takes the rows shown, also when they were edited after
// the last validation or reloaded since.
TEST_F(NetworkExcludeListTest, TheWriteBackTakesTheRowsShown)
{
    ExclusionPage page(*this, {Exclusion({10, 0, 0, 1}, 255, 2, 7, 0, u"old")});
    page.Validate();
    EXPECT_TRUE(page.Valid());
    // The validation above succeeded on the old row. A write back that relied on it without
    // noticing this edit would store "old".
    EditRow(*page.tree, 0, "comment", "edited after the validation");
    page.page->OnSyncData();
    EXPECT_EQ(pyx::string16_t(u"edited after the validation"), page.Exclusions()[0].comment);

    // Changes the policy behind the page; OnUpdateData then replaces the rows, and with them
    // whatever was known about the earlier ones.
    page.Exclusions()[0].comment = u"changed outside";
    page.page->OnUpdateData();
    EXPECT_EQ("changed outside", RowOf(*page.tree, 0)->property("comment").toString());
    // Edits the action alone, so the comment written back must come from the reloaded row and not
    // from the rows before it.
    EditRow(*page.tree, 0, "excludeAction", NetworkFilterExcludeAction::DoNotBlockThisSource);
    page.page->OnSyncData();
    EXPECT_EQ(pyx::string16_t(u"changed outside"), page.Exclusions()[0].comment);
    EXPECT_EQ(2u, page.Exclusions()[0].action);
}

TEST_F(NetworkExcludeListTest, TheBlockTimeOutTakesTheWholeUnsignedRange)
{
    // 2147483648 is one more than a signed 32-bit integer holds and 4294967295 is the largest
    // unsigned one, so a detour through int on the way would show.
    for (uint value : {0u, 2147483648u, 4000000000u, 4294967295u}) {
        SCOPED_TRACE(value);
        ExclusionPage page(*this, {});
        Filter(*page.page)->setProperty("BlockTimeout", value);
        page.page->OnSyncData();
        EXPECT_EQ(value,
                  page.profile->Get()->netFilterSettings.blockerSettings.blockTimeoutSeconds);
        // The reload tests the way back, from the policy to the property.
        page.page->OnUpdateData();
        EXPECT_EQ(value, Filter(*page.page)->property("BlockTimeout").toUInt());
    }
}

TEST_F(NetworkExcludeListTest, ANewRowIsEmptyAndFailsItsValidation)
{
    ExclusionPage page(*this, {});
    EXPECT_EQ(0, page.list->property("Count").toInt());
    // A list without rows is valid.
    page.Validate();
    EXPECT_TRUE(page.Valid());

    QMetaObject::invokeMethod(page.list, "AddItem");
    ASSERT_EQ(1, page.tree->GetItemModel()->rowCount());
    // The same row object is read again after the validation, which marks rows in place and does
    // not rebuild them.
    QObject* row = RowOf(*page.tree, 0);
    EXPECT_EQ("", row->property("address").toString());
    EXPECT_EQ("", row->property("comment").toString());
    EXPECT_EQ(NetworkFilterExcludeAction::UseDefaultAction, row->property("excludeAction").toInt());
    EXPECT_TRUE(page.page->GetDataIsDirty());
    // Adding the row gives no error; its empty address is refused only now, with the status that
    // the empty text has among the row texts above.
    page.Validate();
    EXPECT_EQ(ResultCode::InvalidArgument, row->property("status").toInt());
    EXPECT_FALSE(page.Valid());
}

// On a read-only page the list follows: its commands change nothing and
// trace what refused them.
TEST_F(NetworkExcludeListTest, TheCommandsOfAReadOnlyListChangeNothing)
{
    ExclusionPage page(*this, {Exclusion({10, 0, 0, 1}, 255, 2, 7, 0, u"")}, true);
    EXPECT_TRUE(page.tree->GetIsReadOnly());
    // AddItem needs a row object to offer to the list. The child count shows that a refused one
    // does not stay behind with the view model.
    const size_t children = page.list->children().size();
    base.Clear();
    QMetaObject::invokeMethod(page.list, "AddItem");
    EXPECT_EQ(1, page.tree->GetItemModel()->rowCount());
    EXPECT_EQ(children, page.list->children().size());
    const auto added = base.Find("UI\tAddItem");
    ASSERT_EQ(1u, added.size());
    EXPECT_EQ(300u, added[0].level);
    // The trace must hold both the reason of the refusal and the expression that was refused, so
    // renaming the traced list breaks this test.
    EXPECT_NE(std::string::npos, added[0].text.find("boolean value or expression result is false"));
    EXPECT_NE(std::string::npos,
              added[0].text.find("m_AddressList->EditNewItem(CreateAddressListData())"));

    QMetaObject::invokeMethod(page.list, "EditItem");
    EXPECT_TRUE(base.Traced("UI\tEditItem: "));
    EXPECT_TRUE(base.Traced("m_AddressList->EditCurrentItem()"));
    // A refused command must not mark the page as modified.
    EXPECT_FALSE(page.page->GetDataIsDirty());
}

TEST_F(NetworkExcludeListTest, AnEditIsCheckedAtOnceAndTraced)
{
    ExclusionPage page(*this, {Exclusion({10, 0, 0, 1}, 255, 2, 7, 0, u""),
                               Exclusion({10, 0, 0, 2}, 255, 2, 7, 0, u"")});
    base.Clear();
    EditRow(*page.tree, 1, "address", "10.0.0.2 vlan 0");
    EXPECT_EQ(ResultCode::LessThan, RowOf(*page.tree, 1)->property("status").toInt());
    // The trace gives the column before the row: (0, 1) is column 0 of row 1, the row edited
    // above.
    const auto traced = base.Find("UI\tNetworkExcludeListViewModel::OnTreeDataChanged: (0, 1)");
    ASSERT_FALSE(traced.empty());
    EXPECT_EQ(700u, traced[0].level);
    // The state waits for the next validation.
    EXPECT_EQ(ResultCode::Ok, page.State());
}

// The exclusion dialog over a copy: nothing comes back unless it was
// accepted with another list; the copy starts from the rows shown, and rows
// that cannot be written keep it closed.
TEST_F(NetworkExcludeListTest, TheDialogStartsFromTheRowsShownAndHandsBackAChangedList)
{
    struct Case
    {
        const char* name;
        int result;
        const char* dialogComment; // set in the copy's first row, or none
        const char* pageComment;
        bool changed;
    };
    // The page's unsaved comment is "shown" when the dialog opens. It has to stay unless the
    // dialog is accepted with another text, and an accepted but equal list counts as no change.
    const Case cases[] = {
        {"accepted unchanged", 1, nullptr, "shown", false},
        {"accepted changed", 1, "from the dialog", "from the dialog", true},
        {"rejected", 0, "from the dialog", "shown", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExclusionPage page(*this, {Exclusion({10, 0, 0, 1}, 255, 2, 7, 0, u"stored")});
        // An unvalidated edit of the page reaches the copy.
        EditRow(*page.tree, 0, "comment", "shown");
        std::string seen;
        answers[kDialog] = [&](Dialog& dialog) {
            EXPECT_FALSE(dialog.parameters->m_properties.value("IsReadOnly").toBool());
            EXPECT_TRUE(dialog.parameters->m_properties.value("IsDialog").toBool());
            Page& copy = *static_cast<Page*>(dialog.model.get());
            framework::ui::ITreeModel& rows = TreeOf(ExcludeList(copy), "AddressList");
            // Read before the copy is edited, so it tells what the dialog started from: "shown",
            // not the stored "stored".
            seen = RowOf(rows, 0)->property("comment").toString().toStdString();
            if (c.dialogComment)
                EditRow(rows, 0, "comment", c.dialogComment);
            // Done for the rejected case as well, so what keeps the page's comment there is the
            // dialog's result.
            copy.OnSyncData();
            return c.result;
        };
        QSignalSpy changed(Filter(*page.page), SIGNAL(DataIsChanged()));
        QMetaObject::invokeMethod(Filter(*page.page), "OnExcludeSettingsListSettings");
        EXPECT_EQ("shown", seen);
        EXPECT_EQ(c.changed, changed.count() > 0);
        EXPECT_EQ(c.pageComment, RowOf(*page.tree, 0)->property("comment").toString());
        // Even when rejected the policy holds "shown" and not "stored", though the test never
        // writes the page back: the command stores the rows shown before it hands out the copy.
        EXPECT_EQ(QString::fromUtf8(c.pageComment),
                  framework::utils::PyxStringToQString(page.Exclusions()[0].comment));
        // Needed by the check after the loop as well, where an empty `dialogs` proves that no
        // dialog was opened.
        dialogs.clear();
    }

    ExclusionPage page(*this, {Exclusion({10, 0, 0, 1}, 255, 2, 7, 0, u"")});
    // A host name instead of an address gives NotMatched, so the rows cannot be written and the
    // command must stop before it opens the dialog.
    EditRow(*page.tree, 0, "address", "server1 novlan");
    base.Clear();
    QMetaObject::invokeMethod(Filter(*page.page), "OnExcludeSettingsListSettings");
    EXPECT_TRUE(dialogs.empty());
    const auto refused = base.Find("OnExcludeSettingsListSettings: refused");
    ASSERT_EQ(1u, refused.size());
    EXPECT_EQ(500u, refused[0].level);
    EXPECT_FALSE(page.Valid());
    EXPECT_EQ(ResultCode::NotMatched, RowOf(*page.tree, 0)->property("status").toInt());
}

// Reloads free the rows they replace.
TEST_F(NetworkExcludeListTest, TheRowObjectsStayConstantOverReloads)
{
    Page& page = MakePage(ReadPolicy("long_exclusion_list_policy"));
    QObject* lists[] = {ExcludeList(page), Rules(page)};
    // Rows already replaced but not yet deleted would still count as children, so they are dropped
    // before the reference counts are taken and again after each reload.
    DropDisposedRows();
    const int exclusions = lists[0]->children().size();
    const int rules = lists[1]->children().size();
    // Makes sure the policy really brings long lists; with empty ones the comparison below would
    // prove nothing.
    EXPECT_GT(exclusions, 200);
    EXPECT_GT(rules, 20);
    // The counts must match exactly after each reload, so a single row left behind fails at once,
    // and the printed number tells in which round.
    for (int i = 0; i < 100; ++i) {
        page.OnUpdateData();
        DropDisposedRows();
        ASSERT_EQ(exclusions, lists[0]->children().size()) << i;
        ASSERT_EQ(rules, lists[1]->children().size()) << i;
    }
}

} // namespace
