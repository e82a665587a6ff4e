/*
 * Forwards the list-model interface to a TreeModelBase that each adapter creates for itself. Calls
 * on rows and selection pass through one accessor that checks the model first, while two getters
 * hand out the pointer as it is. The adapter never deletes its model: the model is a child of the
 * parent given at creation, so it can go before the adapter does. A small factory makes the
 * adapters on request.
 */
#include "framework/ui/treemodel/tree_list_model.h"

#include "framework/ui/treemodel/tree_model_base.h"

#include <pyx/exceptions.h>

#include <QPointer>

#include <boost/make_shared.hpp>

namespace framework {
namespace ui {

namespace {

class TreeListModel final : public IListModel
{
public:
    explicit TreeListModel(QObject* parent) : m_model(new TreeModelBase(nullptr, nullptr, parent))
    {
    }

    // Null once the model is destroyed, unlike the forwarding calls, which throw then.
    QObject* GetObject() const override { return m_model.data(); }
    TreeModelBase* GetTreeModel() const override { return m_model.data(); }
    void SetRootData(QObject* rootData) override { Model().SetRootData(rootData); }
    QObject* GetData(const QModelIndex& index) const override { return Model().GetData(index); }
    QModelIndex Index(int row, int column, const QModelIndex& parent) const override
    {
        return Model().index(row, column, parent);
    }
    int RowCount(const QModelIndex& parent) const override { return Model().rowCount(parent); }
    QModelIndex AppendData(QObject* data, const QModelIndex& parent) override
    {
        return Model().AppendData(data, parent);
    }
    void ReplaceData(const QModelIndex& index, QObject* data) override
    {
        Model().ReplaceData(index, data);
    }
    void RemoveSelectedItems() override { Model().RemoveSelectedRows(); }
    QModelIndexList GetSelectedIndexes() const override { return Model().GetSelectedIndexes(); }
    QModelIndex GetCurrentIndex() const override { return Model().GetCurrentIndex(); }

private:
    // Turns a call after the model's destruction into an exception instead of a null dereference.
    TreeModelBase& Model() const
    {
        if (m_model.isNull())
            throw pyx::CheckFailedException(__FILE__, __LINE__)
                << "ListModel: the tree model is gone";
        return *m_model;
    }

    QPointer<TreeModelBase> m_model;
};

class TreeListModelFactory final : public IListModelFactory
{
public:
    std::unique_ptr<IListModel> Create(QObject* parent) override
    {
        return std::unique_ptr<IListModel>(new TreeListModel(parent));
    }
};

} // namespace

boost::shared_ptr<IListModelFactory> MakeTreeListModelFactory()
{
    return boost::make_shared<TreeListModelFactory>();
}

} // namespace ui
} // namespace framework
