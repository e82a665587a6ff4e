// The connection pages' prompts as the GUI start installs them
// (qt/common/viewmodel/connection_prompts.h): the certificate warning of
// CreateCertificateValidationUserPrompt, and the proxy-credentials window of
// CreateUserProxyAuthCallbackAction made the process-wide proxy service's
// callback.
#pragma once

#include <qt/common/viewmodel/connection_prompts.h>

namespace ui {
namespace actions {

boost::shared_ptr<IConnectionPrompts> MakeConnectionPrompts();

} // namespace actions
} // namespace ui
