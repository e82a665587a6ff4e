// A tree view column's visibility and its header's stretch-last-section
// setting as bindable properties, so that a page binds a view-model flag to
// them with an ordinary property binding. A child of its tree view. GUI
// thread.
#pragma once

#include <QObject>
#include <QPointer>

class QHeaderView;
class QTreeView;

namespace framework {
namespace scriptengine {
namespace treemodel {

class ColumnPropertyUpdater : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool IsVisible READ GetIsVisible WRITE SetIsVisible NOTIFY IsVisibleChanged)
    Q_PROPERTY(bool StretchLastSection READ GetStretchLastSection WRITE SetStretchLastSection NOTIFY
                   StretchLastSectionChanged)
public:
    // Requires the tree ("treeObject") and its header.
    ColumnPropertyUpdater(QTreeView* treeObject, int column, QObject* parent);

signals:
    void IsVisibleChanged();
    void StretchLastSectionChanged(bool);
    void HideColumnSignal(int index);
    void ShowColumnSignal(int index);

public slots:
    void SetIsVisible(bool value);
    bool GetIsVisible();
    void SetStretchLastSection(bool value);
    bool GetStretchLastSection();

private:
    QPointer<QTreeView> m_treeObject;
    // The tree's header, guarded on its own: while the tree is destroyed it
    // deletes its header before its other children, and its header()
    // answers the freed header until the tree itself is gone.
    QPointer<QHeaderView> m_header;
    int m_column;
    bool m_visible = true;
    bool m_stretchLastSection;
};

} // namespace treemodel
} // namespace scriptengine
} // namespace framework
