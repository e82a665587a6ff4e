// The entry of infra_manager: the class factory export over the module's
// class table, the unload check and the module's GetTracer.
#include "facade_events_controller.h"
#include "gui_facade_impl.h"
#include "object_info_updater.h"
#include "vc_facade_events_dispatcher.h"
#include "vcenter_facade_impl.h"
#include "vcenter_facade_switch.h"
#include "vm_protection_info_impl.h"
#include "vzm_server_facade.h"

#include <pyx/modruntime.h>
#include <pyx/module.h>

namespace {

const pyx::ClassEntry kClasses[] = {
    pyx::ClassEntryFor<vzm::vcenter::facade::VcGuiFacadeImpl>(0x1F1581F9u),
    pyx::ClassEntryFor<vzm::vcenter::facade::FacadeEventsController>(0x39D8A9CEu),
    pyx::ClassEntryFor<vzm::vcenter::facade::VCenterFacade>(0x8A210A0Du),
    pyx::ClassEntryFor<vzm::VmProtectionInfoImpl>(0x5C85A23Cu),
    pyx::ClassEntryFor<vzm::vcenter::facade::VcFacadeEventsDispatcher>(0x62343D3Au),
    pyx::ClassEntryFor<vzm::VmProtectionInfoEventsDispatcher>(0x23C930A4u),
    pyx::ClassEntryFor<vzm::vcenter::VcManagerEventsDispatcher>(0xB53F5123u),
    pyx::ClassEntryFor<vzm::vcenter::facade::VzmServerFacade>(0x8DB3DA1Fu),
    pyx::ClassEntryFor<vzm::vcenter::facade::VCenterFacadeSwitch>(0x6A47135Cu),
    pyx::ClassEntryFor<vzm::vcenter::ObjectInfoUpdater>(vzm::vcenter::ObjectInfoUpdater::kClassId),
};

} // namespace

PYX_MODULE_ENTRY(pyx::MakeClassTable(kClasses))
PYX_MODULE_GET_TRACER()
