// What the node trees' tests over the Intaro service's whole road share:
// connection prompts that accept the stand-in's certificate, and a load
// waited for on the GUI thread.
//
// Include it after <testsupport/intaro_road.h>: Qt's keyword macros would
// take names of the inventory headers that one brings in.
#pragma once

#include <testsupport/intaro_road.h>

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

// Certificates accepted, no proxy prompt: the stand-in's own certificate.
class AcceptingPrompts final : public ui::IConnectionPrompts
{
public:
    boost::shared_ptr<services::ICertificateValidityLogic>
    CreateCertificatePrompt(const boost::shared_ptr<framework::ui::IView>&) override
    {
        return boost::make_shared<testsupport::AcceptingValidityLogic>();
    }
    void InstallProxyPrompt(const boost::shared_ptr<framework::ui::IView>&) override {}
    void ResetProxyPrompt() override {}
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
