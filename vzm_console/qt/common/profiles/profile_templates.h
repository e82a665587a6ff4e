// The child-dialog step of editing a part of a page's settings: the clone
// of the edited profile travels to the child window inside creation
// parameters; the page copies it back with framework::UpdateProfile only
// when the window was accepted and the clone differs.
#pragma once

#include <framework/profile/profile.h>
#include <framework/ui/base/creation_parameters.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

namespace framework {

// New creation parameters holding `profile` (as an untyped profile), with
// empty maps.
template <class T>
boost::shared_ptr<ui::CreationParameters>
MakeCreationParameters(const boost::shared_ptr<CProfile<T>>& profile)
{
    return boost::make_shared<ui::CreationParameters>(boost::shared_ptr<Profile>(profile));
}

} // namespace framework
