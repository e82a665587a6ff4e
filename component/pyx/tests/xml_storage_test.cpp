/*
 * Tests the helper that turns a stream into XML storage by way of a factory found through a
 * locator. The helper asks the stream for its size: a missing or empty stream leads to
 * CreateStorage, one with bytes to OpenStorage, and a failed size query ends the call before the
 * factory is used. A recording factory served by a fake locator shows which path was taken and
 * with what arguments. The last test leaves the locator without a factory and compares the
 * returning form of the helper with the throwing one.
 */
#include <pyx/xml_storage.h>

#include <pyx/memio.h>
#include <pyx/refcount.h>
#include <pyx/results.h>

#include <testsupport/fake_locator.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace {

using pyx::result_t;

// Records how the helper calls the factory and answers with a code of the
// test's choice; a successful call hands out the stand-in storage.
class RecordingFactory final : public pyx::IXmlStreamStorageFactory
{
public:
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    // Answers any interface id with itself and adds a reference for the caller, who has to release
    // it.
    result_t QueryInterface(pyx::iid_t, void** out) override
    {
        *out = this;
        AddRef();
        return pyx::sOK;
    }
    result_t CreateStorage(pyx::IIO* io, const pyx::types::string8_t* rootName,
                           pyx::IStorage** storage) override
    {
        ++creates;
        lastIo = io;
        // Copies the text, so the record does not depend on how long the caller's string lives. A
        // null name is recorded as "(null)" and stays distinct from an empty one.
        lastRoot = rootName ? rootName->c_str() : "(null)";
        return Answer(storage);
    }
    result_t OpenStorage(pyx::IIO* io, uint32_t flag, pyx::IStorage** storage) override
    {
        ++opens;
        lastIo = io;
        lastFlag = flag;
        return Answer(storage);
    }

    // Both factory calls return this code, whatever their arguments are.
    result_t answer = pyx::sOK;
    // While this is null, a successful answer writes nothing to the caller's pointer.
    pyx::IStorage* storageToGive = nullptr;
    int creates = 0;
    int opens = 0;
    pyx::IIO* lastIo = nullptr;
    std::string lastRoot;
    uint32_t lastFlag = 0;
    // Public, so that the fixture can read the count in TearDown.
    pyx::detail::RefCount m_refs;

private:
    result_t Answer(pyx::IStorage** storage)
    {
        // The reference added here belongs to the caller. With a failing code the output pointer
        // is left untouched.
        if (PYX_SUCCEEDED(answer) && storageToGive) {
            storageToGive->AddRef();
            *storage = storageToGive;
        }
        return answer;
    }
};

// A stream whose size cannot be had.
class SizelessIo final : public pyx::IIO
{
public:
    // Fixed numbers are enough: the object lives on the stack and is not destroyed through its
    // count.
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    result_t QueryInterface(pyx::iid_t, void**) override { return pyx::eInterfaceNotSupported; }
    result_t Read(void*, uint32_t, uint32_t*) override { return pyx::eNotSupported; }
    result_t Write(const void*, uint32_t, uint32_t*) override { return pyx::eNotSupported; }
    result_t Seek(uint32_t, int64_t, uint64_t*) override { return pyx::eNotSupported; }
    result_t GetPosition(uint64_t*) override { return pyx::eNotSupported; }
    // Differs from the eNotSupported of the calls around it, so a test can tell that the code it
    // receives came from the size query.
    result_t GetSize(uint64_t*) override { return pyx::eAccessDenied; }
    result_t SetSize(uint64_t) override { return pyx::eNotSupported; }
    result_t Flush() override { return pyx::sOK; }
};

class XmlStorageHelperTest : public ::testing::Test
{
protected:
    void SetUp() override { m_locator.Serve(pyx::IXmlStreamStorageFactory::IID, &m_factory); }
    void TearDown() override
    {
        // The factory is withdrawn before its count is read, so any reference beyond its own would
        // be one the helper kept.
        m_locator.Withdraw(pyx::IXmlStreamStorageFactory::IID);
        EXPECT_EQ(m_factory.m_refs.Value(), 1u) << "the factory was not released";
    }

    // Declared before the locator and therefore destroyed after it, so the factory outlives the
    // object it is registered with.
    RecordingFactory m_factory;
    testsupport::FakeLocator m_locator;
};

TEST_F(XmlStorageHelperTest, AnEmptyOrMissingStreamStartsANewDocument)
{
    pyx::types::string8_t empty;
    pyx::objptr_t<pyx::IIO> io;
    // This stream exists but has no bytes, unlike the null stream of the second call; both must
    // start a new document.
    ASSERT_EQ(pyx::memory_io::CreateMemoryIO(&empty, io.Ref()), pyx::sOK);

    pyx::objptr_t<pyx::IStorage> storage;
    EXPECT_EQ(
        pyx::CreateXmlStorage(&m_locator, io.get(), pyx::types::string8_t("root"), storage.Ref()),
        pyx::sOK);
    EXPECT_EQ(
        pyx::CreateXmlStorage(&m_locator, nullptr, pyx::types::string8_t("answer"), storage.Ref()),
        pyx::sOK);
    EXPECT_EQ(m_factory.creates, 2);
    EXPECT_EQ(m_factory.opens, 0);
    // The records hold the last call's arguments, so this line and the next describe the call with
    // the null stream.
    EXPECT_EQ(m_factory.lastIo, nullptr);
    EXPECT_EQ(m_factory.lastRoot, "answer");
}

TEST_F(XmlStorageHelperTest, AStreamWithBytesIsOpenedWithFlagOne)
{
    pyx::types::string8_t body("<root/>");
    pyx::objptr_t<pyx::IIO> io;
    ASSERT_EQ(pyx::memory_io::CreateMemoryIO(&body, io.Ref()), pyx::sOK);
    // Set to something other than sOK, so that the comparison below can tell the factory's code
    // from a success of the helper's own.
    m_factory.answer = static_cast<result_t>(0x80000046u);

    pyx::objptr_t<pyx::IStorage> storage;
    // The factory's code is passed back unchanged.
    EXPECT_EQ(
        pyx::CreateXmlStorage(&m_locator, io.get(), pyx::types::string8_t("root"), storage.Ref()),
        m_factory.answer);
    EXPECT_EQ(m_factory.opens, 1);
    EXPECT_EQ(m_factory.creates, 0);
    // The factory receives the very stream the caller passed, not a copy or a wrapper.
    EXPECT_EQ(m_factory.lastIo, io.get());
    EXPECT_EQ(m_factory.lastFlag, 1u);
}

TEST_F(XmlStorageHelperTest, AFailingSizeQueryStopsBeforeTheFactory)
{
    SizelessIo io;
    pyx::objptr_t<pyx::IStorage> storage;
    EXPECT_EQ(pyx::CreateXmlStorage(&m_locator, &io, pyx::types::string8_t("root"), storage.Ref()),
              pyx::eAccessDenied);
    // A sum of zero rules out both ways into the factory.
    EXPECT_EQ(m_factory.creates + m_factory.opens, 0);
}

TEST(XmlStorageHelperWithoutFactoryTest, ReturnsOrThrowsTheLocatorCode)
{
    // Nothing is registered with this locator, so the lookup of the factory itself fails.
    testsupport::FakeLocator locator;
    pyx::objptr_t<pyx::IStorage> storage;
    EXPECT_EQ(
        pyx::CreateXmlStorage(&locator, nullptr, pyx::types::string8_t("root"), storage.Ref()),
        pyx::eInterfaceNotSupported);
    try {
        // Same arguments as the call above, but this form reports the locator's code by throwing
        // an exception that carries it.
        pyx::MakeXmlStorage(&locator, nullptr, pyx::types::string8_t("root"));
        FAIL() << "no exception";
    } catch (const pyx::CheckResultFailedException& error) {
        // The position is compared as well: a change to the line number or file name that the
        // helper reports fails the test.
        EXPECT_EQ(error.GetLine(), 53);
        EXPECT_EQ(error.GetCode(), pyx::eInterfaceNotSupported);
        EXPECT_STREQ(error.GetFile(), pyx::detail::kXmlStorageHeaderFile);
    }
}

} // namespace
