// One node of a tree model: the row's data object and its child rows. An
// item owns its children; the data object is only disposed of (deferred
// deletion), never deleted at once, and the item's guard reads null once
// someone else destroyed it. When a subtree goes, a row object that is a
// QObject child of its parent row's object goes with that one. Not a QObject; GUI thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

namespace framework {
namespace ui {

class TreeItem
{
public:
    explicit TreeItem(TreeItem* parent = nullptr, QObject* data = nullptr);
    // Destroys the children first, then disposes of the data object.
    ~TreeItem();
    TreeItem(const TreeItem&) = delete;
    TreeItem& operator=(const TreeItem&) = delete;

    TreeItem* Parent() const { return m_parent; }
    TreeItem* Child(int row) const;
    int ChildCount() const { return m_children.size(); }
    // The position among the parent's children; 0 for the root.
    int Row() const;

    QObject* Data() const { return m_data.data(); }
    // Takes `data`, disposing of a different previous object.
    void SetData(QObject* data);
    // Forgets the data object without disposing of it.
    void ReleaseData() { m_data.clear(); }
    // Disposes of the data object (deferred deletion) and clears the guard.
    void DisposeData();

    // `count` empty children at `row` (0 <= row <= child count).
    bool InsertChildren(int row, int count);
    // Destroys `count` children at `row` (row >= 0, row + count <= count).
    bool RemoveChildren(int row, int count);
    // Puts the `count` children at `from` before the child that stands at
    // `to` (in the numbering before the move); the others keep their order.
    void MoveChildren(int from, int count, int to);
    // Replaces the child pointer at `row` without destroying the previous
    // child, and answers it.
    TreeItem* SetChild(int row, TreeItem* child);
    void SwapChildren(int first, int second);

private:
    QList<TreeItem*> m_children;
    QPointer<QObject> m_data;
    TreeItem* m_parent;
    bool m_destroying = false; // its children go with it
};

} // namespace ui
} // namespace framework
