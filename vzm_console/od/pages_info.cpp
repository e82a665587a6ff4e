/*
 * Pages live in one flat vector and groups refer to them by position, so those positions hold only
 * because pages are appended and both lists are cleared together.
 */
#include "pages_info.h"

namespace framework {

void PagesInfo::AddGroup(const std::u16string& name, bool bold, bool boldPages, bool expanded)
{
    PageGroup group;
    group.m_name = name;
    group.m_bold = bold;
    group.m_boldPages = boldPages;
    group.m_expanded = expanded;
    m_groups.push_back(std::move(group));
}

void PagesInfo::AddPageInfo(const PageInfo& page)
{
    m_pages.push_back(page);
    // With two pages already listed, the third is recorded as 2.
    if (!m_groups.empty())
        m_groups.back().m_indexes.push_back(static_cast<int32_t>(m_pages.size() - 1));
}

const PageInfo* PagesInfo::GetPageInfo(long index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_pages.size())
        return nullptr;
    return &m_pages[static_cast<size_t>(index)];
}

void PagesInfo::Clear()
{
    m_pages.clear();
    m_groups.clear();
}

} // namespace framework
