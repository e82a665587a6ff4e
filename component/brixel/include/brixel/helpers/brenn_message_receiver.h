// A Brenn object that receives Brenn messages on behalf of an owner in this
// process.
//
//     class Owner : public brixel::helpers::IBrennMessageHandler { ... };
//     brixel::helpers::BrennMessageReceiver receiver;
//     receiver.Start(&owner);  // creates the Brenn object
//     ...                      // register it for message classes
//     receiver.Stop();         // waits for running handlers, closes the object
#pragma once

#include <brixel/brenn_core.h>

#include <pyx/rwlock.h>

#include <cstdint>

namespace brixel {
namespace helpers {

// The owner of a message receiver.
class IBrennMessageHandler
{
public:
    // Called on the thread that sent the message, while the receiver is
    // started. Answers a Brenn result; must not throw.
    virtual brenn::result_t HandleBrennMessage(uint32_t messageId, brenn::IBrennObject* sender,
                                               brenn::IBrennObject* context) noexcept = 0;

protected:
    ~IBrennMessageHandler() = default;
};

class BrennMessageReceiver
{
public:
    // Throws pyx::CheckResultFailedException when the lock cannot be set up.
    BrennMessageReceiver();
    BrennMessageReceiver(const BrennMessageReceiver&) = delete;
    BrennMessageReceiver& operator=(const BrennMessageReceiver&) = delete;
    // Closes the Brenn object when it owns one. Stop first when messages may
    // still arrive.
    virtual ~BrennMessageReceiver();

    // Stores the owner and creates the receiving Brenn object on the current
    // root (an object owned before is closed first). Throws
    // pyx::CheckResultFailedException with the translated result of the
    // failing step; kNullObject when there is no root or no object.
    void Start(IBrennMessageHandler* owner);

    // Clears the owner once running handlers have returned, then closes the
    // object. Later messages are answered 0x80000057. Never throws.
    void Stop() noexcept;

    // The receiving object, null before Start and after Stop.
    brenn::IBrennObject* GetObject() const noexcept { return m_object; }

    // The object's message callback.
    static brenn::result_t MessageCallback(brenn::IBrennObject* object, uint32_t messageClass,
                                           uint32_t messageId, brenn::IBrennObject* sender,
                                           brenn::IBrennObject* context, void* reserved1,
                                           uint32_t reserved2) noexcept;

private:
    // Defined by the receiver's tests only: reaches the lock.
    friend struct BrennMessageReceiverTestAccess;

    brenn::result_t Deliver(uint32_t messageId, brenn::IBrennObject* sender,
                            brenn::IBrennObject* context) noexcept;

    IBrennMessageHandler* m_owner;
    pyx::RWLock m_lock; // shared while a message is delivered
    brenn::IBrennObject* m_object;
    bool m_ownsObject;
};

} // namespace helpers
} // namespace brixel
