/*
 * Answers GUI calls from scripted state that the FakeSvm object, its factories and their proxies
 * share through one shared_ptr, so the state lives on while a proxy or factory is held. A call
 * goes from the proxy into State::Call, which records it, takes its script, waits if the command
 * is held, and then produces the scripted outcome or lets Answer build a tree from the stored
 * data. Two locks split the work, one for the state and one for the converter, and neither is
 * taken while the other is held.
 */
#include <console/fake_svm.h>

#include <pyx/anydescrptr.h>
#include <pyx/objptr.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>

namespace console_gui_calls {

namespace {

using VDPAR::Params;
using VDSTD::CAutoPtr;
namespace gc = vzm::conn::gui_calls;
namespace ip = vzm::ip_processor;

constexpr const char16_t* kGetSvmInfo = u"GetSVMInfo";
constexpr const char16_t* kGetVms = u"GetVirtualMachinesList";
constexpr const char16_t* kGetBlocked = u"GetBlockedIpsList";
constexpr const char16_t* kUnblock = u"UnblockIpsList";

struct ScriptedOutcome
{
    Outcome outcome = Outcome::Answer;
    int status = 0;
    bool always = false;
};

// The size test comes first because std::equal reads as many bytes of b as a has; a 4-byte address
// thus never matches a 16-byte one.
bool SameBytes(const pyx::types::vector_t<uint8_t>& a, const pyx::types::vector_t<uint8_t>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

VDERR::Error* MakeError(int code, const std::u16string& message)
{
    VDERR::Error* error = VDERR_CreateError("VDSTD", code, __FILE__, __LINE__);
    error->SetMessage(message.c_str());
    return error;
}

// Holds one reference to its error and one to its output. Each getter hands out a further
// reference, so what a caller fetched stays valid after the result is gone.
class Result final : public VDSTD::VDBaseImpl<IGuiCallResult, 1>
{
public:
    // Takes over the caller's reference to error without an AddRef; error may be null, as it is
    // for the status 0 results.
    Result(int status, CAutoPtr<Params> out, VDERR::Error* error)
        : m_status(status), m_out(std::move(out)), m_error(error)
    {
    }
    ~Result() override
    {
        if (m_error)
            m_error->Release();
    }

    int GetStatus() override { return m_status; }
    void GetOutParams(Params** out) override
    {
        if (out)
            *out = CAutoPtr<Params>(m_out).Detach();
    }
    void GetError(VDERR::Error** out) override
    {
        if (!out)
            return;
        *out = m_error;
        if (m_error)
            m_error->AddRef();
    }

private:
    int m_status;
    CAutoPtr<Params> m_out;
    VDERR::Error* m_error;
};

} // namespace

// The members from protectionType down are guarded by mutex. The converter, allocator and
// descriptors are set in the FakeSvm constructor, before a factory can exist, and are read without
// that lock.
struct FakeSvm::State
{
    pyx::objptr_t<brixel::omnideck::IParamsConverter> converter;
    pyx::objptr_t<pyx::IAllocator> allocator;
    std::map<pyx::types::serid_t, const pyx::SerObjDescriptorEntry*> descriptors;

    mutable std::mutex conversionMutex; // the converter converts one at a time
    mutable std::mutex mutex;
    // Signals both ways: a call that starts to wait wakes WaitHeld, and a release wakes the
    // waiting calls. Hence notify_all, as a single wake-up could reach the wrong kind of waiter.
    mutable std::condition_variable changed;
    uint32_t protectionType = 0;
    std::vector<gc::VirtualMachine> vms;
    std::vector<ip::FilterEntry> blocked;
    std::map<std::u16string, ScriptedOutcome> scripts;
    std::map<std::u16string, uint32_t> held; // command -> calls waiting
    std::map<std::u16string, bool> holding;
    bool noProxy = false;
    std::vector<ProxyRequest> proxyRequests;
    // Only grows, so an index taken in Call stays good while other threads append; a reference
    // would not survive a reallocation.
    std::vector<CallRecord> calls;

    template <class T> const pyx::SerObjDescriptorEntry* DescriptorOf() const
    {
        auto found = descriptors.find(pyx::SerObjId_Unqualified<T>::eIID);
        if (found == descriptors.end())
            throw std::logic_error("fake SVM: a gui_calls descriptor is missing");
        return found->second;
    }

    // Copies the value into a holder, from which the converter writes the tree. Answer gives up
    // the state lock before calling this, so a conversion does not block other users of the state.
    template <class T> CAutoPtr<Params> ToParams(const T& value) const
    {
        pyx::anydescrptr_holder_t<void> holder;
        holder.CopyFrom(&value, DescriptorOf<T>(), allocator.get());
        CAutoPtr<Params> params;
        std::lock_guard<std::mutex> lock(conversionMutex);
        if (PYX_FAILED(converter->StructureToParams(holder, params)))
            throw std::runtime_error("fake SVM: the converter refused an answer");
        return params;
    }

    // The converter fills an existing structure, so the holder starts as a copy of an empty
    // request. Input that does not convert raises a console error, and then no address is removed.
    gc::UnblockIpsList ReadUnblock(Params* input) const
    {
        gc::UnblockIpsList empty;
        pyx::anydescrptr_holder_t<void> holder;
        holder.CopyFrom(&empty, DescriptorOf<gc::UnblockIpsList>(), allocator.get());
        CAutoPtr<Params> unsupported;
        std::lock_guard<std::mutex> lock(conversionMutex);
        if (PYX_FAILED(converter->ParamsToStructure(CAutoPtr<Params>::Share(input), 1, holder,
                                                    unsupported)))
            VDERR_throwError("VDSTD", VDERR::kInvalidArgument, __FILE__, __LINE__);
        return *static_cast<const gc::UnblockIpsList*>(holder.get());
    }

    // The SVM's data for a command, or null for an unknown command.
    CAutoPtr<Params> Answer(const std::u16string& command, Params* input, size_t recordIndex)
    {
        // Each data branch copies what it needs under the lock and unlocks before converting: the
        // tree shows the state at one moment, and later changes do not touch it.
        std::unique_lock<std::mutex> lock(mutex);
        if (command == kGetSvmInfo) {
            gc::SVMInfo info;
            info.protectionType = protectionType;
            lock.unlock();
            return ToParams(info);
        }
        if (command == kGetVms) {
            gc::VirtualMachinesList list;
            for (const gc::VirtualMachine& vm : vms)
                list.data.push_back(vm);
            lock.unlock();
            return ToParams(list);
        }
        if (command == kGetBlocked) {
            gc::BlockedIpsList list;
            for (const ip::FilterEntry& entry : blocked)
                list.blocked.push_back(entry);
            lock.unlock();
            return ToParams(list);
        }
        if (command == kUnblock) {
            lock.unlock();
            if (!input)
                VDERR_throwError("VDSTD", VDERR::kInvalidArgument, __FILE__, __LINE__);
            const gc::UnblockIpsList request = ReadUnblock(input);
            lock.lock();
            CallRecord& record = calls[recordIndex];
            for (const ip::EndpointEntry& endpoint : request.unblock) {
                record.unblock.push_back(endpoint);
                for (auto it = blocked.begin(); it != blocked.end();) {
                    if (it->vlanTag == endpoint.vlanTag && SameBytes(it->addr, endpoint.addr))
                        it = blocked.erase(it);
                    else
                        ++it;
                }
            }
            lock.unlock();
            // An empty tree and not null, because null would make Call report an unknown command.
            return CAutoPtr<Params>(VDPAR_CreateParams());
        }
        return CAutoPtr<Params>();
    }

    static CAutoPtr<Params> BadOutput()
    {
        CAutoPtr<Params> params(VDPAR_CreateParams());
        for (const char16_t* name : {u"protectionType", u"data", u"blocked"}) {
            CAutoPtr<VDPAR::Value> value(VDPAR::CreateValue(u"not a value"));
            params->AddValue(name, value.get());
        }
        return params;
    }

    // The script is taken before the wait and the data is read after it. So a script set while a
    // call is held applies to later calls, whereas a SetBlocked made meanwhile shows in the held
    // call's answer. Outcomes other than Answer leave the stored data alone: an UnblockIpsList
    // scripted with Status removes nothing.
    void Call(const char16_t* commandText, Params* input, uint32_t timeoutMs, IGuiCallResult** out)
    {
        // Cleared first, so that the caller sees null after NoResult or a thrown error.
        if (out)
            *out = nullptr;
        const std::u16string command = commandText ? commandText : u"";
        ScriptedOutcome script;
        size_t recordIndex = 0;
        {
            // Recorded before the wait and the outcome, so Calls also lists calls that fail or are
            // still held.
            std::unique_lock<std::mutex> lock(mutex);
            CallRecord record;
            record.command = command;
            record.timeoutMs = timeoutMs;
            record.hadInput = input != nullptr;
            recordIndex = calls.size();
            calls.push_back(record);
            auto found = scripts.find(command);
            if (found != scripts.end()) {
                script = found->second;
                // A one-shot script is used up under the same lock that found it, so two threads
                // calling at once cannot both get it.
                if (!script.always)
                    scripts.erase(found);
            }
            if (holding[command]) {
                ++held[command];
                changed.notify_all();
                // The wait frees mutex, so other calls and Release go on. The flag is tested again
                // after each wake-up: a Hold that follows a Release before this thread runs keeps
                // it waiting.
                changed.wait(lock, [&] { return !holding[command]; });
                --held[command];
            }
        }
        switch (script.outcome) {
        case Outcome::Throw:
            VDERR_throwError("VDSTD", VDERR::kFailure, __FILE__, __LINE__);
        case Outcome::ThrowNull:
            throw static_cast<VDERR::Error*>(nullptr);
        case Outcome::NoResult:
            return;
        case Outcome::Status:
            *out = new Result(
                script.status, CAutoPtr<Params>(),
                MakeError(VDERR::kFailure, u"the SVM answered status " + ToText(script.status)));
            return;
        case Outcome::BadOutput:
            *out = new Result(0, BadOutput(), nullptr);
            return;
        case Outcome::Answer:
            break;
        }
        CAutoPtr<Params> answer = Answer(command, input, recordIndex);
        if (!answer) {
            *out = new Result(1194, CAutoPtr<Params>(),
                              MakeError(VDERR::kInvalidArgument, u"no such call: " + command));
            return;
        }
        *out = new Result(0, std::move(answer), nullptr);
    }

    static std::u16string ToText(int value)
    {
        const std::string narrow = std::to_string(value);
        return std::u16string(narrow.begin(), narrow.end());
    }
};

namespace {

class Proxy final : public VDSTD::VDBaseImpl<IGuiCallsProxy, 1>
{
public:
    explicit Proxy(std::shared_ptr<FakeSvm::State> state) : m_state(std::move(state)) {}
    void Call(const char16_t* command, Params* input, uint32_t timeoutMs,
              IGuiCallResult** out) override
    {
        m_state->Call(command, input, timeoutMs, out);
    }

private:
    std::shared_ptr<FakeSvm::State> m_state;
};

class Factory final : public VDSTD::VDBaseImpl<IGuiCallsFactory, 1>
{
public:
    explicit Factory(std::shared_ptr<FakeSvm::State> state) : m_state(std::move(state)) {}
    bool GetGuiCallsProxy(const char16_t* hostId, const char16_t* productCode,
                          const char16_t* productVersion, IGuiCallsProxy** out) override
    {
        if (!out)
            return false;
        *out = nullptr;
        std::lock_guard<std::mutex> lock(m_state->mutex);
        // Noted before the noProxy test, so refused requests are listed too; null texts are stored
        // as empty ones.
        m_state->proxyRequests.push_back(ProxyRequest{hostId ? hostId : u"",
                                                      productCode ? productCode : u"",
                                                      productVersion ? productVersion : u""});
        if (m_state->noProxy)
            return false;
        *out = new Proxy(m_state);
        return true;
    }

private:
    std::shared_ptr<FakeSvm::State> m_state;
};

} // namespace

FakeSvm::FakeSvm(brixel::omnideck::IParamsConverter* converter, pyx::IMetaInfoProvider* provider,
                 pyx::IAllocator* allocator)
    : m_state(std::make_shared<State>())
{
    m_state->converter = converter;
    m_state->allocator = allocator;
    for (pyx::types::serid_t id : {pyx::SerObjId_Unqualified<gc::SVMInfo>::eIID,
                                   pyx::SerObjId_Unqualified<gc::VirtualMachinesList>::eIID,
                                   pyx::SerObjId_Unqualified<gc::BlockedIpsList>::eIID,
                                   pyx::SerObjId_Unqualified<gc::UnblockIpsList>::eIID}) {
        const pyx::SerObjDescriptorEntry* entry = nullptr;
        // A descriptor that the provider does not give is left out here; DescriptorOf then throws
        // at the first conversion that needs it.
        if (provider && PYX_SUCCEEDED(provider->GetMetaInfo(id, &entry)) && entry)
            m_state->descriptors[id] = entry;
    }
}

// With the map empty, a waiting call finds its flag false and goes on to its outcome. The
// destructor does not wait for it; the proxy's share keeps the state alive.
FakeSvm::~FakeSvm()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->holding.clear();
    m_state->changed.notify_all();
}

IGuiCallsFactory* FakeSvm::CreateFactory()
{
    return new Factory(m_state);
}

void FakeSvm::SetProtectionType(uint32_t protectionType)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->protectionType = protectionType;
}

void FakeSvm::SetVirtualMachines(const std::vector<gc::VirtualMachine>& vms)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->vms = vms;
}

void FakeSvm::SetBlocked(const std::vector<ip::FilterEntry>& blocked)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->blocked = blocked;
}

std::vector<ip::FilterEntry> FakeSvm::Blocked() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->blocked;
}

// Replaces a script not yet used. Scripting Outcome::Answer ends an earlier one that was set with
// always.
void FakeSvm::Script(const std::u16string& command, Outcome outcome, int status, bool always)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->scripts[command] = ScriptedOutcome{outcome, status, always};
}

void FakeSvm::SetNoProxy(bool noProxy)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->noProxy = noProxy;
}

void FakeSvm::Hold(const std::u16string& command)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->holding[command] = true;
}

void FakeSvm::Release(const std::u16string& command)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->holding[command] = false;
    m_state->changed.notify_all();
}

// The count is of calls waiting now, not of those held in the past, so it is met only while that
// many wait together.
bool FakeSvm::WaitHeld(const std::u16string& command, uint32_t count) const
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    return m_state->changed.wait_for(lock, std::chrono::seconds(60), [&] {
        auto found = m_state->held.find(command);
        return found != m_state->held.end() && found->second >= count;
    });
}

std::vector<ProxyRequest> FakeSvm::ProxyRequests() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->proxyRequests;
}

std::vector<CallRecord> FakeSvm::Calls() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->calls;
}

std::vector<std::u16string> FakeSvm::Commands() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    std::vector<std::u16string> commands;
    for (const CallRecord& record : m_state->calls)
        commands.push_back(record.command);
    return commands;
}

} // namespace console_gui_calls
