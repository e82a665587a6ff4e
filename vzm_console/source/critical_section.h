// A recursive lock with the behaviour Windows critical sections have: the
// owning thread may enter again, and must leave as often as it entered.
#pragma once

#include <exception>
#include <mutex>

namespace pyx {

// Misuse of a scope lock: locking it while it holds the section, or
// unlocking it while it does not.
class LockError : public std::exception
{
public:
    const char* what() const noexcept override;
};

class CriticalSection
{
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() { m_mutex.lock(); }
    void Leave() noexcept { m_mutex.unlock(); }

    // Scope lock: enters the section on construction and leaves it on
    // destruction when it still holds it. Relock and Unlock re-enter and
    // leave in between; each throws LockError when used out of turn.
    class Lock
    {
    public:
        explicit Lock(CriticalSection& section) : m_section(section)
        {
            m_section.Enter();
            m_held = true;
        }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        ~Lock()
        {
            if (m_held)
                m_section.Leave();
        }

        void Relock();
        void Unlock();
        bool IsHeld() const noexcept { return m_held; }

    private:
        CriticalSection& m_section;
        bool m_held = false;
    };

private:
    std::recursive_mutex m_mutex;
};

} // namespace pyx
