// The pages' item models installed as one object: while a PageModels lives,
// the QtCore-only faces make the real models (framework::ui::CreateTreeModel
// the widgets layer's TreeModelBase, ui::CreateVmListTreeModel,
// ui::CreateOdsNodesTreeModel and ui::CreateSvmPropBlockedIpListTreeModel
// this layer's models); destroying it puts back what each face had before
// (nothing, at the GUI start). The plug-in's GUI start makes one with the
// view manager and destroys it with the view manager; tests hold one through
// testsupport::ScopedPageModels. GUI thread only, as the faces are.
//
// A new page model is one line in the list of the constructor.
#pragma once

#include <functional>
#include <vector>

namespace ui {

class PageModels
{
public:
    // Installs every factory; throws std::bad_alloc, with nothing left
    // installed, when memory runs out.
    PageModels();
    ~PageModels();
    PageModels(const PageModels&) = delete;
    PageModels& operator=(const PageModels&) = delete;

private:
    // Installs `factory` through `set` and keeps what puts the earlier one
    // back.
    template <class Factory> void Install(Factory (*set)(Factory), Factory factory);
    void Restore() noexcept;

    // In installation order; undone from the back.
    std::vector<std::function<void()>> m_restores;
};

} // namespace ui
