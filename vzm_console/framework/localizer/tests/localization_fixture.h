// The localization service over the real lexicon_host.so of the plug-in
// folder with a skin of the test's own, for the tests of the localizers.
#pragma once

#include "framework/localizer/localizer.h"

#include "framework/tests/service_host_fixture.h"

#include <base_services.h>
#include <pyx/textconv.h>
#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace localizertest {

using framework::localization::IParamResolver;
namespace services = framework::services;

inline std::u16string W(const std::string& utf8)
{
    std::u16string out;
    pyx::text::Utf8ToUtf16(utf8.data(), utf8.data() + utf8.size(), out, 0);
    return out;
}

inline std::string N(const std::u16string& text)
{
    std::string out;
    pyx::text::Utf16ToUtf8(text.data(), text.data() + text.size(), out, 0);
    return out;
}

// Answers parameters from a table, or from `hook` when one is set, and throws for a name the table
// lacks, which lets tests drive the failure path as well.
class TableResolver : public IParamResolver
{
public:
    explicit TableResolver(std::map<std::string, std::string> values) : m_values(std::move(values))
    {
    }
    std::u16string Resolve(const std::u16string& name) override
    {
        // Recorded before the lookup, so names that end in an exception are listed too.
        asked.push_back(N(name));
        if (hook)
            return hook(name);
        const auto found = m_values.find(N(name));
        if (found == m_values.end())
            throw std::runtime_error("no such parameter");
        return W(found->second);
    }
    std::vector<std::string> asked;
    std::function<std::u16string(const std::u16string&)> hook;

private:
    std::map<std::string, std::string> m_values;
};

inline std::string PluginFolder()
{
    const char* folder = std::getenv("VZM_PLUGIN_DIR");
    // An unset variable gives an empty path; building a string from null is undefined.
    return folder ? folder : "";
}

// SetUp only writes the skin. Each test calls Init itself, to choose the language or to look at
// the state before it.
class LocalizationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Russian gets only "title", so the other keys show the fallback to English. "outer" and
        // "inner" share %user% to tell nested resolvers apart.
        Write("en/lexicon/policy.json",
              R"({"title": "Policy", "greet": "Hello, %user%!", "en_only": "English",)"
              R"( "outer": "[%inner%|%user%]", "inner": "<%user%>"})");
        Write("ru/lexicon/policy.json", R"({"title": "Политика"})");
        Write("en/lexicon/_.json", R"({"k": "empty scope"})");
        Write("neutral/decl/a.txt", "abc");
        Write("neutral/decl/empty.txt", "");
    }
    // Also runs after tests that have already freed the service, so freeing twice must be
    // harmless.
    void TearDown() override { services::FreeLocalization(); }

    // Creates every folder on the way: "en/lexicon/policy.json" makes resources, resources/en and
    // resources/en/lexicon, then the file. The mkdir results are ignored because the folders often
    // exist already.
    void Write(const std::string& relative, const std::string& bytes)
    {
        std::string path = m_skin.Path() + "/resources";
        mkdir(path.c_str(), 0700);
        size_t from = 0;
        for (size_t slash; (slash = relative.find('/', from)) != std::string::npos;
             from = slash + 1)
            mkdir((path + "/" + relative.substr(0, slash)).c_str(), 0700);
        testsupport::WriteFile(path + "/" + relative, bytes);
    }

    void Init(const std::string& language = "ru")
    {
        // A failed ASSERT returns from Init only; the calling test runs on.
        ASSERT_TRUE(services::InitLocalization(GetServiceLocator(), W(PluginFolder()),
                                               W(m_skin.Path()), language));
    }

    // Members go in reverse order after TearDown: the skin folder first, the environment last.
    hosttest::ScopedEnvironmentService m_environment;
    vzm_test::ScopedBaseServices m_base;
    testsupport::TempFolder m_skin;
};

} // namespace localizertest
