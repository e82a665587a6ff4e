#include "settings_meta_service.h"

#include <base_services.h>
#include <pyx/trace.h>

#include <boost/make_shared.hpp>

namespace services {

namespace {

class SettingsMetaService : public ISettingsMetaService
{
public:
    SettingsMetaService(const framework::FieldPathList& locked,
                        const framework::FieldPathList& rbacReadonly, bool rbacFlag)
        : m_rbacReadonly(rbacFlag)
    {
        pyx::ITracer* tracer = GetTracer();
        for (const pyx::string16_t& path : rbacReadonly)
            pyx::detail::TraceLine(tracer, pyx::trace_level::Detail, "UI\t",
                                   "SettingsMetaService: Add Rbac Readonly: ", path);
        for (const pyx::string16_t& path : rbacReadonly)
            Add(path);
        for (const pyx::string16_t& path : locked)
            pyx::detail::TraceLine(tracer, pyx::trace_level::Detail, "UI\t",
                                   "SettingsMetaService: Add Locked: ", path);
        for (const pyx::string16_t& path : locked)
            Add(path);
    }

    bool IsReadOnly(const pyx::string16_t& path) override
    {
        if (!m_root)
            return false;
        const Item* node = m_root.get();
        return detail::ForEachSegmentFromLast(std::u16string_view(path.data(), path.size()),
                                              [&](std::u16string_view segment) {
                                                  node = node->Find(segment);
                                                  return node != nullptr;
                                              });
    }
    bool GetIsRbackReadonly() override { return m_rbacReadonly; }

private:
    using Item = detail::PathSearcherItem<pyx::string16_t>;

    void Add(const pyx::string16_t& path)
    {
        if (!m_root)
            m_root = std::make_unique<Item>();
        Item* node = m_root.get();
        detail::ForEachSegmentFromLast(std::u16string_view(path.data(), path.size()),
                                       [&](std::u16string_view segment) {
                                           node = &node->Add(segment);
                                           return true;
                                       });
    }

    std::unique_ptr<Item> m_root;
    bool m_rbacReadonly;
};

SettingsMetaServicePtr g_current;

} // namespace

SettingsMetaServicePtr CreateSettingsMetaService(const framework::FieldPathList& locked,
                                                 const framework::FieldPathList& rbacReadonly,
                                                 bool rbacFlag)
{
    SettingsMetaServicePtr service =
        boost::make_shared<SettingsMetaService>(locked, rbacReadonly, rbacFlag);
    g_current = service;
    return service;
}

SettingsMetaServicePtr GetSettingsMetaService()
{
    return g_current;
}

void SetCurrentSettingsMetaService(const SettingsMetaServicePtr& service)
{
    g_current = service;
}

void FreeSettingsMetaService()
{
    g_current.reset();
}

} // namespace services
