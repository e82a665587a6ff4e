#include <pyx/guarded.h>

#include <pyx/refcount.h>
#include <pyx/results.h>
#include <testsupport/recording_tracer.h>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(GuardedTest, AnswersTheBodysResultOrTheTracedCodeOfWhatItThrew)
{
    testsupport::RecordingTracer tracer;
    EXPECT_EQ(pyx::sOK, pyx::Guarded(&tracer, "P: ", [] { return pyx::sOK; }));
    EXPECT_EQ(pyx::eNotReady, pyx::Guarded(&tracer, "P: ", [] { return pyx::eNotReady; }));
    EXPECT_TRUE(tracer.Lines().empty()) << "a failure the body returns is not an exception";

    EXPECT_EQ(pyx::eOutOfMemory,
              pyx::Guarded(&tracer, "P: ", []() -> pyx::result_t { throw std::bad_alloc(); }));
    EXPECT_EQ(pyx::eUnknownException, pyx::Guarded(&tracer, "P: ", []() -> pyx::result_t {
                  throw std::runtime_error("boom");
              }));
    const auto lines = tracer.Lines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(300u, lines[1].level);
    EXPECT_EQ("P: boom", lines[1].text);

    EXPECT_EQ(pyx::eOutOfMemory,
              pyx::Guarded(nullptr, "P: ", []() -> pyx::result_t { throw std::bad_alloc(); }));
    EXPECT_EQ(pyx::eOutOfMemory, pyx::Guarded([]() -> pyx::result_t { throw std::bad_alloc(); }));
}

TEST(RefCountTest, CountsUpAndDownAcrossThreadsToZeroOnce)
{
    pyx::detail::RefCount count;
    EXPECT_EQ(2u, count.Increment());
    EXPECT_EQ(1u, count.Decrement());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                count.Increment();
                count.Decrement();
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(1u, count.Value());
    EXPECT_EQ(0u, count.Decrement());
}

} // namespace
