// The tracing module's entry: the tracer and its channels.
#include "channels.h"
#include "tracer.h"

#include <pyx/module.h>

namespace {

// The exported factory function looks class ids up in this table and answers one without an entry
// with eNotImplemented, so a new class of the module needs a line here.
const pyx::ClassEntry kClasses[] = {
    pyx::ClassEntryFor<probe_services::Tracer>(pyx::tracing::kTracerClassId),
    pyx::ClassEntryFor<probe_services::FileChannelFactory>(
        pyx::tracing::kFileChannelFactoryClassId),
    pyx::ClassEntryFor<probe_services::DefaultChannel>(pyx::tracing::kDefaultChannelClassId),
    pyx::ClassEntryFor<probe_services::FormattingChannel>(
        pyx::tracing::kFormattingChannelConfigClassId),
};

} // namespace

PYX_MODULE_ENTRY(pyx::MakeClassTable(kClasses))
