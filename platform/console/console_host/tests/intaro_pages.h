// What the runs of the pages that connect to the integration server share:
// the stand-in server with three infrastructures, the page controls driven
// as an administrator drives them, and the connection's windows (login,
// certificate warning and details, the list of infrastructures) answered,
// and a scan task of one of them.
#pragma once

#include "console_host_intaro.h"
#include "console_host_pages.h"
#include "console_host_support.h"

#include <intaro_server/intaro_server.h>

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace console_host_test {

// The integration server with three infrastructures: Kazan unreachable,
// Moscow and Tver connected, each with a small generated inventory; with
// `basic`, it asks for the administrator's credentials.
inline std::unique_ptr<intaro_server::IntaroServer> StartServer(bool basic)
{
    intaro_server::IntaroOptions options;
    if (basic) {
        options.user = kUser;
        options.password = kPassword;
    }
    auto server = std::make_unique<intaro_server::IntaroServer>(SelfSignedTls(), options);
    const struct
    {
        const char* id;
        const char* name;
        const char* state;
        const char* cause;
    } infrastructures[] = {{"vc-1", "vCenter Moscow", "CONNECTED", "NONE"},
                           {"vc-2", "vCenter Kazan", "RECONNECTING", "NETWORK_ERROR"},
                           {"vc-3", "vCenter Tver", "CONNECTED", "NONE"}};
    intaro_server::InventoryShape shape;
    shape.datacenters = 1;
    shape.clusters = 2;
    shape.hosts = 4;
    shape.resourcePools = 2;
    shape.folders = 4;
    shape.vms = 20;
    for (const auto& item : infrastructures) {
        intaro_server::InfrastructureEntry entry;
        entry.id = item.id;
        entry.name = item.name;
        entry.serverId = std::string("server-") + item.id;
        entry.state = item.state;
        entry.cause = item.cause;
        server->AddInfrastructure(entry);
        server->SetInventoryBatches(item.id, {intaro_server::GenerateFirstBatch(shape, "1", false)},
                                    {"1"});
    }
    return server;
}

inline void Click(QWidget* parent, const char* name)
{
    if (auto* button = Child<QPushButton>(parent, name)) {
        EXPECT_TRUE(button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

inline void Type(QWidget* parent, const char* name, const QString& text)
{
    if (auto* edit = Child<QLineEdit>(parent, name)) {
        edit->clear();
        QTest::keyClicks(edit, text);
    }
}

inline QString Text(const std::string& language, const char* en, const char* ru)
{
    return language == "en" ? QString::fromUtf8(en) : QString::fromUtf8(ru);
}

// Waits until the label `name` of `page` reads `text`.
inline bool WaitLabel(QWidget* page, const char* name, const QString& text)
{
    auto* label = Child<QLabel>(page, name);
    return label && WaitUntil([&] { return label->text() == text; });
}

// The login dialog, the certificate warning with its details, and the list
// of infrastructures (the window `listWindow`; none when empty), answered
// as an administrator answers them: the unreachable row cannot be chosen,
// Tver is; `beforeChoice`, when given, runs just before Tver is taken.
inline void
ExpectConnectionWindows(ModalScript& modals, const std::string& address, const std::string& lang,
                        const std::function<void(QWidget*, const std::string&)>& shoot,
                        const std::string& listWindow = "IntaroModeSupportedInfrastructureList",
                        const std::function<void()>& beforeChoice = {})
{
    modals.Expect("vCenterLoginDlg", [=](QWidget* dialog) {
        FillLogin(dialog, address, kUser, kPassword);
        shoot(dialog, lang + "-vCenterLoginDlg");
        Click(dialog, "okButton");
    });
    modals.Expect("SSLCertificateWarning", [=](QWidget* warning) {
        EXPECT_TRUE(Child<QLabel>(warning, "warningText")
                        ->text()
                        .contains(QString::fromStdString(address.substr(0, address.rfind(':')))));
        shoot(warning, lang + "-SSLCertificateWarning");
        // The details first (answered by the next step), then connect once:
        // each language's run asks afresh (a wider trust would outlive the
        // run in this process). From the event loop, once this step has
        // returned, so that the script sees the details window.
        QTimer::singleShot(0, warning, [warning] {
            QTest::mouseClick(Child<QPushButton>(warning, "viewButton"), Qt::LeftButton);
            QTest::mouseClick(Child<QPushButton>(warning, "onceButton"), Qt::LeftButton);
        });
    });
    modals.Expect("CertificateDetails", [=](QWidget* details) {
        EXPECT_EQ(QStringLiteral("CN = selfsigned"),
                  Child<QLabel>(details, "subjectValue")->text());
        shoot(details, lang + "-CertificateDetails");
        QTest::mouseClick(Child<QPushButton>(details, "closeButton"), Qt::LeftButton);
    });
    if (listWindow.empty())
        return;
    modals.Expect(listWindow, [=](QWidget* dialog) {
        auto* tree = Child<QTreeView>(dialog, "infrastructureList");
        ASSERT_NE(nullptr, tree);
        const QAbstractItemModel* rows = tree->model();
        ASSERT_EQ(3, rows->rowCount());
        // Sorted by name: Kazan (unreachable), Moscow, Tver.
        EXPECT_EQ(QStringLiteral("vCenter Kazan"), rows->index(0, 0).data().toString());
        tree->selectionModel()->select(rows->index(0, 0), QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
        auto* ok = Child<QPushButton>(dialog, "okButton");
        ASSERT_NE(nullptr, ok);
        EXPECT_FALSE(ok->isEnabled()) << "an unreachable infrastructure cannot be chosen";
        shoot(dialog, lang + "-" + listWindow + "-networkerror");
        tree->selectionModel()->select(rows->index(2, 0), QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
        EXPECT_EQ(QStringLiteral("vCenter Tver"), rows->index(2, 0).data().toString());
        EXPECT_TRUE(ok->isEnabled());
        shoot(dialog, lang + "-" + listWindow);
        if (beforeChoice)
            beforeChoice();
        QTest::mouseClick(ok, Qt::LeftButton);
    });
}

// Connect on a page whose task names its infrastructure: the login and the
// certificate answered (grabbed with `shoot`; the infrastructure is the
// server's, so no list is offered), then the page connected.
inline void ConnectToTheTasksInfrastructure(
    console_host::Host& host, QWidget* page, ModalScript& modals, const std::string& address,
    const std::string& lang,
    const std::function<void(QWidget*, const std::string&)>& shoot = [](QWidget*,
                                                                        const std::string&) {})
{
    ExpectConnectionWindows(modals, address, lang, shoot, "");
    Click(page, "connectButton");
    EXPECT_TRUE(WaitUntil([&] { return modals.Done(); })) << host.GetReport().Text();
    ASSERT_TRUE(WaitLabel(page, "connectionState", Text(lang, "Connected", "Подключено")))
        << Child<QLabel>(page, "connectionState")->text().toStdString() << "\n"
        << host.GetReport().Text();
}

// The scan task's settings as a task of Tver with nothing picked yet keeps
// them: Tver as its infrastructure, and the three assignment lists naming
// Tver alone (a task whose lists name no infrastructure reads without one).
inline void AttachToTverUnpicked(VDPAR::Params* settings)
{
    Member(settings, u"infrastructureId")->SetString(u"vc-3");
    Member(settings, u"infrastructureName")->SetString(u"vCenter Tver");
    AssignNothing(settings, u"infraObjectsToScan", u"mobIds", u"vc-3");
    AssignNothing(settings, u"infraObjectsToExclude", u"mobIds", u"vc-3");
    AssignNothing(settings, u"infraNsxGroupsToScan", u"nsxGroups", u"vc-3");
}

} // namespace console_host_test
