#include "framework/sync_context.h"

#include <mutex>

namespace framework {

namespace {

// Read from any thread (the events collector posts from anywhere), replaced
// by the GUI start-up and teardown.
std::mutex g_guiContextLock;
boost::shared_ptr<ISyncContext> g_guiContext;

} // namespace

boost::shared_ptr<ISyncContext> GetGuiSyncContext()
{
    std::lock_guard<std::mutex> lock(g_guiContextLock);
    return g_guiContext;
}

boost::shared_ptr<ISyncContext> SetGuiSyncContext(const boost::shared_ptr<ISyncContext>& context)
{
    boost::shared_ptr<ISyncContext> previous;
    {
        std::lock_guard<std::mutex> lock(g_guiContextLock);
        previous = g_guiContext;
        g_guiContext = context;
    }
    // The previous context is handed back outside the lock: its destruction
    // (when the caller drops it) may run arbitrary code.
    return previous;
}

} // namespace framework
