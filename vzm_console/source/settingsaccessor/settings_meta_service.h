// Which settings paths the pages must show read-only: those a policy above
// locks and those the user's access rights do not let change, and whether
// the whole settings object is read-only for the user.
//
// A path is read-only when its segments (split at ".", "/" or "\", runs of
// separators counting as one) are the last segments of a stored path,
// compared exactly. One service is built per configured policy or task;
// each configurator keeps its own and makes it current while one of its
// pages is selected, so that page scripts ("global.Meta") see the locks of
// their own configurator. GUI thread only; the current pointer has no lock.
#pragma once

#include <framework/idisposable.h>
#include <framework/profile/fields.h>

#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <string_view>

namespace services {

class ISettingsMetaService : public framework::IDisposable
{
public:
    virtual bool IsReadOnly(const pyx::string16_t& path) = 0;
    virtual bool GetIsRbackReadonly() = 0;
};

using SettingsMetaServicePtr = boost::shared_ptr<ISettingsMetaService>;

// A new service over both lists and the flag, made current; also returned,
// so that its configurator can make it current again later.
SettingsMetaServicePtr CreateSettingsMetaService(const framework::FieldPathList& locked,
                                                 const framework::FieldPathList& rbacReadonly,
                                                 bool rbacFlag);
// The current service; empty before the first creation and after freeing.
SettingsMetaServicePtr GetSettingsMetaService();
// Makes `service` current (an empty pointer: none).
void SetCurrentSettingsMetaService(const SettingsMetaServicePtr& service);
// Called by the plug-in's teardown.
void FreeSettingsMetaService();

namespace detail {

// Segments compare by their UTF-16 code units (case-sensitive); any type
// with data() and size() takes part, so that look-ups need no copies.
struct SegmentLess
{
    using is_transparent = void;
    template <class A, class B> bool operator()(const A& a, const B& b) const
    {
        return std::u16string_view(a.data(), a.size()) < std::u16string_view(b.data(), b.size());
    }
};

// One node of the tree of stored paths, entered from the last segment.
template <class String> class PathSearcherItem
{
public:
    virtual ~PathSearcherItem() = default;

    PathSearcherItem& Add(std::u16string_view segment)
    {
        auto found = m_children.find(segment);
        if (found == m_children.end())
            found = m_children
                        .emplace(String(segment.data(), segment.size()),
                                 std::make_unique<PathSearcherItem>())
                        .first;
        return *found->second;
    }
    const PathSearcherItem* Find(std::u16string_view segment) const
    {
        const auto found = m_children.find(segment);
        return found == m_children.end() ? nullptr : found->second.get();
    }

private:
    std::map<String, std::unique_ptr<PathSearcherItem>, SegmentLess> m_children;
};

// Calls `visit` with each segment of `path` from the last to the first;
// stops and answers false as soon as `visit` does.
template <class Visit> bool ForEachSegmentFromLast(std::u16string_view path, Visit&& visit)
{
    const auto isSeparator = [](char16_t c) { return c == u'.' || c == u'/' || c == u'\\'; };
    size_t end = path.size();
    while (true) {
        size_t begin = end;
        while (begin > 0 && !isSeparator(path[begin - 1]))
            --begin;
        if (!visit(path.substr(begin, end - begin)))
            return false;
        if (begin == 0)
            return true;
        // A run of separators is one.
        end = begin - 1;
        while (end > 0 && isSeparator(path[end - 1]))
            --end;
    }
}

} // namespace detail
} // namespace services
