// Formatting from several threads on one cold dictionary, and provider
// settings replaced while requests run.
#include "engine_fixture.h"
#include "text_catalog_provider_impl.h"

#include <text_catalog_schema/text_catalog_provider_settings.h>

#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/recording_tracer.h>
#include <testsupport/temp_env.h>
#include <testsupport/text.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace loc_dict;
using namespace loc_dict::detail;

// Puts objects shared between threads under load in two tests. The first lets eight threads format
// the same keys through one freshly loaded engine and compares their texts with those of a second
// engine used by one thread. The second lets one thread replace a provider's settings while four
// others ask it for a dictionary. What the tests themselves share is either one vector slot per
// thread or an atomic, and results are read only after the joins.
constexpr int kThreads = 8;

TEST(Concurrency, ThreadsFormattingOnAColdDictionaryAgreeWithASequentialRun)
{
    std::string file =
        "Plural-Forms{[n==1]=0;=1}\nDate{DD.MM.YYYY}\nshared=%n{$0=one;$1=$# many}%\n";
    // The number i makes each of the 64 case lists a different text, while the date placeholder
    // reads the same on every line.
    for (int i = 0; i < 64; ++i)
        file += "k" + std::to_string(i) + "=%n{" + std::to_string(i) + "=hit;[n>" +
                std::to_string(i) + "]=above;=$#}% and %d{$date=}%\n";

    auto run = [&](LocDictImpl& engine, int thread) {
        std::vector<std::u16string> results;
        for (int round = 0; round < 20; ++round) {
            for (int i = 0; i < 64; ++i) {
                // Each thread starts at its own key, so different entries can be met first by
                // different threads. Thread 3 begins at key 21 and wraps at i = 43, where (43 +
                // 21) % 64 = 0.
                const int key = (i + thread * 7) % 64;
                // n is the one digit round % 10, so the 20 rounds pass each value from 0 to 9
                // twice.
                loc_dict_test::MapParams params{
                    {u"n", std::u16string(1, static_cast<char16_t>(u'0' + round % 10))},
                    {u"d", u"2021-6-1"}};
                std::u16string out;
                const std::string name = "k" + std::to_string(key);
                engine.GetFormattedString(params, engine, std::u16string(name.begin(), name.end()),
                                          out);
                results.push_back(out);
                engine.GetFormattedString(params, engine, u"shared", out);
                results.push_back(out);
            }
        }
        return results;
    };

    std::vector<std::vector<std::u16string>> expected(kThreads);
    {
        // A separate engine, so that working out the expected texts leaves nothing cached in the
        // one the threads share.
        LocDictImpl sequential;
        loc_dict_test::Load(sequential, file);
        for (int t = 0; t < kThreads; ++t)
            expected[t] = run(sequential, t);
    }

    LocDictImpl engine;
    loc_dict_test::Load(engine, file);
    std::vector<std::vector<std::u16string>> got(kThreads);
    std::vector<std::thread> threads;
    // t is captured by value because the loop goes on changing it. The vector got has its full
    // size already, so each thread assigns its own element and nothing is moved.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] { got[t] = run(engine, t); });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(got[t], expected[t]) << "thread " << t;
    // Each distinct placeholder text once: 64 case lists, the date and the
    // shared plural.
    EXPECT_EQ(engine.CachedPlaceholders(), 66u);
}

TEST(Concurrency, SettingsChangeWhileRequestsRun)
{
    testsupport::TempFolder folder;
    testsupport::WriteFile(folder / "x_en.conf", "k=v\n");
    testsupport::CountingAllocator allocator;
    testsupport::RecordingTracer tracer;
    tracer.SetMaxLevel(300);
    testsupport::FakeLocator locator;
    allocator.AddRef();
    tracer.AddRef();
    locator.Serve(pyx::IAllocator::IID, &allocator);
    locator.Serve(pyx::ITracer::IID, &tracer);

    using Provider = pyx::Object<vzm::TextCatalogProvider, pyx::LocatorObjectFactory>;
    Provider* provider = nullptr;
    ASSERT_EQ(Provider::CreateObject(&locator, &provider), pyx::sOK);

    // The readers start once the provider has been given the folder: before
    // its first settings it looks in a placeholder folder, where nothing is
    // found in any language.
    vzm::TextCatalogProviderSettings initial;
    initial.lang = testsupport::U16("en");
    initial.path = testsupport::U16(folder.Path());
    EXPECT_EQ(provider->Construct(&initial), pyx::sOK);

    std::atomic<bool> stop{false};
    std::atomic<int> found{0};
    std::atomic<int> failed{0};
    std::thread writer([&] {
        vzm::TextCatalogProviderSettings settings;
        settings.path = testsupport::U16(folder.Path());
        // Goes on until both limits are met: 200 changes made and 100 dictionaries found. The
        // second keeps the changes coming until the readers have really run alongside them.
        for (int i = 0; i < 200 || found < 100; ++i) {
            // Odd turns ask for German, which has no file here, so a reader then depends on the
            // fallback.
            settings.lang = testsupport::U16(i % 2 ? "de" : "en");
            provider->Construct(&settings);
            provider->SetDictionariesPath(testsupport::U16(folder.Path() + (i % 2 ? "/" : "")));
        }
        stop = true;
    });
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop) {
                vzm::ITextCatalog* dictionary = nullptr;
                if (provider->GetDefaultDictionary(testsupport::U16("x"), &dictionary) == 0) {
                    ++found;
                    dictionary->Release();
                } else {
                    ++failed;
                }
            }
        });
    // The writer goes first because it sets stop, which ends the readers' loops. The provider is
    // released once no thread can call it.
    writer.join();
    for (std::thread& reader : readers)
        reader.join();
    provider->Release();
    // Every language falls back to the English file, whatever the moment.
    EXPECT_EQ(failed.load(), 0);
}

} // namespace
