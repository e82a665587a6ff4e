#include <qt/viewmodels/snmp/snmp_view_model.h>

#include "qt/viewmodels/policy/tests/policy_pages_test_support.h"

#include <framework/ui/base/itree_model.h>

#include <pyx/contracts.h>

#include <QItemSelectionModel>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using policytest::CAutoPtr;
using policytest::Difference;
using ui::SnmpViewModel;
using Strings = std::vector<std::string>;

class SnmpPageTest : public policytest::PolicyPagesTest
{
protected:
    boost::shared_ptr<policytest::PolicyProfile> With(bool snmp, bool acl, const Strings& rows)
    {
        auto profile = Load("default_policy.params");
        vzm::snmp::SnmpSettings& settings = profile->Get()->snmpSettings;
        settings.isEnabled = snmp;
        settings.accessControlListSettings.isEnabled = acl;
        for (const std::string& row : rows) {
            vzm::snmp::AccessControlListItem item;
            item.address = policytest::Text16(row);
            settings.accessControlListSettings.accessControlList.push_back(item);
        }
        profile->CommitState();
        return profile;
    }
    static QAbstractItemModel* Model(SnmpViewModel& page)
    {
        return qobject_cast<QAbstractItemModel*>(page.property("AclTree").value<QObject*>());
    }
    static framework::ui::ITreeModel& Tree(SnmpViewModel& page)
    {
        return *dynamic_cast<framework::ui::ITreeModel*>(Model(page));
    }
    static QObject* Row(SnmpViewModel& page, int row)
    {
        return Tree(page).GetData(Model(page)->index(row, 0));
    }
    static std::vector<int> Statuses(SnmpViewModel& page)
    {
        std::vector<int> statuses;
        for (int row = 0; row < Model(page)->rowCount(); ++row)
            statuses.push_back(Row(page, row)->property("aclItemErrorStatus").toInt());
        return statuses;
    }
    static Strings Saved(const policytest::PolicyProfile& profile)
    {
        Strings saved;
        for (const auto& item :
             profile.Get()->snmpSettings.accessControlListSettings.accessControlList) {
            EXPECT_EQ(0u, item.addressType);
            saved.push_back(policytest::Utf8(item.address));
        }
        return saved;
    }
    // A selection model as a list view has, whose current row follows the
    // model's requests; the edit requests are counted.
    // All three go with the list model.
    void Attach(SnmpViewModel& page)
    {
        selection = new QItemSelectionModel(Model(page), Model(page));
        Model(page)->setProperty("SelectionModel", QVariant::fromValue<QObject*>(selection));
        (new policytest::CurrentRowFollower(Model(page), selection))->setParent(Model(page));
        edits = new QSignalSpy(Model(page), SIGNAL(OnEditRequest(QModelIndex)));
        edits->setParent(Model(page));
    }
    // What the list view sends when a row's text was edited.
    static void Edited(SnmpViewModel& page, int row, const char* text)
    {
        Row(page, row)->setProperty("address", text);
        QMetaObject::invokeMethod(Model(page), "RawChangedSignal",
                                  Q_ARG(QModelIndex, Model(page)->index(row, 0)));
        QMetaObject::invokeMethod(Model(page), "DataIsChanged");
    }

    QItemSelectionModel* selection = nullptr;
    QSignalSpy* edits = nullptr;
};

// Every row is checked as the validation and the save see it.
TEST_F(SnmpPageTest, RowsAreCheckedAsIpV4AddressesAndNetworks)
{
    const struct
    {
        const char* text;
        int status;
    } cases[] = {
        {"192.168.0.1", SnmpAclItemStatus::Ok},
        {"10.0.0.0/8", SnmpAclItemStatus::Ok},
        {"  172.16.5.4  ", SnmpAclItemStatus::Ok},
        {"fe80::1", SnmpAclItemStatus::IpV6NotSupported},
        {"2001:db8::/32", SnmpAclItemStatus::IpV6NotSupported},
        {"gateway.example.test", SnmpAclItemStatus::NotMatched},
        {"", SnmpAclItemStatus::NotMatched},
        {"   ", SnmpAclItemStatus::NotMatched},
        {"192.168.0.256", SnmpAclItemStatus::NotMatched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto profile = With(true, false, {c.text});
        auto page = Open<SnmpViewModel>(profile);
        emit page->ValidateInputData();
        EXPECT_EQ(std::vector<int>{c.status}, Statuses(*page));
        EXPECT_TRUE(page->GetIsDataValid()) << "without the restriction any row is accepted";
    }
}

// With SNMP and the restriction on, the list must hold good rows only: the
// first bad row becomes current and is opened for editing.
TEST_F(SnmpPageTest, ValidationWithTheRestrictionOnFindsTheFirstBadRow)
{
    auto empty = Open<SnmpViewModel>(With(true, true, {}));
    emit empty->ValidateInputData();
    EXPECT_EQ(SnmpModelStatus::Empty, empty->GetModelState());
    EXPECT_FALSE(empty->GetIsDataValid());

    auto good = Open<SnmpViewModel>(With(true, true, {"192.168.0.1", "10.0.0.0/8"}));
    emit good->ValidateInputData();
    EXPECT_EQ(SnmpModelStatus::Ok, good->GetModelState());
    EXPECT_TRUE(good->GetIsDataValid());

    auto page = Open<SnmpViewModel>(With(true, true, {"192.168.0.1", "fe80::1", "host"}));
    Attach(*page);
    emit page->ValidateInputData();
    EXPECT_EQ(SnmpModelStatus::ErrorInAcl, page->GetModelState());
    EXPECT_FALSE(page->GetIsDataValid());
    EXPECT_EQ((std::vector<int>{0, 2, 1}), Statuses(*page));
    EXPECT_EQ(1, selection->currentIndex().row());
    ASSERT_EQ(1, edits->count());
    EXPECT_EQ(1, edits->at(0).at(0).value<QModelIndex>().row());

    // An edit checks its row at once and clears the state until the next
    // validation.
    Edited(*page, 1, "10.1.2.3");
    EXPECT_EQ(0, Statuses(*page)[1]);
    EXPECT_EQ(SnmpModelStatus::Ok, page->GetModelState());
    EXPECT_TRUE(page->GetIsDataValid());
    EXPECT_TRUE(services.host.Traced("SnmpViewModel::OnTreeDataChanged: (0, 1)"));
}

// The save writes the rows shown, trimmed, also without a validation
// before it: the stored list survives an apply of the opened page.
TEST_F(SnmpPageTest, TheSaveWritesTheRowsShown)
{
    auto profile = With(true, true, {" 192.168.0.1 ", "10.0.0.0/8"});
    auto page = Open<SnmpViewModel>(profile);
    page->OnSyncData();
    EXPECT_EQ((Strings{"192.168.0.1", "10.0.0.0/8"}), Saved(*profile));

    // Rows edited after a validation are written as they stand now.
    emit page->ValidateInputData();
    Edited(*page, 1, "10.9.0.0/16");
    page->OnSyncData();
    EXPECT_EQ((Strings{"192.168.0.1", "10.9.0.0/16"}), Saved(*profile));

    // A later save writes every row again, not only those checked since.
    emit page->DataIsChanged();
    page->OnSyncData();
    EXPECT_EQ((Strings{"192.168.0.1", "10.9.0.0/16"}), Saved(*profile));
}

// SNMP or the restriction off: bad rows are left out of the save.
TEST_F(SnmpPageTest, BadRowsAreNotSavedWhileTheRestrictionIsOff)
{
    for (bool snmp : {false, true}) {
        SCOPED_TRACE(snmp);
        auto profile = With(snmp, !snmp, {"192.168.0.1", "fe80::1", "", "host"});
        auto page = Open<SnmpViewModel>(profile);
        page->OnSyncData();
        EXPECT_TRUE(page->GetDataIsSynchronised());
        EXPECT_EQ(Strings{"192.168.0.1"}, Saved(*profile));
    }
}

// With SNMP and the restriction on, a bad row refuses the commit as a
// failed validation does: nothing is written, the page stays modified and
// invalid, the row current and in edit.
TEST_F(SnmpPageTest, ABadRowRefusesTheCommitWhileTheRestrictionIsOn)
{
    auto profile = With(true, true, {"192.168.0.1"});
    ASSERT_TRUE(profile->Current().mandatory.Contains(10)) << "a new policy enforces SNMP";
    auto page = Open<SnmpViewModel>(profile);
    Attach(*page);
    page->GetSnmpSettingsLock()->SetIsMandatory(false);
    Tree(*page).AppendData(page->CreateNewData(vzm::snmp::AccessControlListItem()), QModelIndex());
    page->OnSyncData();
    EXPECT_FALSE(page->GetDataIsSynchronised());
    EXPECT_TRUE(page->GetDataIsDirty());
    EXPECT_FALSE(page->GetIsDataValid());
    EXPECT_EQ(SnmpModelStatus::ErrorInAcl, page->GetModelState());
    EXPECT_EQ(1, selection->currentIndex().row());
    EXPECT_EQ(1, edits->count());
    EXPECT_TRUE(services.host.Traced("the SNMP settings are not saved"));
    EXPECT_EQ(Strings{"192.168.0.1"}, Saved(*profile));
    EXPECT_TRUE(profile->Current().mandatory.Contains(10)) << "nothing is written";

    Edited(*page, 1, "10.0.0.1");
    page->OnSyncData();
    EXPECT_TRUE(page->GetDataIsSynchronised());
    EXPECT_EQ((Strings{"192.168.0.1", "10.0.0.1"}), Saved(*profile));
    EXPECT_FALSE(profile->Current().mandatory.Contains(10));
}

// Unedited pages write back exactly what they loaded; with the restriction
// on, a stored list with bad rows stays as it is.
TEST_F(SnmpPageTest, AnUneditedSaveLeavesTheTreeAsLoaded)
{
    for (const char* fixture : {"default_policy.params", "odd_policy.params"}) {
        SCOPED_TRACE(fixture);
        CAutoPtr<VDPAR::Params> tree = ReadTree(fixture);
        auto profile = ProfileOf(tree.get());
        auto page = Open<SnmpViewModel>(profile);
        EXPECT_FALSE(page->GetDataIsDirty()) << "the first load marks nothing modified";
        page->OnSyncData();
        EXPECT_EQ("", Difference(tree.get(), TreeOf(*profile).get()));
    }
}

TEST_F(SnmpPageTest, TheListsRequestsAddEditAndRemoveRows)
{
    auto profile = With(true, true, {"192.168.0.1", "10.0.0.1"});
    auto page = Open<SnmpViewModel>(profile);
    Attach(*page);
    page->EditItem();
    EXPECT_EQ(0, edits->count()) << "no row is current";
    selection->setCurrentIndex(Model(*page)->index(0, 0), QItemSelectionModel::ClearAndSelect);
    page->EditItem();
    EXPECT_EQ(1, edits->count());

    QMetaObject::invokeMethod(Model(*page), "DeleteRequest");
    ASSERT_EQ(1, Model(*page)->rowCount());
    EXPECT_EQ("10.0.0.1", Row(*page, 0)->property("address").toString().toStdString());
    EXPECT_TRUE(page->GetDataIsDirty());

    QMetaObject::invokeMethod(Model(*page), "InsertRequest");
    ASSERT_EQ(2, Model(*page)->rowCount());
    EXPECT_EQ("", Row(*page, 1)->property("address").toString().toStdString());
    // The new row's change is checked at once, as every edit is.
    EXPECT_EQ(SnmpAclItemStatus::NotMatched, Row(*page, 1)->property("aclItemErrorStatus").toInt());
    EXPECT_EQ(1, selection->currentIndex().row());
    EXPECT_EQ(2, edits->count()) << "the new row is current and in edit";

    // A read-only page refuses the new row: traced, nothing added.
    auto readOnly = Open<SnmpViewModel>(profile, {{"IsReadOnly", true}});
    services.host.Clear();
    readOnly->AddNewItem();
    FlushDeletes();
    EXPECT_EQ(2, Model(*readOnly)->rowCount());
    EXPECT_TRUE(services.host.Traced("SnmpViewModel::AddNewItem: "));
    EXPECT_TRUE(services.host.Traced("GetAclTree()->EditNewItem(CreateNewData(item))"));
}

TEST_F(SnmpPageTest, SwitchesAndTheLockMarkModifiedAndSave)
{
    auto profile = With(false, false, {});
    auto page = Open<SnmpViewModel>(profile);
    QSignalSpy spy(page.get(), SIGNAL(IsSnmpEnabledChanged()));
    page->SetIsSnmpEnabled(false);
    EXPECT_EQ(0, spy.count());
    EXPECT_FALSE(page->GetDataIsDirty());
    page->GetSnmpSettingsLock()->SetIsMandatory(false);
    EXPECT_TRUE(page->GetDataIsDirty());
    page->SetIsSnmpEnabled(true);
    page->OnSyncData();
    EXPECT_TRUE(profile->Get()->snmpSettings.isEnabled);
    EXPECT_FALSE(profile->Get()->snmpSettings.accessControlListSettings.isEnabled);
    EXPECT_FALSE(profile->Current().mandatory.Contains(10));
}

TEST_F(SnmpPageTest, AMissingProfileIsRefused)
{
    auto parameters = boost::make_shared<framework::ui::CreationParameters>();
    EXPECT_THROW(SnmpViewModel(parameters, nullptr, nullptr),
                 code_contracts::ContractViolationException);
}

} // namespace
