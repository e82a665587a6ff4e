// The plug-in's exports driven in process: a recording tracer in place of
// the process tracer and a step runner that records every start and
// release step and runs only the bodies a test asks for.
#pragma once

#include <main/configuration/plugin.h>
#include <main/configuration/plugin_trace.h>
#include <main/configuration/product_configuration.h>
#include <main/configuration/product_initialization.h>

#include <testsupport/recording_tracer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace plugintest {

namespace init = product_detail::initialization;

class PluginFixture : public ::testing::Test
{
protected:
    // The runner captures this, so it may stay installed only while the fixture lives; the
    // destructor takes it out again.
    PluginFixture()
    {
        product_detail::SetPluginTracerForTest(&tracer);
        init::SetStepRunnerForTest([this](const char* name, const std::function<void()>& body) {
            bool run = false;
            {
                // The lock covers the bookkeeping only and is dropped before the body runs, so a
                // body that starts another step does not block on the same mutex. The name is
                // stored before the failure check, so a failing step is in the list too.
                std::lock_guard<std::mutex> lock(m_mutex);
                steps.push_back(name);
                if (failAt == name)
                    throw std::runtime_error(std::string("step failed: ") + name);
                run = realSteps.count(name) != 0;
            }
            if (run)
                body();
        });
    }
    ~PluginFixture() override
    {
        // The plug-in counts its starts, so the loop also ends those left by a test that an ASSERT
        // stopped early. It runs before the runner is removed, so release steps are still
        // intercepted.
        while (init::GetPluginReferenceCountForTest() > 0)
            DeinitPlugin();
        init::SetStepRunnerForTest({});
        product_detail::SetPluginTracerForTest(nullptr);
        product_detail::ResetProductConfiguration();
    }

    // A started main half with the standard product selected.
    void StartWithProduct()
    {
        // The start reads product.cfg itself, so the selection has to follow it. A failed ASSERT
        // leaves only this function; the calling test goes on.
        ASSERT_TRUE(InitPlugin());
        const auto& standard = product_detail::SupportedProductConfigurations()[0];
        ASSERT_TRUE(product_detail::SelectProductConfiguration(standard, standard.productCode,
                                                               standard.version));
    }

    std::vector<std::string> Steps()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return steps;
    }
    // True for a recorded step, even when its body was skipped or failAt made it fail.
    bool Ran(const std::string& step)
    {
        const auto all = Steps();
        return std::find(all.begin(), all.end(), step) != all.end();
    }
    void ClearSteps()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        steps.clear();
    }
    bool TracedAt(uint32_t level, const std::string& part) const
    {
        for (const auto& line : tracer.Lines())
            if (line.level == level && line.text.find(part) != std::string::npos)
                return true;
        return false;
    }

    testsupport::RecordingTracer tracer;
    std::vector<std::string> steps;
    std::set<std::string> realSteps{"CreateAccessor", "FreeAccessor"};
    std::string failAt;

private:
    std::mutex m_mutex;
};

} // namespace plugintest
