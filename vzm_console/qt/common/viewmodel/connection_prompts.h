// The questions a connection page lets the Intaro service ask while its
// request runs: the server-certificate warning and the proxy credentials,
// both opened over the page. Their classes live with the UI actions, above
// the pages' QtCore-only view models, so the view models reach them through
// this face: the GUI start installs the actions' implementation, tests
// install their own. Installed and used on the GUI thread.
#pragma once

#include <boost/shared_ptr.hpp>

namespace framework {
namespace ui {
class IView;
} // namespace ui
} // namespace framework

namespace services {
class ICertificateValidityLogic;
} // namespace services

namespace ui {

class IConnectionPrompts
{
public:
    virtual ~IConnectionPrompts() = default;

    // A new certificate prompt over `parentView` (which may be empty: the
    // prompt then answers Cancel), for the service's certificate check.
    virtual boost::shared_ptr<services::ICertificateValidityLogic>
    CreateCertificatePrompt(const boost::shared_ptr<framework::ui::IView>& parentView) = 0;
    // Makes a new proxy-credentials prompt over `parentView` the process's
    // proxy service's callback.
    virtual void InstallProxyPrompt(const boost::shared_ptr<framework::ui::IView>& parentView) = 0;
    // Gives the proxy service back its do-nothing callback.
    virtual void ResetProxyPrompt() = 0;
};

// Installs `prompts` (empty: none) and answers the ones installed before.
boost::shared_ptr<IConnectionPrompts>
SetConnectionPrompts(boost::shared_ptr<IConnectionPrompts> prompts);
// The installed prompts; throws pyx::CheckFailedException "connection
// prompts: none are installed" without.
IConnectionPrompts& GetConnectionPrompts();

} // namespace ui
