// The list model of a page as QtCore-only code reaches it: the pages' view
// models own a framework::ui::TreeModelBase, whose class needs QtWidgets,
// through this face, which needs QtCore alone. TreeModelBase implements it;
// CreateTreeModel makes one through the factory that the widgets layer
// installs at GUI start (tests install it too). GUI thread only.
#pragma once

#include <QAbstractItemModel>
#include <QModelIndex>
#include <QModelIndexList>

#include <functional>

class QObject;

namespace framework {
namespace ui {

class TreeModelBase;

class ITreeModel
{
public:
    // The model itself: the object that forms and scripts bind.
    virtual QAbstractItemModel* GetItemModel() = 0;
    virtual TreeModelBase* GetTreeModel() = 0;

    // The operations of TreeModelBase under the same names.
    virtual void SetRootData(QObject* rootData) = 0;
    virtual QObject* GetData(const QModelIndex& index) const = 0;
    virtual QModelIndex AppendData(QObject* data, const QModelIndex& parent) = 0;
    virtual QModelIndex InsertData(QObject* data, int row, const QModelIndex& parent) = 0;
    virtual void ReplaceData(const QModelIndex& index, QObject* data) = 0;
    virtual void ResetModel() = 0;
    virtual QModelIndexList GetSelectedIndexes() const = 0;
    virtual QModelIndex GetCurrentIndex() const = 0;
    virtual bool SetCurrentIndex(const QModelIndex& index) = 0;
    virtual void RemoveSelectedRows() = 0;
    virtual bool EditNewItem(QObject* data) = 0;
    virtual bool EditCurrentItem() = 0;
    virtual bool GetIsReadOnly() = 0;
    virtual void SetIsReadOnly(bool value) = 0;
    virtual bool GetIsAddEnabled() = 0;
    virtual void SetIsAddEnabled(bool value) = 0;
    virtual bool GetIsEditEnabled() = 0;
    virtual void SetIsEditEnabled(bool value) = 0;
    virtual bool GetIsViewEnabled() = 0;
    virtual void SetIsViewEnabled(bool value) = 0;
    virtual bool GetIsRemoveEnabled() = 0;
    virtual void SetIsRemoveEnabled(bool value) = 0;
    // Runs `build` inside one model reset: the rows it inserts, removes or
    // replaces are not announced one by one, and attached views read the
    // finished tree once when the reset ends (also when `build` throws; the
    // exception then reaches the caller). TreeModelBase withholds the
    // announcements; a face that cannot announces them and resets after.
    virtual void BuildInReset(const std::function<void()>& build)
    {
        try {
            build();
        } catch (...) {
            ResetModel();
            throw;
        }
        ResetModel();
    }

protected:
    ~ITreeModel() = default;
};

using TreeModelFactory = ITreeModel* (*)(QObject* parent);

// A new list model (a TreeModelBase with a plain root object and no filter)
// from the installed factory, owned by `parent` (may be null: the caller
// owns it then); never null. Throws pyx::CheckFailedException when no
// factory is installed.
ITreeModel* CreateTreeModel(QObject* parent);
// Installs `factory` (null: none) and answers the one installed before.
TreeModelFactory SetTreeModelFactory(TreeModelFactory factory);

// The face of a live TreeModelBase, for QtCore-only code that is handed the
// class pointer; null for null or a model that is gone. Every TreeModelBase
// enters itself while it lives.
ITreeModel* GetTreeModelFace(TreeModelBase* model);
void EnterTreeModelFace(TreeModelBase* model, ITreeModel* face);
void LeaveTreeModelFace(TreeModelBase* model);

} // namespace ui
} // namespace framework
