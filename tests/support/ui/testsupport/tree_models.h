// The pages' item models for a test: while a ScopedPageModels lives, the
// pages' QtCore-only faces make the real models, as they do after the GUI
// start (framework::ui::CreateTreeModel the widgets layer's TreeModelBase,
// and each page's own model through its face), installed by the same
// object the GUI start makes (ui::PageModels). For the tests and benchmarks
// of view models, whose own sources cannot include the widgets layer or the
// page models' layer. And the columns that the pages' scripts set up.
#pragma once

#include <framework/ui/base/itree_model.h>

#include <memory>

namespace ui {
class PageModels;
} // namespace ui

namespace testsupport {

class ScopedPageModels
{
public:
    ScopedPageModels();
    ~ScopedPageModels();
    ScopedPageModels(const ScopedPageModels&) = delete;
    ScopedPageModels& operator=(const ScopedPageModels&) = delete;

private:
    std::unique_ptr<ui::PageModels> m_models;
};

// Adds a column to `model` that shows the rows' property `property` (the
// pages' scripts set their columns up so; the tests of view models, whose
// sources cannot reach the widgets layer, do it here).
void AddPropertyColumn(framework::ui::TreeModelBase* model, const char* property);
// Adds the column of the scan scope's trees as their scripts set it up:
// the rows' "name" for display, their "selection" read and written for the
// check-state role, checkable.
void AddSelectionColumn(framework::ui::TreeModelBase* model);

} // namespace testsupport
