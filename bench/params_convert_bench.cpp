// A policy of the samples' benchmark shape (200 profiles with 10 exclusion
// paths each, 50 infrastructures of 1,000 profile assignments) stored into
// a console parameter tree and read back through the params converter, in
// the plain form and in the policy form, against the same structure stored
// into and restored from the in-memory storage through the same engine, and
// against the same tree written and read by code made for the policy alone
// (checked at the start to give the converter's tree and values), timed in
// the same run. Counters: "ratio_b1" plain form over the in-memory anchor,
// "ratio_hand" plain form over the hand-written code, "ratio_b2" policy form
// over the plain form, and the time to write and read the policy-form
// tree's parameter file ("file_ms").
#include "support/policy_params_by_hand.h"

#include <testsupport/policy_samples.h>

#include <brixel/omnideck/params_converter.h>
#include <console/params_file.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <pyx/object.h>
#include <pyx/storage_serializer.h>

#include <testsupport/memory_storage.h>
#include <testsupport/meta_info.h>
#include <testsupport/schema_module.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

using vzm::VzmPolicy;
using ConverterObject = pyx::Object<brixel::omnideck::ParamsConverter, pyx::LocatorObjectFactory>;
using VDSTD::CAutoPtr;

const policy_samples::Sizes kSizes{200, 10, 50, 1000};

struct Fixture
{
    Fixture() : serializer(new pyx::StorageSerializer(&services.locator))
    {
        const std::string failed =
            testsupport::RegisterPolicySchemas(VZM_PLUGIN_DIR, services.registry);
        if (!failed.empty()) {
            std::fprintf(stderr, "cannot load %s\n", failed.c_str());
            std::exit(1);
        }
        services.registry.GetMetaInfo(pyx::SerObjId_Unqualified<VzmPolicy>::eIID, &entry);
        policy_samples::FillPolicy(source, kSizes);
        holder.CopyFrom(&source, entry, &services.allocator);
        ConverterObject* object = nullptr;
        if (ConverterObject::CreateObject(&services.locator, &object) != 0) {
            std::fprintf(stderr, "cannot create the converter\n");
            std::exit(1);
        }
        converter.Attach(object);
        CheckHandWrittenCode();
    }

    // The hand-written code must do the converter's work: the same tree out
    // of the policy, the same policy out of the tree.
    void CheckHandWrittenCode()
    {
        CAutoPtr<VDPAR::Params> converted;
        if (converter->StructureToParams(holder, converted) != 0) {
            std::fprintf(stderr, "StructureToParams failed\n");
            std::exit(1);
        }
        const CAutoPtr<VDPAR::Params> byHand = bench::PolicyToParamsByHand(source);
        if (byHand->Compare(converted.get()) != 0) {
            std::fprintf(stderr, "the hand-written tree is not the converter's\n");
            std::exit(1);
        }
        VzmPolicy read;
        pyx::anydescrptr_t<void> target(&read, entry);
        pyx::anydescrptr_holder_t<void> readHolder;
        readHolder.CopyFrom(&read, entry, &services.allocator);
        CAutoPtr<VDPAR::Params> unsupported;
        VzmPolicy readByHand;
        bench::ParamsToPolicyByHand(converted.get(), readByHand);
        if (converter->ParamsToStructure(converted, 1, readHolder, unsupported) != 0 ||
            !policy_samples::Same(*static_cast<const VzmPolicy*>(readHolder.get()), readByHand) ||
            !policy_samples::Same(readByHand, source)) {
            std::fprintf(stderr, "the hand-written reading is not the converter's\n");
            std::exit(1);
        }
    }

    testsupport::SerializationServices services;
    pyx::objptr_t<pyx::StorageSerializer> serializer;
    pyx::objptr_t<brixel::omnideck::IParamsConverter> converter;
    const pyx::SerObjDescriptorEntry* entry = nullptr;
    VzmPolicy source;
    pyx::anydescrptr_holder_t<void> holder;
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

template <class F> double Seconds(F&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_StoreAndRestorePolicy(benchmark::State& state)
{
    Fixture& f = TheFixture();
    const std::string file = "/tmp/params_convert_bench." + std::to_string(getpid());
    double anchor = 0, hand = 0, plain = 0, policy = 0, files = 0;
    for (auto _ : state) {
        anchor += Seconds([&] {
            pyx::objptr_t<testsupport::MemoryStorage> storage =
                testsupport::MemoryStorage::CreateRoot();
            if (f.serializer->Serialize(pyx::anydescrptr_t<void>(f.holder), storage.get()) != 0)
                state.SkipWithError("storing into memory failed");
            VzmPolicy read;
            pyx::anydescrptr_t<void> target(&read, f.entry);
            if (f.serializer->Deserialize(target, storage.get(), 0, nullptr) != 0)
                state.SkipWithError("restoring from memory failed");
            benchmark::DoNotOptimize(&read);
        });
        hand += Seconds([&] {
            const CAutoPtr<VDPAR::Params> params = bench::PolicyToParamsByHand(f.source);
            VzmPolicy read(f.source);
            bench::ParamsToPolicyByHand(params.get(), read);
            benchmark::DoNotOptimize(&read);
        });
        plain += Seconds([&] {
            CAutoPtr<VDPAR::Params> params;
            if (f.converter->StructureToParams(f.holder, params) != 0)
                state.SkipWithError("StructureToParams failed");
            pyx::anydescrptr_holder_t<void> read;
            read.CopyFrom(&f.source, f.entry, &f.services.allocator);
            CAutoPtr<VDPAR::Params> unsupported;
            if (f.converter->ParamsToStructure(params, 1, read, unsupported) != 0)
                state.SkipWithError("ParamsToStructure failed");
        });
        CAutoPtr<VDPAR::Params> written;
        policy += Seconds([&] {
            brixel::omnideck::FieldPaths mandatory, locked;
            mandatory.push_back(pyx::string16_t(u"protectionPolicy"));
            if (f.converter->StructureToPolicyParams(f.holder, mandatory, locked, written) != 0)
                state.SkipWithError("StructureToPolicyParams failed");
            pyx::anydescrptr_holder_t<void> read;
            read.CopyFrom(&f.source, f.entry, &f.services.allocator);
            brixel::omnideck::FieldPaths readMandatory, readLocked;
            CAutoPtr<VDPAR::Params> unsupported;
            if (f.converter->PolicyParamsToStructure(written, 1, read, readMandatory, readLocked,
                                                     unsupported) != 0)
                state.SkipWithError("PolicyParamsToStructure failed");
        });
        files += Seconds([&] {
            VDPAR::WriteParamsFile(file, written.get());
            CAutoPtr<VDPAR::Params> back(VDPAR::ReadParamsFile(file));
            benchmark::DoNotOptimize(back.get());
        });
    }
    unlink(file.c_str());
    const double n = static_cast<double>(state.iterations());
    state.counters["anchor_ms"] = anchor / n * 1e3;
    state.counters["plain_ms"] = plain / n * 1e3;
    state.counters["policy_ms"] = policy / n * 1e3;
    state.counters["file_ms"] = files / n * 1e3;
    state.counters["hand_ms"] = hand / n * 1e3;
    state.counters["ratio_b1"] = plain / anchor;
    state.counters["ratio_hand"] = plain / hand;
    state.counters["ratio_b2"] = policy / plain;
}
BENCHMARK(BM_StoreAndRestorePolicy)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
