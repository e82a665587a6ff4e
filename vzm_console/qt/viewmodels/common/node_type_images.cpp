#include <qt/viewmodels/common/node_type_images.h>

namespace ui {

QString NodeTypeImage(MobType::Type type, bool isTemplate)
{
    const char* name = nullptr;
    switch (type) {
    case MobType::IntegrationServer:
        name = "integration_server";
        break;
    case MobType::VirtualInfrastructure:
        name = "virtual_infrastructure";
        break;
    case MobType::Folder:
        name = "folder";
        break;
    case MobType::Host:
        name = "host";
        break;
    case MobType::VirtualMachine:
        name = isTemplate ? "template" : "vm";
        break;
    case MobType::DataCenter:
        name = "data_center";
        break;
    case MobType::ComputeResource:
        name = "cluster";
        break;
    case MobType::ResourcePool:
        name = "resource_pool";
        break;
    case MobType::VApp:
        name = "vapp";
        break;
    case MobType::Tenant:
        name = "tenant";
        break;
    }
    if (name == nullptr)
        return QString();
    return QStringLiteral("/decl/common/images/node_%1.png").arg(QLatin1String(name));
}

} // namespace ui
