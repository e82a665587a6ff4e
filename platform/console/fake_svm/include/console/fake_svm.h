// A scripted security VM behind the console's GUI calls: the factory that
// the console hands out as "GUICALLS_FAC2X", its proxies and results, over a
// fake SVM that keeps a protection type, a VM list and a blocked-address
// list and applies unblocks to that list.
//
// The SVM answers the four commands "GetSVMInfo", "GetVirtualMachinesList",
// "GetBlockedIpsList" and "UnblockIpsList" with trees that the params
// converter makes from the gui_calls structures, so that what a plug-in reads
// back is what the converter writes. Tests and the console host script its
// answers: a status, a thrown console error, no proxy, no result, output that
// does not convert, or a call held until released. It records every proxy
// request and every call.
//
// Thread-safe: the proxies are called from any thread.
#pragma once

#include <brixel/omnideck/iparams_converter.h>
#include <console/gui_calls.h>
#include <pyx/iallocator.h>
#include <vzm_external_schema/gui_calls.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace console_gui_calls {

// What the next calls of a command get.
enum class Outcome
{
    Answer,    // status 0 with the SVM's data (the normal answer)
    Status,    // the scripted status, with an error whose message names it
    Throw,     // the call raises a console error ("VDSTD" 1182)
    ThrowNull, // the call raises a null console error
    NoResult,  // the call returns without a result
    BadOutput, // status 0 with a tree whose values have the wrong types
};

struct ProxyRequest
{
    std::u16string hostId;
    std::u16string productCode;
    std::u16string productVersion;
};

struct CallRecord
{
    std::u16string command;
    uint32_t timeoutMs = 0;
    bool hadInput = false;
    // The addresses an "UnblockIpsList" asked for, as the SVM read them.
    std::vector<vzm::ip_processor::EndpointEntry> unblock;
};

class FakeSvm
{
public:
    // `converter` and `allocator` are referenced; the SVM converts one tree
    // at a time, so its converter should be its own (the console's side); `provider` is asked once
    // for the gui_calls descriptors (it must know them).
    FakeSvm(brixel::omnideck::IParamsConverter* converter, pyx::IMetaInfoProvider* provider,
            pyx::IAllocator* allocator);
    // Releases held calls; proxies and factories still held elsewhere keep
    // the SVM's state alive and answer as before.
    ~FakeSvm();
    FakeSvm(const FakeSvm&) = delete;
    FakeSvm& operator=(const FakeSvm&) = delete;

    // A new reference to the factory.
    IGuiCallsFactory* CreateFactory();

    void SetProtectionType(uint32_t protectionType);
    void SetVirtualMachines(const std::vector<vzm::conn::gui_calls::VirtualMachine>& vms);
    void SetBlocked(const std::vector<vzm::ip_processor::FilterEntry>& blocked);
    std::vector<vzm::ip_processor::FilterEntry> Blocked() const;

    // The outcome of the next call of `command` (always: of every call until
    // scripted again). `status` is used by Outcome::Status.
    void Script(const std::u16string& command, Outcome outcome, int status = 0,
                bool always = false);
    // The factory answers no proxy while set.
    void SetNoProxy(bool noProxy);
    // Calls of `command` wait inside the SVM from now on until Release.
    void Hold(const std::u16string& command);
    void Release(const std::u16string& command);
    // Waits up to a minute until `count` calls of `command` are held; false
    // on time-out.
    bool WaitHeld(const std::u16string& command, uint32_t count) const;

    std::vector<ProxyRequest> ProxyRequests() const;
    std::vector<CallRecord> Calls() const;
    // The commands called so far, in order.
    std::vector<std::u16string> Commands() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace console_gui_calls
