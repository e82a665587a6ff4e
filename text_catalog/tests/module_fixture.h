// text_catalog.so loaded as the service manager loads it, with a locator
// that serves a counting allocator and a recording tracer, and a private
// folder for dictionary files.
#pragma once

#include <text_catalog/itext_catalog.h>
#include <text_catalog/itext_catalog_provider.h>
#include <text_catalog/itext_catalog_provider_construct.h>
#include <text_catalog_schema/text_catalog_provider_settings.h>

#include <pyx/module.h>
#include <pyx/objptr.h>
#include <pyx/results.h>
#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/recording_tracer.h>
#include <testsupport/temp_env.h>
#include <testsupport/text.h>
#include <win32/module.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace text_catalog_test {

// The length is passed along with the pointer, so a NUL inside the text survives. The id u"x\0y"
// of the folder test reaches the module as three units, not as one.
inline pyx::string16_t U16(const std::u16string& text)
{
    return pyx::string16_t(text.data(), static_cast<uint32_t>(text.size()));
}
// Copies by length for the same reason: a NUL inside the value does not cut the result short.
inline std::u16string Std(const pyx::string16_t& text)
{
    return std::u16string(text.data(), text.size());
}

// gtest builds a new fixture for each test, so the module is loaded and freed once per test.
// Objects obtained from the module must be released before TearDown runs. Locals of a test body go
// out of scope in time, but a derived fixture that keeps such objects as members has to reset them
// in its own TearDown first.
class TextCatalogModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        module = win32::LoadModule(TEXT_CATALOG_MODULE_PATH);
        ASSERT_NE(module, nullptr) << TEXT_CATALOG_MODULE_PATH;
        getFactory = reinterpret_cast<pyx::GetObjectFactoryFunction>(
            win32::GetProcAddress(module, "pyxGetObjectFactory"));
        canUnload = reinterpret_cast<pyx::CanUnloadModuleFunction>(
            win32::GetProcAddress(module, "pyxCanUnloadModule"));
        ASSERT_NE(getFactory, nullptr);
        ASSERT_NE(canUnload, nullptr);
        // The fixture holds a reference of its own on both members, so balanced AddRef and Release
        // calls elsewhere cannot bring their counts to zero.
        allocator.AddRef();
        tracer.AddRef();
        locator.Serve(pyx::IAllocator::IID, &allocator);
        locator.Serve(pyx::ITracer::IID, &tracer);
    }
    void TearDown() override
    {
        // gtest runs TearDown even after a fatal failure in SetUp, so the module may never have
        // been loaded.
        if (module) {
            // A result of 0 means that nothing is alive, 1 that something still is. This is EXPECT
            // and not ASSERT so that the module is freed even when the check fails.
            EXPECT_EQ(canUnload(), 0) << "objects of the module are still alive";
            win32::FreeModule(module);
        }
    }

    // Gets the class factory, then one instance from it, and drops the factory on return. A
    // failure is recorded here and the returned pointer is empty, so callers that go on to use the
    // object can assert on it.
    template <class I> pyx::objptr_t<I> Create(pyx::clsid_t clsid)
    {
        pyx::objptr_t<pyx::IObjectFactory> factory;
        EXPECT_EQ(getFactory(&locator, clsid, factory.Ref()), pyx::sOK);
        pyx::objptr_t<I> object;
        if (factory) {
            EXPECT_EQ(factory->CreateInstance(&locator, I::IID, object.Ref()), pyx::sOK);
        }
        return object;
    }

    // A provider constructed with `lang` and the private folder (or `path`).
    pyx::objptr_t<vzm::ITextCatalogProvider> Provider(const std::u16string& lang,
                                                      const std::string* path = nullptr)
    {
        // The same class id as kProvider in module_test.cpp.
        auto provider = Create<vzm::ITextCatalogProvider>(0xFCE491D4u);
        pyx::objptr_t<vzm::ITextCatalogProviderConstruct> construct;
        EXPECT_EQ(
            provider->QueryInterface(vzm::ITextCatalogProviderConstruct::IID, construct.Ref()),
            pyx::sOK);
        // Construction goes through a second interface of the same object. Its reference ends with
        // this function, while the provider lives on with the caller.
        vzm::TextCatalogProviderSettings settings;
        settings.lang = U16(lang);
        // The argument is a pointer so that an empty path differs from none: null selects the
        // private folder, while "" is passed on as an empty folder.
        settings.path = testsupport::U16(path ? *path : folder.Path());
        EXPECT_EQ(construct->Construct(&settings), pyx::sOK);
        return provider;
    }

    // The name is relative to the private folder and may contain a subfolder, as in
    // "locs/x_en.conf", which the test has to create beforehand.
    void Write(const std::string& name, const std::string& text)
    {
        testsupport::WriteFile(folder / name, text);
    }

    // The raw value of `key`, "<code>" for a failure.
    static std::string Get(vzm::ITextCatalog* dictionary, const std::u16string& key)
    {
        pyx::string16_t value;
        const pyx::result_t code = dictionary->GetString(U16(key), value);
        if (code != pyx::sOK)
            return "<" + std::to_string(code) + ">";
        std::string out;
        // Each UTF-16 unit is cut down to one char, so the result is only faithful for ASCII
        // values.
        for (char16_t c : Std(value))
            out.push_back(static_cast<char>(c));
        return out;
    }

    // Counts matching lines of all levels, which lets a test state that something was traced
    // exactly once or not at all.
    size_t CountLines(const std::string& part) const
    {
        const auto lines = tracer.Lines();
        return std::count_if(lines.begin(), lines.end(), [&](const testsupport::TracedLine& l) {
            return l.text.find(part) != std::string::npos;
        });
    }
    bool HasLine(uint32_t level, const std::string& part) const
    {
        for (const auto& line : tracer.Lines())
            if (line.level == level && line.text.find(part) != std::string::npos)
                return true;
        return false;
    }

    win32::ModuleHandle module = nullptr;
    pyx::GetObjectFactoryFunction getFactory = nullptr;
    pyx::CanUnloadModuleFunction canUnload = nullptr;
    // Members are destroyed after TearDown, so the allocator, tracer and locator are still there
    // while the module is being checked and freed.
    testsupport::CountingAllocator allocator;
    testsupport::RecordingTracer tracer;
    testsupport::FakeLocator locator;
    testsupport::TempFolder folder;
};

} // namespace text_catalog_test
