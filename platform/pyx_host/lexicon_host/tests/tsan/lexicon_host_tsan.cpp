// The localization manager used from many threads at once, with cold text
// caches: every thread asks for localizers, texts with its own resolver and
// resource streams, and the answers equal those of one thread alone.
#include <pyx/module.h>
#include <pyx/object.h>
#include <pyx/objptr.h>
#include <pyx/results.h>
#include <pyx/textconv.h>
#include <pyx_host/lexicon_host.h>
#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/recording_tracer.h>
#include <testsupport/temp_env.h>
#include <testsupport/text.h>

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

// The module's entry, compiled into this program.
extern "C" pyx::result_t pyxGetObjectFactory(pyx::IServiceLocator* locator, uint32_t classId,
                                             pyx::IObjectFactory** out);

namespace {

using testsupport::U16;

// Answers every parameter with the name of its thread.
class ThreadResolver final
    : public pyx::SimpleObjectBase<pyx::NoServiceStrategy, lexicon_host::IParamResolver>
{
public:
    explicit ThreadResolver(std::string name) : m_name(std::move(name)) {}
    // Ignores the parameter's name and reads m_name, which nothing changes after construction, so
    // calls for different texts share no state that is written here.
    pyx::result_t Resolve(const pyx::string16_t&, pyx::string16_t& value) override
    {
        value = U16(m_name);
        return pyx::sOK;
    }

private:
    std::string m_name;
};

std::string Utf8(const pyx::string16_t& text)
{
    std::string out;
    pyx::text::Utf16ToUtf8(text.data(), text.data() + text.size(), out, 0);
    return out;
}

// Everything one worker sees, in a fixed order.
std::string Work(lexicon_host::ILocalizationManager& manager, const lexicon_host::Culture& culture,
                 const std::string& who)
{
    // Each call has its own resolver, so a text filled in with another worker's name shows up as a
    // difference in the returned string.
    pyx::objptr_t<ThreadResolver> resolver(new ThreadResolver(who));
    std::string seen;
    // The first round meets the caches as the manager starts; later rounds repeat the same
    // requests. 20 rounds of 4 scopes give 80 lines per worker.
    for (int round = 0; round < 20; ++round) {
        for (const char* scope : {"a", "b", "c", "d"}) {
            pyx::objptr_t<lexicon_host::ILocalizer> localizer;
            // A failure drops everything gathered so far, so the result cannot equal a complete
            // run.
            if (PYX_FAILED(
                    manager.GetLocalizer(U16(scope), culture, resolver.get(), localizer.Ref())))
                return "no localizer";
            for (const char* key : {"plain", "param", "fallback"}) {
                pyx::string16_t text;
                if (PYX_SUCCEEDED(localizer->GetString(U16(key), text)))
                    seen += Utf8(text);
                // Written even when GetString fails: a missing text leaves an empty column instead
                // of shifting the later ones.
                seen += '|';
            }
            pyx::objptr_t<pyx::IIO> io;
            if (PYX_SUCCEEDED(localizer->GetStream(U16("decl/image.png"), io.Ref()))) {
                char buffer[64] = {};
                // Starts at zero so that a Read that fails without setting it appends nothing.
                uint32_t read = 0;
                io->Read(buffer, sizeof buffer, &read);
                seen.append(buffer, read);
            }
            seen += '\n';
        }
    }
    return seen;
}

TEST(LexiconHostThreads, EightThreadsSeeWhatOneThreadSees)
{
    testsupport::TempFolder temp;
    const std::string resources = temp / "resources";
    // Parents come before their subfolders because mkdir creates one level at a time.
    for (const char* folder :
         {"", "/en", "/ru", "/en/lexicon", "/ru/lexicon", "/neutral", "/neutral/decl", "/ru/decl"})
        mkdir((resources + folder).c_str(), 0700);
    for (const char* scope : {"a", "b", "c", "d"}) {
        // For scope "a" this writes {"plain": "ru-a", "param": "%who% in a"}; worker t0 then reads
        // "t0 in a", which is asserted below.
        testsupport::WriteFile(resources + "/ru/lexicon/" + scope + ".json",
                               std::string(R"({"plain": "ru-)") + scope +
                                   R"(", "param": "%who% in )" + scope + R"("})");
        // The key "fallback" exists in the en files alone, so asking for it in the ru culture
        // exercises the second language.
        testsupport::WriteFile(resources + "/en/lexicon/" + scope + ".json",
                               R"({"fallback": "en fallback"})");
    }
    testsupport::WriteFile(resources + "/neutral/decl/image.png", "neutral image");
    // The same name also exists under neutral with other bytes, so the content read tells which
    // folder answered.
    testsupport::WriteFile(resources + "/ru/decl/image.png", "ru image");

    testsupport::CountingAllocator allocator;
    testsupport::RecordingTracer tracer;
    testsupport::FakeLocator locator;
    locator.Serve(pyx::IAllocator::IID, &allocator);
    locator.Serve(pyx::ITracer::IID, &tracer);

    auto makeManager = [&]() {
        pyx::objptr_t<pyx::IObjectFactory> factory;
        EXPECT_EQ(
            pyxGetObjectFactory(&locator, lexicon_host::kLocalizationManagerClassId, factory.Ref()),
            pyx::sOK);
        pyx::objptr_t<lexicon_host::ILocalizationManager> manager;
        EXPECT_EQ(factory->CreateInstance(&locator, lexicon_host::ILocalizationManager::IID,
                                          manager.Ref()),
                  pyx::sOK);
        EXPECT_EQ(manager->Init(U16(resources), U16(resources)), pyx::sOK);
        return manager;
    };
    lexicon_host::Culture culture{1, pyx::types::string8_t("ru"), pyx::types::string8_t("en")};

    constexpr int kThreads = 8;
    std::vector<std::string> expected;
    {
        // This manager lives only inside the block; its answers come from one call of Work after
        // another.
        auto manager = makeManager();
        for (int i = 0; i < kThreads; ++i)
            expected.push_back(Work(*manager, culture, "t" + std::to_string(i)));
    }
    // Without these two checks, runs that all ended in "no localizer" would compare equal and the
    // test would pass.
    ASSERT_NE(expected[0].find("t0 in a"), std::string::npos);
    ASSERT_NE(expected[0].find("ru image"), std::string::npos);

    auto manager = makeManager(); // cold caches again
    // Sized before any thread starts: each worker assigns its own element and the vector never
    // reallocates.
    std::vector<std::string> seen(kThreads);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it; the rest is captured by
    // reference and outlives the joins.
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back(
            [&, i] { seen[i] = Work(*manager, culture, "t" + std::to_string(i)); });
    // All workers must finish before seen is read and the manager is released.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(seen, expected);
    // Released while the locator still serves the allocator and tracer, which are withdrawn next.
    manager.reset();
    locator.Withdraw(pyx::IAllocator::IID);
    locator.Withdraw(pyx::ITracer::IID);
}

} // namespace
