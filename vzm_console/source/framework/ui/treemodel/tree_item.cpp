#include "framework/ui/treemodel/tree_item.h"

namespace framework {
namespace ui {

TreeItem::TreeItem(TreeItem* parent, QObject* data) : m_data(data), m_parent(parent) {}

TreeItem::~TreeItem()
{
    m_destroying = true;
    qDeleteAll(m_children);
    m_children.clear();
    // A row object that is a QObject child of its parent row's object goes
    // when that one is disposed of, still deferred. A deferred deletion of
    // its own as well would make Qt search its posted events for each such
    // object when the parent deletes it first: quadratic in a big tree.
    QObject* data = m_data.data();
    if (data != nullptr && m_parent != nullptr && m_parent->m_destroying &&
        data->parent() != nullptr && data->parent() == m_parent->m_data.data())
        m_data.clear();
    else
        DisposeData();
}

TreeItem* TreeItem::Child(int row) const
{
    return row >= 0 && row < m_children.size() ? m_children.at(row) : nullptr;
}

int TreeItem::Row() const
{
    return m_parent != nullptr ? m_parent->m_children.indexOf(const_cast<TreeItem*>(this)) : 0;
}

void TreeItem::SetData(QObject* data)
{
    if (m_data.data() == data)
        return;
    DisposeData();
    m_data = data;
}

void TreeItem::DisposeData()
{
    if (QObject* data = m_data.data())
        data->deleteLater();
    m_data.clear();
}

bool TreeItem::InsertChildren(int row, int count)
{
    if (row < 0 || row > m_children.size() || count < 0)
        return false;
    for (int i = 0; i < count; ++i)
        m_children.insert(row, new TreeItem(this));
    return true;
}

bool TreeItem::RemoveChildren(int row, int count)
{
    if (row < 0 || count < 0 || row + count > m_children.size())
        return false;
    // One erase for the whole run: taking the rows one by one shifted the
    // rest of the list once per row.
    const auto first = m_children.begin() + row;
    const auto last = first + count;
    qDeleteAll(first, last);
    m_children.erase(first, last);
    return true;
}

void TreeItem::MoveChildren(int from, int count, int to)
{
    QList<TreeItem*> block = m_children.mid(from, count);
    for (int i = 0; i < count; ++i)
        m_children.removeAt(from);
    const int at = to > from ? to - count : to;
    for (int i = 0; i < count; ++i)
        m_children.insert(at + i, block.at(i));
}

TreeItem* TreeItem::SetChild(int row, TreeItem* child)
{
    TreeItem* previous = m_children.at(row);
    m_children[row] = child;
    return previous;
}

void TreeItem::SwapChildren(int first, int second)
{
    m_children.swapItemsAt(first, second);
}

} // namespace ui
} // namespace framework
