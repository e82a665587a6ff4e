// The proxy service's user callback while a connection page connects: asks
// the administrator for proxy credentials in the "ProxyAuth" window over
// the page, and keeps them per proxy below the current user's product key
// ("ProxySettings\" + proxy key): the bool "StorePassword" in the plain
// storage, the text "user;password" (the password only when it is to be
// kept) as the unnamed value in the encrypted storage. The three operations
// are called on network threads and run on the GUI thread.
#pragma once

#include <inetservice/iuserproxyauthcallback.h>

#include <boost/shared_ptr.hpp>

namespace framework {
namespace ui {
class IView;
} // namespace ui
} // namespace framework

namespace ui {
namespace actions {

// `parentView` must not be empty, and the environment service must give an
// encrypted user settings storage (preconditions).
boost::shared_ptr<framework::services::IUserProxyAuthCallback>
CreateUserProxyAuthCallbackAction(const boost::shared_ptr<framework::ui::IView>& parentView);

} // namespace actions
} // namespace ui
