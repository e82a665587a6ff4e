/*
 * Checks how view models are made from rows of factories and how they end. A factory casts the
 * profile in the creation parameters to its typed form and passes it to the view model's
 * constructor, which refuses null. The process-wide registry finds the factory by the row's name.
 * The last test ties a service signal to a view model's lifetime and follows the final release
 * from a worker thread back to the thread that handles its deletion.
 */
#include <qt/common/viewmodel/view_model_registrations.h>

#include "framework/ui/base/tests/ui_test_support.h"

#include <framework/ui/base/view_model_registry.h>
#include <profile_store_schema/structures.h>

#include <pyx/contracts.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <boost/signals2/signal.hpp>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using Settings = vzm::profile_store::ScanArea;

// A test view model that takes a typed profile and records its end.
class ProfileModel : public QObject
{
    Q_OBJECT
public:
    // Static because the tests read them after the object is gone.
    static std::thread::id destroyedOn;
    static int received;

    ProfileModel(const boost::shared_ptr<framework::ui::CreationParameters>&,
                 const boost::shared_ptr<framework::CProfile<Settings>>& profile, QObject* parent)
        : QObject(parent)
    {
        // A profile of another settings type arrives here as null, so this check is what turns the
        // mismatch into an exception.
        CONTRACT_REQUIRE_NOT_NULL(profile);
    }
    ~ProfileModel() override { destroyedOn = std::this_thread::get_id(); }
    void OnResult(int) { ++received; }
};
std::thread::id ProfileModel::destroyedOn;
int ProfileModel::received = 0;

using Factory = ui::factory_kit::ProfileViewModelFactory<ProfileModel, Settings>;

boost::shared_ptr<framework::ui::CreationParameters>
ParametersOver(const boost::shared_ptr<framework::Profile>& profile)
{
    return boost::make_shared<framework::ui::CreationParameters>(profile);
}

TEST(ViewModelRegistrationsTest, TheProcessWideRegistry)
{
    // The registry outlives a single test, so any earlier one is dropped to make the case without
    // a registry real.
    framework::ui::ReleaseViewModelRegistry();
    const ui::ViewModelRow rows[] = {
        {"Served", "ProfileModel", &ProfileModel::staticMetaObject, &Factory::Make},
        {"Waiting", "Waiting", nullptr, nullptr}};
    ui::RegisterViewModelFactories(rows, 2); // no registry: nothing happens
    EXPECT_FALSE(framework::ui::GetViewModelRegistry());

    framework::ui::CreateViewModelRegistry();
    const auto first = framework::ui::GetViewModelRegistry();
    ASSERT_TRUE(first);
    ui::RegisterViewModelFactories(rows, 2);
    auto profile =
        boost::make_shared<framework::CProfile<Settings>>(pyx::anydescrptr_holder_t<void>());
    EXPECT_TRUE(first->CreateViewModel("Served", ParametersOver(profile)))
        << "a row with a factory is served";
    // A row with a null factory yields an empty result and does not throw.
    EXPECT_FALSE(first->CreateViewModel("Waiting", ParametersOver(profile)));
    // Registering rows and creating view models leave the same registry in place; the next
    // CreateViewModelRegistry call swaps it.
    EXPECT_EQ(first, framework::ui::GetViewModelRegistry());
    framework::ui::CreateViewModelRegistry();
    EXPECT_NE(first, framework::ui::GetViewModelRegistry()) << "a new registry replaces the old";
    framework::ui::ReleaseViewModelRegistry();
    EXPECT_FALSE(framework::ui::GetViewModelRegistry());
}

TEST(ViewModelRegistrationsTest, AFailedProfileCastFailsInTheViewModel)
{
    Factory factory;
    boost::shared_ptr<QObject> model;
    auto other = boost::make_shared<framework::CProfile<vzm::profile_store::FileFilterProfile>>(
        pyx::anydescrptr_holder_t<void>());
    EXPECT_THROW(factory.Create(model, ParametersOver(other)),
                 code_contracts::NullPointerException<code_contracts::RequireViolationException>);
    // The constructor threw, so the output pointer is still empty.
    EXPECT_FALSE(model);

    auto mine =
        boost::make_shared<framework::CProfile<Settings>>(pyx::anydescrptr_holder_t<void>());
    factory.Create(model, ParametersOver(mine));
    EXPECT_TRUE(model);
    // The shared pointer is the owner; a QObject parent would be a second one and could delete the
    // object again.
    EXPECT_EQ(nullptr, model->parent());
}

TEST(ViewModelRegistrationsTest, AMissingServiceIsRefusedByName)
{
    try {
        ui::factory_kit::RequireService(boost::shared_ptr<int>(), "SvmProperties");
        FAIL() << "an empty service was accepted";
    } catch (const pyx::CheckFailedException& error) {
        // The name passed in opens the message, so a failure tells which service was absent.
        EXPECT_EQ(u"SvmProperties: the view model's service is missing",
                  std::u16string(error.GetDescriptionText().c_str()));
    }
}

TEST(ViewModelRegistrationsTest, ForwardingEndsWithTheViewModelWhichDiesOnTheGuiThread)
{
    uitest::EnsureCoreApplication();
    boost::signals2::signal<void(int)> serviceSignal;
    auto mine =
        boost::make_shared<framework::CProfile<Settings>>(pyx::anydescrptr_holder_t<void>());
    boost::shared_ptr<QObject> model;
    Factory().Create(model, ParametersOver(mine));
    ProfileModel* raw = static_cast<ProfileModel*>(model.get());
    // The slot captures the raw pointer because a captured shared pointer would keep the view
    // model alive as long as the connection. Tracking the model is what makes the raw pointer
    // usable: the slot is no longer called once the model has expired.
    ui::factory_kit::ForwardTracked(serviceSignal, model,
                                    [raw](int value) { raw->OnResult(value); });
    ProfileModel::received = 0;
    serviceSignal(1);
    EXPECT_EQ(1, ProfileModel::received);

    // A worker holds the view model during its emission and drops the last
    // reference after the window has let go of it.
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    boost::shared_ptr<QObject> workerCopy = model;
    // The two flags fix the order: the worker takes its reference, the test then drops its own,
    // and only after that does the worker drop the last one. The swap empties workerCopy, so no
    // further reference remains to delay the end.
    std::thread worker([&] {
        boost::shared_ptr<QObject> local;
        local.swap(workerCopy);
        held = true;
        while (!release)
            std::this_thread::yield();
        local.reset();
    });
    while (!held)
        std::this_thread::yield();
    model.reset();
    release = true;
    worker.join();

    // The default id means "not destroyed yet". Had the destructor run on the worker, this line
    // would erase the id it recorded, the loop would time out and the comparison below would fail.
    ProfileModel::destroyedOn = std::thread::id();
    QElapsedTimer timer;
    timer.start();
    // Deferred deletion is requested by event type because no exec() loop is running here, and
    // ordinary event processing may then leave such events queued.
    while (ProfileModel::destroyedOn == std::thread::id() && timer.elapsed() < 5000)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(std::this_thread::get_id(), ProfileModel::destroyedOn);
    // The count stays at the 1 from the first emission; a call now would go through a pointer to a
    // destroyed object.
    serviceSignal(2);
    EXPECT_EQ(1, ProfileModel::received) << "a destroyed view model received a forwarded signal";
}

} // namespace

#include "view_model_registrations_test.moc"
