/*
 * Exercises the view-model base of the UI through a probe subclass whose hooks write to a shared
 * log, so that the tests can check the order of work as well as its outcome. Flags,
 * initialisation, synchronising and committing are driven directly or by emitting the model's
 * signals, then read back through getters, Qt properties, signal spies and captured trace lines.
 * Dialog and file-chooser calls end in fakes that record what they were asked and answer what the
 * test has set beforehand. The fixtures build on one another: services and log come first, and the
 * dialog and file tests add their own objects on top.
 */
#include "framework/ui/base/base_view_model.h"
#include "framework/ui/base/creation_parameters.h"
#include "framework/ui/base/tests/ui_test_support.h"
#include "framework/ui/base/view_model_registry.h"

#include "framework/tests/service_host_fixture.h"

#include <environment/ienvironmentservice.h>
#include <storage/istorage.h>
#include <testsupport/temp_env.h>

#include <pyx/contracts.h>

#include <QDir>
#include <QMetaMethod>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using framework::ui::BaseViewModel;
using framework::ui::CreationParameters;
using framework::ui::DialogResult;
using uitest::FakeView;

// Each call makes a new object. As the default argument of the probe's constructor it is evaluated
// per construction, so models never share parameters unless a test passes the same pointer to
// them.
boost::shared_ptr<CreationParameters> Params()
{
    return boost::make_shared<CreationParameters>();
}

// A view model that records its hooks and can be told to fail.
class ProbeViewModel : public BaseViewModel
{
public:
    // The log is borrowed and must outlive the model. A probe created with `new` and a parent is
    // deleted by that parent, so tests keep only a raw pointer to it.
    explicit ProbeViewModel(std::vector<std::string>* log, const std::string& name,
                            QObject* parent = nullptr,
                            boost::shared_ptr<CreationParameters> parameters = Params())
        : BaseViewModel(parameters, parent), m_log(log), m_name(name)
    {
        setObjectName(QString::fromStdString(name));
    }

    using BaseViewModel::SetDataIsDirty;
    using BaseViewModel::SetDataIsSynchronised;

    // Read at each synchronisation, so a test can switch the failure on after the model has been
    // initialised.
    bool failSync = false;
    int syncCalls = 0;

protected:
    void OnInitDataImpl() override { m_log->push_back(m_name + ".InitData"); }
    void OnInitConnectionsImpl() override { m_log->push_back(m_name + ".InitConnections"); }
    // The attempt is counted and logged before the throw, so `syncCalls` includes failed attempts.
    void OnSyncDataImpl() override
    {
        ++syncCalls;
        m_log->push_back(m_name + ".Sync");
        if (failSync)
            throw std::runtime_error("sync refused");
    }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

// A plain QObject child with chosen properties.
QObject* PlainChild(QObject* parent, const char* name, const QVariant& value)
{
    // The parent owns the child. A null name leaves it without the property. Any other name not
    // declared on QObject becomes a dynamic property, which `property()` finds just like a
    // declared one.
    auto* child = new QObject(parent);
    if (name != nullptr)
        child->setProperty(name, value);
    return child;
}

// Members are built in the order written and destroyed in reverse. Locals of a test body and
// members of derived fixtures go before these, so `log` is still there when a probe is destroyed.
class BaseViewModelTest : public ::testing::Test
{
protected:
    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices base;
    std::vector<std::string> log;
};

// Follows values from the parameters into a model. The second write to "a" replaces the first, so
// both the map and the initialised model read 2. A context value that was never set reads as an
// invalid QVariant.
TEST_F(BaseViewModelTest, CreationParametersCarryTheirValues)
{
    CreationParameters parameters;
    EXPECT_TRUE(parameters.m_context.isEmpty());
    EXPECT_TRUE(parameters.m_properties.isEmpty());
    EXPECT_FALSE(parameters.GetProfile());
    EXPECT_FALSE(parameters.m_isInitialCreation);
    parameters.SetProperty("a", 1);
    parameters.SetProperty("a", 2);
    parameters.SetProperty("invalid", QVariant());
    parameters.SetContextValue("profileId", 7);
    EXPECT_EQ(2, parameters.m_properties.value("a").toInt());
    EXPECT_EQ(7, parameters.GetContextValue("profileId").toInt());
    EXPECT_FALSE(parameters.GetContextValue("never").isValid());

    auto shared = boost::make_shared<CreationParameters>(parameters);
    ProbeViewModel model(&log, "m", nullptr, shared);
    // The creation properties are checked only after this call, since they are expected to be on
    // the model once it is initialised.
    model.Initialize();
    EXPECT_EQ(2, model.property("a").toInt());
    // An invalid value is carried but not applied.
    EXPECT_TRUE(shared->m_properties.contains("invalid"));
    EXPECT_FALSE(model.property("invalid").isValid());
    EXPECT_FALSE(model.GetIsReadOnly());
}

// Besides the exception type, the test pins the text of the checked expression, so the expression
// named in the failure must go on reading `creationParameters`.
TEST_F(BaseViewModelTest, EmptyCreationParametersAreAPreconditionFailure)
{
    try {
        BaseViewModel model{boost::shared_ptr<CreationParameters>()};
        ADD_FAILURE() << "no contract failure";
    } catch (
        const code_contracts::NullPointerException<code_contracts::RequireViolationException>& e) {
        EXPECT_STREQ("creationParameters", e.GetSourceInfo().expression);
        EXPECT_EQ("unexpected null pointer", e.GetDescription());
    }
}

// Dirty and long operation are true when the model or something below it is; valid and complete
// are true only when the model and everything below agree. With a child that is dirty, busy and
// incomplete, the clean parent reads dirty true, valid true, complete false and long operation
// true.
TEST_F(BaseViewModelTest, FlagsAggregateOverTheChildren)
{
    struct Case
    {
        const char* name;
        std::function<void(BaseViewModel&)> arrange;
        bool dirty, valid, complete, longOperation, readOnly, initialCreation;
    };
    // The plain-child rows show that a child need not be a view model: its flag is looked up by
    // property name, and a child lacking that property has no influence on the result.
    const Case cases[] = {
        {"own flags only", [](BaseViewModel&) {}, false, true, true, false, false, false},
        {"own flags set",
         [](BaseViewModel& m) {
             m.SetIsDataValid(false);
             m.SetIsDataComplete(false);
             m.SetProcessLongOperation(true);
             m.SetIsReadOnly(true);
         },
         false, false, false, true, true, false},
        {"view-model child",
         [this](BaseViewModel& m) {
             auto* child = new ProbeViewModel(&log, "c", &m);
             child->SetDataIsDirty(true);
             child->SetProcessLongOperation(true);
             child->SetIsDataComplete(false);
         },
         true, true, false, true, false, false},
        {"plain child invalid", [](BaseViewModel& m) { PlainChild(&m, "IsDataValid", false); },
         false, false, true, false, false, false},
        {"child without the property", [](BaseViewModel& m) { PlainChild(&m, nullptr, {}); }, false,
         true, true, false, false, false},
        {"grandchild dirty",
         [this](BaseViewModel& m) {
             // The flag is set two levels down and must show through the otherwise clean middle
             // model.
             auto* child = new ProbeViewModel(&log, "c", &m);
             auto* grandchild = new ProbeViewModel(&log, "g", child);
             grandchild->SetDataIsDirty(true);
         },
         true, true, true, false, false, false},
    };
    for (const Case& c : cases) {
        // A new model per row keeps flags from carrying over, and its destruction at the end of
        // the pass deletes the children that the row added.
        ProbeViewModel model(&log, "m");
        c.arrange(model);
        // The flags are read by property name rather than by getter, so the declared Qt properties
        // are covered as well.
        EXPECT_EQ(c.dirty, model.property("DataIsDirty").toBool()) << c.name;
        EXPECT_EQ(c.valid, model.property("IsDataValid").toBool()) << c.name;
        EXPECT_EQ(c.complete, model.property("IsDataComplete").toBool()) << c.name;
        EXPECT_EQ(c.longOperation, model.property("ProcessLongOperation").toBool()) << c.name;
        EXPECT_EQ(c.readOnly, model.property("IsReadOnly").toBool()) << c.name;
        EXPECT_EQ(c.initialCreation, model.property("IsInitialCreation").toBool()) << c.name;
    }
}

// These two flags travel downwards, unlike the aggregated ones. A model is read-only when either
// its own flag or its parent's is set: the last step has the parent at false and the child at
// true, and the child still reads true.
TEST_F(BaseViewModelTest, ReadOnlyAndInitialCreationComeFromTheParent)
{
    QObject parent;
    parent.setProperty("IsReadOnly", true);
    ProbeViewModel child(&log, "c", &parent);
    EXPECT_TRUE(child.GetIsReadOnly());
    // No signal tells the child about this change to a plain QObject, so the child must ask its
    // parent on every read instead of keeping a copy.
    parent.setProperty("IsReadOnly", false);
    EXPECT_FALSE(child.GetIsReadOnly());
    child.SetIsReadOnly(true);
    EXPECT_TRUE(child.GetIsReadOnly());

    auto initial = Params();
    initial->m_isInitialCreation = true;
    ProbeViewModel created(&log, "n", nullptr, initial);
    EXPECT_TRUE(created.GetIsInitialCreation());
    // Its own parameters leave the flag at false, so the true read below can only come from the
    // parent.
    ProbeViewModel below(&log, "b", &created);
    EXPECT_TRUE(below.GetIsInitialCreation());
}

// A new model starts valid and unsynchronised. Setting valid to true is therefore no change, the
// first false notifies and the second does not, which makes one signal out of three calls. The
// synchronised signal also carries the new value.
TEST_F(BaseViewModelTest, SettersNotifyOnlyOnChange)
{
    ProbeViewModel model(&log, "m");
    QSignalSpy valid(&model, SIGNAL(IsDataValidChanged()));
    QSignalSpy synchronised(&model, SIGNAL(DataIsSynchronisedChanged(bool)));
    model.SetIsDataValid(true);
    model.SetIsDataValid(false);
    model.SetIsDataValid(false);
    model.SetDataIsSynchronised(true);
    model.SetDataIsSynchronised(true);
    EXPECT_EQ(1, valid.count());
    ASSERT_EQ(1, synchronised.count());
    EXPECT_TRUE(synchronised.at(0).at(0).toBool());
}

// Children are finished before their parent and siblings follow creation order, with InitData
// before InitConnections in each model. A parent's hooks can thus count on children that are
// already initialised.
TEST_F(BaseViewModelTest, InitializeRunsDepthFirstAndForwardsSignals)
{
    ProbeViewModel root(&log, "root");
    auto* first = new ProbeViewModel(&log, "first", &root);
    new ProbeViewModel(&log, "leaf", first);
    auto* second = new ProbeViewModel(&log, "second", &root);
    // A plain child without the signals is skipped.
    new QObject(&root);
    root.Initialize();
    const std::vector<std::string> order = {
        "leaf.InitData",   "leaf.InitConnections",   "first.InitData", "first.InitConnections",
        "second.InitData", "second.InitConnections", "root.InitData",  "root.InitConnections"};
    EXPECT_EQ(order, log);

    // The spies are attached after initialisation, so they count only what the emits and setters
    // below cause.
    QSignalSpy rootChanged(&root, SIGNAL(DataIsChanged()));
    QSignalSpy rootDirty(&root, SIGNAL(DataIsDirtyChanged()));
    QSignalSpy secondReadOnly(second, SIGNAL(IsReadOnlyChanged()));
    QSignalSpy secondValidate(second, SIGNAL(ValidateInputData()));
    emit second->DataIsChanged();
    // Upwards: the change reaches the root, and the child became dirty.
    EXPECT_EQ(1, rootChanged.count());
    // A lower bound, because the root can announce dirtiness for the child's forwarded signal and
    // again for its own marking. The exact number is not part of the contract.
    EXPECT_GE(rootDirty.count(), 1);
    EXPECT_TRUE(second->GetDataIsDirty());
    EXPECT_TRUE(root.GetDataIsDirty());
    // The root's own change also marks the root.
    EXPECT_TRUE(root.GetDataIsDirty());
    // Downwards.
    root.SetIsReadOnly(true);
    emit root.ValidateInputData();
    EXPECT_EQ(1, secondReadOnly.count());
    EXPECT_EQ(1, secondValidate.count());

    const auto lines = base.Find("BaseViewModel::");
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ("UI\tBaseViewModel::Initialize called", lines[0].text);
    EXPECT_EQ(800u, lines[0].level);
}

// A data change resets three flags at once: synchronised goes from true to false, dirty becomes
// true, and the invalid state set beforehand reads valid again. The update signal fires once for
// the one change.
TEST_F(BaseViewModelTest, DataIsChangedUnsynchronisesAndEmitsTheValidityUpdate)
{
    ProbeViewModel model(&log, "m");
    model.Initialize();
    model.SetIsDataValid(false);
    model.SetDataIsSynchronised(true);
    QSignalSpy update(&model, SIGNAL(UpdateDataIsValidSignal()));
    emit model.DataIsChanged();
    EXPECT_EQ(1, update.count());
    EXPECT_FALSE(model.GetDataIsSynchronised());
    EXPECT_TRUE(model.GetDataIsDirty());
    EXPECT_TRUE(model.GetIsDataValid());
}

// A successful run marks the model synchronised, which turns the second call into a traced skip.
// The emit clears that mark, so the hook count goes 1, 1, 2.
TEST_F(BaseViewModelTest, SyncIsSkippedUntilTheDataChanges)
{
    ProbeViewModel model(&log, "m");
    model.Initialize();
    model.OnSyncData();
    model.OnSyncData();
    EXPECT_EQ(1, model.syncCalls);
    EXPECT_TRUE(base.Traced("UI\tViewModel::OnSyncData Skipped to sync data ..."));
    emit model.DataIsChanged();
    model.OnSyncData();
    EXPECT_EQ(2, model.syncCalls);
}

TEST_F(BaseViewModelTest, CommitClearsChildrenBeforeTheParent)
{
    // Not initialised, so that the child's notification is not forwarded.
    ProbeViewModel root(&log, "root");
    auto* child = new ProbeViewModel(&log, "child", &root);
    for (ProbeViewModel* model : {&root, child}) {
        model->SetDataIsDirty(true);
        // Commit leaves an unsynchronised model dirty, as the failed-sync test shows, so both
        // models need this mark before their dirty flags can be cleared.
        model->SetDataIsSynchronised(true);
    }
    std::vector<std::string> cleared;
    // Both handlers append to one list, which therefore records the order of the two
    // notifications. With the child cleared first, its flag no longer makes the root's aggregate
    // read dirty when the root announces its own change.
    QObject::connect(child, &BaseViewModel::DataIsDirtyChanged,
                     [&] { cleared.push_back("child"); });
    QObject::connect(&root, &BaseViewModel::DataIsDirtyChanged, [&] { cleared.push_back("root"); });
    // The slot is private, so it is invoked by name through the meta-object. The call returns
    // false when no such slot is found, and the assertion catches that.
    ASSERT_TRUE(QMetaObject::invokeMethod(&root, "OnCommitChanges"));
    EXPECT_EQ((std::vector<std::string>{"child", "root"}), cleared);
    EXPECT_FALSE(root.GetDataIsDirty());
}

// A hook that throws does not escape OnSyncData: the message is traced and the model stays
// unsynchronised. The commit then clears the sibling, which did synchronise, but keeps the failed
// child dirty, and the root with it.
TEST_F(BaseViewModelTest, FailedSyncKeepsTheChainDirty)
{
    ProbeViewModel root(&log, "root");
    auto* child = new ProbeViewModel(&log, "child", &root);
    auto* sibling = new ProbeViewModel(&log, "sibling", &root);
    root.Initialize();
    child->failSync = true;
    // Both children must be unsynchronised and dirty first; otherwise their synchronisation would
    // be skipped and the failing hook never reached.
    emit child->DataIsChanged();
    emit sibling->DataIsChanged();
    root.OnSyncData();
    ASSERT_TRUE(QMetaObject::invokeMethod(&root, "OnCommitChanges"));
    EXPECT_TRUE(base.Traced("UI\tViewModel::OnSyncData Failed to sync data: sync refused"));
    EXPECT_FALSE(child->GetDataIsSynchronised());
    EXPECT_TRUE(child->GetDataIsDirty());
    EXPECT_FALSE(sibling->GetDataIsDirty());
    // The root reads dirty: the apply failed.
    EXPECT_TRUE(root.GetDataIsDirty());
}

// Replaces window creation with a callback that builds a model and view on the spot, so
// DoModalDialog runs to its end without showing a window.
class DialogTest : public BaseViewModelTest
{
protected:
    // A page with a view; the child window's view model has property "x".
    DialogTest()
    {
        page = boost::make_shared<ProbeViewModel>(&log, "page");
        pageView = boost::make_shared<FakeView>(page);
        page->SetDialog(pageView);
        // The callback runs once per dialog opened and reads `modalResult` at that moment, so a
        // test can change the answer between calls. It keeps the latest child model in the
        // fixture, where it can be inspected after the dialog has ended.
        views.manager->make = [this](const std::string&,
                                     const boost::shared_ptr<CreationParameters>& parameters,
                                     const boost::shared_ptr<framework::ui::IView>& parent) {
            childModel = boost::make_shared<ProbeViewModel>(&log, "dialog", nullptr, parameters);
            childModel->Initialize();
            // Set after Initialize has applied the creation properties, so 42 stands even if a
            // caller passes in an "x" of its own.
            childModel->setProperty("x", 42);
            auto view = boost::make_shared<FakeView>(childModel, parent);
            view->modalResult = modalResult;
            return boost::shared_ptr<framework::ui::IView>(view);
        };
    }

    uitest::ScopedViewManager views;
    boost::shared_ptr<ProbeViewModel> page;
    boost::shared_ptr<FakeView> pageView;
    boost::shared_ptr<ProbeViewModel> childModel;
    // Accepting is the default; tests that need another outcome overwrite it before opening the
    // dialog.
    int modalResult = 1;
};

// Zero means rejected, positive codes mean accepted and negative ones mean failed: 2 gives
// Accepted just as 1 does, and -3 gives Failed.
TEST_F(DialogTest, ModalResultsMapToDialogResults)
{
    const std::pair<int, DialogResult::Type> cases[] = {{0, DialogResult::Rejected},
                                                        {1, DialogResult::Accepted},
                                                        {2, DialogResult::Accepted},
                                                        {-3, DialogResult::Failed}};
    for (const auto& c : cases) {
        modalResult = c.first;
        EXPECT_EQ(c.second, page->DoModalDialog("Child")) << c.first;
    }
    ASSERT_EQ(4u, views.manager->calls.size());
    EXPECT_EQ("Child", views.manager->calls[0].windowId);
    EXPECT_EQ(pageView, views.manager->calls[0].parent);
    // The page's data was synchronised before the window opened.
    EXPECT_TRUE(page->GetDataIsSynchronised());
}

// Covers a model with no view to serve as parent, a manager that returns no view, and a returned
// view that still cannot be used as a dialog. Each answers Failed and traces the window id instead
// of throwing.
TEST_F(DialogTest, FailuresAnswerFailed)
{
    // No view and no ancestor with one.
    ProbeViewModel orphan(&log, "orphan");
    EXPECT_EQ(DialogResult::Failed, orphan.DoModalDialog("Lost"));
    EXPECT_TRUE(base.Traced("UI\tUI: Failed to create dialog: Lost"));
    // Without a parent view the call gives up before it asks the manager for a window.
    EXPECT_TRUE(views.manager->calls.empty());

    // A child view model finds the page's view.
    auto* below = new ProbeViewModel(&log, "below", page.get());
    EXPECT_EQ(DialogResult::Accepted, below->DoModalDialog("Child"));
    EXPECT_EQ(pageView, views.manager->calls.back().parent);

    views.manager->make = [](const std::string&, const boost::shared_ptr<CreationParameters>&,
                             const boost::shared_ptr<framework::ui::IView>&) {
        return boost::shared_ptr<framework::ui::IView>();
    };
    EXPECT_EQ(DialogResult::Failed, page->DoModalDialog("Empty"));
    EXPECT_TRUE(base.Traced("UI\tUI: Failed to create dialog: Empty"));

    views.manager->make = [](const std::string&, const boost::shared_ptr<CreationParameters>&,
                             const boost::shared_ptr<framework::ui::IView>&) {
        return boost::shared_ptr<framework::ui::IView>(boost::make_shared<uitest::BareView>());
    };
    EXPECT_EQ(DialogResult::Failed, page->DoModalDialog("NoModel"));
    EXPECT_TRUE(base.Traced("UI\tUI: Failed to create dialog: NoModel"));
}

// The keys of the results map say which properties to fetch from the child model. After acceptance
// "x" becomes 42, while "missing", which the child lacks, stays as a key with an invalid value.
TEST_F(DialogTest, ResultsAreReadBackOnAcceptedOnly)
{
    BaseViewModel::ResultsMap results("x, missing");
    EXPECT_EQ(DialogResult::Accepted, page->DoModalDialog("Child", Params(), results));
    EXPECT_EQ(42, results.value("x").toInt());
    EXPECT_TRUE(results.contains("missing"));
    EXPECT_FALSE(results.value("missing").isValid());

    // The child again holds 42 in "x", but a rejected dialog must leave the caller's map
    // untouched.
    modalResult = 0;
    BaseViewModel::ResultsMap rejected("x");
    EXPECT_EQ(DialogResult::Rejected, page->DoModalDialog("Child", Params(), rejected));
    EXPECT_FALSE(rejected.value("x").isValid());

    // The script slot: the keys passed name the properties read back.
    modalResult = 1;
    QVariantMap scriptResults{{"x", QVariant()}};
    // These values go the other way: they become creation properties of the child, which is why
    // "seed" reads 5 on it after the dialog.
    QVariantMap upgrade{{"seed", 5}};
    EXPECT_EQ(DialogResult::Accepted, page->DoModalDialog("Child", upgrade, scriptResults));
    EXPECT_EQ(42, scriptResults.value("x").toInt());
    EXPECT_EQ(5, childModel->property("seed").toInt());
}

// The button list is split at the bars and matched without regard to case, so "ok" and "CANCEL"
// set Ok and Cancel. The empty entry and the unknown "Maybe" add nothing, and buttons not named
// are absent rather than false. The explicit body text wins over "Text" in the extra properties.
TEST_F(DialogTest, MessageBoxSetsTheNamedButtons)
{
    EXPECT_EQ(DialogResult::Accepted,
              page->DoMessageBox("body", "head", "ok|CANCEL||Maybe", "Info", {{"Text", "old"}}));
    // Taken as a copy, since the second message box below appends to the recorded calls and could
    // move the entry that a reference would point into.
    const QVariantMap properties = views.manager->calls.back().parameters->m_properties;
    EXPECT_EQ("MessageBox", views.manager->calls.back().windowId);
    EXPECT_EQ("body", properties.value("Text").toString());
    EXPECT_EQ("head", properties.value("Title").toString());
    EXPECT_EQ("Info", properties.value("Icon").toString());
    EXPECT_TRUE(properties.value("Ok").toBool());
    EXPECT_TRUE(properties.value("Cancel").toBool());
    EXPECT_FALSE(properties.contains("Yes"));
    EXPECT_FALSE(properties.contains("No"));
    EXPECT_FALSE(properties.contains("Maybe"));

    page->DoWarningMessageBox("w", "t", "Yes");
    EXPECT_EQ("Warning",
              views.manager->calls.back().parameters->m_properties.value("Icon").toString());
}

TEST(ResultsMapTest, KeyListsAndPropertyMaps)
{
    // Comma, semicolon, bar, slash, space and newline all separate keys. Runs of separators yield
    // no empty key and the repeated "a" adds no second entry, which leaves seven keys, each with
    // an invalid value until results are read back.
    const BaseViewModel::ResultsMap keys("a, b;c|d/e f\ng,,a;;");
    EXPECT_EQ((QStringList{"a", "b", "c", "d", "e", "f", "g"}), keys.keys());
    for (const QVariant& value : keys.values())
        EXPECT_FALSE(value.isValid());

    QObject target;
    framework::ui::PropertyMap map(
        QVariantMap{{"objectName", "named"}, {"dynamic", 3}, {"skipped", QVariant()}});
    // A declared property such as objectName is set in place, a name unknown to the object becomes
    // a dynamic property, and an entry with an invalid value is passed over.
    map.ApplyTo(&target);
    EXPECT_EQ("named", target.objectName());
    EXPECT_EQ(3, target.property("dynamic").toInt());
    EXPECT_TRUE(target.dynamicPropertyNames().contains("dynamic"));
    EXPECT_FALSE(target.dynamicPropertyNames().contains("skipped"));
}

// Pins the signatures and their positions, so inserting, removing or reordering a signal or slot
// fails here. Giving a slot parameter a default value also changes the list, because moc adds a
// shortened signature for it.
TEST(BaseViewModelMetaTest, MethodsAndPropertiesInTheirOrder)
{
    const QMetaObject& meta = BaseViewModel::staticMetaObject;
    EXPECT_STREQ("framework::ui::BaseViewModel", meta.className());
    const char* const methods[] = {
        "DataIsDirtyChanged()",
        "DataIsSynchronisedChanged(bool)",
        "IsDataValidChanged()",
        "IsDataCompleteChanged()",
        "DataIsChanged()",
        "ProcessLongOperationChanged()",
        "IsReadOnlyChanged()",
        "ValidateInputData()",
        "UpdateDataIsValidSignal()",
        "OnSetDialog(boost::shared_ptr<framework::ui::IView>)",
        "GetDataIsDirty()",
        "GetDataIsSynchronised()",
        "GetIsDataValid()",
        "SetIsDataValid(bool)",
        "GetIsDataComplete()",
        "SetIsDataComplete(bool)",
        "GetProcessLongOperation()",
        "SetProcessLongOperation(bool)",
        "GetIsReadOnly()",
        "SetIsReadOnly(bool)",
        "GetIsInitialCreation()",
        "OnSyncData()",
        "OnUpdateData()",
        "OnInitData()",
        "SetDialog(boost::shared_ptr<framework::ui::IView>)",
        "GetParent()",
        "DoModalDialog(QString)",
        "DoModalDialog(QString,QVariantMap)",
        "DoModalDialog(QString,PropertyMap)",
        "DoModalDialog(QString,QVariantMap,QVariantMap&)",
        "DoModalDialog(QString,PropertyMap,QVariantMap&)",
        "DoMessageBox(QString,QString,QString,QString,QVariantMap)",
        "DoWarningMessageBox(QString,QString,QString,QVariantMap)",
        "DoWarningMessageBox(QString,QString,QString)",
        "SelectFile(QString,QString,QString,QString)",
        "SelectFile(QString,QString,QString)",
        "SelectFileNew(QString,QString,QString,QString)",
        "SelectFileNew(QString,QString,QString)",
        "OpenHtmlFile(QString)",
        "OnFinishActivity()",
        "OnDataChanged()",
        "OnCommitChanges()",
    };
    // Skips the methods inherited from QObject, so that index 0 is the first one declared by the
    // class itself.
    const int offset = meta.methodOffset();
    ASSERT_EQ(42, meta.methodCount() - offset);
    for (int i = 0; i < 42; ++i)
        EXPECT_EQ(methods[i], meta.method(offset + i).methodSignature().toStdString()) << i;
    // Index 41 is OnCommitChanges, the last entry of the list above, and index 26 is the
    // one-argument DoModalDialog. Both numbers must follow if the list changes.
    EXPECT_EQ(QMetaMethod::Private, meta.method(offset + 41).access());
    // The meta-object keeps the return type as it is spelled in the declaration, so qualifying it
    // differently there would change this text.
    EXPECT_EQ("DialogResult::Type", std::string(meta.method(offset + 26).typeName()));

    const char* const properties[] = {
        "DataIsDirty",          "DataIsSynchronised", "IsDataValid",       "IsDataComplete",
        "ProcessLongOperation", "IsReadOnly",         "IsInitialCreation", "Parent"};
    ASSERT_EQ(8, meta.propertyCount() - meta.propertyOffset());
    for (int i = 0; i < 8; ++i)
        EXPECT_STREQ(properties[i], meta.property(meta.propertyOffset() + i).name()) << i;
}

// Gives the file tests a settings store, a scratch folder holding chosen.txt and an empty "sub",
// and fake desktop services that record the choosers.
class SelectFileTest : public BaseViewModelTest
{
protected:
    SelectFileTest()
    {
        // The base fixture has already created an environment service, so it is released before
        // this one takes its place. The members declared below are built before this body runs, so
        // `user` and `files` are in place by now.
        framework::services::ReleaseEnvironmentService();
        framework::services::CreateEnvironmentService(u"/opt/vzm/", u"ValdrinWorks",
                                                      u"Components\\34\\Products\\VZM\\5.0.0.0\\");
        folder = QString::fromStdString(files.Path());
        file = folder + "/chosen.txt";
        testsupport::WriteFile(file.toStdString(), "x");
        QDir(folder).mkdir("sub");
    }

    // Returns void because the fatal assertion inside needs it. A negative result from the storage
    // means failure.
    void Remember(const char16_t* key, const QString& value)
    {
        auto storage = framework::services::GetEnvironmentService()->GetUserSettingsStorage(u"");
        ASSERT_GE(storage->SetWString(value.toStdU16String(), key, u"OpenSave"), 0);
    }
    // The marker tells a value that was never stored from one that was stored empty.
    QString Remembered(const char16_t* key)
    {
        std::u16string value;
        auto storage = framework::services::GetEnvironmentService()->GetUserSettingsStorage(u"");
        if (storage->GetWString(value, key, u"OpenSave") < 0)
            return "<none>";
        return QString::fromStdU16String(value);
    }

    testsupport::TempUserEnvironment user;
    testsupport::TempFolder files;
    uitest::ScopedDesktopServices desktop;
    QString folder;
    QString file;
    ProbeViewModel model{&log, "m"};
};

// The start folder falls back in steps: the given path if it exists, then the remembered folder,
// then the folder of a remembered file, and last the home directory. In the first row both the
// path and the remembered folder exist, and the path wins.
TEST_F(SelectFileTest, StartFolders)
{
    struct Case
    {
        const char* name;
        QString currentPath;
        QString remembered; // empty: nothing remembered
        QString expected;
    };
    const QString missing = folder + "/missing/x.txt";
    const Case cases[] = {
        {"existing path", folder + "/sub", folder, folder + "/sub"},
        {"remembered folder", missing, folder + "/sub", folder + "/sub"},
        {"remembered file", missing, file, folder},
        {"nothing", missing, QString(), QDir::homePath()},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Each row gets its own key, key0 to key3, so the last row finds nothing remembered by the
        // rows before it.
        const std::u16string key = u"key" + std::u16string(1, char16_t(u'0' + index++));
        if (!c.remembered.isEmpty())
            Remember(key.c_str(), c.remembered);
        // An empty choice acts as a cancelled chooser. The call returns without storing a folder,
        // but the start folder it asked for is still recorded.
        desktop.services->choice.clear();
        model.SelectFile("Pick", "*.txt", c.currentPath, QString::fromStdU16String(key));
        ASSERT_FALSE(desktop.services->choosers.empty());
        EXPECT_EQ(c.expected, desktop.services->choosers.back().folder) << c.name;
        EXPECT_FALSE(desktop.services->choosers.back().save) << c.name;
    }
}

// Cancelling returns an empty string and stores nothing. A choice stores the folder of the file
// and not the file itself, so picking chosen.txt remembers the scratch folder.
TEST_F(SelectFileTest, TheChosenFolderIsRememberedAfterAChoiceOnly)
{
    desktop.services->choice.clear();
    EXPECT_EQ("", model.SelectFileNew("Save", "*", folder + "/nope", "k"));
    EXPECT_EQ("<none>", Remembered(u"k"));

    desktop.services->choice = file;
    EXPECT_EQ(file, model.SelectFileNew("Save", "*", folder + "/nope", "k"));
    EXPECT_TRUE(desktop.services->choosers.back().save);
    EXPECT_EQ(folder, Remembered(u"k"));
    // The opening chooser starts where the saving one left off, so both use the same store for a
    // given key.
    model.SelectFile("Open", "*", folder + "/nope", "k");
    EXPECT_EQ(folder, desktop.services->choosers.back().folder);

    // An empty store key is the value name itself.
    desktop.services->choice = folder + "/sub/new.txt";
    model.SelectFile("Open", "*", QString(), QString());
    EXPECT_EQ(folder + "/sub", Remembered(u""));
}

// The name is checked first, then existence, and only then is the desktop asked to open the page.
// "help.htm" fails the first check, while "help.xhtml" passes it and fails the second.
TEST_F(SelectFileTest, OpenHtmlFileChecksBeforeOpening)
{
    const QString page = folder + "/help.html";
    testsupport::WriteFile(page.toStdString(), "<html/>");
    BaseViewModel::OpenHtmlFile(folder + "/help.htm");
    EXPECT_TRUE(base.Traced("ViewModel: OpenLocalFileInBrowser failed: "));
    EXPECT_TRUE(base.Traced("File is not an html file: "));
    // Cleared between steps, because the next expectation is that a message is absent and older
    // lines would spoil it.
    base.Clear();
    BaseViewModel::OpenHtmlFile(folder + "/help.xhtml");
    EXPECT_FALSE(base.Traced("File is not an html file: "));
    EXPECT_TRUE(base.Traced("File doesn't exists: "));
    base.Clear();
    desktop.services->openResult = false;
    BaseViewModel::OpenHtmlFile(page);
    EXPECT_TRUE(base.Traced("Can't open: file://"));
    base.Clear();
    desktop.services->openResult = true;
    BaseViewModel::OpenHtmlFile(page);
    EXPECT_FALSE(base.Traced("OpenLocalFileInBrowser failed"));
    // Two of the four calls got as far as the desktop: the one it refused and the one that
    // succeeded.
    ASSERT_EQ(2u, desktop.services->opened.size());
    EXPECT_EQ(QUrl::fromLocalFile(page), desktop.services->opened.back());
}

// In empty mode the factory counts the call but leaves the output pointer as it was given, which
// lets a test see how the registry passes on a factory that creates nothing.
class CountingFactory : public framework::ui::IViewModelFactory
{
public:
    explicit CountingFactory(bool empty) : m_empty(empty) {}
    void Create(boost::shared_ptr<QObject>& viewModel,
                const boost::shared_ptr<CreationParameters>& parameters) override
    {
        ++calls;
        if (!m_empty)
            viewModel = boost::make_shared<BaseViewModel>(parameters);
    }
    int calls = 0;

private:
    bool m_empty;
};

// Ids are compared with case, so "Page" and "page" are separate entries and "PAGE" is unknown. The
// first factory registered under an id stays: after the refused second "Page", creating one still
// calls `first` once and `second` not at all. A null factory is traced and not entered, so asking
// for its id gives an empty pointer.
TEST_F(BaseViewModelTest, RegistryMapsIdsExactly)
{
    framework::ui::ViewModelRegistry registry;
    auto first = boost::make_shared<CountingFactory>(false);
    auto second = boost::make_shared<CountingFactory>(false);
    registry.RegisterFactory("Page", first);
    registry.RegisterFactory("page", boost::make_shared<CountingFactory>(true));
    registry.RegisterFactory("Page", second);
    registry.RegisterFactory("Null", nullptr);
    EXPECT_TRUE(base.Traced("UI\tCannot register factory with the same name Page twice"));
    EXPECT_TRUE(base.Traced("UI\tCannot register null pointer as view model factory"));
    EXPECT_EQ(300u, base.Find("twice")[0].level);

    EXPECT_TRUE(registry.CreateViewModel("Page", Params()));
    EXPECT_EQ(1, first->calls);
    EXPECT_EQ(0, second->calls);
    EXPECT_FALSE(registry.CreateViewModel("page", Params())); // leaves its output empty
    EXPECT_FALSE(registry.CreateViewModel("PAGE", Params()));
    EXPECT_FALSE(registry.CreateViewModel("Null", Params()));
}

} // namespace
