/*
 * Routes model creation through a replaceable factory slot and finds faces in a map of raw
 * pointers that Enter fills and Leave empties.
 */
#include "framework/ui/base/itree_model.h"

#include "framework/ui/base/factory_slot.h"

#include <unordered_map>

namespace framework {
namespace ui {

namespace {

using Slot = FactorySlot<ITreeModel>;

// GUI thread only, as the models are.
std::unordered_map<TreeModelBase*, ITreeModel*>& Faces()
{
    static std::unordered_map<TreeModelBase*, ITreeModel*> faces;
    return faces;
}

} // namespace

ITreeModel* CreateTreeModel(QObject* parent)
{
    return Slot::Create("CreateTreeModel", parent);
}

TreeModelFactory SetTreeModelFactory(TreeModelFactory factory)
{
    return Slot::Install(factory);
}

ITreeModel* GetTreeModelFace(TreeModelBase* model)
{
    // Uses find, since operator[] would add a null entry for an unknown model.
    const auto found = Faces().find(model);
    return found == Faces().end() ? nullptr : found->second;
}

void EnterTreeModelFace(TreeModelBase* model, ITreeModel* face)
{
    Faces()[model] = face;
}

void LeaveTreeModelFace(TreeModelBase* model)
{
    // Without this step a lookup would go on returning the face of a destroyed model; erasing one
    // that was not entered does nothing.
    Faces().erase(model);
}

} // namespace ui
} // namespace framework
