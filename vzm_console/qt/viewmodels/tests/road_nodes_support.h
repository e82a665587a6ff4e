// What the node trees' tests over the Intaro service's whole road share:
// connection prompts that accept the stand-in's certificate for a test's
// scope, and a load waited for on the GUI thread.
//
// Include it after <testsupport/intaro_road.h>: Qt's keyword macros would
// take names of the inventory headers that one brings in.
#pragma once

#include <testsupport/intaro_road.h>

#include <testsupport/accepting_prompts.h>

#include <od/detail/product_services.h>
#include <qt/common/viewmodel/connection_prompts.h>
#include <services/intaro/iintaroservice.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <boost/make_shared.hpp>
#include <boost/signals2.hpp>

#include <atomic>
#include <functional>
#include <string>

namespace roadnodes {

// The accepting prompts installed for a test's scope; the prompts and the
// tenant edition that were set before come back when it goes. A fixture
// declares it before the pages it holds, so that the pages are released
// while the prompts they were made with are still the ones installed.
class ScopedRoadPrompts
{
public:
    ScopedRoadPrompts()
        : m_previousPrompts(
              ui::SetConnectionPrompts(boost::make_shared<testsupport::AcceptingPrompts>()))
    {
    }
    ~ScopedRoadPrompts()
    {
        ui::SetConnectionPrompts(m_previousPrompts);
        product_detail::initialization::SetTenantEdition(m_previousEdition);
    }
    ScopedRoadPrompts(const ScopedRoadPrompts&) = delete;
    ScopedRoadPrompts& operator=(const ScopedRoadPrompts&) = delete;

private:
    boost::shared_ptr<ui::IConnectionPrompts> m_previousPrompts;
    bool m_previousEdition = product_detail::initialization::IsTenantEdition();
};

// Starts a load on `service` and takes the GUI thread's events until the
// service has answered it: empty when it answered once with success, else
// what went wrong, with the store's last trace.
inline std::string LoadAndWait(services::intaro::IIntaroService& service,
                               const std::function<pyx::result_t()>& start,
                               testsupport::IntaroRoad& road)
{
    std::atomic<int> answered{0};
    std::atomic<int> result{0};
    boost::signals2::scoped_connection watch =
        service.GetInfrastructureRequestAnsweredSignal().connect(
            [&](uint64_t, int answer, const services::intaro::InfrastructureDataList&) {
                result = answer;
                ++answered;
            });
    if (const pyx::result_t started = start(); started != 0)
        return "the load did not start: " + std::to_string(started);
    QElapsedTimer waited;
    waited.start();
    while (answered.load() == 0 && waited.elapsed() < 60000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    if (answered.load() != 1)
        return "answers: " + std::to_string(answered.load()) + "; " + road.store.tracer.LastText();
    if (result.load() != 0)
        return "answer " + std::to_string(result.load()) + "; " + road.store.tracer.LastText();
    return std::string();
}

} // namespace roadnodes
