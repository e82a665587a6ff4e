// The child-dialog step of editing a part of a page's settings: the clone
// of the edited profile travels to the child window inside creation
// parameters; the page copies it back with framework::UpdateProfile only
// when the window was accepted and the clone differs. GUI thread only.
#pragma once

#include <framework/profile/profile.h>
#include <framework/ui/base/base_view_model.h>
#include <framework/ui/base/creation_parameters.h>
#include <pyx/contracts.h>

#include <QString>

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

// How a child-dialog edit ended: the window's result, and whether the
// edited profile took the clone's state.
struct ChildDialogEdit
{
    ui::DialogResult::Type result = ui::DialogResult::Failed;
    bool updated = false;
};

// Edits `edited` (required) in the modal window `windowId` over `page`'s
// view. `shower` is the view model that shows that part of the settings
// (the page itself or one of its children): it first syncs what it shows
// into `edited`. The window gets a clone of `edited`, with the page's
// read-only state as its property "IsReadOnly", and edits the clone only.
// An accepted window whose clone differs is copied back into `edited`'s
// current state, and `shower` then refreshes from it; Rejected and Failed
// leave `edited` as it was. A window that cannot be opened answers Failed
// (DoModalDialog traces it); other failures, before the window or while
// copying back, reach the caller, which names its page and action in the
// trace.
template <class T>
ChildDialogEdit EditInChildDialog(ui::BaseViewModel& page, ui::BaseViewModel& shower,
                                  const boost::shared_ptr<CProfile<T>>& edited,
                                  const QString& windowId)
{
    CONTRACT_REQUIRE_NOT_NULL(edited);
    shower.OnSyncData();
    const boost::shared_ptr<CProfile<T>> clone = CloneProfile<T>(edited);
    const boost::shared_ptr<ui::CreationParameters> parameters = MakeCreationParameters<T>(clone);
    parameters->SetProperty(QStringLiteral("IsReadOnly"), page.GetIsReadOnly());
    ChildDialogEdit edit;
    edit.result = page.DoModalDialog(windowId, parameters);
    if (edit.result != ui::DialogResult::Accepted)
        return edit;
    edit.updated = UpdateProfile<T>(clone, edited);
    if (edit.updated)
        shower.OnUpdateData();
    return edit;
}

} // namespace framework
