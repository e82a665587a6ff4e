// The base of the connection view models: the connection error and state
// with their signals and prompts, the state taken from the service, the
// requests and their refusals, the login and infrastructure dialogs, and
// the answers and stops of two pages that share the one service.
#include <qt/viewmodels/tests/connection_test_support.h>

#include <qt/common/conformance/meta_object_conformance.h>
#include <qt/common/viewmodel/view_model_registrations.h>
#include <testsupport/page_interfaces.h>

#include <pyx/results.h>

#include <QtTest/QSignalSpy>

#include <boost/date_time/posix_time/posix_time.hpp>

namespace {

using connectiontest::ConnectionTest;
using connectiontest::InfrastructureData;
using connectiontest::InfrastructureDataList;
using connectiontest::ScopedEdition;
using connectiontest::TestConnectionModel;
using Strings = std::vector<std::string>;

// Sets nothing but the id. That is enough for the service to count as holding a list, which is
// what separates Connected from NotConnected in the cases below.
InfrastructureDataList OneInfrastructure()
{
    InfrastructureData data;
    data.id = "vc-1";
    InfrastructureDataList list;
    list.push_back(data);
    return list;
}

// Each test works on pages made by MakePage over the one service of the base fixture. The pages
// are owned here, in the derived class, so they are destroyed before the base fixture's members,
// the service among them.
class BaseServerConnectionTest : public ConnectionTest
{
protected:
    // Complete settings, so a request goes out unless a test arranges otherwise. A test that needs
    // a page without connection data has to replace them before it calls MakePage.
    BaseServerConnectionTest()
    {
        service->settings.address = "intaro.lab";
        service->settings.login = "admin";
        service->settings.password = "s3cret-pass";
    }

    // A page's model as the connection pages' factories make it: held in
    // shared ownership, its answers forwarded, initialised, with a view.
    TestConnectionModel& MakePage(bool readOnly = false)
    {
        auto parameters = boost::make_shared<framework::ui::CreationParameters>();
        if (readOnly)
            parameters->SetProperty(QStringLiteral("IsReadOnly"), true);
        // The order matters: the model is adopted first because ForwardOwnAnswers takes the shared
        // owner, and the forwarding is in place before Initialize, so no answer can arrive between
        // the two unseen.
        auto* model = new TestConnectionModel(parameters, service, nullptr);
        boost::shared_ptr<QObject> held = ui::factory_kit::AdoptViewModel(model);
        // The callback captures the raw pointer, not `held`: a copy of the owner in it would keep
        // the page alive for as long as the callback exists. It re-emits the answer as the page's
        // own signal, which is why tests deliver twice.
        ui::BaseServerConnectionViewModel::ForwardOwnAnswers(
            *service, held, model, [model](int result, const InfrastructureDataList& list) {
                emit model->OnIntaroInfoListLoadedSignal(result, list);
            });
        model->Initialize();
        Attach(*model);
        // The caller gets a plain reference, so this owner is what keeps it valid after the local
        // `held` goes. Pages stay here until the test ends, closed ones included, and can still be
        // examined after Close.
        m_pages.push_back(held);
        return *model;
    }
    // Closes the page as its view does.
    static void Close(TestConnectionModel& model)
    {
        // Called by name through the meta-object, as a view would. The direct connection runs it
        // before invokeMethod returns, so a test can check the stops and the state on the next
        // line.
        QMetaObject::invokeMethod(&model, "OnFinishActivity", Qt::DirectConnection);
    }
    static void DeliverAnswers()
    {
        // The forwarded answer, then the page's own queued signal.
        DeliverQueued();
        DeliverQueued();
    }

private:
    std::vector<boost::shared_ptr<QObject>> m_pages;
};

// The base has no row of its own: its interface is checked here, as the
// page conformance test checks its derived classes.
TEST(BaseServerConnectionInterface, KeepsItsInterface)
{
    using namespace framework::ui::conformance;
    // The lookup goes by the class name as text. The assertion after it must end the test on null,
    // because the specification is dereferenced below.
    const ClassSpec* spec = FindPageInterface("ui::BaseServerConnectionViewModel");
    ASSERT_NE(nullptr, spec);
    // The differences are joined into one text and compared with an empty one, so a single failure
    // prints the whole list and not just the first line.
    std::string differences;
    for (const std::string& line :
         CheckConformance(ui::BaseServerConnectionViewModel::staticMetaObject, *spec))
        differences += line + "\n";
    EXPECT_EQ("", differences);
}

// The setter normalises: a code from the kept set is stored as given, another one becomes
// InternalError. The kept set is eight single codes and the range 46 to 61.
TEST_F(BaseServerConnectionTest, TheConnectionErrorKeepsOnlyTheCodesAPageExplains)
{
    TestConnectionModel& model = MakePage();
    std::vector<int> kept = {0, 1, 7, 8, 11, 15, 18, 28};
    for (int code = 46; code <= 61; ++code)
        kept.push_back(code);
    for (int code : kept) {
        model.SetConnectionError(static_cast<ResultCode::Type>(code));
        EXPECT_EQ(model.GetConnectionError(), code);
    }
    // 45 and 62 are the neighbours of the kept range 46 to 61, so a bound that is off by one shows
    // here.
    for (int code : {2, 32, 42, 43, 45, 62, 70}) {
        // Back to Ok before each code. Otherwise InternalError left by the previous round would
        // satisfy the check even if the setter had ignored the new code.
        model.SetConnectionError(ResultCode::Ok);
        model.SetConnectionError(static_cast<ResultCode::Type>(code));
        EXPECT_EQ(model.GetConnectionError(), ResultCode::InternalError) << code;
    }
    // A value that normalises to the one held emits nothing.
    QSignalSpy changed(&model, SIGNAL(ConnectionErrorChanged()));
    // The loop ended on code 70, so the model holds InternalError. Timeout becomes InternalError
    // as well, and the comparison has to be made after that mapping for the signal to stay away.
    model.SetConnectionError(ResultCode::Timeout);
    EXPECT_EQ(changed.count(), 0);
}

// Follows one model through Connecting, Connecting again, Loading and Failed, and checks two
// things at each step: which signals come, and which prompt object the service holds.
TEST_F(BaseServerConnectionTest, AStateChangeSignalsInOrderAndThePromptsFollowTheStateHeld)
{
    TestConnectionModel& model = MakePage();
    Strings emitted;
    // `name` is captured by value because the parameter is gone when the inner lambda runs;
    // `emitted` is a reference to the test's own list, so the receivers share one log and its
    // order is the order of emission.
    auto log = [&](const char* name) { return [&emitted, name] { emitted.push_back(name); }; };
    using Model = ui::BaseServerConnectionViewModel;
    QObject::connect(&model, &Model::LastConnectionTimeChanged, log("time"));
    QObject::connect(&model, &Model::ConnectionErrorChanged, log("error"));
    QObject::connect(&model, &Model::ConnectionStateChanged, log("state"));
    QObject::connect(&model, &Model::ProcessLongOperationChanged, log("long"));
    // Making the page may already have produced prompts, so both records start empty here and the
    // indexes below count from this point.
    prompts->calls.clear();
    service->logics.clear();

    model.SetConnectionState(ConnectionStatusType::Connecting);
    // The state's change is followed by a second error signal, forwarded
    // by the receiver connected first.
    EXPECT_EQ(emitted, (Strings{"time", "error", "error", "state", "long"}));
    EXPECT_TRUE(model.GetProcessLongOperation());
    EXPECT_EQ(prompts->calls, (Strings{"certificate", "proxy"}));
    ASSERT_EQ(service->logics.size(), 1u);
    // The service must hold the very object the page's prompts created, not an equal one:
    // cancelling it later has to reach the request that uses it.
    EXPECT_EQ(service->logics[0], prompts->prompts[0]);

    // The state held: no signal, but a new prompt in place of the last,
    // which is cancelled.
    emitted.clear();
    // Setting the same state again is no change for the signals, yet it starts a new attempt for
    // the prompts. The first pair is cancelled and a second one made, hence four calls in the log.
    model.SetConnectionState(ConnectionStatusType::Connecting);
    EXPECT_TRUE(emitted.empty());
    EXPECT_EQ(prompts->calls, (Strings{"certificate", "proxy", "certificate", "proxy"}));
    EXPECT_TRUE(prompts->prompts[0]->cancelled);
    EXPECT_FALSE(prompts->prompts[1]->cancelled);

    // Loading keeps the long operation as it is; Failed ends it and the
    // prompts go.
    model.SetConnectionState(ConnectionStatusType::Loading);
    EXPECT_TRUE(model.GetProcessLongOperation());
    // Sets state and error in one call. CouldntConnect is one of the codes that are kept, so it is
    // read back unchanged and not as InternalError.
    model.SetConnectionStateEx(ConnectionStatusType::Failed, ResultCode::CouldntConnect);
    EXPECT_FALSE(model.GetProcessLongOperation());
    EXPECT_EQ(model.GetConnectionError(), ResultCode::CouldntConnect);
    EXPECT_EQ(prompts->calls.back(), "reset");
    // The service is handed an empty logic, so it no longer refers to the prompt that was just
    // cancelled.
    EXPECT_FALSE(service->logics.back());
    EXPECT_TRUE(prompts->prompts.back()->cancelled);
    // The prompts hang over the page's view.
    EXPECT_TRUE(prompts->parents[0]);
    EXPECT_TRUE(Traced("SetConnectionState: Failed"));
}

// The last result decides first. Not initialised: the connection time tells NotConnected from
// NeverConnected. A failure: Failed, with the result mapped to a page error. Success: Connected
// with a list, NotConnected without one.
TEST_F(BaseServerConnectionTest, TheStateComesFromTheServicesLastResult)
{
    struct Case
    {
        const char* name;
        pyx::result_t result;
        bool hasTime;
        bool hasList;
        ConnectionStatusType::Type state;
        ResultCode::Type error;
    } cases[] = {
        {"never connected", pyx::eNotInitialized, false, false,
         ConnectionStatusType::NeverConnected, ResultCode::Ok},
        {"connected before", pyx::eNotInitialized, true, false, ConnectionStatusType::NotConnected,
         ResultCode::Ok},
        {"a refused certificate", static_cast<pyx::result_t>(0xA0010002u), true, false,
         ConnectionStatusType::Failed, ResultCode::InvalidPeerCertificate},
        {"a time-out", static_cast<pyx::result_t>(0x80000221u), true, false,
         ConnectionStatusType::Failed, ResultCode::InternalError},
        {"connected with a list", 0, true, true, ConnectionStatusType::Connected, ResultCode::Ok},
        {"connected, no list", 0, true, false, ConnectionStatusType::NotConnected, ResultCode::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The service is prepared before MakePage, because the model takes its state from it while
        // it is being made; nothing is requested in this test.
        service->lastResult = c.result;
        // A default ptime is not_a_date_time, which stands for "no connection yet". A ptime made
        // from a date alone is midnight, so the page must report 2 January 2026, 00:00 UTC.
        service->lastTime = c.hasTime ? boost::posix_time::ptime(boost::gregorian::date(2026, 1, 2))
                                      : boost::posix_time::ptime();
        service->list = c.hasList ? OneInfrastructure() : InfrastructureDataList();
        TestConnectionModel& model = MakePage();
        EXPECT_EQ(model.GetConnectionState(), c.state);
        EXPECT_EQ(model.GetConnectionError(), c.error);
        EXPECT_EQ(model.GetHasLastConnectionTime(), c.hasTime);
        EXPECT_EQ(model.GetLastConnectionTime(),
                  c.hasTime ? QDateTime(QDate(2026, 1, 2), QTime(0, 0), Qt::UTC) : QDateTime());
    }
}

// The edition and the mode choose the request: "tenant" on a tenant console, otherwise "list" if
// Intaro mode is supported and "info" if not. A read-only page may still update, but a change of
// assignment asks nothing and opens no window.
TEST_F(BaseServerConnectionTest, StartingByEditionModeReadOnlyAndReason)
{
    struct Case
    {
        const char* name;
        bool tenant;
        bool modeSupported;
        bool readOnly;
        IntaroConnectionRequestReason::Type reason;
        bool withDialog;
        // The requests the service is expected to record, in order; empty means that it was not
        // asked at all.
        Strings loads;
        Strings windows;
    } cases[] = {
        {"silent info list",
         false,
         false,
         false,
         IntaroConnectionRequestReason::InitialLoading,
         false,
         {"info"},
         {}},
        {"silent full list",
         false,
         true,
         false,
         IntaroConnectionRequestReason::Update,
         false,
         {"list"},
         {}},
        {"tenant",
         true,
         false,
         false,
         IntaroConnectionRequestReason::Update,
         false,
         {"tenant"},
         {}},
        {"read-only update",
         false,
         false,
         true,
         IntaroConnectionRequestReason::Update,
         false,
         {"info"},
         {}},
        {"read-only change",
         false,
         false,
         true,
         IntaroConnectionRequestReason::ChangeAssignment,
         false,
         {},
         {}},
        {"with the dialog",
         false,
         false,
         false,
         IntaroConnectionRequestReason::ChangeAssignment,
         true,
         {"info"},
         {"vCenterLoginDlg"}},
        {"tenant's dialog",
         true,
         false,
         false,
         IntaroConnectionRequestReason::InitialLoading,
         true,
         {"tenant"},
         {"vCenterLoginTenantDlg"}},
        {"read-only change with the dialog",
         false,
         false,
         true,
         IntaroConnectionRequestReason::ChangeAssignment,
         true,
         {},
         {}},
    };
    // 1 is the accepted result of a dialog, so the cases with a dialog go on to the request.
    answer = [](QObject&) { return 1; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The edition is set before the page is made and put back at the end of each round, so a
        // tenant case does not leak into the next one.
        ScopedEdition edition(c.tenant);
        service->tenant = c.tenant;
        service->loads.clear();
        opened.clear();
        TestConnectionModel& model = MakePage(c.readOnly);
        model.SetIsIntaroModeSupported(c.modeSupported);
        model.SetConnectionRequestReason(c.reason);
        if (c.withDialog)
            model.SetConnectionWithSettingRequest();
        else
            model.SetConnectionSilent();
        EXPECT_EQ(service->loads, c.loads);
        EXPECT_EQ(opened, c.windows);
        // The silent flag marks an attempt that really began: a silent start refused on a
        // read-only page leaves it false, as does a start through the dialog.
        EXPECT_EQ(model.GetIsSilentRequestAttempt(), !c.withDialog && !c.loads.empty());
        if (!c.loads.empty()) {
            EXPECT_EQ(model.GetConnectionState(), ConnectionStatusType::Connecting);
        }
    }
}

// Three ways for a request to go nowhere. Without connection data it is skipped and the state
// stays; outside a tenant it fails before the service is asked; refused by the service, it fails
// with the service's reason.
TEST_F(BaseServerConnectionTest, RequestsWithoutDataOutsideATenantOrRefusedFailOrSkip)
{
    // No data to connect with: the skip trace, nothing asked, the state as
    // it was.
    service->settings = connectiontest::ConnectionSettings();
    TestConnectionModel& empty = MakePage();
    const ConnectionStatusType::Type before = empty.GetConnectionState();
    empty.QueryIntaroInfrastructureList();
    empty.QueryInfrastructureInventory(QStringLiteral("vc-1"));
    EXPECT_TRUE(service->loads.empty());
    EXPECT_EQ(empty.GetConnectionState(), before);
    EXPECT_TRUE(Traced("QueryIntaroInfrastructureList: skipped: no data for connection..."));
    EXPECT_TRUE(Traced("QueryInfrastructureInventory: skipped: no data for connection..."));

    // A tenant's request on a console that is not a tenant's.
    service->settings.address = "intaro.lab";
    // The settings are complete again before the second page is made, so the failures below cannot
    // come from missing data.
    service->settings.login = "admin";
    service->settings.password = "s3cret-pass";
    TestConnectionModel& model = MakePage();
    model.QueryIntaroTenantInfrastructureList();
    EXPECT_TRUE(service->loads.empty());
    EXPECT_EQ(model.GetConnectionState(), ConnectionStatusType::Failed);
    EXPECT_EQ(model.GetConnectionError(), ResultCode::NotUnderTenant);

    // A request the service refuses.
    service->loadAnswer = pyx::eProhibited;
    model.QueryInfrastructureInventory(QStringLiteral("vc-1"));
    // Exactly one entry: neither the skipped requests nor the tenant request before it reached the
    // service.
    EXPECT_EQ(service->loads, Strings{"inventory vc-1"});
    EXPECT_EQ(model.GetConnectionState(), ConnectionStatusType::Failed);
    EXPECT_EQ(model.GetConnectionError(), ResultCode::Prohibited);
    EXPECT_TRUE(Traced("QueryInfrastructureInventory: address: intaro.lab, id: vc-1"));
    // The password reached no trace at any level.
    for (const vzm_test::TraceEntry& entry : host.Traces())
        EXPECT_EQ(entry.text.find("s3cret-pass"), std::string::npos) << entry.text;
}

// The dialog is filled from the page's settings, and its properties are copied back only when it
// is accepted. A rejected dialog and one that could not be made both return false and leave the
// settings alone.
TEST_F(BaseServerConnectionTest, TheLoginDialogAcceptedRejectedOrNotMade)
{
    TestConnectionModel& model = MakePage();
    model.SetIsPolicy(true);
    model.SetConnectionRequestReason(IntaroConnectionRequestReason::Update);
    answer = [](QObject& dialog) {
        dialog.setProperty("Address", QStringLiteral("other.lab"));
        dialog.setProperty("Login", QStringLiteral("operator"));
        dialog.setProperty("Password", QStringLiteral(" new "));
        dialog.setProperty("SavePassword", true);
        dialog.setProperty("UseDomainAuth", false);
        return 1;
    };
    ASSERT_TRUE(model.EditConnectionSettings());
    ASSERT_EQ(openedWith.size(), 1u);
    const QVariantMap& given = openedWith[0]->m_properties;
    EXPECT_EQ(given.value("Address").toString(), QStringLiteral("intaro.lab"));
    EXPECT_EQ(given.value("Password").toString(), QStringLiteral("s3cret-pass"));
    EXPECT_EQ(given.value("IsPolicy").toBool(), true);
    EXPECT_EQ(given.value("ConnectionRequestReason").toInt(),
              int(IntaroConnectionRequestReason::Update));
    ui::ConnectionSettingsViewModel& settings = *model.GetConnectionSettingsModel();
    EXPECT_EQ(settings.GetAddress(), QStringLiteral("other.lab"));
    // The password keeps its surrounding spaces, which may be part of it. An infrastructure id, in
    // contrast, is trimmed by SelectInfrastructure.
    EXPECT_EQ(settings.GetConnectionSettings().password, " new ");
    EXPECT_TRUE(settings.GetSavePassword());

    // Rejected, or a window that cannot be made: nothing changes.
    answer = [](QObject& dialog) {
        // The dialog is edited and then rejected, so this address must not show up in the
        // settings, which still hold "other.lab" at the end.
        dialog.setProperty("Address", QStringLiteral("ignored"));
        return 0;
    };
    EXPECT_FALSE(model.EditConnectionSettings());
    makeDialog = [](const std::string&,
                    const boost::shared_ptr<framework::ui::CreationParameters>&) {
        return boost::shared_ptr<QObject>();
    };
    EXPECT_FALSE(model.EditConnectionSettings());
    // Without a window there are no accepted settings, so the start ends there and no request is
    // sent.
    model.SetConnectionWithSettingRequest();
    EXPECT_EQ(settings.GetAddress(), QStringLiteral("other.lab"));
    EXPECT_TRUE(service->loads.empty());
}

// SelectInfrastructure takes id and mode as in-out arguments. They change only on success: each
// failing case ends with the "vc-1" and false it began with.
TEST_F(BaseServerConnectionTest, TheInfrastructureDialogsAnswers)
{
    struct Case
    {
        const char* name;
        bool readOnly;
        bool modeSupported;
        int dialog; // -2: no window
        const char* selected;
        bool intaroMode;
        pyx::result_t result;
        // The id and mode expected after the call. Choosing Intaro mode empties the id even though
        // the dialog also names "vc-2", since that mode has no single infrastructure.
        const char* id;
        bool mode;
    } cases[] = {
        {"read-only", true, false, 1, "vc-2", false, pyx::eProhibited, "vc-1", false},
        {"cancelled", false, false, 0, "vc-2", false, pyx::eOperationCancelled, "vc-1", false},
        {"no window", false, false, -2, "vc-2", false, pyx::eUnspecifiedError, "vc-1", false},
        {"trimmed", false, false, 1, "  vc-2 ", false, 0, "vc-2", false},
        {"Intaro mode", false, true, 1, "vc-2", true, 0, "", true},
        {"mode not supported", false, false, 1, "vc-2", true, 0, "vc-2", false},
        {"blank id", false, false, 1, " ", false, pyx::eUnknownException, "vc-1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        TestConnectionModel& model = MakePage(c.readOnly);
        model.SetIsIntaroModeSupported(c.modeSupported);
        model.SetIsOds(true);
        makeDialog = [&c](const std::string&,
                          const boost::shared_ptr<framework::ui::CreationParameters>&) {
            return c.dialog == -2 ? boost::shared_ptr<QObject>() : boost::make_shared<QObject>();
        };
        answer = [&c](QObject& dialog) {
            dialog.setProperty("SelectedInfrastructureId", QString::fromUtf8(c.selected));
            dialog.setProperty("IsIntaroMode", c.intaroMode);
            // The dialog claims support in every case, but the page's own setting decides: in
            // "mode not supported" the chosen Intaro mode is dropped and the call returns "vc-2"
            // with mode false.
            dialog.setProperty("IsIntaroModeSupported", true);
            return c.dialog;
        };
        QString id = QStringLiteral("vc-1");
        bool mode = false;
        const pyx::result_t result = model.SelectInfrastructure(id, mode);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(id, QString::fromUtf8(c.id));
        EXPECT_EQ(mode, c.mode);
        if (!c.readOnly) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0], c.modeSupported ? "IntaroModeSupportedInfrastructureList"
                                                 : "IntaroInfrastructureList");
            // `opened` is cleared in each round but `openedWith` is not, so this round's
            // parameters are the last entry, not the first.
            const QVariantMap& given = openedWith.back()->m_properties;
            EXPECT_EQ(given.value("OriginalInfrastructureId").toString(), QStringLiteral("vc-1"));
            EXPECT_EQ(given.value("IsIntaroModeSupported").toBool(), c.modeSupported);
            EXPECT_TRUE(given.value("IsOds").toBool());
        }
    }
    // Left by the "blank id" case: a single space is trimmed to nothing, which is reported as an
    // error and not taken for Intaro mode.
    EXPECT_TRUE(Traced("selectedInfrastructureId is empty"));
}

// Two pages on the one service, whose answers come from its worker
// thread: each takes only the answer to its own request, one queued before
// the other page started included, and closing one leaves the other's
// request running.
TEST_F(BaseServerConnectionTest, EachPageTakesOnlyItsOwnAnswerAndStopsOnlyItsOwnRequest)
{
    TestConnectionModel& first = MakePage();
    TestConnectionModel& second = MakePage();

    first.QueryIntaroInfrastructureInfoList();
    // Requests are numbered from 1 across both pages. The literal numbers given to Answer below
    // rely on that count, so a request added in between shifts the later ones.
    ASSERT_EQ(service->GetLastRequestNumber(), 1u);
    service->Answer(1, 0, OneInfrastructure()); // queued, not delivered yet
    // Starting here makes 2 the latest number while answer 1 is still queued. A page that compared
    // an answer with the service's latest number, and not with its own, would lose answer 1.
    second.QueryIntaroInfrastructureInfoList();
    ASSERT_EQ(service->GetLastRequestNumber(), 2u);
    DeliverAnswers();
    EXPECT_EQ(first.answers, std::vector<int>{0});
    EXPECT_TRUE(second.answers.empty());
    EXPECT_EQ(first.GetConnectionState(), ConnectionStatusType::Connected);
    EXPECT_EQ(second.GetConnectionState(), ConnectionStatusType::Connecting);
    EXPECT_TRUE(Traced("the answer to request 1 is not this page's: ignored"));

    // The first page closes while the second page's request runs.
    Close(first);
    // The first page's request was already answered, so closing it asks for no stop; a stop here
    // would have ended the second page's request 2. The page itself still moves from Connected to
    // Failed.
    EXPECT_EQ(service->stops, 0);
    EXPECT_EQ(first.GetConnectionState(), ConnectionStatusType::Failed);
    EXPECT_EQ(first.GetConnectionError(), ResultCode::InternalError);

    service->Answer(2, static_cast<pyx::result_t>(0xA0010006u));
    DeliverAnswers();
    // The answers are recorded as int, so the expected result needs the same cast to compare
    // equal.
    EXPECT_EQ(second.answers, std::vector<int>{static_cast<int>(0xA0010006u)});
    EXPECT_EQ(first.answers.size(), 1u);

    // A page that closes while its own request is unanswered stops it;
    // once answered, closing stops nothing.
    second.QueryIntaroInfrastructureInfoList();
    Close(second);
    EXPECT_EQ(service->stops, 1);
    // Answer 3 comes after the stop. The one entry in second.answers is still that of request 2,
    // so the late answer was dropped.
    service->Answer(3, static_cast<pyx::result_t>(0x80000051u));
    DeliverAnswers();
    EXPECT_EQ(second.answers.size(), 1u); // answered by its stop already
    TestConnectionModel& third = MakePage();
    third.QueryIntaroInfrastructureInfoList();
    service->Answer(4, 0, OneInfrastructure());
    DeliverAnswers();
    Close(third);
    // Still the one stop from the second page: request 4 had been answered before the third page
    // closed.
    EXPECT_EQ(service->stops, 1);
}

// A page destroyed while its answer is on the way gets nothing.
TEST_F(BaseServerConnectionTest, AnAnswerForAPageThatIsGoneIsDropped)
{
    // Made by hand and not by MakePage, whose m_pages would hold another owner and keep the page
    // alive past the reset below.
    auto* model = new TestConnectionModel(boost::make_shared<framework::ui::CreationParameters>(),
                                          service, nullptr);
    boost::shared_ptr<QObject> held = ui::factory_kit::AdoptViewModel(model);
    int delivered = 0;
    ui::BaseServerConnectionViewModel::ForwardOwnAnswers(
        *service, held, model, [&delivered](int, const InfrastructureDataList&) { ++delivered; });
    model->Initialize();
    Attach(*model);
    model->QueryIntaroInfrastructureInfoList();
    // Fired while the page lives but not yet delivered; the owner is released before the event
    // loop runs, so delivery has to find out that the page is gone.
    service->Answer(1, 0);
    held.reset();
    DeliverQueued();
    DeliverQueued();
    // A second answer, fired after the page has gone, covers the other order: the forwarding must
    // cope with a missing page at the time of the call too.
    service->Answer(1, 0);
    DeliverQueued();
    EXPECT_EQ(delivered, 0);
}

} // namespace
