#include <brixel/helpers/brenn_message_receiver.h>

#include <brixel/brenn_bridge.h>

#include <pyx/exceptions.h>
#include <pyx/results.h>

namespace brixel {
namespace helpers {

namespace {

// Throws the translated result of a Brenn call when it failed.
void CheckBrenn(brenn::result_t result, const char* file, int32_t line)
{
    const pyx::result_t translated = brenn::BrennToPyxResult(result);
    if (PYX_FAILED(translated))
        throw pyx::CheckResultFailedException(file, line, translated);
}

} // namespace

BrennMessageReceiver::BrennMessageReceiver()
    : m_owner(nullptr), m_object(nullptr), m_ownsObject(true)
{
    const pyx::result_t initialised = m_lock.Init();
    if (PYX_FAILED(initialised))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, initialised);
}

BrennMessageReceiver::~BrennMessageReceiver()
{
    if (m_ownsObject && m_object)
        m_object->Close();
}

void BrennMessageReceiver::Start(IBrennMessageHandler* owner)
{
    {
        pyx::RWLock::ExclusiveLock lock(m_lock);
        m_owner = owner;
    }
    if (m_ownsObject && m_object) {
        brenn::IBrennObject* old = m_object;
        m_object = nullptr;
        old->Close();
    }

    brenn::IBrennObject* root = brenn::GetCurrentRoot();
    brenn::IBrennObject* created = nullptr;
    CheckBrenn(root ? root->CreateObject(&created, brenn::kKindMessageReceiver, 0, nullptr)
                    : brenn::kNullObject,
               __FILE__, __LINE__);
    m_object = created;
    CheckBrenn(m_object ? m_object->SetPointerProperty(
                              brenn::kPropertyCallback,
                              reinterpret_cast<void*>(&BrennMessageReceiver::MessageCallback))
                        : brenn::kNullObject,
               __FILE__, __LINE__);
    CheckBrenn(m_object ? m_object->SetPointerProperty(brenn::kPropertyReceiver, this)
                        : brenn::kNullObject,
               __FILE__, __LINE__);
    CheckBrenn(m_object ? m_object->FinishCreation() : brenn::kNullObject, __FILE__, __LINE__);
}

void BrennMessageReceiver::Stop() noexcept
{
    // Handlers hold the lock shared for their whole run: once the exclusive
    // hold is granted none runs, and none starts after the owner is gone.
    const pyx::result_t locked = m_lock.LockExclusive();
    m_owner = nullptr;
    brenn::IBrennObject* object = m_object;
    m_object = nullptr;
    if (PYX_SUCCEEDED(locked))
        m_lock.Unlock();
    if (object)
        object->Close();
}

brenn::result_t BrennMessageReceiver::MessageCallback(brenn::IBrennObject* object, uint32_t,
                                                      uint32_t messageId,
                                                      brenn::IBrennObject* sender,
                                                      brenn::IBrennObject* context, void*,
                                                      uint32_t) noexcept
{
    if (!object)
        return pyx::eMethodNotFound;
    auto* receiver =
        static_cast<BrennMessageReceiver*>(object->ReadPointerProperty(brenn::kPropertyReceiver));
    if (!receiver)
        return pyx::eMethodNotFound;
    return receiver->Deliver(messageId, sender, context);
}

brenn::result_t BrennMessageReceiver::Deliver(uint32_t messageId, brenn::IBrennObject* sender,
                                              brenn::IBrennObject* context) noexcept
{
    try {
        pyx::RWLock::SharedLock lock(m_lock);
        if (!m_owner)
            return pyx::eMethodNotFound;
        return m_owner->HandleBrennMessage(messageId, sender, context);
    } catch (...) {
        return brenn::PyxToBrennResult(pyx::detail::ResultFromCurrentException());
    }
}

} // namespace helpers
} // namespace brixel
