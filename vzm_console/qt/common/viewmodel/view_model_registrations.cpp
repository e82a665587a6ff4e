#include <qt/common/viewmodel/view_model_registrations.h>

#include <framework/ui/base/view_model_registry.h>

#include <QtCore/QThread>

namespace framework {
namespace ui {
namespace {
boost::shared_ptr<IViewModelRegistry> g_registry;
} // namespace

void CreateViewModelRegistry()
{
    g_registry = boost::make_shared<ViewModelRegistry>();
    ::ui::RegisterViewModelFactories();
}

boost::shared_ptr<IViewModelRegistry> GetViewModelRegistry()
{
    return g_registry;
}

void ReleaseViewModelRegistry()
{
    g_registry.reset();
}

} // namespace ui
} // namespace framework

namespace ui {

const ViewModelRow* ViewModelRows()
{
    // The pages add their factories here as their view models land.
    static const ViewModelRow rows[kViewModelRowCount] = {
        {"IntaroInfrastructureList", nullptr},
        {"vCenterLoginDlg", nullptr},
        {"vCenterLoginTenantDlg", nullptr},
        {"vCenterLogin", nullptr},
        {"vCenterLoginTenant", nullptr},
        {"NodesInfo", nullptr},
        {"ProfileList", nullptr},
        {"ProfileSettings", nullptr},
        {"NewProfileName", nullptr},
        {"ThreatTypes", nullptr},
        {"ExclusionPath", nullptr},
        {"SelectProfile", nullptr},
        {"OdsSettings", nullptr},
        {"OdsNodesTree", nullptr},
        {"AvProtectionSettings", nullptr},
        {"FileExclusionList", nullptr},
        {"ProtectionPolicy", nullptr},
        {"BackupSettings", nullptr},
        {"TargetScanList", nullptr},
        {"TargetScanItem", nullptr},
        {"NMRSettings", nullptr},
        {"SnmpSettings", nullptr},
        {"NetworkProtectionSettings", nullptr},
        {"UrlFiltering", nullptr},
        {"VmStateList", nullptr},
        {"CertificateValidator", nullptr},
        {"ScanArea", nullptr},
        {"SvmProperties", nullptr},
        {"SvmProperties_BlockedIp", nullptr},
    };
    return rows;
}

void RegisterViewModelFactories()
{
    const boost::shared_ptr<framework::ui::IViewModelRegistry> registry =
        framework::ui::GetViewModelRegistry();
    if (!registry)
        return;
    const ViewModelRow* rows = ViewModelRows();
    for (size_t i = 0; i < kViewModelRowCount; ++i)
        if (rows[i].make)
            registry->RegisterFactory(rows[i].id, rows[i].make());
}

namespace factory_kit {

boost::shared_ptr<QObject> AdoptViewModel(QObject* viewModel)
{
    return boost::shared_ptr<QObject>(viewModel, [](QObject* object) {
        if (!object)
            return;
        if (QThread::currentThread() == object->thread())
            delete object;
        else
            object->deleteLater();
    });
}

} // namespace factory_kit
} // namespace ui
