// Answers the Brenn core's requests to expand %name% references in a Brenn
// string object, from the process's pyx::IEnvironment (found through the
// service locator kept in the Brenn root).
//
// A request (message class kMessageClassEnvironment, one of the four
// expansion ids) names the string object to expand as its context, or, when
// it has none, is sent by that string object. Answers: kOk once the text is
// replaced; 0x80000042 for another message id; 0x80000100 when no
// environment can be found; 0x80000046 when the request names no string
// object; the translated failure of a step otherwise (an unterminated
// reference: 0x800000C5, the text unchanged).
#pragma once

#include <brixel/helpers/brenn_message_receiver.h>

#include <pyx/ienvironment.h>
#include <pyx/objptr.h>

#include <cstdint>
#include <mutex>

namespace brixel {

class EnvironmentProxy : public helpers::BrennMessageReceiver, private helpers::IBrennMessageHandler
{
public:
    // Starts the receiver and registers it on the current root for
    // environment requests. Throws pyx::CheckResultFailedException with the
    // translated result of the failing step.
    EnvironmentProxy();
    // Unregisters, stops the receiver and releases the cached environment.
    ~EnvironmentProxy() override;

private:
    brenn::result_t HandleBrennMessage(uint32_t messageId, brenn::IBrennObject* sender,
                                       brenn::IBrennObject* context) noexcept override;

    // Expands the text of `text` in place. Brenn results: 0 (also for an
    // empty text), or the failure of a step (pyx failures translated).
    brenn::result_t ExpandInPlace(brenn::IBrennString* text, pyx::IEnvironment* environment);

    // The cached environment, looked up on first use; null when the root
    // has no locator or the locator has no environment.
    pyx::objptr_t<pyx::IEnvironment> GetEnvironment();

    std::mutex m_environmentLock;
    uint32_t m_holderThread; // inside m_environmentLock, else 0
    pyx::objptr_t<pyx::IEnvironment> m_environment;
};

} // namespace brixel
