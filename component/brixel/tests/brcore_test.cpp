// The Brenn core module (brcore.so) through its binary interface.
#include "brixel_test_support.h"

#include <brixel/brenn_core.h>

#include <win32/module.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace brixel::brenn;

class BrennCore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string path = std::string(brixeltest::PluginDir()) + "/brcore.so";
        m_module = win32::LoadModule(path.c_str());
        ASSERT_NE(m_module, nullptr) << path;
        load = reinterpret_cast<BrennLoadFunction>(win32::GetProcAddress(m_module, "BrennLoad"));
        unload =
            reinterpret_cast<BrennUnloadFunction>(win32::GetProcAddress(m_module, "BrennUnload"));
        ASSERT_TRUE(load && unload);
        ASSERT_EQ(load(&root, kLoadFlags, nullptr, nullptr, nullptr), kOk);
        ASSERT_NE(root, nullptr);
    }
    void TearDown() override
    {
        if (root) {
            EXPECT_EQ(unload(root), kOk);
        }
        if (m_module)
            win32::FreeModule(m_module);
    }

    IBrennObject* Create(uint32_t kind)
    {
        IBrennObject* object = nullptr;
        EXPECT_EQ(root->CreateObject(&object, kind, 0, nullptr), kOk);
        return object;
    }
    IBrennString* CreateString(const char16_t* text)
    {
        auto* object = static_cast<IBrennString*>(Create(kKindString));
        EXPECT_EQ(object->ImportText(0, text, 0, kCodePageUtf16, kTransferFlags), kOk);
        return object;
    }
    static std::u16string Text(IBrennString* object)
    {
        uint32_t bytes = 0;
        EXPECT_EQ(object->MeasureText(&bytes, kRangeAll, kCodePageUtf16, kTransferFlags), kOk);
        std::u16string text(bytes / 2, u'\0');
        EXPECT_EQ(object->ExportText(0, kRangeAll, &text[0], bytes, kCodePageUtf16, kTransferFlags),
                  kOk);
        return text;
    }

    BrennLoadFunction load = nullptr;
    BrennUnloadFunction unload = nullptr;
    IBrennObject* root = nullptr;

private:
    win32::ModuleHandle m_module = nullptr;
};

TEST_F(BrennCore, LoadsAreCountedAndShareTheRoot)
{
    IBrennObject* second = nullptr;
    EXPECT_EQ(load(&second, kLoadFlags, nullptr, nullptr, nullptr), kOkExisting);
    EXPECT_EQ(second, root);
    EXPECT_EQ(load(nullptr, kLoadFlags, nullptr, nullptr, nullptr), kInvalidArgument);

    // The first unload drops one load only: the root still works.
    EXPECT_EQ(unload(root), kOk);
    EXPECT_NE(Create(kKindString), nullptr);
    EXPECT_EQ(unload(Create(kKindString)), kInvalidArgument);
    EXPECT_EQ(root->ReadProperty32(kPropertyObjectKind), kKindRoot);
}

TEST_F(BrennCore, ObjectKindsAndCreationRules)
{
    IBrennObject* object = nullptr;
    EXPECT_EQ(root->CreateObject(&object, 5, 0, nullptr), kInvalidArgument);
    EXPECT_EQ(root->CreateObject(nullptr, kKindString, 0, nullptr), kInvalidArgument);

    IBrennObject* receiver = Create(kKindMessageReceiver);
    IBrennObject* text = Create(kKindString);
    EXPECT_EQ(receiver->ReadProperty32(kPropertyObjectKind), kKindMessageReceiver);
    EXPECT_EQ(text->ReadProperty32(kPropertyObjectKind), kKindString);
    EXPECT_EQ(receiver->ReadProperty32(0x1234), 0u);
    // Root operations belong to the root.
    EXPECT_EQ(receiver->CreateObject(&object, kKindString, 0, nullptr), kInvalidArgument);
    EXPECT_EQ(receiver->SetTraceLevel(kTraceChannelCore, 100, 0), kInvalidArgument);
    EXPECT_EQ(root->SetTraceLevel(0x1, 100, 0), kInvalidArgument);

    // A receiver is finished only once it has its message callback.
    EXPECT_EQ(receiver->FinishCreation(), kNotInitialized);
    int marker = 0;
    EXPECT_EQ(receiver->SetPointerProperty(kPropertyCallback, &marker), kOk);
    EXPECT_EQ(receiver->ReadPointerProperty(kPropertyCallback), &marker);
    EXPECT_EQ(receiver->FinishCreation(), kOk);
    EXPECT_EQ(receiver->FinishCreation(), kOkExisting);
    EXPECT_EQ(receiver->SetPointerProperty(kPropertyCallback, nullptr), kOk);
    EXPECT_EQ(receiver->ReadPointerProperty(kPropertyCallback), nullptr);
    receiver->Close();
    text->Close();
    root->Close(); // no effect on the root
    EXPECT_EQ(root->ReadProperty32(kPropertyObjectKind), kKindRoot);
}

TEST_F(BrennCore, StringTransfers)
{
    IBrennString* text = CreateString(u"hello");
    uint32_t bytes = 0;
    EXPECT_EQ(text->MeasureText(&bytes, kRangeAll, kCodePageUtf16, kTransferFlags), kOk);
    EXPECT_EQ(bytes, 10u); // no terminator counted
    EXPECT_EQ(text->MeasureText(&bytes, 2, kCodePageUtf16, kTransferFlags), kOk);
    EXPECT_EQ(bytes, 4u);

    // The export writes exactly the text: the unit after it is untouched.
    char16_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(text->ExportText(0, kRangeAll, buffer, 10, kCodePageUtf16, kTransferFlags), kOk);
    EXPECT_EQ(std::u16string(buffer, 6), u"hello#");
    EXPECT_EQ(text->ExportText(0, kRangeAll, buffer, 9, kCodePageUtf16, kTransferFlags),
              kBufferTooSmall);
    EXPECT_EQ(text->ExportText(1, 3, buffer, 16, kCodePageUtf16, kTransferFlags), kOk);
    EXPECT_EQ(std::u16string(buffer, 3), u"ell");
    EXPECT_EQ(text->ExportText(6, kRangeAll, buffer, 16, kCodePageUtf16, kTransferFlags),
              kInvalidArgument);

    // Import replaces from a position; an explicit length may cut the text.
    EXPECT_EQ(text->ImportText(2, u"LP!", 2, kCodePageUtf16, kTransferFlags), kOk);
    EXPECT_EQ(Text(text), u"heLP");
    EXPECT_EQ(text->ImportText(0, u"", 0, kCodePageUtf16, kTransferFlags), kOk);
    EXPECT_EQ(Text(text), u"");
    EXPECT_EQ(text->ImportText(1, u"x", 0, kCodePageUtf16, kTransferFlags), kInvalidArgument);
    EXPECT_EQ(text->ImportText(0, nullptr, 0, kCodePageUtf16, kTransferFlags), kInvalidArgument);

    // Only UTF-16 with the documented flags, and only on strings.
    EXPECT_EQ(text->MeasureText(&bytes, kRangeAll, 65001, kTransferFlags), kInvalidArgument);
    EXPECT_EQ(text->MeasureText(&bytes, kRangeAll, kCodePageUtf16, 0), kInvalidArgument);
    auto* receiver = static_cast<IBrennString*>(Create(kKindMessageReceiver));
    EXPECT_EQ(receiver->MeasureText(&bytes, kRangeAll, kCodePageUtf16, kTransferFlags),
              kInvalidArgument);
}

TEST_F(BrennCore, NamesAndHeap)
{
    uint32_t first = 0;
    uint32_t again = 0;
    uint32_t other = 0;
    EXPECT_EQ(root->NameOperation(&first, "core.module", 11, kNameScopeModule), kOk);
    EXPECT_EQ(root->NameOperation(&again, "core.module", 11, kNameScopeModule), kOkExisting);
    EXPECT_EQ(again, first);
    // "é" is two UTF-8 bytes and one UTF-16 unit; U+1F600 four bytes, two units.
    EXPECT_EQ(root->NameOperation(&other, "\xC3\xA9\xF0\x9F\x98\x80", 3, kNameScopeModule), kOk);
    EXPECT_NE(other, first);
    EXPECT_EQ(root->NameOperation(&other, "core.module", 10, kNameScopeModule), kInvalidArgument);
    EXPECT_EQ(root->NameOperation(&other, "\xC3", 1, kNameScopeModule), kInvalidArgument);
    EXPECT_EQ(root->NameOperation(&other, "\xC0\xAF", 1, kNameScopeModule), kInvalidArgument);
    EXPECT_EQ(root->NameOperation(nullptr, "x", 1, kNameScopeModule), kInvalidArgument);

    void* block = nullptr;
    EXPECT_EQ(root->AllocateMemory(&block, 64), kOk);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, 64);
    root->FreeMemory(block);
    root->FreeMemory(nullptr);
    // A block left allocated is freed by the unload (checked under the
    // leak sanitizer).
    EXPECT_EQ(root->AllocateMemory(&block, 16), kOk);
}

// A receiver whose callback answers from a script kept in its receiver
// property.
struct Script
{
    std::vector<uint32_t>* calls;
    uint32_t name;
    result_t answer;
};

result_t ScriptedCallback(IBrennObject* object, uint32_t, uint32_t messageId, IBrennObject*,
                          IBrennObject*, void*, uint32_t)
{
    auto* script = static_cast<Script*>(object->ReadPointerProperty(kPropertyReceiver));
    script->calls->push_back(script->name * 1000 + messageId);
    return script->answer;
}

TEST_F(BrennCore, MessagesGoToHandlersByPriorityUntilOneTakesThem)
{
    std::vector<uint32_t> calls;
    Script late{&calls, 2, kOk};
    Script early{&calls, 1, kNotHandled};
    IBrennObject* lateReceiver = Create(kKindMessageReceiver);
    IBrennObject* earlyReceiver = Create(kKindMessageReceiver);
    IBrennObject* unfinished = Create(kKindMessageReceiver);
    Script never{&calls, 3, kOk};
    for (auto [object, script] : {std::pair{lateReceiver, &late}, std::pair{earlyReceiver, &early},
                                  std::pair{unfinished, &never}}) {
        object->SetPointerProperty(kPropertyCallback, reinterpret_cast<void*>(&ScriptedCallback));
        object->SetPointerProperty(kPropertyReceiver, script);
    }
    ASSERT_EQ(lateReceiver->FinishCreation(), kOk);
    ASSERT_EQ(earlyReceiver->FinishCreation(), kOk);

    EXPECT_EQ(unfinished->RegisterMessageHandler(7, 0, root, 0, nullptr, nullptr, 0), kOk);
    EXPECT_EQ(lateReceiver->RegisterMessageHandler(7, 5, root, 0, nullptr, nullptr, 0), kOk);
    EXPECT_EQ(earlyReceiver->RegisterMessageHandler(7, 1, root, 0, nullptr, nullptr, 0), kOk);
    EXPECT_EQ(earlyReceiver->RegisterMessageHandler(7, 1, root, 0, nullptr, nullptr, 0),
              kAlreadyExists);
    EXPECT_EQ(earlyReceiver->RegisterMessageHandler(8, 1, lateReceiver, 0, nullptr, nullptr, 0),
              kInvalidArgument);

    EXPECT_EQ(root->SendMessage(7, 42, nullptr, nullptr), kOk);
    EXPECT_EQ(calls, (std::vector<uint32_t>{1042, 2042}));
    EXPECT_EQ(root->SendMessage(9, 42, nullptr, nullptr), kNotHandled);

    EXPECT_EQ(lateReceiver->UnregisterMessageHandler(7, root), kOk);
    EXPECT_EQ(lateReceiver->UnregisterMessageHandler(7, root), kNotFound);
    calls.clear();
    EXPECT_EQ(root->SendMessage(7, 43, nullptr, nullptr), kNotHandled);
    EXPECT_EQ(calls, (std::vector<uint32_t>{1043}));

    // A closed handler is gone from every class.
    earlyReceiver->Close();
    calls.clear();
    EXPECT_EQ(root->SendMessage(7, 44, nullptr, nullptr), kNotHandled);
    EXPECT_TRUE(calls.empty());
    // Only the root sends.
    EXPECT_EQ(lateReceiver->SendMessage(7, 44, nullptr, nullptr), kInvalidArgument);
}

// Blocks inside the callback until released.
struct Gate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
};

result_t GatedCallback(IBrennObject* object, uint32_t, uint32_t, IBrennObject*, IBrennObject*,
                       void*, uint32_t)
{
    auto* gate = static_cast<Gate*>(object->ReadPointerProperty(kPropertyReceiver));
    std::unique_lock<std::mutex> lock(gate->mutex);
    gate->entered = true;
    gate->changed.notify_all();
    gate->changed.wait(lock, [gate] { return gate->released; });
    return kOk;
}

result_t SelfClosingCallback(IBrennObject* object, uint32_t, uint32_t, IBrennObject*, IBrennObject*,
                             void*, uint32_t)
{
    object->Close();
    return kOk;
}

TEST_F(BrennCore, CloseWaitsForTheDeliveryRunningOnAnotherThread)
{
    Gate gate;
    IBrennObject* receiver = Create(kKindMessageReceiver);
    receiver->SetPointerProperty(kPropertyCallback, reinterpret_cast<void*>(&GatedCallback));
    receiver->SetPointerProperty(kPropertyReceiver, &gate);
    ASSERT_EQ(receiver->FinishCreation(), kOk);
    ASSERT_EQ(receiver->RegisterMessageHandler(7, 1, root, 0, nullptr, nullptr, 0), kOk);

    std::thread sender([this] { EXPECT_EQ(root->SendMessage(7, 1, nullptr, nullptr), kOk); });
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        gate.changed.wait(lock, [&] { return gate.entered; });
    }
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        receiver->Close();
        closed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(closed.load());
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.released = true;
    }
    gate.changed.notify_all();
    closer.join();
    sender.join();
    EXPECT_TRUE(closed.load());

    // A receiver may close itself from inside its own message.
    IBrennObject* selfCloser = Create(kKindMessageReceiver);
    selfCloser->SetPointerProperty(kPropertyCallback,
                                   reinterpret_cast<void*>(&SelfClosingCallback));
    ASSERT_EQ(selfCloser->FinishCreation(), kOk);
    ASSERT_EQ(selfCloser->RegisterMessageHandler(8, 1, root, 0, nullptr, nullptr, 0), kOk);
    EXPECT_EQ(root->SendMessage(8, 1, nullptr, nullptr), kOk);
    EXPECT_EQ(root->SendMessage(8, 1, nullptr, nullptr), kNotHandled);
}

struct TracedRecord
{
    std::string text;
    uint32_t level;
};
std::vector<TracedRecord> g_traced;

void RecordTrace(const char* text, void* unused, uint32_t level)
{
    EXPECT_EQ(unused, nullptr);
    g_traced.push_back({text, level});
}

TEST_F(BrennCore, OwnTraceOutputFollowsTheLevel)
{
    g_traced.clear();
    Create(kKindString); // no callback yet: nothing traced
    ASSERT_EQ(root->SetPointerProperty(kPropertyCallback, reinterpret_cast<void*>(&RecordTrace)),
              kOk);
    Create(kKindString); // no level yet: nothing traced
    EXPECT_TRUE(g_traced.empty());

    ASSERT_EQ(root->SetTraceLevel(kTraceChannelCore, level::Info, 0), kOk);
    ASSERT_EQ(g_traced.size(), 1u);
    EXPECT_EQ(g_traced[0].text, "brcore: trace level 500");
    EXPECT_EQ(g_traced[0].level, level::Info);
    Create(kKindString); // creation is traced at Detail, above Info
    EXPECT_EQ(g_traced.size(), 1u);

    ASSERT_EQ(root->SetTraceLevel(kTraceChannelCore, level::Detail, 0), kOk);
    Create(kKindString);
    ASSERT_EQ(g_traced.size(), 3u);
    EXPECT_NE(g_traced[2].text.find("of kind 100 created"), std::string::npos);
    EXPECT_EQ(g_traced[2].level, level::Detail);

    int notOurs = 0;
    root->FreeMemory(&notOurs);
    EXPECT_NE(g_traced.back().text.find("not a block of this heap"), std::string::npos);
    EXPECT_EQ(g_traced.back().level, level::Error);
    root->SetPointerProperty(kPropertyCallback, nullptr);
}

} // namespace
