#include "server_batch_handler.h"

#include <pyx/exceptions.h>
#include <pyx/results.h>

#include <atomic>

namespace vzm {

namespace {
std::atomic<ServerBatchHandlerFactory> g_factory{nullptr};
} // namespace

void SetServerBatchHandlerFactory(ServerBatchHandlerFactory factory) noexcept
{
    g_factory.store(factory, std::memory_order_release);
}

std::unique_ptr<IServerBatchHandler> CreateServerBatchHandler(pyx::IServiceLocator* locator)
{
    const ServerBatchHandlerFactory factory = g_factory.load(std::memory_order_acquire);
    if (!factory)
        throw pyx::SystemException("source\\server_batch_handler", __LINE__, pyx::eNotImplemented,
                                   u"Server handler is not available");
    return factory(locator);
}

} // namespace vzm
