// The view manager a page's benchmark makes its windows with, started as the
// plug-in starts it: the script engine with the common and the pages'
// scripts, the scriptable enums, windows made from forms, and one view model
// factory under its id. Undone in reverse order.
#pragma once

#include <framework/ui/base/iview_manager.h>
#include <framework/ui/base/view_model_registry.h>
#include <framework/ui/view_creation.h>
#include <framework/ui/view_manager.h>
#include <framework/ui/views/form_view_creation.h>
#include <qt/scriptableenums/register_scriptable_enums.h>
#include <scriptengineservice/script_engine_service.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <string>

namespace benchsupport {

class OnePageViews
{
public:
    OnePageViews(const std::string& id,
                 const boost::shared_ptr<framework::ui::IViewModelFactory>& factory,
                 const std::u16string& mainIni)
    {
        namespace fs = framework::services;
        auto engine = fs::InitScriptEngineService();
        engine->AddScript("/decl/common/scripts/common_script.js");
        engine->AddScript("/decl/scripts/");
        framework::ui::RegisterScriptableEnums();
        m_previousCreation =
            framework::ui::SetViewCreation(boost::make_shared<framework::ui::FormViewCreation>());
        auto registry = boost::make_shared<framework::ui::ViewModelRegistry>();
        registry->RegisterFactory(id, factory);
        fs::InitViewManager(registry, mainIni);
    }
    ~OnePageViews()
    {
        framework::services::FreeViewManager();
        framework::ui::SetViewCreation(m_previousCreation);
        framework::services::FreeScriptEngineService();
    }
    OnePageViews(const OnePageViews&) = delete;
    OnePageViews& operator=(const OnePageViews&) = delete;

private:
    boost::shared_ptr<framework::ui::IViewCreation> m_previousCreation;
};

} // namespace benchsupport
