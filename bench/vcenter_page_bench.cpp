// Creating the connection page "vCenterLogin" of a policy against loading
// its form alone, in the same run:
//   ratio_vcenter_page  the page made by the view manager (the product's
//                       main.ini, form, page scripts and texts, the form
//                       processed with its bindings, its view model made
//                       over the policy's profile) over the same ".ui" bytes
//                       loaded by a reused bare QUiLoader;
//   open_ms             one page;
//   anchor_ms           the bare load.
// Targets (Release, offscreen): bench/targets.txt.
#include "support/console_window_bench.h"
#include "support/one_page_views.h"

#include <framework/profile/profile.h>
#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/iview.h>
#include <framework/ui/base/view_model_registry.h>
#include <framework/ui/view_creation.h>
#include <framework/ui/view_manager.h>
#include <framework/ui/views/form_view_creation.h>
#include <qt/scriptableenums/register_scriptable_enums.h>
#include <qt/viewmodels/vcenter/vcenter_view_model.h>
#include <scriptengineservice/script_engine_service.h>
#include <services/intaro/intaroservice.h>

#include <testsupport/fake_intaro_service.h>
#include <testsupport/meta_info.h>
#include <testsupport/schema_module.h>

#include <pyx/iserviceregistry.h>

#include <QFile>
#include <QLabel>

#include <boost/make_shared.hpp>

#include <benchmark/benchmark.h>

namespace {

using benchsupport::Clock;
using benchsupport::Ms;
using benchsupport::U;

// The registration and its removal must use the same key, and it must not clash with another
// service registered in this process.
constexpr uint32_t kProviderKey = 0x7E5C0003u;

// The policy's structures behind the root locator, for the page's profile.
class ScopedPolicySchemas
{
public:
    explicit ScopedPolicySchemas(const char* plugin)
        : m_ok(testsupport::RegisterPolicySchemas(plugin, m_registry).empty())
    {
        // The interfaces are given as a begin and end pointer, here a range of one. The object is
        // passed as a pointer to that same interface.
        const pyx::iid_t iid = pyx::IMetaInfoProvider::IID;
        if (m_ok)
            m_ok =
                Services()->RegisterService(kProviderKey, &iid, &iid + 1,
                                            static_cast<pyx::IMetaInfoProvider*>(&m_registry)) == 0;
    }
    // The destructor's body runs before the members are destroyed, so the registry is withdrawn
    // from the locator while it still exists. When registration failed there is nothing to
    // withdraw.
    ~ScopedPolicySchemas()
    {
        if (m_ok)
            Services()->UnregisterService(kProviderKey);
    }
    bool Ok() const { return m_ok; }

private:
    static pyx::objptr_t<pyx::IServiceRegistry> Services()
    {
        return pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator());
    }
    // Must stay declared before m_ok, whose initialiser already fills this registry.
    testsupport::MetaInfoRegistry m_registry;
    bool m_ok;
};

void BM_VCenterPage(benchmark::State& state)
{
    // Created first and so destroyed last: the schemas below are unregistered while this object is
    // still alive.
    benchsupport::ScopedConsoleGui gui(VZM_PLUGIN_DIR, VZM_FAKE_PROBE_MODULE,
                                       VZM_FAKE_SERVICE_MANAGER_MODULE);
    QFile formFile(QString::fromStdString(gui.Decl("forms/vcenter_login.ui")));
    if (!formFile.open(QIODevice::ReadOnly)) {
        state.SkipWithError("the plug-in folder has no skin");
        return;
    }
    // The form is read into memory once, so the bare load measures no file access.
    const QByteArray form = formFile.readAll();
    ScopedPolicySchemas schemas(VZM_PLUGIN_DIR);
    if (!schemas.Ok()) {
        state.SkipWithError("the plug-in folder's schema modules cannot be registered");
        return;
    }
    auto service = boost::make_shared<testsupport::FakeIntaroService>();
    service->settings.address = "intaro.lab.example";
    service->settings.login = "admin";
    vzm::VzmPolicy policy;
    // The name set here is what the page's label must show, and the loop compares against it.
    policy.infrastructureAttachment.infrastructureId = "vc-1";
    policy.infrastructureAttachment.infrastructureName = u"vCenter 1";
    // The early returns all lie above this line, so they leave the previous service in place. From
    // here on, failures only break out of the loop and still reach the call that restores it.
    const auto previousService = services::intaro::ReplaceIntaroService(service);

    namespace fs = framework::services;
    double open = 0;
    double anchor = 0;
    {
        // The inner scope destroys the views and the loader before the previous service is put
        // back.
        const benchsupport::OnePageViews views("vCenterLogin", ui::VCenterViewModelFactory::Make(),
                                               U(gui.Decl("main.ini").c_str()));
        QUiLoader bare;

        for (auto _ : state) {
            const double bareMs = benchsupport::BareLoadMs(bare, form);
            // A negative time is the helper's sign of failure, so it must not be added to the
            // total.
            if (bareMs < 0) {
                state.SkipWithError("bare load failed");
                break;
            }
            anchor += bareMs;
            // Each page gets a new profile and new parameters, made before the clock starts, so no
            // page works on the profile of an earlier one.
            auto profile = boost::make_shared<framework::CProfile<vzm::VzmPolicy>>(
                policy, framework::FieldsDescriptionPtr());
            auto parameters = boost::make_shared<framework::ui::CreationParameters>(profile);
            const auto start = Clock::now();
            boost::shared_ptr<framework::ui::IView> window =
                fs::GetViewManager()->Create("vCenterLogin", parameters);
            // The time is taken before the check below, so searching for the label does not count
            // as opening.
            const auto made = Clock::now();
            auto* widget = dynamic_cast<QWidget*>(window.get());
            QLabel* attachment = widget ? widget->findChild<QLabel*>("attachmentText") : nullptr;
            // A page that was created but not bound to its profile would make the ratio look good.
            // A null window, a missing label or another text therefore ends the run with an error.
            if (!attachment || attachment->text() != QStringLiteral("vCenter 1")) {
                state.SkipWithError("the page shows no attachment (see the trace in the "
                                    "temporary folder)");
                break;
            }
            open += Ms(start, made);
        }
    }
    services::intaro::ReplaceIntaroService(previousService);
    const double pages = double(state.iterations());
    state.counters["open_ms"] = open / pages;
    state.counters["anchor_ms"] = anchor / pages;
    // The page count cancels out: 300 ms of opening against 100 ms of bare loads gives 3, whatever
    // the number of pages.
    state.counters["ratio_vcenter_page"] = open / anchor;
}
BENCHMARK(BM_VCenterPage)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

BENCHMARK_MAIN();
