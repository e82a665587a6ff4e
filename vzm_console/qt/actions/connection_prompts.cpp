/*
 * Serves both prompts of the connection pages from one object. The certificate prompt is built for
 * the caller and handed back, while the proxy prompt is registered with the proxy service and is
 * taken out again by ResetProxyPrompt. The class keeps no state, so installing and resetting may
 * go through different instances.
 */
#include <qt/actions/connection_prompts.h>

#include <inetservice/iproxyservice.h>
#include <qt/actions/certificate_validation_user_prompt.h>
#include <qt/actions/user_proxy_auth_callback_action.h>

#include <pyx/contracts.h>

#include <boost/make_shared.hpp>

namespace ui {
namespace actions {

namespace {

class ConnectionPrompts final : public IConnectionPrompts
{
public:
    boost::shared_ptr<services::ICertificateValidityLogic>
    CreateCertificatePrompt(const boost::shared_ptr<framework::ui::IView>& parentView) override
    {
        return CreateCertificateValidationUserPrompt(parentView);
    }
    void InstallProxyPrompt(const boost::shared_ptr<framework::ui::IView>& parentView) override
    {
        // The service is fetched anew here and in ResetProxyPrompt, so it must be available at
        // both calls.
        CONTRACT_INVARIANT_NOT_NULL(framework::services::GetProxyService())
            ->SetUserProxyAuthCallback(CreateUserProxyAuthCallbackAction(parentView));
    }
    void ResetProxyPrompt() override
    {
        CONTRACT_INVARIANT_NOT_NULL(framework::services::GetProxyService())
            ->ResetUserProxyAuthCallback();
    }
};

} // namespace

boost::shared_ptr<IConnectionPrompts> MakeConnectionPrompts()
{
    return boost::make_shared<ConnectionPrompts>();
}

} // namespace actions
} // namespace ui
