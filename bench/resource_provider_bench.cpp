// Names outside the skin against Qt alone, in the same run:
//   ratio_b2  100,000 QFileInfo(name).exists() on names outside the skin
//             with the resource provider installed, over the same calls
//             without it. Every file name of the process pays this.
#include "resourceprovider/resource_provider.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <boost/make_shared.hpp>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;
using framework::localization::ILocalizer;
using framework::localization::IParamResolver;

// A localizer without resources: declined names never reach it.
class EmptyLocalizer : public ILocalizer
{
public:
    std::u16string GetString(const std::u16string&, const std::u16string&, IParamResolver&) override
    {
        return {};
    }
    std::u16string GetString(const std::u16string&, IParamResolver&) override { return {}; }
    std::u16string GetString(const std::u16string&, const std::u16string&) override { return {}; }
    std::u16string GetString(const std::u16string&) const override { return {}; }
    std::string ReadStream(const std::u16string&) override { return {}; }
    void GetStream(const std::u16string&, pyx::objptr_t<pyx::IIO>& stream) override
    {
        stream.reset();
    }
    void SetParamResolver(const boost::shared_ptr<IParamResolver>&) override {}
};

double ExistsCalls(const QStringList& names)
{
    const auto start = Clock::now();
    int found = 0;
    for (const QString& name : names)
        found += QFileInfo(name).exists() ? 1 : 0;
    benchmark::DoNotOptimize(found);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_B2_DecliningNames(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "resource_provider_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    QStringList names;
    for (int i = 0; i < 100000; ++i)
        names << QStringLiteral("/tmp/vzm-bench-absent/%1/file%2.txt").arg(i % 100).arg(i);
    const auto localizer = boost::make_shared<EmptyLocalizer>();
    double ours = 0;
    double anchor = 0;
    for (auto _ : state) {
        anchor += ExistsCalls(names);
        {
            framework::localization::ResourceProvider provider(u"/opt/vzm/plugin/skin", localizer);
            ours += ExistsCalls(names);
        }
    }
    state.counters["ratio_b2"] = ours / anchor;
}
BENCHMARK(BM_B2_DecliningNames)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
