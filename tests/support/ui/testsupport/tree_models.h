// The pages' list models for a test: while an object of this class lives,
// framework::ui::CreateTreeModel makes the widgets layer's TreeModelBase, as
// it does after the GUI start. For the tests of view models, whose own
// sources cannot include the widgets layer.
#pragma once

#include <framework/ui/base/itree_model.h>

namespace testsupport {

class ScopedTreeModels
{
public:
    ScopedTreeModels();
    ~ScopedTreeModels();
    ScopedTreeModels(const ScopedTreeModels&) = delete;
    ScopedTreeModels& operator=(const ScopedTreeModels&) = delete;

private:
    framework::ui::TreeModelFactory m_previous;
};

} // namespace testsupport
