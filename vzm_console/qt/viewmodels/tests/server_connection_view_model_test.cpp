// The connection model of the node pages: which answers it takes in which
// edition and state, how a failed or empty load ends, how a loaded list is
// checked entry by entry, how the infrastructure is chosen, and that an
// assignment is taken over whole or not at all.
#include "nodes_test_support.h"

#include <qt/common/viewmodel/view_model_registrations.h>

#include <testsupport/page_interfaces.h>

#include <QtTest/QSignalSpy>

namespace {

using namespace connectiontest;
using namespace nodestest;
using services::intaro::InfrastructureConnectionState;

// Shared ground of the tests below: a service with full login data and an inventory holding a root
// and one host. A test makes its model with MakeModel, scripts the dialogs with AnswerWindows and
// hands the model an answer with Deliver; the windows opened, the loads asked for and the traces
// then tell what the model did.
class ServerConnectionTest : public ConnectionTest
{
protected:
    ServerConnectionTest()
    {
        // An ASSERT cannot stand here, since it returns and a constructor has no value to return.
        // A failure is therefore reported while the set-up goes on.
        EXPECT_TRUE(Records::Get().Ok());
        service->settings.address = "intaro.lab";
        service->settings.login = "admin";
        service->settings.password = "s3cret-pass";
        // Make hands out two views of one object: the owning pointer it returns and the plain
        // pointer it writes to raw, through which the tree is filled.
        inventory = TestInventory::Make(raw);
        raw->Root("vc-root").Add("vc-root", "host-1", vzm::inventory::mob_type::Host);
    }

    // The fixture keeps each model until the test ends, so a loop may call this once per case and
    // earlier references stay good: when m_models grows it moves the shared pointers, not the
    // models. IsReadOnly has to be in the parameters beforehand, because the constructor receives
    // them.
    TestServerConnection& MakeModel(bool readOnly = false)
    {
        auto parameters = boost::make_shared<framework::ui::CreationParameters>();
        if (readOnly)
            parameters->SetProperty(QStringLiteral("IsReadOnly"), true);
        auto* model = new TestServerConnection(parameters, service, nullptr);
        // The owner is stored before Initialize runs, so that an exception from there does not
        // leak the model.
        m_models.push_back(ui::factory_kit::AdoptViewModel(model));
        model->Initialize();
        Attach(*model);
        // A policy page is the default here; tests about scan tasks, or about neither kind, must
        // set both flags themselves.
        model->SetIsPolicy(true);
        return *model;
    }
    // The list delivered as the page's queued signal, in `state`.
    static void Deliver(TestServerConnection& model, ConnectionStatusType::Type state, int result,
                        const InfrastructureDataList& list)
    {
        // The state has to be set before the queue is delivered, because the slot picks its
        // handler by the state it finds when it runs. Emitting merely posts the call;
        // DeliverQueued makes it happen before the caller's checks.
        model.SetConnectionState(state);
        emit model.OnIntaroInfoListLoadedSignal(result, list);
        DeliverQueued();
    }
    // Every window answered by `answers` keyed by its id (0 when absent);
    // the infrastructure list dialog selects `selected`.
    void AnswerWindows(std::map<std::string, int> answers, QString selected = {},
                       bool intaroMode = false)
    {
        // The arguments are captured by value because the function is stored and runs later, when
        // the model opens a window. It takes the window's id from the end of `opened`, so the
        // window must have been recorded there before it is asked. The properties are set before
        // the return, ready for the model to read once it has the answer.
        answer = [this, answers, selected, intaroMode](QObject& dialog) {
            dialog.setProperty("SelectedInfrastructureId", selected);
            dialog.setProperty("IsIntaroMode", intaroMode);
            const auto found = answers.find(opened.back());
            return found == answers.end() ? 0 : found->second;
        };
    }

    // Does not own the object; `inventory` below keeps it alive.
    TestInventory* raw = nullptr;
    pyx::objptr_t<vzm::inventory::IInventory> inventory;

private:
    // Declared last and so destroyed first: the models go before the inventory and before the base
    // class's members, the service among them.
    std::vector<boost::shared_ptr<QObject>> m_models;
};

// Works on the static meta-objects alone, so no model, service or fixture is needed.
TEST(ServerConnectionInterface, KeepsItsInterface)
{
    using namespace framework::ui::conformance;
    // As the pages' factories do before they connect the answers.
    ui::ServerConnectionViewModel::RegisterMetaTypes();
    // The base class is checked on its own as well as the derived one, so a difference is reported
    // under the name of the class whose specification it breaks.
    for (const QMetaObject* meta : {&ui::ServerConnectionViewModel::staticMetaObject,
                                    &ui::BaseNodesViewModel::staticMetaObject}) {
        const ClassSpec* spec = FindPageInterface(meta->className());
        // Must stop the test, since the pointer is dereferenced just below.
        ASSERT_NE(nullptr, spec) << meta->className();
        // The differences are joined into one text, so that a single failure shows the whole list
        // and not just the first line.
        std::string differences;
        for (const std::string& line : CheckConformance(*meta, *spec))
            differences += line + "\n";
        EXPECT_EQ("", differences) << meta->className();
    }
}

// Edition × state: which handler takes the answer, and the two skip traces.
TEST_F(ServerConnectionTest, AnswersAreDispatchedByEditionAndState)
{
    // `after` and `error` are what the model must hold once an empty list with result 0 has been
    // delivered in `state`. The skipped cases keep their state and the error Ok. An empty `trace`
    // means that no trace is looked for.
    struct Case
    {
        const char* name;
        bool tenant;
        bool modeSupported;
        ConnectionStatusType::Type state;
        ConnectionStatusType::Type after;
        ResultCode::Type error;
        const char* trace;
    } cases[] = {
        {"tenant, connecting", true, false, ConnectionStatusType::Connecting,
         ConnectionStatusType::Failed, ResultCode::IntaroInfarstructuresForTenantNotFound, ""},
        {"tenant, connected", true, false, ConnectionStatusType::Connected,
         ConnectionStatusType::Connected, ResultCode::Ok,
         "ServerConnectionViewModel: OnIntaroInfoListLoaded (tenant mode) skipped. "},
        {"mode supported, connecting", false, true, ConnectionStatusType::Connecting,
         ConnectionStatusType::Connected, ResultCode::Ok, ""},
        {"mode not supported, connecting", false, false, ConnectionStatusType::Connecting,
         ConnectionStatusType::Failed, ResultCode::IntaroInfarstructuresNotFound, ""},
        {"loading", false, false, ConnectionStatusType::Loading, ConnectionStatusType::Failed,
         ResultCode::IntaroInfarstructuresNotFound, ""},
        {"not connected", false, false, ConnectionStatusType::NotConnected,
         ConnectionStatusType::NotConnected, ResultCode::Ok,
         "ServerConnectionViewModel: OnIntaroInfoListLoaded skipped. "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the model is made and kept until the end of the loop's turn, so that
        // construction and delivery see the same edition.
        ScopedEdition edition(c.tenant);
        TestServerConnection& model = MakeModel();
        model.SetIsIntaroModeSupported(c.modeSupported);
        // Intaro mode makes an empty list acceptable where it is supported.
        model.SetIsIntaroMode(c.modeSupported);
        // The host's traces pile up over the cases. Searching from this index on keeps a trace of
        // an earlier case from satisfying a later one.
        const size_t before = host.Traces().size();
        Deliver(model, c.state, 0, InfrastructureDataList());
        EXPECT_EQ(model.GetConnectionState(), c.after);
        EXPECT_EQ(model.GetConnectionError(), c.error);
        // The guard is needed because an empty text is found in any string, so the search would
        // succeed on the first trace whatever it said.
        if (*c.trace) {
            bool traced = false;
            for (size_t i = before; i < host.Traces().size(); ++i)
                traced = traced || host.Traces()[i].text.find(c.trace) != std::string::npos;
            EXPECT_TRUE(traced);
        }
    }
}

// A failed load offers the login dialog again for an initial load, an
// update and after a silent attempt, never after the codes the user has
// just answered; an empty list fails unless a change of assignment or
// Intaro mode asks for it.
TEST_F(ServerConnectionTest, HandleLoadResultByCodeReasonAndList)
{
    using Reason = IntaroConnectionRequestReason;
    // `processed` is the expected return value: true lets the loaded list be used, false means
    // that the load has ended in Failed. Five bools stand side by side, so a swapped pair in a row
    // still compiles; count the columns when adding one. The rows "change, asked" and "change,
    // silent" differ in `silent` alone, and that alone brings the login dialog back. "proxy login"
    // is silent too, yet offers none: there the code outweighs both silence and reason.
    struct Case
    {
        const char* name;
        ResultCode::Type code;
        Reason::Type reason;
        bool silent;
        bool intaroMode;
        bool emptyList;
        bool processed;
        bool loginOffered;
        ResultCode::Type error;
    } cases[] = {
        {"cancelled", ResultCode::OperationCanceled, Reason::InitialLoading, false, false, false,
         false, false, ResultCode::OperationCanceled},
        {"certificate", ResultCode::InvalidPeerCertificate, Reason::Update, false, false, false,
         false, false, ResultCode::InvalidPeerCertificate},
        {"proxy login", ResultCode::ProxyConnectNoAuth, Reason::InitialLoading, true, false, false,
         false, false, ResultCode::ProxyConnectNoAuth},
        {"initial load", ResultCode::CouldntConnect, Reason::InitialLoading, false, false, false,
         false, true, ResultCode::CouldntConnect},
        {"update", ResultCode::CouldntConnect, Reason::Update, false, false, false, false, true,
         ResultCode::CouldntConnect},
        {"change, asked", ResultCode::CouldntConnect, Reason::ChangeAssignment, false, false, false,
         false, false, ResultCode::CouldntConnect},
        {"change, silent", ResultCode::CouldntConnect, Reason::ChangeAssignment, true, false, false,
         false, true, ResultCode::CouldntConnect},
        {"ok with entries", ResultCode::Ok, Reason::InitialLoading, false, false, false, true,
         false, ResultCode::Ok},
        {"ok empty, initial", ResultCode::Ok, Reason::InitialLoading, false, false, true, false,
         false, ResultCode::IntaroInfarstructuresNotFound},
        {"ok empty, update", ResultCode::Ok, Reason::Update, false, false, true, false, false,
         ResultCode::IntaroInfarstructuresNotFound},
        {"ok empty, change", ResultCode::Ok, Reason::ChangeAssignment, false, false, true, true,
         false, ResultCode::Ok},
        {"ok empty, Intaro mode", ResultCode::Ok, Reason::InitialLoading, false, true, true, true,
         false, ResultCode::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // `opened` belongs to the fixture and would otherwise still hold an earlier case's login
        // dialog, which the check of its first element would take for this one's.
        opened.clear();
        TestServerConnection& model = MakeModel();
        model.SetIsIntaroMode(c.intaroMode);
        if (c.silent)
            model.SetConnectionSilent(); // no login data: traced and skipped, still silent
        model.SetConnectionRequestReason(c.reason);
        InfrastructureDataList list;
        if (!c.emptyList)
            list.push_back(Entry("vc-1", u"vCenter 1", inventory));
        // Called directly and not through the queued signal, so the return value can be seen and
        // the model's state plays no part in choosing a handler.
        EXPECT_EQ(model.HandleLoadResult(c.code, list), c.processed);
        EXPECT_EQ(model.GetConnectionError(), c.error);
        // The state is checked for failures alone; after a processed result it is left to the
        // steps that follow this method.
        if (!c.processed) {
            EXPECT_EQ(model.GetConnectionState(), ConnectionStatusType::Failed);
        }
        // The test for emptiness comes first, because a case that opens no window has no first
        // element to read.
        EXPECT_EQ(!opened.empty() && opened[0] == "vCenterLoginDlg", c.loginOffered);
    }
}

// Each row of the check, in its order, with its trace.
TEST_F(ServerConnectionTest, CheckLoadedDataRowByRow)
{
    using State = InfrastructureConnectionState;
    // An inventory that exists but fails when its root is read. It must be refused with the same
    // code and trace as a missing one.
    TestInventory* brokenRaw = nullptr;
    const auto broken = TestInventory::Make(brokenRaw);
    brokenRaw->Root("vc-root");
    brokenRaw->rootFails = true;
    // The rows also fix which check wins. "Intaro mode" passes with an empty list and an empty id,
    // so that mode is settled before either is looked at. "VC-1" does not find "vc-1": the lookup
    // here minds letter case, unlike HasSelectionChanged.
    struct Case
    {
        const char* name;
        bool intaroMode;
        bool modeSupported;
        bool emptyList;
        const char* id;
        // A plain integer and not the enumeration, so that a row can carry a value outside it,
        // such as 17. That row and the one with State::Unknown share a result code and are told
        // apart by their traces.
        int32_t state;
        int inventoryKind; // 0 valid, 1 none, 2 unreadable root
        ResultCode::Type result;
        // Null means that the check must write no error trace at all.
        const char* trace;
    } cases[] = {
        {"Intaro mode", true, true, true, "", State::Connected, 0, ResultCode::Ok, nullptr},
        {"Intaro mode unsupported", true, false, false, "", State::Connected, 0,
         ResultCode::InvalidState, "invalid state for IsIntaroMode"},
        {"empty list", false, false, true, "vc-1", State::Connected, 0,
         ResultCode::IntaroInfarstructuresNotFound, "infrastructureInfoList is empty"},
        {"empty id", false, false, false, "", State::Connected, 0, ResultCode::InvalidArgument,
         "infrastructureId is empty"},
        {"unknown id", false, false, false, "vc-9", State::Connected, 0,
         ResultCode::InfrastructureNotFound, "newCurrentInfrastructureData is empty"},
        {"id in another case", false, false, false, "VC-1", State::Connected, 0,
         ResultCode::InfrastructureNotFound, "newCurrentInfrastructureData is empty"},
        {"unknown state", false, false, false, "vc-1", State::Unknown, 0, ResultCode::Unexpected,
         "unexpected"},
        {"connected", false, false, false, "vc-1", State::Connected, 0, ResultCode::Ok, nullptr},
        {"no inventory", false, false, false, "vc-1", State::Connected, 1,
         ResultCode::IntaroInfrastructureIsInvalid, "inventoryView is null or invalid"},
        {"unreadable root", false, false, false, "vc-1", State::Connected, 2,
         ResultCode::IntaroInfrastructureIsInvalid, "inventoryView is null or invalid"},
        {"server error", false, false, false, "vc-1", State::ServerError, 0, ResultCode::Fail,
         "ServerError"},
        {"network error", false, false, false, "vc-1", State::NetworkError, 0,
         ResultCode::MediaError, "NetworkError"},
        {"certificate", false, false, false, "vc-1", State::InvalidCertificate, 0,
         ResultCode::InvalidPeerCertificate, "InvalidCertificate"},
        {"credentials", false, false, false, "vc-1", State::InvalidCredentials, 0,
         ResultCode::Prohibited, "InvalidCredentials"},
        {"outside the table", false, false, false, "vc-1", 17, 0, ResultCode::Unexpected,
         "Undefined: 17"},
    };
    // One model serves the whole table, since beyond the arguments of the call a row changes
    // nothing but the support flag, which is set anew each time.
    TestServerConnection& model = MakeModel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.SetIsIntaroModeSupported(c.modeSupported);
        InfrastructureDataList list;
        if (!c.emptyList)
            list.push_back(Entry("vc-1", u"vCenter 1",
                                 c.inventoryKind == 0 ? inventory
                                 : c.inventoryKind == 2
                                     ? broken
                                     : pyx::objptr_t<vzm::inventory::IInventory>(),
                                 c.state));
        const size_t before = host.Traces().size();
        EXPECT_EQ(model.CheckLoadedData(c.intaroMode, QString::fromUtf8(c.id), list), c.result);
        std::vector<std::string> errors;
        // Taking only traces of level 300 that name CheckLoadedData keeps other output of the call
        // out of the count, which must be exactly one.
        for (size_t i = before; i < host.Traces().size(); ++i)
            if (host.Traces()[i].level == 300 &&
                host.Traces()[i].text.find("CheckLoadedData") != std::string::npos)
                errors.push_back(host.Traces()[i].text);
        if (c.trace) {
            ASSERT_EQ(errors.size(), 1u);
            // The whole text is compared, not a part of it, so the state has to appear as written:
            // 17 must give "Undefined: 17" at the end.
            EXPECT_EQ(errors[0],
                      std::string("UI\tServerConnectionViewModel: CheckLoadedData: ") + c.trace);
        } else {
            EXPECT_TRUE(errors.empty());
        }
    }
}

// A valid choice stands; an invalid one warns in the page's wording (none
// outside a policy or scan task) and asks the dialog, or, on a read-only
// page, says that it cannot choose; a change of assignment always asks; a
// dialog that fails ends the connection with its code.
TEST_F(ServerConnectionTest, ChooseInfrastructureWarnsAndAsks)
{
    using Reason = IntaroConnectionRequestReason;
    // `assigned` is the id saved before the load and `chosen` the id held after it. The list
    // dialog is set to select vc-2, so vc-2 in `chosen` proves that its selection was taken, while
    // the "valid" row stays at vc-1 because the dialog is never opened.
    struct Case
    {
        const char* name;
        const char* assigned;
        Reason::Type reason;
        int kind; // 0 policy, 1 scan task, 2 neither
        bool readOnly;
        int dialog; // answer of the list dialog; -2: it cannot be made
        const char* warning;
        bool asked;
        ConnectionStatusType::Type state;
        ResultCode::Type error;
        const char* chosen;
    } cases[] = {
        {"valid", "vc-1", Reason::InitialLoading, 0, false, 1, nullptr, false,
         ConnectionStatusType::Connected, ResultCode::Ok, "vc-1"},
        {"invalid, policy", "vc-gone", Reason::InitialLoading, 0, false, 1,
         "NoInfrastructureHasBeenFound_PolicyWarningMessage", true, ConnectionStatusType::Connected,
         ResultCode::Ok, "vc-2"},
        {"invalid, scan task", "vc-gone", Reason::Update, 1, false, 1,
         "NoInfrastructureHasBeenFound_OdsWarningMessage", true, ConnectionStatusType::Connected,
         ResultCode::Ok, "vc-2"},
        {"invalid, neither", "vc-gone", Reason::Update, 2, false, 1, nullptr, true,
         ConnectionStatusType::Connected, ResultCode::Ok, "vc-2"},
        {"change of assignment", "vc-1", Reason::ChangeAssignment, 0, false, 1, nullptr, true,
         ConnectionStatusType::Connected, ResultCode::Ok, "vc-2"},
        // Choosing not to choose is no failed connection: the choice the
        // server has stays, none stays none, and only an assigned
        // infrastructure that the server lacks is a failure.
        {"rejected", "vc-gone", Reason::InitialLoading, 0, false, 0,
         "NoInfrastructureHasBeenFound_PolicyWarningMessage", true, ConnectionStatusType::Failed,
         ResultCode::InfrastructureNotFound, "vc-gone"},
        {"rejected, none assigned", "", Reason::InitialLoading, 0, false, 0,
         "NoInfrastructureChosen_PolicyWarningMessage", true, ConnectionStatusType::NotConnected,
         ResultCode::Ok, ""},
        {"rejected change of assignment", "vc-1", Reason::ChangeAssignment, 0, false, 0, nullptr,
         true, ConnectionStatusType::Connected, ResultCode::Ok, "vc-1"},
        {"failed", "vc-1", Reason::ChangeAssignment, 0, false, -2, nullptr, true,
         ConnectionStatusType::Failed, ResultCode::InternalError, "vc-1"},
        // A read-only page is told why it cannot choose, and is not asked to.
        {"read-only", "vc-gone", Reason::InitialLoading, 0, true, 1,
         "NoInfrastructureHasBeenFound_ReadOnly_PolicyWarningMessage", false,
         ConnectionStatusType::Failed, ResultCode::InfrastructureNotFound, "vc-gone"},
        {"read-only, none assigned", "", Reason::InitialLoading, 1, true, 1,
         "NoInfrastructureChosen_ReadOnly_OdsWarningMessage", false,
         ConnectionStatusType::NotConnected, ResultCode::Ok, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        openedWith.clear();
        TestServerConnection& model = MakeModel(c.readOnly);
        // Both flags are written for each kind, because MakeModel has already made the page a
        // policy. Kind 2 ends with both false.
        model.SetIsPolicy(c.kind == 0);
        model.SetIsOds(c.kind == 1);
        model.SetIsIntaroModeSupported(true);
        // A page without an assigned id has no name either; the warning's InfrastructureName is
        // compared with this value further down.
        const QString name = *c.assigned ? QStringLiteral("Lab vCenter") : QString();
        model.SetInfrastructureId(QString::fromUtf8(c.assigned));
        model.SetInfrastructureName(name);
        model.SetConnectionRequestReason(c.reason);
        // For -2 the list dialog comes back null, which stands for a window that cannot be made.
        // The message box is exempt, so that a warning could still be shown before it. Holding `c`
        // by reference is sound because the table outlives the loop and the function is replaced
        // on each turn.
        makeDialog = [&c](const std::string& window,
                          const boost::shared_ptr<framework::ui::CreationParameters>&) {
            return c.dialog == -2 && window != "MessageBox" ? boost::shared_ptr<QObject>()
                                                            : boost::make_shared<QObject>();
        };
        AnswerWindows({{"MessageBox", 1}, {"IntaroModeSupportedInfrastructureList", c.dialog}},
                      QStringLiteral("vc-2"));
        // Attached after the setters, so it counts just what the delivery causes.
        QSignalSpy loaded(&model, SIGNAL(RaiseIntaroInfrastructureDataLoaded(bool)));
        // Both vc-1 and vc-2 are offered: vc-1 makes a saved choice valid, vc-2 can be picked in
        // the dialog, and vc-gone is in neither entry.
        Deliver(
            model, ConnectionStatusType::Connecting, 0,
            List({Entry("vc-1", u"vCenter 1", inventory), Entry("vc-2", u"vCenter 2", inventory)}));
        // Comparing the full sequence checks the order as well, warning before list dialog, and
        // that no further window appears. For "invalid, policy" it is the message box and then the
        // list; for "valid" it is empty.
        std::vector<std::string> expected;
        if (c.warning)
            expected.push_back("MessageBox");
        if (c.asked)
            expected.push_back("IntaroModeSupportedInfrastructureList");
        EXPECT_EQ(opened, expected);
        if (c.warning) {
            // Index 0 is the message box, as the comparison above requires a warning to come
            // first.
            const QVariantMap& given = openedWith[0]->m_properties;
            EXPECT_EQ(given.value("Text").toString(), QString::fromUtf8(c.warning));
            EXPECT_EQ(given.value("Title").toString(),
                      QString::fromUtf8(c.warning) + QStringLiteral("_Header"));
            EXPECT_EQ(given.value("InfrastructureName").toString(), name);
            EXPECT_TRUE(given.value("Ok").toBool());
        }
        // With neither flag set there is no wording to choose from, so the trace takes the place
        // of the message box; the list dialog is still opened.
        if (c.kind == 2) {
            EXPECT_TRUE(Traced("ShowNoInfrastructureHasBeenFoundMessageBox: Invalid state. This "
                               "is neither policy nor ods task."));
        }
        EXPECT_EQ(model.GetConnectionState(), c.state);
        EXPECT_EQ(model.GetConnectionError(), c.error);
        EXPECT_EQ(model.GetInfrastructureId(), QString::fromUtf8(c.chosen));
        // The signal follows the final state and not whether a choice was made: a rejected change
        // of assignment stays Connected with vc-1 and still raises it once.
        EXPECT_EQ(loaded.count(), c.state == ConnectionStatusType::Connected ? 1 : 0);
        // The request has ended, however: the page is not busy.
        EXPECT_FALSE(model.GetProcessLongOperation());
    }
}

// A policy or task never attached to an infrastructure is told to choose
// one, not that an infrastructure without a name was not found; one saved
// by id alone is named by its id.
TEST_F(ServerConnectionTest, TheWarningFitsAnAttachmentWithoutAName)
{
    // `named` is the InfrastructureName the warning must carry. With the id "vc-gone" and no saved
    // name it is "vc-gone"; with neither it is empty. The wording is chosen by the id, not by the
    // name.
    const struct
    {
        int kind; // 0 policy, 1 scan task
        const char* assigned;
        const char* warning;
        const char* named;
    } cases[] = {
        {0, "", "NoInfrastructureChosen_PolicyWarningMessage", ""},
        {1, "", "NoInfrastructureChosen_OdsWarningMessage", ""},
        {1, "vc-gone", "NoInfrastructureHasBeenFound_OdsWarningMessage", "vc-gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        opened.clear();
        openedWith.clear();
        TestServerConnection& model = MakeModel(false);
        model.SetIsPolicy(c.kind == 0);
        model.SetIsOds(c.kind == 1);
        model.SetIsIntaroModeSupported(true);
        model.SetInfrastructureId(QString::fromUtf8(c.assigned));
        // Left empty in each case, even where an id is assigned; that is the situation under test.
        model.SetInfrastructureName(QString());
        model.SetConnectionRequestReason(IntaroConnectionRequestReason::InitialLoading);
        makeDialog = [](const std::string&,
                        const boost::shared_ptr<framework::ui::CreationParameters>&) {
            return boost::make_shared<QObject>();
        };
        AnswerWindows({{"MessageBox", 1}, {"IntaroModeSupportedInfrastructureList", 1}},
                      QStringLiteral("vc-2"));
        Deliver(model, ConnectionStatusType::Connecting, 0,
                List({Entry("vc-1", u"vCenter 1", inventory)}));
        // Stops the test if no window was opened, since the first one's properties are read next.
        ASSERT_FALSE(openedWith.empty());
        const QVariantMap& given = openedWith[0]->m_properties;
        EXPECT_EQ(given.value("Text").toString(), QString::fromUtf8(c.warning));
        EXPECT_EQ(given.value("Title").toString(),
                  QString::fromUtf8(c.warning) + QStringLiteral("_Header"));
        EXPECT_EQ(given.value("InfrastructureName").toString(), QString::fromUtf8(c.named));
    }
}

// Without Intaro-mode support a chosen entry without inventory asks for it
// (state Loading); the answer takes one entry, and two fail.
TEST_F(ServerConnectionTest, AnEntryWithoutInventoryIsLoadedThenTakenFromOneEntry)
{
    for (int entries : {1, 2}) {
        SCOPED_TRACE(entries);
        TestServerConnection& model = MakeModel();
        service->settings.password = "s3cret-pass";
        // Gives the model the service's login data, which it needs to send the second request.
        model.OnUpdateData();
        model.SetInfrastructureId(QStringLiteral("vc-1"));
        QSignalSpy loaded(&model, SIGNAL(RaiseIntaroInfrastructureDataLoaded(bool)));
        // Leaves out whatever was asked for during set-up, so that the comparison below sees the
        // requests of this delivery alone.
        service->loads.clear();
        Deliver(model, ConnectionStatusType::Connecting, 0,
                List({Entry("vc-1", u"vCenter 1", {}), Entry("vc-2", u"vCenter 2", {})}));
        EXPECT_EQ(model.GetConnectionState(), ConnectionStatusType::Loading);
        // One request, for the assigned vc-1; the other entry also lacks an inventory but is not
        // asked for.
        EXPECT_EQ(service->loads, std::vector<std::string>{"inventory vc-1"});
        InfrastructureDataList answer = List({Entry("vc-1", u"vCenter 1", inventory)});
        if (entries == 2)
            answer.push_back(Entry("vc-2", u"vCenter 2", inventory));
        // Emitted by hand and not through Deliver, which would set the state itself. The answer
        // has to meet the Loading state that the model reached on its own.
        emit model.OnIntaroInfoListLoadedSignal(0, answer);
        DeliverQueued();
        if (entries == 1) {
            EXPECT_EQ(model.GetConnectionState(), ConnectionStatusType::Connected);
            EXPECT_EQ(Std(model.GetRootMobId()), "vc-root");
            EXPECT_EQ(model.GetInfrastructureName(), QStringLiteral("vCenter 1"));
            // The name comes from the address in the service's settings, not from the entry.
            EXPECT_EQ(model.GetIntaroName(), QStringLiteral("intaro.lab"));
            ASSERT_EQ(loaded.count(), 1);
            EXPECT_FALSE(loaded[0][0].toBool()); // the same id as before
        } else {
            EXPECT_EQ(model.GetConnectionState(), ConnectionStatusType::Failed);
            // Two entries in answer to a request for one inventory end with the same code as an
            // empty list, although vc-1 is among them.
            EXPECT_EQ(model.GetConnectionError(), ResultCode::IntaroInfarstructuresNotFound);
            EXPECT_EQ(loaded.count(), 0);
        }
    }
}

// The tenant edition ends in Intaro mode without an assignment, with
// "no new selection"; an empty list fails with the tenant's code.
TEST_F(ServerConnectionTest, TheTenantListEmptyAndNot)
{
    ScopedEdition edition(true);
    TestServerConnection& model = MakeModel();
    // Assigned beforehand, so that the empty id at the end shows that the tenant path cleared it
    // and not that it was never set.
    model.SetInfrastructureId(QStringLiteral("vc-1"));
    QSignalSpy loaded(&model, SIGNAL(RaiseIntaroInfrastructureDataLoaded(bool)));
    // The failure comes first on the same model. It raises no signal, so the count of one further
    // down belongs to the second delivery, which also shows that a failed model can still connect.
    Deliver(model, ConnectionStatusType::Connecting, 0, InfrastructureDataList());
    EXPECT_EQ(model.GetConnectionError(), ResultCode::IntaroInfarstructuresForTenantNotFound);
    EXPECT_EQ(loaded.count(), 0);
    Deliver(model, ConnectionStatusType::Connecting, 0,
            List({Entry("t-2", u"Tenant 2", inventory), Entry("t-1", u"Tenant 1", inventory)}));
    EXPECT_EQ(model.GetConnectionState(), ConnectionStatusType::Connected);
    EXPECT_TRUE(model.GetIsIntaroMode());
    EXPECT_TRUE(model.GetInfrastructureId().isEmpty());
    EXPECT_TRUE(model.GetRootMobId().empty());
    ASSERT_EQ(model.GetInfrastructureDataList().size(), 2u);
    // Delivered as t-2, t-1 but held with t-1 first: the model puts the list in order and does not
    // keep the sequence of the answer.
    EXPECT_EQ(Std(model.GetInfrastructureDataList()[0].id), "t-1");
    ASSERT_EQ(loaded.count(), 1);
    // False although vc-1 was dropped: losing the assignment this way is not reported as a new
    // selection.
    EXPECT_FALSE(loaded[0][0].toBool());
}

// An id with bytes of 0x80 and above leaves as UTF-8 text and is found
// again; ids in another letter case count as the same selection.
TEST_F(ServerConnectionTest, ANonAsciiIdRoundTripsAndCaseIsNoNewSelection)
{
    // A hexadecimal escape runs on for as long as hexadecimal digits follow. It ends properly here
    // because "t" is not one; a letter from a to f in that place would be swallowed.
    const std::string id = "vc-\xc3\xa9t\xc3\xa9"; // "vc-été" in UTF-8
    TestServerConnection& model = MakeModel();
    model.SetIsIntaroModeSupported(true);
    model.SetConnectionRequestReason(IntaroConnectionRequestReason::InitialLoading);
    model.SetInfrastructureId(QString::fromUtf8(id.c_str()));
    QSignalSpy loaded(&model, SIGNAL(RaiseIntaroInfrastructureDataLoaded(bool)));
    Deliver(model, ConnectionStatusType::Connecting, 0, List({Entry(id, u"vCenter é", inventory)}));
    EXPECT_TRUE(opened.empty()); // found: no warning, no dialog
    EXPECT_EQ(model.GetConnectionState(), ConnectionStatusType::Connected);
    // Compared as bytes, so a conversion through any other encoding on the way in or out would
    // show.
    EXPECT_EQ(model.GetInfrastructureId().toUtf8().toStdString(), id);
    ASSERT_NE(nullptr, ui::ServerConnectionViewModel::FindInfrastructureData(
                           model.GetInfrastructureDataList(), model.GetInfrastructureId()));
    // É and é differ by more than an ASCII letter's case, so the comparison has to fold case on
    // the decoded text and not byte by byte.
    EXPECT_FALSE(model.HasSelectionChanged(false, QStringLiteral("VC-\u00c9T\u00c9")));
    EXPECT_TRUE(model.HasSelectionChanged(false, QStringLiteral("vc-2")));
    // With true as the first argument the answer is "changed", even though the id passed is empty.
    EXPECT_TRUE(model.HasSelectionChanged(true, QString()));
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_FALSE(loaded[0][0].toBool());
}

// An entry whose root cannot be read leaves the previous assignment whole:
// name, id and root of the earlier infrastructure, and its list.
TEST_F(ServerConnectionTest, ARootReadFailureKeepsThePreviousAssignmentWhole)
{
    TestInventory* brokenRaw = nullptr;
    const auto broken = TestInventory::Make(brokenRaw);
    brokenRaw->Root("other-root");
    brokenRaw->rootFails = true;
    TestServerConnection& model = MakeModel();
    // RefreshFromService reads this list directly, so no signal has to be delivered here.
    service->list = List({Entry("vc-1", u"vCenter 1", inventory)});
    model.SetInfrastructureId(QStringLiteral("vc-1"));
    model.RefreshFromService();
    // Without this first good assignment the checks below would have nothing to compare with, so
    // the test stops if it is missing.
    ASSERT_EQ(Std(model.GetRootMobId()), "vc-root");

    // Each part of a half-finished takeover would show: the name would read "vCenter 1 renamed"
    // and the list would hold two entries. For both to stay as they were, the root must be read
    // before anything is stored.
    service->list =
        List({Entry("vc-1", u"vCenter 1 renamed", broken), Entry("vc-2", u"vCenter 2", inventory)});
    EXPECT_ANY_THROW(model.RefreshFromService());
    EXPECT_EQ(model.GetInfrastructureName(), QStringLiteral("vCenter 1"));
    EXPECT_EQ(model.GetInfrastructureId(), QStringLiteral("vc-1"));
    EXPECT_EQ(Std(model.GetRootMobId()), "vc-root");
    EXPECT_EQ(model.GetInfrastructureDataList().size(), 1u);
}

// The setters emit only for a new text; the two assignment texts also mark
// the page changed.
TEST_F(ServerConnectionTest, TheTextPropertiesEmitOnlyOnChange)
{
    TestServerConnection& model = MakeModel();
    // The spies are attached after MakeModel, so signals from the set-up are not counted.
    QSignalSpy name(&model, SIGNAL(InfrastructureNameChanged()));
    QSignalSpy changed(&model, SIGNAL(DataIsChanged()));
    model.SetInfrastructureName(QStringLiteral("vc"));
    model.SetInfrastructureName(QStringLiteral("vc"));
    model.SetInfrastructureId(QStringLiteral("id"));
    model.SetIntaroName(QStringLiteral("intaro"));
    EXPECT_EQ(name.count(), 1);
    // One for the first name and one for the id. Neither the repeated name nor the Intaro name
    // adds to it.
    EXPECT_EQ(changed.count(), 2);
}

// A read-only page does not start a change of assignment; the queued
// "later" signals reach their slots.
TEST_F(ServerConnectionTest, SetConnectionOnAReadOnlyPageAndTheQueuedSignals)
{
    TestServerConnection& readOnly = MakeModel(true);
    // Neither a window nor a load may result, so the page's read-only flag has to be looked at
    // before the login dialog is opened.
    readOnly.SetConnection();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(service->loads.empty());

    TestServerConnection& model = MakeModel();
    model.OnUpdateData(); // the service's login data, complete
    emit model.CallLaterInitialConnect();
    // Still empty right after the emit, which proves that the connection is queued and not direct.
    EXPECT_TRUE(service->loads.empty());
    DeliverQueued();
    EXPECT_EQ(service->loads, std::vector<std::string>{"info"});
    EXPECT_EQ(model.GetConnectionRequestReason(), IntaroConnectionRequestReason::InitialLoading);
    // With no answers listed each window gets 0, so the login dialog is turned down. It stays the
    // only window opened, and the reason for the request has been recorded all the same.
    AnswerWindows({});
    emit model.CallLaterSetConnection();
    DeliverQueued();
    EXPECT_EQ(opened, std::vector<std::string>{"vCenterLoginDlg"});
    EXPECT_EQ(model.GetConnectionRequestReason(), IntaroConnectionRequestReason::ChangeAssignment);
}

} // namespace
