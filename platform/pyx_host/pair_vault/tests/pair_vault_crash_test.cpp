// A file left by a writer killed at a random point of its changes: every
// later open, read-only or not, reads the last flushed state whole, also
// when the writer died while it committed and left its journal behind.
#include <pyx/module.h>
#include <pyx/objptr.h>
#include <pyx/results.h>
#include <pyx_host/pair_vault.h>
#include <testsupport/child_test.h>
#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/temp_env.h>
#include <testsupport/text.h>
#include <win32/module.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include <sys/stat.h>

namespace {

using pyx::types::variant_t;
using Factory = pyx_host::IKeyValueStorageFactory;
using testsupport::U16;

const char* const kFileVariable = "VZM_PAIR_VAULT_CRASH_FILE";
// Values of one change, each of a generation's number and a block of bytes,
// so that a commit writes enough pages to be caught in the middle.
constexpr uint32_t kValues = 64;
constexpr size_t kBlock = 16384;

class Vault
{
public:
    Vault()
    {
        m_module = win32::LoadModule(PAIR_VAULT_MODULE_PATH);
        auto getFactory = m_module ? reinterpret_cast<pyx::GetObjectFactoryFunction>(
                                         win32::GetProcAddress(m_module, "pyxGetObjectFactory"))
                                   : nullptr;
        m_locator.Serve(pyx::IAllocator::IID, &m_allocator);
        pyx::objptr_t<pyx::IObjectFactory> objectFactory;
        if (getFactory &&
            PYX_SUCCEEDED(getFactory(&m_locator, pyx_host::kKeyValueStorageFactoryClassId,
                                     objectFactory.Ref())))
            objectFactory->CreateInstance(&m_locator, Factory::IID, m_factory.Ref());
    }
    ~Vault()
    {
        m_factory.reset();
        m_locator.Withdraw(pyx::IAllocator::IID);
        if (m_module)
            win32::FreeModule(m_module);
    }
    pyx::result_t Open(const std::string& path, uint32_t flags, pyx::objptr_t<pyx::IStorage>& root)
    {
        return m_factory ? m_factory->OpenStorage(U16(path), flags, root.Ref()) : pyx::eNotFound;
    }

private:
    win32::ModuleHandle m_module = nullptr;
    testsupport::CountingAllocator m_allocator;
    testsupport::FakeLocator m_locator;
    pyx::objptr_t<Factory> m_factory;
};

// The generation the file holds: every value of node "g" carries the same
// one; -1 with the reason otherwise.
int Generation(pyx::IStorage* root, std::string& reason)
{
    pyx::objptr_t<pyx::IStorage> node;
    pyx::result_t result = root->GetNode("g", node.Ref());
    if (PYX_FAILED(result)) {
        reason = "no node: " + std::to_string(result);
        return -1;
    }
    int generation = -1;
    for (uint32_t i = 0; i < kValues; ++i) {
        variant_t value;
        result = node->GetValue(("v" + std::to_string(i)).c_str(), &value, 0);
        if (PYX_FAILED(result) || !value.Is<pyx::types::byte_vector_t>() ||
            value.Get<pyx::types::byte_vector_t>().size() != kBlock) {
            reason = "value " + std::to_string(i) + ": " + std::to_string(result);
            return -1;
        }
        const int stored = value.Get<pyx::types::byte_vector_t>().data()[0];
        for (unsigned char byte : value.Get<pyx::types::byte_vector_t>())
            if (byte != stored) {
                reason = "a torn value";
                return -1;
            }
        if (generation >= 0 && stored != generation) {
            reason = "values of two generations";
            return -1;
        }
        generation = stored;
    }
    return generation;
}

// The writer, run as a child by the test: writes generation after
// generation into node "g" and flushes each, saying "flushed" after it.
TEST(PairVaultCrash, DISABLED_Writer)
{
    const char* path = std::getenv(kFileVariable);
    ASSERT_NE(path, nullptr);
    Vault vault;
    pyx::objptr_t<pyx::IStorage> root;
    ASSERT_EQ(vault.Open(path, 0, root), pyx::sOK);
    pyx::objptr_t<pyx::IStorage> node;
    if (PYX_FAILED(root->GetNode("g", node.Ref()))) {
        ASSERT_EQ(root->CreateNode("g", node.Ref()), pyx::sOK);
    }
    for (int generation = 1;; ++generation) {
        pyx::types::byte_vector_t bytes;
        for (size_t i = 0; i < kBlock; ++i)
            bytes.push_back(static_cast<unsigned char>(generation % 200));
        const variant_t value(bytes);
        for (uint32_t i = 0; i < kValues; ++i)
            ASSERT_EQ(node->SetValue(("v" + std::to_string(i)).c_str(), &value, 0), pyx::sOK);
        ASSERT_EQ(root->Flush(), pyx::sOK);
        std::printf("flushed\n");
        std::fflush(stdout);
    }
}

bool Exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && info.st_size > 0;
}

TEST(PairVaultCrash, AFileOfAKilledWriterOpensWithItsLastFlushEvenReadOnly)
{
    testsupport::TempFolder folder;
    const std::string path = folder / "crash.kvdb";
    testsupport::ScopedEnv file(kFileVariable, path.c_str());
    std::mt19937 random(20261229);
    int journals = 0;
    for (int trial = 0; trial < 50; ++trial) {
        {
            testsupport::ChildTest writer("PairVaultCrash.DISABLED_Writer");
            ASSERT_TRUE(writer.started());
            ASSERT_TRUE(writer.WaitForLines("flushed", 2)) << writer.output();
            // Half of the kills wait for the journal of the next commit, the
            // others fall at a random point of a change.
            const auto change = writer.times()[1] - writer.times()[0];
            if (trial % 2 == 0) {
                const auto deadline = std::chrono::steady_clock::now() + 2 * change;
                while (!Exists(path + "-journal") && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::yield();
            } else {
                std::this_thread::sleep_for(change *
                                            (static_cast<double>(random() % 1000) / 1000.0));
            }
            ASSERT_TRUE(writer.Kill()) << "trial " << trial << ": the writer ended by itself";
        }
        journals += Exists(path + "-journal");
        // The first open is read-only, as a reader's after a crash would be.
        for (uint32_t flags : {uint32_t(Factory::kReadOnly), 0u}) {
            Vault vault;
            pyx::objptr_t<pyx::IStorage> root;
            ASSERT_EQ(vault.Open(path, flags, root), pyx::sOK)
                << "trial " << trial << ", flags " << flags;
            std::string reason;
            EXPECT_GE(Generation(root.get(), reason), 1) << "trial " << trial << ": " << reason;
            if (flags == Factory::kReadOnly) {
                variant_t other(uint32_t(1));
                EXPECT_EQ(root->SetValue("x", &other, 0), pyx::eAccessDenied);
            }
        }
    }
    // Kills fell in commits: journals were left for the opens to roll back.
    EXPECT_GT(journals, 0);
    RecordProperty("journals", journals);
}

} // namespace
