// The console's statistics localizer: copies the statistics that the
// product's connector component reported out of a host's runtime
// information. It translates no text itself.
#pragma once

#include <console/plugin_interfaces.h>

namespace od {

class Localizer final : public VDPlugin::IVDLocalizer
{
public:
    void Reserved1(void*, void*, void*, void*) override {}
    void Reserved2(void*, void*, void*, void*) override {}
    // Not supported: raises the console error "VDSTD" 1187.
    void Reserved3() override;
    // Merges the statistics found in `source` (path "vdhst-rt-InstInfo" /
    // product code / "vdhst-rt-InstInfoArray", the first "Connector"
    // element with "instStatistics") into `destination`. Never raises: a
    // failure is traced and reported to the console's error log, and the
    // destination stays as it was when nothing was found.
    void LocalizeStatistic(VDPAR::Params* source, VDPAR::Params* destination) override;
};

// The statistics of `source` for the current product, or empty.
VDSTD::CAutoPtr<VDPAR::Params> GetStatistics(VDPAR::Params* source);

// A new localizer, owned by the caller.
VDPlugin::IVDLocalizer* CreateStatisticsLocalizer();

} // namespace od
