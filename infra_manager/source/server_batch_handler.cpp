#include "server_batch_handler.h"

#include "vzm_server_handler.h"

#include <atomic>

namespace vzm {

namespace {
// Constant-initialised: nothing runs before the module's first use.
std::atomic<ServerBatchHandlerFactory> g_factory{&CreateVzmServerBatchHandler};
} // namespace

void SetServerBatchHandlerFactory(ServerBatchHandlerFactory factory) noexcept
{
    g_factory.store(factory ? factory : &CreateVzmServerBatchHandler, std::memory_order_release);
}

std::unique_ptr<IServerBatchHandler> CreateServerBatchHandler(pyx::IServiceLocator* locator)
{
    return g_factory.load(std::memory_order_acquire)(locator);
}

} // namespace vzm
