// The page list of a pages controller: the pages the console shows, in
// order, each with the window that implements it, its title, subtitle and
// help topic, and the groups the property sheet nests them in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace framework {

struct PageInfo
{
    // Text ids in the controller's localizer scope.
    std::u16string m_titleId;
    std::u16string m_subTitleId;
    // The view manager's window id.
    std::string m_windowId;
    // 0 for the notice pages, which have no help topic.
    int32_t m_helpId = 0;
};

struct PageGroup
{
    // A text id in the controller's scope; empty for a group without name.
    std::u16string m_name;
    bool m_bold = false;
    bool m_boldPages = false;
    bool m_expanded = true;
    // Positions in the page vector, in order.
    std::vector<int32_t> m_indexes;
};

class PagesInfo
{
public:
    // A group without pages; the pages added after it belong to it.
    void AddGroup(const std::u16string& name, bool bold = false, bool boldPages = false,
                  bool expanded = true);
    // Appends the page, to the last group when there is one.
    void AddPageInfo(const PageInfo& page);
    // Null when `index` is not a page's.
    const PageInfo* GetPageInfo(long index) const;
    long GetPageCount() const { return static_cast<long>(m_pages.size()); }
    const std::vector<PageGroup>& GetGroups() const { return m_groups; }
    // Back to no pages and no groups.
    void Clear();

private:
    std::vector<PageInfo> m_pages;
    std::vector<PageGroup> m_groups;
};

} // namespace framework
