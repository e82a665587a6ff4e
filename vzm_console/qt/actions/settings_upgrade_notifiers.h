// What a policy's or a scan task's pages tell the administrator after their
// stored settings were upgraded on reading: the corrections made, and (for
// a policy) that the stored reputation-network agreements do not fit this
// release. Query arms the warning windows and a change flag for the next
// selection of one of the controller's pages, so that the upgraded settings
// are saved on apply; Check only tells whether a warning applies. GUI
// thread.
#pragma once

#include <qt/actions/one_time_actions.h>

#include <events/ieventsprocessingservice.h>
#include <framework/idisposable.h>
#include <framework/profile/profile.h>

#include <pyx/results.h>
#include <pyx/string.h>

#include <vzm_external_schema/product_info.h>

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace ui {
namespace actions {

class IQueryAction : public framework::IDisposable
{
public:
    // Arms what applies; true when something was armed.
    virtual bool Query() = 0;
};

class ICheckAction : public framework::IDisposable
{
public:
    virtual bool Check() = 0;
};

using Warnings = std::vector<pyx::types::string16_t>;
using ProductNames = std::vector<vzm::product_info::LocalizedProductName>;

// `profile` must be a policy profile (precondition). `isMyPage` limits the
// armed actions to the controller's own pages (empty: any page).
boost::shared_ptr<IQueryAction> CreatePolicySettingsUpgradeNotifier(
    const boost::shared_ptr<framework::services::IEventDispatcher>& dispatcher,
    const boost::shared_ptr<framework::Profile>& profile, const Warnings& warnings,
    PageFilter isMyPage = PageFilter());

// `savedNames`: the names of the release that saved the task.
boost::shared_ptr<IQueryAction> CreateTaskSettingsUpgradeNotifier(
    const boost::shared_ptr<framework::services::IEventDispatcher>& dispatcher,
    const ProductNames& savedNames, const Warnings& warnings, PageFilter isMyPage = PageFilter());

// This release's names, one per interface language.
void GetCurrentProductInfo(ProductNames& names);
// The name of the first entry whose language is `lang` exactly: 0, or
// 0x8000004C with `name` untouched.
pyx::result_t FindProductName(const ProductNames& names, const std::string& lang,
                              pyx::types::string16_t& name);

namespace detail {
// The name of the release of this release's reputation-network agreements,
// for the current language. Throws the invariant failure without the
// reputation-network info provider.
pyx::types::string16_t GetCurrentNMRAgreementProductName();
} // namespace detail

} // namespace actions
} // namespace ui
