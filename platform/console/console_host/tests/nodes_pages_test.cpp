// The protected-nodes page of the real plug-in in the group policy's
// property sheet, against the integration server's stand-in serving the
// generator's 45,000-VM vCenter and its NSX service profiles through the
// real GUI facade and inventory store. The saved policy is attached to that
// vCenter before the host starts (the attachment, two custom profiles and
// the vCenter's assignments written into the file, as the connection page
// leaves them). The administrator signs in, waits for the tree, takes the
// protection off a cluster without touching its pool's own profile, then
// gives the cluster a custom profile for its child objects too, assigns a
// profile to an NSX service profile and applies; the saved parameter tree
// differs from the one before in those assignments only. In the same sheet
// the policy then goes to the whole integration server (applied: no
// element left) and back to the vCenter (applied: its element as it was).
// Every window is
// grabbed in English and Russian into the test's folder (or
// VZM_SCREENSHOTS_DIR).
#include <console_host/host.h>
#include <console_host/sheet.h>

#include "console_host_intaro.h"
#include "console_host_pages.h"
#include "console_host_support.h"

#include <console/params_file.h>
#include <intaro_server/intaro_server.h>
#include <testsupport/temp_env.h>
#include <testsupport/test_certificates.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using console_host::Host;
using console_host::ObjectFiles;
using console_host::Sheet;
using VDPlugin::IVDConfigurator;
using VDSTD::CAutoPtr;

using console_host_test::Child;
using console_host_test::Enter;
using console_host_test::Field;
using console_host_test::HostStopper;
using console_host_test::kPassword;
using console_host_test::kStateWaitMs;
using console_host_test::kUser;
using console_host_test::Member;
using console_host_test::ModalScript;
using console_host_test::PageOf;
using console_host_test::Press;
using console_host_test::Restore;
using console_host_test::Stored;
using console_host_test::WaitUntil;

constexpr const char* kInfrastructureId = "vc-1";
constexpr const char16_t* kInfrastructureName = u"vCenter Moscow";
// The waits end as soon as what they wait for is there; under the address
// sanitizer's debug build and under the thread sanitizer the road of 45,000
// machines takes several times longer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kWaitMs = 90000 * 8;
#else
constexpr int kWaitMs = 90000;
#endif

// Three NSX service profiles of two vendor ids: nsx-av-1 comes from two
// templates.
constexpr const char* kServiceProfiles =
    "<nsxServiceProfiles>"
    "<nsxServiceProfile id=\"serviceprofile-1\"><name>Files</name>"
    "<vendorTemplate id=\"t1\"><name>File scan</name><idFromVendor>nsx-av-1</idFromVendor>"
    "</vendorTemplate></nsxServiceProfile>"
    "<nsxServiceProfile id=\"serviceprofile-2\"><name>Servers</name>"
    "<vendorTemplate id=\"t2\"><name>Server scan</name><idFromVendor>nsx-av-2</idFromVendor>"
    "</vendorTemplate></nsxServiceProfile>"
    "<nsxServiceProfile id=\"serviceprofile-3\"><name>Quick</name>"
    "<vendorTemplate id=\"t3\"><name>Quick scan</name><idFromVendor>nsx-av-1</idFromVendor>"
    "</vendorTemplate></nsxServiceProfile>"
    "</nsxServiceProfiles>";

// The vCenter's element as the policy was saved: the root with the main
// profile, pool 101 (in cluster 1) and cluster 2 with "Desktops" of their
// own, and nsx-av-2 with "Servers".
constexpr const char* kStoredAssignments = R"(array 1 [
  0: params {
    "assignmentType": int 0
    "infrastructureId": string "vc-1"
    "profileAssignments": array 3 [
      0: params {
        "objectId": string "group-d1"
        "profileId": string "MainProfile"
      }
      1: params {
        "objectId": string "resgroup-101"
        "profileId": string "Desktops"
      }
      2: params {
        "objectId": string "domain-c2"
        "profileId": string "Desktops"
      }
    ]
    "nsxProfileAssignments": params {
      "items": array 1 [
        0: params {
          "profileId": string "Servers"
          "nsxProfileId": string "nsx-av-2"
        }
      ]
      "defaultProfileId": string "MainProfile"
    }
  }
])";

// The generator's whole vCenter, made once for the program.
const std::string& Inventory()
{
    static const std::string batch =
        intaro_server::GenerateFirstBatch(intaro_server::InventoryShape(), "1", false);
    return batch;
}

std::unique_ptr<intaro_server::IntaroServer> StartServer()
{
    intaro_server::IntaroOptions options;
    options.user = kUser;
    options.password = kPassword;
    auto server =
        std::make_unique<intaro_server::IntaroServer>(console_host_test::SelfSignedTls(), options);
    intaro_server::InfrastructureEntry entry;
    entry.id = kInfrastructureId;
    entry.name = "vCenter Moscow";
    entry.serverId = "server-vc-1";
    server->AddInfrastructure(entry);
    server->SetInventoryBatches(kInfrastructureId, {Inventory()}, {"1"});
    server->SetServiceProfiles(kInfrastructureId, kServiceProfiles);
    return server;
}

// The plain form of a stored value: the wrappers of the settings storage
// dropped, as the members of an array's elements are written.
CAutoPtr<VDPAR::Value> Plain(VDPAR::Value* value)
{
    if (value->GetType() != VDPAR::Value::PARAMS_T)
        return CAutoPtr<VDPAR::Value>(value->Clone());
    CAutoPtr<VDPAR::Params> container(value->GetParams());
    VDPAR::Value* inner = nullptr;
    if (container->TryGetValue(u"VDPRSS_Val", &inner)) {
        CAutoPtr<VDPAR::Value> held(inner);
        return Plain(held.get());
    }
    CAutoPtr<VDPAR::Params> plain(VDPAR_CreateParams());
    VDSTD::AKWSTRARR names;
    container->GetNames(&names);
    for (uint32_t i = 0; i < names.count; ++i) {
        CAutoPtr<VDPAR::Value> member(container->GetValue(names.At(i)));
        plain->SetValue(names.At(i), Plain(member.get()).get());
    }
    VDSTD_FreeArrayWSTR(&names);
    return CAutoPtr<VDPAR::Value>(VDPAR::CreateValue(plain.get()));
}

// Replaces the stored value of `name` in `container`.
void SetStored(VDPAR::Params* container, const char16_t* name, VDPAR::Value* value)
{
    CAutoPtr<VDPAR::Value> entry(container->GetValue(name));
    CAutoPtr<VDPAR::Params> wrapper(entry->GetParams());
    wrapper->SetValue(u"VDPRSS_Val", value);
}

CAutoPtr<VDPAR::Value> ParseValue(const std::string& text)
{
    CAutoPtr<VDPAR::Params> holder(
        VDPAR::ReadParamsText("VDPARAMS 1\n{\n\"v\": " + text + "\n}\n"));
    return CAutoPtr<VDPAR::Value>(holder->GetValue(u"v"));
}

// A custom profile with the main profile's settings.
CAutoPtr<VDPAR::Value> CustomProfile(VDPAR::Value* mainProfile, const char16_t* id,
                                     const char16_t* name)
{
    CAutoPtr<VDPAR::Value> plain = Plain(mainProfile);
    CAutoPtr<VDPAR::Params> profile(plain->GetParams());
    profile->SetValue(u"id", CAutoPtr<VDPAR::Value>(VDPAR::CreateValue(id)).get());
    profile->SetValue(u"name", CAutoPtr<VDPAR::Value>(VDPAR::CreateValue(name)).get());
    return plain;
}

CAutoPtr<VDPAR::Params> Section(VDPAR::Params* root)
{
    return Enter(root, {u"VZM", u"5.0.0.0", u"VZM_POLICY"});
}

// Attaches the policy of `file` to the vCenter with the profiles
// "Servers" and "Desktops" and the assignments above.
void AttachPolicy(const std::string& file, const char* stored = kStoredAssignments)
{
    CAutoPtr<VDPAR::Params> root(VDPAR::ReadParamsFile(file));
    CAutoPtr<VDPAR::Params> section = Section(root.get());
    Field(section.get(), {u"infrastructureAttachment", u"attachmentType"})->SetInt(0);
    Field(section.get(), {u"infrastructureAttachment", u"infrastructureId"})->SetString(u"vc-1");
    Field(section.get(), {u"infrastructureAttachment", u"infrastructureName"})
        ->SetString(kInfrastructureName);
    CAutoPtr<VDPAR::Params> profiles = Enter(section.get(), {u"protectionPolicy", u"profiles"});
    CAutoPtr<VDPAR::Value> mainProfile(profiles->GetValue(u"mainProfile"));
    CAutoPtr<VDPAR::Value> custom = ParseValue("array 2 [\n]");
    custom->SetAt(0, CustomProfile(mainProfile.get(), u"Servers", u"Servers").get());
    custom->SetAt(1, CustomProfile(mainProfile.get(), u"Desktops", u"Desktops").get());
    SetStored(profiles.get(), u"profiles", custom.get());
    CAutoPtr<VDPAR::Params> assignments =
        Enter(section.get(), {u"protectionPolicy", u"profileAssignments"});
    SetStored(assignments.get(), u"profilesAssignedToInfrastructures", ParseValue(stored).get());
    VDPAR::WriteParamsFile(file, root.get());
}

// The row of `model` below `parent` whose first column reads `text`, looked
// for `depth` levels down; invalid when there is none.
QModelIndex FindRow(QAbstractItemModel* model, const QModelIndex& parent, const QString& text,
                    int depth)
{
    if (model->canFetchMore(parent))
        model->fetchMore(parent);
    const int rows = model->rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data().toString() == text)
            return index;
    }
    if (depth <= 1)
        return {};
    for (int row = 0; row < rows; ++row) {
        const QModelIndex found = FindRow(model, model->index(row, 0, parent), text, depth - 1);
        if (found.isValid())
            return found;
    }
    return {};
}

// The text of `column` in the row of `index`.
QString Cell(const QModelIndex& index, int column)
{
    return index.sibling(index.row(), column).data().toString();
}

// Shows `index` and makes it the one selected row of `tree`.
void SelectRow(QTreeView* tree, const QModelIndex& index)
{
    for (QModelIndex at = index.parent(); at.isValid(); at = at.parent())
        tree->expand(at);
    tree->scrollTo(index);
    tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
}

// Chooses "Use this profile" with `name` in a profile choice window.
void ChooseProfile(QWidget* dialog, const QString& name)
{
    auto* custom = Child<QRadioButton>(dialog, "customProfile");
    auto* combo = Child<QComboBox>(dialog, "profileCombo");
    ASSERT_NE(nullptr, custom);
    ASSERT_NE(nullptr, combo);
    QTest::mouseClick(custom, Qt::LeftButton, {}, QPoint(6, custom->height() / 2));
    EXPECT_TRUE(custom->isChecked());
    ASSERT_TRUE(combo->isEnabled());
    const int at = combo->findText(name);
    ASSERT_GE(at, 0) << name.toStdString();
    combo->setCurrentIndex(at);
}

using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

// Two members of each element of an array of containers.
Pairs ReadPairs(VDPAR::Value* array, const char16_t* first, const char16_t* second)
{
    Pairs pairs;
    for (uint32_t i = 0; i < array->GetSize(); ++i) {
        CAutoPtr<VDPAR::Params> item(CAutoPtr<VDPAR::Value>(array->GetAt(i))->GetParams());
        pairs.emplace_back(Member(item.get(), first)->GetString(),
                           Member(item.get(), second)->GetString());
    }
    return pairs;
}

// The vCenter's one element as the page's edits leave it: cluster 1 with
// "Servers" (pool 101's own profile removed with it), nsx-av-1 with
// "Desktops", the NSX service profiles in use; the rest as stored.
void ExpectEditedElement(VDPAR::Params* saved)
{
    CAutoPtr<VDPAR::Params> section = Section(saved);
    CAutoPtr<VDPAR::Value> elements =
        Field(section.get(),
              {u"protectionPolicy", u"profileAssignments", u"profilesAssignedToInfrastructures"});
    ASSERT_EQ(1u, elements->GetSize());
    CAutoPtr<VDPAR::Params> element(CAutoPtr<VDPAR::Value>(elements->GetAt(0))->GetParams());
    EXPECT_EQ(std::u16string(u"vc-1"), Member(element.get(), u"infrastructureId")->GetString());
    EXPECT_EQ(1, Member(element.get(), u"assignmentType")->GetInt());
    EXPECT_EQ(
        (Pairs{{u"domain-c1", u"Servers"},
               {u"domain-c2", u"Desktops"},
               {u"group-d1", u"MainProfile"}}),
        ReadPairs(Member(element.get(), u"profileAssignments").get(), u"objectId", u"profileId"));
    CAutoPtr<VDPAR::Params> nsx(Member(element.get(), u"nsxProfileAssignments")->GetParams());
    EXPECT_EQ((Pairs{{u"nsx-av-1", u"Desktops"}, {u"nsx-av-2", u"Servers"}}),
              ReadPairs(Member(nsx.get(), u"items").get(), u"nsxProfileId", u"profileId"));
    EXPECT_EQ(std::u16string(u"MainProfile"), Member(nsx.get(), u"defaultProfileId")->GetString());
}

// The infrastructure attachment of a saved policy: type, id, name.
std::tuple<int, std::u16string, std::u16string> Attachment(VDPAR::Params* saved)
{
    CAutoPtr<VDPAR::Params> section = Section(saved);
    return {
        Field(section.get(), {u"infrastructureAttachment", u"attachmentType"})->GetInt(),
        Field(section.get(), {u"infrastructureAttachment", u"infrastructureId"})->GetString(),
        Field(section.get(), {u"infrastructureAttachment", u"infrastructureName"})->GetString()};
}

// Presses the button once the current step has returned: OK of the list
// opens the confirmation, which the script can only answer from the event
// loop (a timer is not run again inside its own handler).
void PressLater(QWidget* dialog, const char* name)
{
    QTimer::singleShot(0, dialog, [dialog, name] { Press(dialog, name); });
}

class NodesPagesTest : public console_host_test::ConnectingPagesTest
{
protected:
    static void SetUpTestSuite() { CopyPluginFolders(/*tenant=*/false, /*keepLoaded=*/true); }

    // The administrator trusts the server's own certificate.
    std::string TrustFile(const testsupport::TestCertificates& certificates) const override
    {
        return certificates.CertificateFile(testsupport::TestCertificates::kSelfSigned);
    }
    std::unique_ptr<intaro_server::IntaroServer> Serve() override { return StartServer(); }

    // Answers the next login dialog with the test user for the server at
    // `address`, shot as `shot` unless that is empty.
    void ExpectLogin(ModalScript& modals, const std::string& address, const std::string& shot = "")
    {
        modals.Expect("vCenterLoginDlg", [this, address, shot](QWidget* dialog) {
            console_host_test::FillLogin(dialog, address, kUser, kPassword);
            if (!shot.empty())
                Shoot(dialog, shot);
            Press(dialog, "okButton");
        });
    }
};

TEST_F(NodesPagesTest, AssignmentsMadeOnThePageAreSavedAndNothingElseChanges)
{
    InEachLanguage([&](const std::string& lang, Host& host, HostStopper&, ObjectFiles& files) {
        files.policy = m_temp / ("policy-" + lang + ".params");
        LoadWithDefaults(host, files, "");
        AttachPolicy(files.policy);
        console_host_test::ConsoleFailures failures;
        ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files)) << host.GetReport().Text();
        CAutoPtr<VDPAR::Params> original(VDPAR::ReadParamsFile(files.policy));

        ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
                                                        IVDConfigurator::PROPERTY_PAGES, ""))
            << host.GetReport().Text();
        Sheet& sheet = *host.CurrentSheet();
        ModalScript modals;
        const std::string address = m_server->Address();
        ExpectLogin(modals, address, lang + "-NodesTree-login");
        const auto opened = std::chrono::steady_clock::now();
        ASSERT_GE(PageOf(sheet, "NodesTree"), 0) << host.GetReport().Text();
        auto* tree = Child<QTreeView>(&sheet, "nodesTree");
        ASSERT_NE(nullptr, tree);
        auto* state = Child<QLabel>(&sheet, "connectionState");
        ASSERT_NE(nullptr, state);
        // The console has not signed in to the server yet: the page says
        // so, and Refresh asks for the sign-in.
        ASSERT_TRUE(sheet.WaitIdle(kStateWaitMs));
        Shoot(&sheet, lang + "-NodesTree-notconnected");
        Press(&sheet, "refreshConnection");
        const QString connected =
            lang == "en" ? QStringLiteral("(connected)") : QString::fromUtf8("(подключено)");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return state->text() == connected && tree->model()->rowCount() > 0; }, kWaitMs))
            << state->text().toStdString() << "\n"
            << host.GetReport().Text();
        std::cout << lang << ": the tree of 45,000 VMs shown after "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - opened)
                         .count()
                  << " ms" << std::endl;
        EXPECT_TRUE(modals.Done());
        ASSERT_TRUE(sheet.WaitIdle(kStateWaitMs));
        EXPECT_EQ(QString::fromStdU16String(kInfrastructureName),
                  Child<QLabel>(&sheet, "connectionName")->text());
        Shoot(&sheet, lang + "-NodesTree");

        QAbstractItemModel* nodes = tree->model();
        const QModelIndex cluster = FindRow(nodes, {}, QStringLiteral("cluster 1"), 4);
        ASSERT_TRUE(cluster.isValid());
        const QModelIndex pool = FindRow(nodes, cluster, QStringLiteral("pool 101"), 1);
        const QModelIndex cluster2 = FindRow(nodes, {}, QStringLiteral("cluster 2"), 4);
        ASSERT_TRUE(pool.isValid());
        ASSERT_TRUE(cluster2.isValid());
        // Column 1 is the profile in force, column 2 the node's own.
        const QString mainName = Cell(nodes->index(0, 0), 1);
        EXPECT_FALSE(mainName.isEmpty());
        EXPECT_EQ(mainName, Cell(nodes->index(0, 0), 2));
        EXPECT_EQ(mainName, Cell(cluster, 1));
        EXPECT_EQ(QString(), Cell(cluster, 2));
        EXPECT_EQ(QStringLiteral("Desktops"), Cell(pool, 2));
        EXPECT_EQ(QStringLiteral("Desktops"), Cell(cluster2, 2));

        // Protection off for cluster 1, its pool keeping its own profile.
        SelectRow(tree, cluster);
        modals.Expect("SetProfileConfirmation", [&](QWidget* dialog) {
            Shoot(dialog, lang + "-SetProfileConfirmation");
            Press(dialog, "cancelButton");
        });
        Press(&sheet, "removeProtection");
        EXPECT_TRUE(WaitUntil([&] { return modals.Done(); }));
        const QString unassignedName = Cell(cluster, 2);
        EXPECT_FALSE(unassignedName.isEmpty());
        EXPECT_NE(mainName, unassignedName);
        EXPECT_EQ(QStringLiteral("Desktops"), Cell(pool, 2));

        // "Servers" for cluster 1 and everything below it.
        modals.Expect("SelectProfile", [&](QWidget* dialog) {
            auto* children = Child<QCheckBox>(dialog, "applyToChildren");
            ASSERT_NE(nullptr, children);
            EXPECT_TRUE(children->isEnabled()) << "pool 101 has a profile of its own";
            EXPECT_TRUE(children->isChecked());
            ChooseProfile(dialog, QStringLiteral("Servers"));
            Shoot(dialog, lang + "-SelectProfile");
            Press(dialog, "okButton");
        });
        Press(&sheet, "setProfile");
        EXPECT_TRUE(WaitUntil([&] { return modals.Done(); }));
        EXPECT_EQ(QStringLiteral("Servers"), Cell(cluster, 2));
        EXPECT_EQ(QStringLiteral("Servers"), Cell(pool, 1));
        EXPECT_EQ(QString(), Cell(pool, 2)) << "forced onto the child objects";
        EXPECT_EQ(QStringLiteral("Desktops"), Cell(cluster2, 2));
        tree->expand(cluster);
        tree->expand(cluster2);
        tree->scrollTo(cluster);
        Shoot(&sheet, lang + "-NodesTree-forced");

        // The NSX service profiles: nsx-av-1 gets "Desktops".
        auto* nsxType = Child<QRadioButton>(&sheet, "typeNsxProfiles");
        ASSERT_NE(nullptr, nsxType);
        ASSERT_TRUE(nsxType->isEnabled());
        QTest::mouseClick(nsxType, Qt::LeftButton, {}, QPoint(6, nsxType->height() / 2));
        auto* nsxList = Child<QTreeView>(&sheet, "nsxList");
        ASSERT_NE(nullptr, nsxList);
        ASSERT_TRUE(WaitUntil([&] { return nsxList->isVisible(); }));
        QAbstractItemModel* nsx = nsxList->model();
        ASSERT_EQ(2, nsx->rowCount());
        EXPECT_EQ(QStringLiteral("nsx-av-1"), Cell(nsx->index(0, 0), 0));
        EXPECT_EQ(QStringLiteral("File scan, Quick scan"), Cell(nsx->index(0, 0), 1));
        EXPECT_EQ(mainName, Cell(nsx->index(0, 0), 2));
        EXPECT_EQ(QStringLiteral("Servers"), Cell(nsx->index(1, 0), 2));
        nsxList->selectionModel()->setCurrentIndex(
            nsx->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        modals.Expect("SelectProfileForNsx", [&](QWidget* dialog) {
            ChooseProfile(dialog, QStringLiteral("Desktops"));
            Shoot(dialog, lang + "-SelectProfileForNsx");
            Press(dialog, "okButton");
        });
        Press(&sheet, "changeAssignment");
        EXPECT_TRUE(WaitUntil([&] { return modals.Done(); }));
        EXPECT_EQ(QStringLiteral("Desktops"), Cell(nsx->index(0, 0), 2));
        Shoot(&sheet, lang + "-NodesTree-nsx");

        for (const std::string& id : modals.Unexpected())
            ADD_FAILURE() << "unexpected window " << id;
        ASSERT_TRUE(sheet.Apply()) << host.GetReport().Text();

        CAutoPtr<VDPAR::Params> saved(VDPAR::ReadParamsFile(files.policy));
        ExpectEditedElement(saved.get());
        Restore(saved.get(), original.get(),
                {u"VZM", u"5.0.0.0", u"VZM_POLICY", u"protectionPolicy", u"profileAssignments"});
        EXPECT_EQ(0, original->Compare(saved.get()))
            << "fields other than the assignments changed:\n"
            << VDPAR::WriteParamsText(saved.get());

        // The whole integration server, confirmed, applied.
        auto* name = Child<QLabel>(&sheet, "connectionName");
        ExpectLogin(modals, address);
        modals.Expect("IntaroModeSupportedInfrastructureList", [&](QWidget* dialog) {
            auto* intaro = Child<QRadioButton>(dialog, "intaroMode");
            ASSERT_NE(nullptr, intaro);
            QTest::mouseClick(intaro, Qt::LeftButton, {}, QPoint(6, intaro->height() / 2));
            PressLater(dialog, "okButton");
        });
        modals.Expect("MessageBox", [&](QWidget* box) {
            Shoot(box, lang + "-NodesTree-toIntaro");
            Press(box, "okButton");
        });
        Press(&sheet, "changeConnection");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return modals.Done() &&
                       name->text() != QString::fromStdU16String(kInfrastructureName) &&
                       state->text() == connected;
            },
            kWaitMs))
            << name->text().toStdString() << " " << state->text().toStdString() << "\n"
            << host.GetReport().Text();
        ASSERT_TRUE(sheet.WaitIdle(kStateWaitMs));
        Shoot(&sheet, lang + "-NodesTree-intaro");
        EXPECT_FALSE(nsxType->isEnabled());
        ASSERT_TRUE(sheet.Apply()) << host.GetReport().Text();
        CAutoPtr<VDPAR::Params> intaroSaved(VDPAR::ReadParamsFile(files.policy));
        EXPECT_EQ(std::make_tuple(1, std::u16string(), std::u16string()),
                  Attachment(intaroSaved.get()));
        CAutoPtr<VDPAR::Params> intaroSection = Section(intaroSaved.get());
        EXPECT_EQ(std::u16string(u"NotProtected"),
                  Field(intaroSection.get(),
                        {u"protectionPolicy", u"profileAssignments", u"profileAssignedToIntaro"})
                      ->GetString());
        EXPECT_EQ(0u, Field(intaroSection.get(), {u"protectionPolicy", u"profileAssignments",
                                                  u"profilesAssignedToInfrastructures"})
                          ->GetSize());

        // Back to the vCenter, confirmed, applied: what the policy was
        // loaded with comes back.
        ExpectLogin(modals, address);
        modals.Expect("IntaroModeSupportedInfrastructureList", [&](QWidget* dialog) {
            auto* one = Child<QRadioButton>(dialog, "oneInfrastructure");
            ASSERT_NE(nullptr, one);
            QTest::mouseClick(one, Qt::LeftButton, {}, QPoint(6, one->height() / 2));
            auto* list = Child<QTreeView>(dialog, "infrastructureList");
            ASSERT_NE(nullptr, list);
            ASSERT_EQ(1, list->model()->rowCount());
            list->selectionModel()->setCurrentIndex(list->model()->index(0, 0),
                                                    QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
            PressLater(dialog, "okButton");
        });
        modals.Expect("MessageBox", [&](QWidget* box) {
            Shoot(box, lang + "-NodesTree-fromIntaro");
            Press(box, "okButton");
        });
        Press(&sheet, "changeConnection");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return modals.Done() &&
                       name->text() == QString::fromStdU16String(kInfrastructureName) &&
                       state->text() == connected;
            },
            kWaitMs))
            << name->text().toStdString() << " " << state->text().toStdString() << "\n"
            << host.GetReport().Text();
        ASSERT_TRUE(sheet.WaitIdle(kStateWaitMs));
        Shoot(&sheet, lang + "-NodesTree-back");
        EXPECT_TRUE(nsxType->isChecked());
        ASSERT_TRUE(sheet.Apply()) << host.GetReport().Text();
        CAutoPtr<VDPAR::Params> back(VDPAR::ReadParamsFile(files.policy));
        EXPECT_EQ(std::make_tuple(0, std::u16string(u"vc-1"), std::u16string(kInfrastructureName)),
                  Attachment(back.get()));
        ExpectEditedElement(back.get());
        for (const std::string& id : modals.Unexpected())
            ADD_FAILURE() << "unexpected window " << id;
        // The connected road fails nothing: no console failure once the
        // defaults are made, no failure in the trace.
        EXPECT_EQ(std::vector<std::string>(), failures.Lines());
        EXPECT_EQ(std::vector<std::string>(),
                  console_host_test::TracedFailures(host.TraceFolder()));
    });
    std::cout << "screenshots: " << Screenshots() << std::endl;
}

// The assignment that the connection page of the policy wizard writes for a
// newly chosen vCenter: the main profile at its root, no NSX assignment.
constexpr const char* kWizardAssignment = R"(array 1 [
  0: params {
    "assignmentType": int 0
    "infrastructureId": string "vc-1"
    "profileAssignments": array 1 [
      0: params {
        "objectId": string "group-d1"
        "profileId": string "MainProfile"
      }
    ]
    "nsxProfileAssignments": params {
      "items": array 0 [
      ]
      "defaultProfileId": string ""
    }
  }
])";

// Connecting changes nothing of a policy that the wizard attached: the
// login data typed in the login dialog are the console user's, not the
// policy's, so the page stays unmodified. An apply all the same writes the
// NSX assignment the page shows: the main profile as the default, and each
// NSX service profile with it.
TEST_F(NodesPagesTest, ConnectingChangesNothing)
{
    Host host(Options("en"));
    ASSERT_EQ(console_host::kExitOk, host.Start());
    console_host_test::HostStopper stopper{host};
    console_host::ObjectFiles files;
    files.policy = m_temp / "policy-wizard.params";
    LoadWithDefaults(host, files, "");
    AttachPolicy(files.policy, kWizardAssignment);
    ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files)) << host.GetReport().Text();
    ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
                                                    IVDConfigurator::PROPERTY_PAGES, ""))
        << host.GetReport().Text();
    Sheet& sheet = *host.CurrentSheet();
    ModalScript modals;
    const std::string address = m_server->Address();
    ExpectLogin(modals, address);
    ASSERT_GE(PageOf(sheet, "NodesTree"), 0) << host.GetReport().Text();
    auto* tree = Child<QTreeView>(&sheet, "nodesTree");
    auto* state = Child<QLabel>(&sheet, "connectionState");
    ASSERT_TRUE(tree && state);
    ASSERT_TRUE(sheet.WaitIdle(kStateWaitMs));
    Press(&sheet, "refreshConnection");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return state->text() == "(connected)" && tree->model()->rowCount() > 0; }, kWaitMs))
        << state->text().toStdString() << "\n"
        << host.GetReport().Text();
    ASSERT_TRUE(sheet.WaitIdle(kStateWaitMs));
    EXPECT_TRUE(modals.Done());
    EXPECT_FALSE(sheet.IsModified());
    EXPECT_FALSE(sheet.ApplyEnabled());

    ASSERT_TRUE(sheet.Apply()) << host.GetReport().Text();
    CAutoPtr<VDPAR::Params> saved(VDPAR::ReadParamsFile(files.policy));
    CAutoPtr<VDPAR::Value> elements =
        Field(Section(saved.get()).get(),
              {u"protectionPolicy", u"profileAssignments", u"profilesAssignedToInfrastructures"});
    ASSERT_EQ(1u, elements->GetSize());
    CAutoPtr<VDPAR::Params> element(CAutoPtr<VDPAR::Value>(elements->GetAt(0))->GetParams());
    EXPECT_EQ(
        (Pairs{{u"group-d1", u"MainProfile"}}),
        ReadPairs(Member(element.get(), u"profileAssignments").get(), u"objectId", u"profileId"));
    CAutoPtr<VDPAR::Params> nsx(Member(element.get(), u"nsxProfileAssignments")->GetParams());
    EXPECT_EQ((Pairs{{u"nsx-av-1", u"MainProfile"}, {u"nsx-av-2", u"MainProfile"}}),
              ReadPairs(Member(nsx.get(), u"items").get(), u"nsxProfileId", u"profileId"));
    EXPECT_EQ(std::u16string(u"MainProfile"), Member(nsx.get(), u"defaultProfileId")->GetString());
}

// A policy applied to no infrastructure yet says so before it connects;
// Refresh asks for one, and cancelling the list is no failed connection.
TEST_F(NodesPagesTest, AnUnattachedPolicyThatChoosesNothingIsNotConnected)
{
    InEachLanguage([&](const std::string& lang, Host& host, HostStopper&, ObjectFiles& files) {
        const auto text = [&lang](const char* en, const char* ru) {
            return QString::fromUtf8(lang == "en" ? en : ru);
        };
        files.policy = m_temp / ("unattached-" + lang + ".params");
        LoadWithDefaults(host, files, "");
        ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
                                                        IVDConfigurator::PROPERTY_PAGES, ""))
            << host.GetReport().Text();
        Sheet& sheet = *host.CurrentSheet();
        ASSERT_GE(PageOf(sheet, "NodesTree"), 0) << host.GetReport().Text();
        ASSERT_TRUE(sheet.WaitIdle(kStateWaitMs));
        auto* name = Child<QLabel>(&sheet, "connectionName");
        auto* state = Child<QLabel>(&sheet, "connectionState");
        ASSERT_TRUE(name && state);
        const QString none = text("none chosen yet", "ещё не выбрана");
        EXPECT_EQ(none, name->text());
        Shoot(&sheet, lang + "-NodesTree-unattached");

        ModalScript modals;
        ExpectLogin(modals, m_server->Address());
        modals.Expect("MessageBox", [&](QWidget* box) {
            EXPECT_EQ(text("The policy is not applied to any infrastructure yet.\n\nSelect the "
                           "infrastructure for the policy.",
                           "Политика пока не применяется ни к одной инфраструктуре.\n\nВыберите "
                           "инфраструктуру для политики."),
                      Child<QLabel>(box, "messageText")->text());
            Press(box, "okButton");
        });
        modals.Expect("IntaroModeSupportedInfrastructureList", [&](QWidget* list) {
            Shoot(list, lang + "-NodesTree-unattached-list");
            Press(list, "cancelButton");
        });
        Press(&sheet, "refreshConnection");
        EXPECT_TRUE(WaitUntil([&] { return modals.Done(); })) << host.GetReport().Text();
        EXPECT_TRUE(WaitUntil([&] {
            return state->text() == text("(not connected)", "(нет подключения)");
        })) << state->text().toStdString();
        EXPECT_EQ(none, name->text());
        ASSERT_TRUE(sheet.WaitIdle(kStateWaitMs));
        for (const std::string& id : modals.Unexpected())
            ADD_FAILURE() << "unexpected window " << id;
        Shoot(&sheet, lang + "-NodesTree-nothing-chosen");
    });
}

} // namespace
