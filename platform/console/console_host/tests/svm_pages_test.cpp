// The pages of one security VM in the local policy's property sheet of the
// real plug-in, over the console's scripted SVM seeded from a file: the VM
// list of 2,000 machines, and the blocked list of 300 IPv4 and IPv6
// addresses filtered by a mask and by the beginning of an address, sorted
// by each column, two addresses unblocked and the SVM's list read back;
// then an SVM that keeps no blocked list. Every page is grabbed in English
// and Russian into the test's folder (or VZM_SCREENSHOTS_DIR).
#include <console_host/host.h>
#include <console_host/sheet.h>

#include "console_host_pages.h"
#include "console_host_support.h"

#include <console/fake_svm.h>
#include <testsupport/temp_env.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using console_host::Host;
using console_host::Sheet;
using console_host_test::Child;
using console_host_test::WaitUntil;
using VDPlugin::IVDConfigurator;

constexpr int kVmCount = 2000;
constexpr int kIpv4Count = 200; // 10.<vlan>.<i / 250>.<i % 250>, vlan 1 or 2
// These records follow the IPv4 ones, so i runs from 200 to 299 and is written in hexadecimal:
// fd00::c8 up to fd00::12b.
constexpr int kIpv6Count = 100; // fd00::<i>, vlan 7

// The seed of the scripted SVM as a parameter-tree file.
std::string SeedText(int protectionType)
{
    // Only the protection type varies between seeds; the machines and the blocked addresses are
    // the same for each type. The counts written before the entries come from the same constants
    // as the loops, which keeps the two in step.
    std::ostringstream text;
    text << "VDPARAMS 1\n{\n  \"ProtectionType\": int " << protectionType << "\n";
    text << "  \"VirtualMachines\": array " << kVmCount << " [\n";
    for (int i = 0; i < kVmCount; ++i)
        text << "    " << i << ": params {\n"
             << "      \"vmId\": string \"vm-" << i << "\"\n"
             << "      \"vmName\": string \"web-" << i << "\"\n"
             << "      \"vmPath\": string \"Datacenter/Cluster/web-" << i << "\"\n"
             << "      \"osType\": string \"windows\"\n"
             << "      \"osName\": string \"Windows Server 2019\"\n"
             << "      \"ipAddress\": string \"172.16." << i / 250 << "." << i % 250 << "\"\n"
             << "      \"tenantId\": string \"t-" << i % 3 << "\"\n"
             << "      \"tenantName\": string \"Tenant " << i % 3 << "\"\n"
             << "      \"platformType\": int " << (i % 2 ? 2 : 1) << "\n    }\n";
    text << "  ]\n  \"Blocked\": array " << kIpv4Count + kIpv6Count << " [\n";
    for (int i = 0; i < kIpv4Count + kIpv6Count; ++i) {
        text << "    " << i << ": params {\n";
        if (i < kIpv4Count)
            text << "      \"address\": string \"10." << 1 + i % 2 << "." << i / 100 << "."
                 << i % 100 << "\"\n"
                 << "      \"vlanTag\": int " << 1 + i % 2 << "\n";
        else
            text << "      \"address\": string \"fd00::" << std::hex << i << std::dec << "\"\n"
                 << "      \"vlanTag\": int 7\n";
        // 2024-03-01 from 10:00 on, one minute apart; a block of a day.
        text << "      \"blockBeg\": datetime " << 1709287200 + 60 * i << "\n"
             << "      \"blockEnd\": datetime " << 1709373600 + 60 * i << "\n    }\n";
    }
    text << "  ]\n}\n";
    return text.str();
}

// Shared steps of the page tests: Files writes the seed, PageOf brings a page to the front,
// TypeInto drives the filter field and Column reads back what the list holds.
class SvmPagesTest : public console_host_test::ProductPluginTest
{
protected:
    static void SetUpTestSuite() { CopyPluginFolders(/*tenant=*/false, /*keepLoaded=*/true); }

    // The local policy over an SVM of `protectionType`; false when a step
    // failed.
    console_host::ObjectFiles Files(const std::string& name, int protectionType)
    {
        // The policy file is only named here, while the SVM seed and the context are written out.
        // `name` prefixes all three, so runs for different languages or tests do not share files.
        // The context has to carry "HOSTID", or LoadObjects refuses the SVM, as the last test of
        // this fixture shows.
        console_host::ObjectFiles files;
        files.policy = m_temp / (name + "-local_policy.params");
        files.localPolicy = true;
        files.svm = m_temp / (name + "-svm.params");
        testsupport::WriteFile(files.svm, SeedText(protectionType));
        files.context = m_temp / (name + "-context.params");
        testsupport::WriteFile(files.context,
                               "VDPARAMS 1\n{\n  \"HOSTID\": string \"host-7\"\n}\n");
        return files;
    }
    // Selects the pages one after another while searching and returns straight after the match, so
    // the page found is left as the current one. Callers rely on this to open the page, not just
    // to learn its index. Returns -1 when no page that can be selected has the id.
    static long PageOf(Sheet& sheet, const std::string& windowId)
    {
        for (long i = 0; i < sheet.PageCount(); ++i)
            if (sheet.Select(i) && sheet.WindowId(i) == windowId)
                return i;
        return -1;
    }
    // Replaces the field's content the way a user would. Each character goes as a key event with
    // key code 0 and the character as its text, so ':' and '/' need no key mapping. sendEvent
    // delivers at once, so the field has handled the whole text on return, having passed through
    // every prefix of it.
    static void TypeInto(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &release);
        }
    }
    // Reads the model and not the painted view, so rows scrolled out of sight are included, in the
    // model's current order.
    static std::vector<QString> Column(QTreeView* view, int column)
    {
        std::vector<QString> texts;
        QAbstractItemModel* model = view->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts.push_back(model->index(row, column).data().toString());
        return texts;
    }
};

// The steps build on each other: the sort check needs the filter set before it, the unblocking
// needs the list sorted by address again, and the last counts need both the filter and the two
// removals.
TEST_F(SvmPagesTest, BrowseFilterSortAndUnblockOnTheLocalPolicysSvmPages)
{
    for (const std::string lang : {"en", "ru"}) {
        SCOPED_TRACE(lang);
        console_host::HostOptions options = HostOptionsFor(m_temp / ("host-" + lang), lang);
        options.traceLevel = 700;
        Host host(options);
        ASSERT_EQ(console_host::kExitOk, host.Start());
        // Declared after the host, so it is destroyed before it, also when a failed ASSERT leaves
        // the test early.
        console_host_test::HostStopper stopper{host};
        ASSERT_EQ(console_host::kExitOk, host.LoadObjects(Files(lang, 2)))
            << host.GetReport().Text();
        console_gui_calls::FakeSvm* svm = host.Svm();
        ASSERT_NE(nullptr, svm);
        ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::LOCAL_POLICY_CONFIGURATOR,
                                                        IVDConfigurator::PROPERTY_PAGES, ""));
        Sheet& sheet = *host.CurrentSheet();

        ASSERT_GE(PageOf(sheet, "SvmProp_VmList"), 0) << host.GetReport().Text();
        auto* vms = Child<QTreeView>(&sheet, "vmList");
        ASSERT_NE(nullptr, vms);
        // The rows are waited for, since they need not be there yet when the page has just been
        // selected.
        ASSERT_TRUE(WaitUntil([&] { return vms->model()->rowCount() == kVmCount; }))
            << vms->model()->rowCount() << "\n"
            << host.GetReport().Text();
        EXPECT_TRUE(
            WaitUntil([&] { return Child<QPushButton>(&sheet, "vmRefreshButton")->isEnabled(); }));
        EXPECT_FALSE(Child<QLabel>(&sheet, "vmStateText")->isVisible()) << "the list is shown";
        Shoot(&sheet, lang + "-SvmProp_VmList");

        ASSERT_GE(PageOf(sheet, "SvmProp_BlockedIpList"), 0);
        auto* blocked = Child<QTreeView>(&sheet, "blockedList");
        ASSERT_NE(nullptr, blocked);
        QAbstractItemModel* model = blocked->model();
        // Three counts are kept apart: all records, those that pass the filter, and the rows
        // shown, which stop at 100. A property the model does not have reads as 0, so it cannot
        // pass for the 300 or 298 records waited for below.
        auto total = [&] { return model->property("TotalRecordsCount").toInt(); };
        auto filtered = [&] { return model->property("TotalFilteredCount").toInt(); };
        // The rows, and the request that brought them ended: the page is no
        // longer busy, so that a selection enables the unblocking.
        auto* refresh = Child<QPushButton>(&sheet, "blockedRefreshButton");
        ASSERT_NE(nullptr, refresh);
        // Compares the unfiltered total, so the same check works with a filter set: after the
        // unblocking it waits for 298 while 48 rows are shown.
        auto answered = [&](int count) {
            return total() == count && refresh->isEnabled() && !sheet.IsBusy();
        };
        ASSERT_TRUE(WaitUntil([&] { return answered(kIpv4Count + kIpv6Count); }))
            << total() << " " << refresh->isEnabled() << "\n"
            << host.GetReport().Text();
        EXPECT_EQ(100, model->rowCount()) << "at most a hundred rows are shown";
        EXPECT_EQ(kIpv4Count + kIpv6Count, filtered());
        Shoot(&sheet, lang + "-SvmProp_BlockedIpList");

        auto* filter = Child<QLineEdit>(&sheet, "filterEdit");
        ASSERT_NE(nullptr, filter);
        const struct
        {
            const char* text;
            int matches;
        } filters[] = {
            {"10.1.0.0/16", kIpv4Count / 2}, // the VLAN-1 half, by mask
            {"10.2.1.", 50},                 // by the beginning of the text
            {"fd00:", kIpv6Count},           // not an address: the beginning of the text
            {"fd00::/16", kIpv6Count},
            {"::/0", kIpv6Count},      // every IPv6 address
            {"0.0.0.0/0", kIpv4Count}, // every IPv4 address
            {"10.1.0.2/32", 1},
            {"192.168.", 0},
        };
        // No wait is needed after typing: the counts are expected to be right as soon as TypeInto
        // returns. A filter with 200 matches shows 100 rows, one with 50 shows 50, and one without
        // matches shows none.
        for (const auto& f : filters) {
            TypeInto(filter, QString::fromLatin1(f.text));
            EXPECT_EQ(f.matches, filtered()) << f.text;
            EXPECT_EQ(std::min(f.matches, 100), model->rowCount()) << f.text;
        }
        // This filter keeps the even i below 100. Fifty rows stay under the limit of a hundred, so
        // the sort checks see every match and not just the first part of them.
        TypeInto(filter, "10.1.0.");
        ASSERT_EQ(50, model->rowCount());
        Shoot(&sheet, lang + "-SvmProp_BlockedIpList-filtered");

        // Each column sorts the filtered rows both ways: 10.1.0.N, N even,
        // blocked one minute apart in the order of N, all on VLAN 1.
        auto last = [](const QString& t) { return t.section('.', 3).toInt(); };
        std::vector<int> ascending;
        for (int n = 0; n < 100; n += 2)
            ascending.push_back(n);
        const std::vector<int> descending(ascending.rbegin(), ascending.rend());
        for (int column = 0; column < 4; ++column) {
            for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                blocked->sortByColumn(column, order);
                // The last octet identifies a row whichever column is sorted, so the addresses are
                // read each time. One expected order serves the other columns too, because both
                // block times grow by 60 seconds with each step of i.
                std::vector<int> bytes;
                for (const QString& text : Column(blocked, 0))
                    bytes.push_back(last(text));
                ASSERT_EQ(50u, bytes.size());
                // All fifty rows tie on the VLAN, so no order among them is expected, only that
                // each still shows 1.
                if (column == 1) {
                    for (const QString& vlan : Column(blocked, 1))
                        EXPECT_EQ(QString("1"), vlan);
                    continue;
                }
                EXPECT_EQ(order == Qt::AscendingOrder ? ascending : descending, bytes)
                    << "column " << column << " order " << order;
            }
        }
        blocked->sortByColumn(0, Qt::AscendingOrder);
        const std::vector<QString> shown = Column(blocked, 0);
        ASSERT_EQ(QString("10.1.0.0"), shown[0]);

        // Two addresses selected and unblocked; the SVM's list no longer
        // holds them, and the page reads it back.
        auto* unblock = Child<QPushButton>(&sheet, "unblockButton");
        EXPECT_FALSE(unblock->isEnabled());
        // Select without Clear adds to the selection, so the second call keeps the first row. Rows
        // 0 and 2 are not adjacent, which makes the selection two separate ranges.
        blocked->selectionModel()->select(model->index(0, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        blocked->selectionModel()->select(model->index(2, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        ASSERT_TRUE(unblock->isEnabled());
        Shoot(&sheet, lang + "-SvmProp_BlockedIpList-selected");
        QTest::mouseClick(unblock, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return answered(kIpv4Count + kIpv6Count - 2); }))
            << total() << " " << refresh->isEnabled() << "\n"
            << host.GetReport().Text();
        // The texts were copied before the unblocking, so they still name the two addresses after
        // the model has changed and the row numbers have shifted.
        const std::set<QString> gone = {shown[0], shown[2]};
        EXPECT_EQ(48, model->rowCount()) << "the filter stays";
        for (const QString& text : Column(blocked, 0))
            EXPECT_EQ(0u, gone.count(text)) << text.toStdString();
        // The size shows that exactly two records went, and the loop that neither of the chosen
        // two is among those left. Both are IPv4, so entries whose address is not four bytes long
        // are passed over.
        EXPECT_EQ(size_t(kIpv4Count + kIpv6Count - 2), svm->Blocked().size());
        for (const auto& entry : svm->Blocked()) {
            if (entry.addr.size() != 4)
                continue;
            const QString text = QString("%1.%2.%3.%4")
                                     .arg(entry.addr[0])
                                     .arg(entry.addr[1])
                                     .arg(entry.addr[2])
                                     .arg(entry.addr[3]);
            EXPECT_EQ(0u, gone.count(text)) << text.toStdString();
        }
        Shoot(&sheet, lang + "-SvmProp_BlockedIpList-unblocked");
    }
    std::cout << "screenshots: " << Screenshots() << std::endl;
}

TEST_F(SvmPagesTest, AnSvmWithoutABlockedListShowsThatItKeepsNone)
{
    for (const std::string lang : {"en", "ru"}) {
        SCOPED_TRACE(lang);
        Host host(HostOptionsFor(m_temp / ("host-ns-" + lang), lang));
        ASSERT_EQ(console_host::kExitOk, host.Start());
        console_host_test::HostStopper stopper{host};
        ASSERT_EQ(console_host::kExitOk, host.LoadObjects(Files("ns-" + lang, 1)));
        // An SVM of type 1 answers no blocked list.
        host.Svm()->Script(u"GetBlockedIpsList", console_gui_calls::Outcome::Status, -1, true);
        // The answer is scripted before the sheet opens, so no request of the page can come ahead
        // of it.
        ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::LOCAL_POLICY_CONFIGURATOR,
                                                        IVDConfigurator::PROPERTY_PAGES, ""));
        Sheet& sheet = *host.CurrentSheet();
        ASSERT_GE(PageOf(sheet, "SvmProp_BlockedIpList"), 0);
        auto* state = Child<QLabel>(&sheet, "blockedStateText");
        // The seed still holds 300 blocked addresses for type 1, so this text stems from the
        // scripted answer and not from an empty list. It is compared whole, in the language the
        // host was started with.
        const QString expected =
            lang == "en" ? QString("This security virtual machine does not block IP addresses, so "
                                   "it keeps no list of blocked addresses.")
                         : QString::fromUtf8("Эта защитная виртуальная машина не блокирует "
                                             "IP-адреса, поэтому списка заблокированных адресов у "
                                             "неё нет.");
        ASSERT_TRUE(WaitUntil([&] { return state->text() == expected; }))
            << state->text().toStdString() << "\n"
            << host.GetReport().Text();
        EXPECT_TRUE(state->isVisible());
        EXPECT_FALSE(Child<QPushButton>(&sheet, "unblockButton")->isEnabled());
        Shoot(&sheet, lang + "-SvmProp_BlockedIpList-NotSupported");
    }
}

// The host is never started here: LoadObjects itself has to refuse the seed, before any sheet is
// opened.
TEST_F(SvmPagesTest, ABadSeedEndsTheRunNamingTheValue)
{
    // Each body is put between the braces of an otherwise valid file, and each error is the end of
    // the message expected for it. The cases cover a wrong type, an incomplete address, a number
    // out of range (70000 is over 65535), an entry that is not params, unknown names, one of them
    // differing only in letter case, and a block with a beginning but no end.
    const struct
    {
        const char* body;
        const char* error;
    } cases[] = {
        {"\"ProtectionType\": string \"2\"", "\"ProtectionType\" must be int, not string"},
        {"\"Blocked\": array 1 [ 0: params { \"address\": string \"10.0.0\" } ]",
         "\"Blocked[0]/address\" must be an IPv4 or IPv6 address, not \"10.0.0\""},
        {"\"Blocked\": array 1 [ 0: params { \"address\": string \"10.0.0.1\" \"vlanTag\": int "
         "70000 } ]",
         "\"Blocked[0]/vlanTag\" must be from 0 to 65535, not 70000"},
        {"\"VirtualMachines\": array 1 [ 0: int 1 ]",
         "\"VirtualMachines[0]\" must be params, not int"},
        {"\"VirtualMachines\": array 1 [ 0: params { \"name\": string \"a\" } ]",
         "unknown value \"VirtualMachines[0]/name\""},
        {"\"Protectiontype\": int 1", "unknown value \"Protectiontype\""},
        {"\"Blocked\": array 1 [ 0: params { \"address\": string \"::1\" \"blockBeg\": datetime 0 "
         "} ]",
         "\"Blocked[0]/blockEnd\" is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        Host host(HostOptionsFor(m_temp / "host-bad", "en"));
        console_host::ObjectFiles files;
        files.policy = m_temp / "bad-local_policy.params";
        files.localPolicy = true;
        files.svm = m_temp / "bad-svm.params";
        testsupport::WriteFile(files.svm, std::string("VDPARAMS 1\n{\n") + c.body + "\n}\n");
        EXPECT_EQ(console_host::kExitUnreadableFile, host.LoadObjects(files));
        // The message has to name the seed file as well as the path of the value inside it, such
        // as Blocked[0]/vlanTag.
        const std::string expected = "error 0 cannot read " + files.svm + ": " + c.error;
        EXPECT_NE(std::string::npos, host.GetReport().Text().find(expected))
            << host.GetReport().Text();
        // A refused seed leaves the host without a scripted SVM, not with a partly filled one.
        EXPECT_EQ(nullptr, host.Svm());
    }
}

// The plug-in asks for the security VM by the context's "HOSTID": a run
// that seeds an SVM without one is refused, naming what is missing, where
// its pages would otherwise stay empty without a word.
TEST_F(SvmPagesTest, AnSvmWithoutTheContextsHostIdIsRefused)
{
    // Covers both ways to lack the id: no context file named at all, and one that is read but has
    // no "HOSTID".
    for (const bool withContext : {false, true}) {
        SCOPED_TRACE(withContext);
        Host host(HostOptionsFor(m_temp / "host-nocontext", "en"));
        // Files writes a context that does have the id, so each case has to undo it: one
        // overwrites the file with another key, the other clears the name and leaves the file on
        // disk unused.
        console_host::ObjectFiles files = Files("nocontext", 2);
        if (withContext)
            testsupport::WriteFile(files.context,
                                   "VDPARAMS 1\n{\n  \"SERVER_ADDR\": string \"wd\"\n}\n");
        else
            files.context.clear();
        // The seed itself is readable, so the exit code is the one for wrong usage and not the one
        // for an unreadable file.
        EXPECT_EQ(console_host::kExitUsage, host.LoadObjects(files));
        const std::string expected =
            "error 0 cannot offer the security VM of " + files.svm +
            ": the plug-in asks for it by the context's \"HOSTID\", and " +
            (withContext ? files.context + " has none" : std::string("no context file is named"));
        EXPECT_TRUE(host.GetReport().Has(expected)) << host.GetReport().Text();
    }
}

} // namespace
