#include "treemodel/columnpropertyupdater/column_property_updater.h"

#include <pyx/contracts.h>

#include <QHeaderView>
#include <QTreeView>

namespace framework {
namespace scriptengine {
namespace treemodel {

ColumnPropertyUpdater::ColumnPropertyUpdater(QTreeView* treeObject, int column, QObject* parent)
    : QObject(parent), m_treeObject(CONTRACT_REQUIRE_NOT_NULL(treeObject)), m_column(column)
{
    m_header = CONTRACT_REQUIRE_NOT_NULL(m_treeObject->header());
    m_stretchLastSection = m_header->stretchLastSection();
    CONTRACT_INVARIANT(connect(this, &ColumnPropertyUpdater::ShowColumnSignal, treeObject,
                               &QTreeView::showColumn));
    CONTRACT_INVARIANT(connect(this, &ColumnPropertyUpdater::HideColumnSignal, treeObject,
                               &QTreeView::hideColumn));
}

void ColumnPropertyUpdater::SetIsVisible(bool value)
{
    if (value == m_visible)
        return;
    m_visible = value;
    emit IsVisibleChanged();
    // The tree's column slots work on its header: once the header is gone
    // the tree is being destroyed and has no columns to show or hide.
    if (!m_header)
        return;
    if (m_visible)
        emit ShowColumnSignal(m_column);
    else
        emit HideColumnSignal(m_column);
}

bool ColumnPropertyUpdater::GetIsVisible()
{
    return m_visible;
}

void ColumnPropertyUpdater::SetStretchLastSection(bool value)
{
    if (value == m_stretchLastSection)
        return;
    m_stretchLastSection = value;
    emit StretchLastSectionChanged(value);
    if (m_header)
        m_header->setStretchLastSection(value);
}

bool ColumnPropertyUpdater::GetStretchLastSection()
{
    return m_stretchLastSection;
}

} // namespace treemodel
} // namespace scriptengine
} // namespace framework
