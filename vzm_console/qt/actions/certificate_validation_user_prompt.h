// The interactive validity logic for the integration server's certificate:
// the validator's thread asks, the warning window opens modally over the
// connection page on the GUI thread, and the administrator's verdict goes
// back to the waiting thread. Cancel (GUI thread) makes every later question
// answer Cancel and withdraws a question the GUI thread has not started; a
// window already on screen runs to its answer.
#pragma once

#include <certificatevaliditylogic.h>

#include <boost/shared_ptr.hpp>

namespace framework {
namespace ui {
class IView;
} // namespace ui
} // namespace framework

namespace ui {
namespace actions {

// A new prompt over `parentView`, which it keeps only weakly.
boost::shared_ptr<services::ICertificateValidityLogic>
CreateCertificateValidationUserPrompt(const boost::shared_ptr<framework::ui::IView>& parentView);

} // namespace actions
} // namespace ui
