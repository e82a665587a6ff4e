#include <qt/viewmodels/common/node_type_images.h>

namespace ui {

namespace {

QString ImagePath(MobType::Type type, bool isTemplate)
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

} // namespace

QString NodeTypeImage(MobType::Type type, bool isTemplate)
{
    // Every row of a tree asks, so the paths are made once and shared.
    static const struct Paths
    {
        QString byType[MobType::Tenant + 1];
        QString machineTemplate;
        Paths()
        {
            for (int type = 0; type <= MobType::Tenant; ++type)
                byType[type] = ImagePath(static_cast<MobType::Type>(type), false);
            machineTemplate = ImagePath(MobType::VirtualMachine, true);
        }
    } paths;
    if (type == MobType::VirtualMachine && isTemplate)
        return paths.machineTemplate;
    if (type < 0 || type > MobType::Tenant)
        return QString();
    return paths.byType[type];
}

} // namespace ui
