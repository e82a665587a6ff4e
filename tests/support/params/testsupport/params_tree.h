// Reading and changing the parameter trees of the policy files a sheet
// writes, for the tests and benchmarks that look into them.
#pragma once

#include <console/vdpar.h>

#include <initializer_list>

namespace testsupport {

// The container below `path`, each level entered through its "VDPRSS_Val"
// when it has one; the tree's own containers, not copies.
inline VDSTD::CAutoPtr<VDPAR::Params> Enter(VDPAR::Params* root,
                                            std::initializer_list<const char16_t*> path)
{
    VDSTD::CAutoPtr<VDPAR::Params> current;
    VDPAR::Params* at = root;
    for (const char16_t* name : path) {
        VDSTD::CAutoPtr<VDPAR::Value> value(at->GetValue(name));
        current = VDSTD::CAutoPtr<VDPAR::Params>(value->GetParams());
        VDPAR::Value* inner = nullptr;
        if (current->TryGetValue(u"VDPRSS_Val", &inner)) {
            VDSTD::CAutoPtr<VDPAR::Value> held(inner);
            if (held->GetType() == VDPAR::Value::PARAMS_T)
                current = VDSTD::CAutoPtr<VDPAR::Params>(held->GetParams());
        }
        at = current.get();
    }
    return current;
}

// A plain member of a container.
inline VDSTD::CAutoPtr<VDPAR::Value> Member(VDPAR::Params* container, const char16_t* name)
{
    return VDSTD::CAutoPtr<VDPAR::Value>(container->GetValue(name));
}

} // namespace testsupport
