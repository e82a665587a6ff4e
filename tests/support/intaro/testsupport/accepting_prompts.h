// Connection prompts for the pages' runs over the Intaro service's whole
// road: the stand-in server's certificate accepted, no proxy prompt.
//
// Include it after <testsupport/intaro_road.h>, as that header asks.
#pragma once

#include <testsupport/intaro_road.h>

#include <qt/common/viewmodel/connection_prompts.h>

#include <boost/make_shared.hpp>

namespace testsupport {

class AcceptingPrompts final : public ui::IConnectionPrompts
{
public:
    boost::shared_ptr<services::ICertificateValidityLogic>
    CreateCertificatePrompt(const boost::shared_ptr<framework::ui::IView>&) override
    {
        return boost::make_shared<AcceptingValidityLogic>();
    }
    void InstallProxyPrompt(const boost::shared_ptr<framework::ui::IView>&) override {}
    void ResetProxyPrompt() override {}
};

} // namespace testsupport
