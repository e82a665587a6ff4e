/*
 * Lets a scope lock leave its section early and enter it again, refusing calls that do not fit its
 * state.
 */
#include "critical_section.h"

namespace pyx {

const char* LockError::what() const noexcept
{
    return "LockError";
}

void CriticalSection::Lock::Relock()
{
    if (m_held)
        throw LockError();
    // The flag follows Enter, so if locking throws, the destructor does not leave a section that
    // was never entered.
    m_section.Enter();
    m_held = true;
}

void CriticalSection::Lock::Unlock()
{
    if (!m_held)
        throw LockError();
    m_section.Leave();
    m_held = false;
}

} // namespace pyx
