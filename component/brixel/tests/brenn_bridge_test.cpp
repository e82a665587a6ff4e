// The Brenn core link and the tracer adapter.
#include "brixel_test_support.h"

#include <brixel/brenn_bridge.h>

#include <pyx/exceptions.h>

#include <win32/module.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace brixel::brenn;
using brixel::PyxToBrennTracer;
using brixeltest::ToPyx;

bool IsLoaded(const std::string& path)
{
    return win32::FindLoadedModule(path.c_str(), false) != nullptr;
}

TEST(BrennCoreLink, FailuresKeepOrFreeTheModuleAsDocumented)
{
    struct Case
    {
        std::string folder;
        result_t result;
        bool moduleKept;
    };
    testsupport::TempFolder empty;
    const Case cases[] = {
        {empty.Path(), kCoreNotLoaded, false},
        {BRIXEL_BRCORE_NO_ENTRY_DIR, kNoLoadEntry, true},
        {BRIXEL_BRCORE_LOAD_FAILS_DIR, kNotInitialized, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        win32::ModuleHandle module = nullptr;
        IBrennObject* root = nullptr;
        result_t last = 0;
        EXPECT_EQ(LoadCore(ToPyx(c.folder), module, root, last), c.result);
        EXPECT_EQ(last, c.result);
        EXPECT_EQ(root, nullptr);
        EXPECT_EQ(GetCurrentRoot(), nullptr);
        EXPECT_EQ(module != nullptr, c.moduleKept);
        EXPECT_EQ(IsLoaded(c.folder + "/brcore.so"), c.moduleKept);

        UnloadCore(module, root, last);
        EXPECT_EQ(module, nullptr);
        EXPECT_FALSE(IsLoaded(c.folder + "/brcore.so"));
        EXPECT_EQ(last, c.result) << "no BrennUnload without a root";
    }
    EXPECT_EQ(BrennToPyxResult(kNotInitialized), static_cast<pyx::result_t>(0x8000006Bu));
}

TEST(BrennCoreLink, EmptyFolderLoadsNothing)
{
    win32::ModuleHandle module = nullptr;
    IBrennObject* root = nullptr;
    result_t last = 0;
    EXPECT_EQ(LoadCore(pyx::string16_t(), module, root, last), kInvalidArgument);
    EXPECT_EQ(module, nullptr);
    EXPECT_EQ(last, kInvalidArgument);
}

TEST(BrennCoreLink, RealCoreSetsAndClearsTheCurrentRoot)
{
    const std::string folder = std::string(brixeltest::PluginDir()) + "/";
    win32::ModuleHandle module = nullptr;
    IBrennObject* root = nullptr;
    result_t last = 0;
    ASSERT_EQ(LoadCore(ToPyx(folder), module, root, last), kOk);
    EXPECT_NE(root, nullptr);
    EXPECT_EQ(GetCurrentRoot(), root);
    EXPECT_TRUE(IsLoaded(folder + "brcore.so"));

    last = 0;
    UnloadCore(module, root, last);
    EXPECT_EQ(last, kOk); // BrennUnload's result
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(module, nullptr);
    EXPECT_EQ(GetCurrentRoot(), nullptr);
    EXPECT_FALSE(IsLoaded(folder + "brcore.so"));
    UnloadCore(module, root, last); // nothing loaded: nothing happens
}

TEST(PyxTraceLevelQuery, ConfiguratorLevelOrZeroWithATrace)
{
    brixeltest::ConfigurableTracer tracer;
    tracer.SetTraceLevel(800);
    EXPECT_EQ(QueryPyxTraceLevel(&tracer), 800u);
    EXPECT_TRUE(tracer.recorder.Lines().empty());

    tracer.FailLevelQueryWith(pyx::eUnexpected);
    EXPECT_EQ(QueryPyxTraceLevel(&tracer), 0u);
    EXPECT_EQ(tracer.recorder.LastText(), "Failed to get PYX trace level");
    EXPECT_EQ(tracer.recorder.Lines().back().level, 300u);

    tracer.WithoutConfigurator();
    EXPECT_EQ(QueryPyxTraceLevel(&tracer), 0u);
    EXPECT_EQ(tracer.recorder.LastText(), "Tracer have to support ITracerConfigurator interface");
    EXPECT_EQ(tracer.recorder.Lines().back().level, 300u);
    EXPECT_EQ(tracer.RefCount(), 1u); // the configurator reference went back

    EXPECT_EQ(QueryPyxTraceLevel(nullptr), 0u);
}

TEST(PyxToBrennTracerInstall, NeedsACurrentRoot)
{
    brixeltest::ConfigurableTracer tracer;
    try {
        PyxToBrennTracer::Instance().Install(800, &tracer);
        FAIL() << "no exception";
    } catch (const pyx::CheckResultFailedException& e) {
        EXPECT_EQ(static_cast<uint32_t>(e.GetCode()), 0x800000C7u);
    }
    EXPECT_FALSE(PyxToBrennTracer::Instance().HoldsTracer());
}

using PyxToBrennTracerTest = brixeltest::RealBrennCore;

TEST_F(PyxToBrennTracerTest, LevelZeroOrNoTracerInstallsNothing)
{
    brixeltest::ConfigurableTracer tracer;
    PyxToBrennTracer::Instance().Install(0, &tracer);
    PyxToBrennTracer::Instance().Install(800, nullptr);
    EXPECT_EQ(root->ReadPointerProperty(kPropertyCallback), nullptr);
    EXPECT_FALSE(PyxToBrennTracer::Instance().HoldsTracer());
    IBrennObject* object = nullptr;
    ASSERT_EQ(root->CreateObject(&object, kKindString, 0, nullptr), kOk);
    EXPECT_TRUE(tracer.recorder.Lines().empty());
}

TEST_F(PyxToBrennTracerTest, CoreOutputReachesTheTracerAtTheTranslatedLevel)
{
    brixeltest::ConfigurableTracer tracer;
    PyxToBrennTracer::Instance().Install(800, &tracer);
    EXPECT_TRUE(PyxToBrennTracer::Instance().HoldsTracer());
    EXPECT_EQ(tracer.RefCount(), 2u);
    EXPECT_EQ(root->ReadPointerProperty(kPropertyCallback),
              reinterpret_cast<void*>(&PyxToBrennTracer::TraceCallback));

    // The core was set to Brenn level 700 (pyx 800). Its record about the
    // level came before the tracer was held and was dropped; its Detail
    // record about a new object comes through at pyx 800.
    IBrennObject* object = nullptr;
    ASSERT_EQ(root->CreateObject(&object, kKindString, 0, nullptr), kOk);
    const auto lines = tracer.recorder.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("of kind 100 created"), std::string::npos);
    EXPECT_EQ(lines[0].level, 800u);

    struct Case
    {
        uint32_t brennLevel;
        uint32_t pyxLevel;
    };
    for (const Case& c : {Case{350, 500}, Case{250, 0}, Case{0, 100}, Case{900, 1000}}) {
        PyxToBrennTracer::TraceCallback("direct record", nullptr, c.brennLevel);
        EXPECT_EQ(tracer.recorder.LastText(), "direct record");
        EXPECT_EQ(tracer.recorder.Lines().back().level, c.pyxLevel) << c.brennLevel;
    }
    // A long text is taken whole; a refused record is dropped.
    const std::string longText(3000, 'x');
    PyxToBrennTracer::TraceCallback(longText.c_str(), nullptr, 350);
    EXPECT_EQ(tracer.recorder.LastText(), longText);
    const size_t count = tracer.recorder.Lines().size();
    tracer.recorder.RefuseAll(true);
    PyxToBrennTracer::TraceCallback("refused", nullptr, 350);
    EXPECT_EQ(tracer.recorder.Lines().size(), count);
    EXPECT_EQ(tracer.recorder.OpenRecords(), 0u);

    PyxToBrennTracer::Instance().Reset();
    EXPECT_EQ(root->ReadPointerProperty(kPropertyCallback), nullptr);
    EXPECT_FALSE(PyxToBrennTracer::Instance().HoldsTracer());
    EXPECT_EQ(tracer.RefCount(), 1u);
    tracer.recorder.RefuseAll(false);
    PyxToBrennTracer::TraceCallback("after reset", nullptr, 350);
    EXPECT_EQ(tracer.recorder.Lines().size(), count);
}

TEST_F(PyxToBrennTracerTest, ReinstallSwapsTheHeldTracer)
{
    brixeltest::ConfigurableTracer first;
    brixeltest::ConfigurableTracer second;
    PyxToBrennTracer::Instance().Install(500, &first);
    PyxToBrennTracer::Instance().Install(500, &second);
    EXPECT_EQ(first.RefCount(), 1u);
    EXPECT_EQ(second.RefCount(), 2u);
    PyxToBrennTracer::TraceCallback("to the second", nullptr, 350);
    EXPECT_EQ(second.recorder.LastText(), "to the second");
    EXPECT_NE(first.recorder.LastText(), "to the second");
    PyxToBrennTracer::Instance().Reset();
    EXPECT_EQ(second.RefCount(), 1u);
}

} // namespace
