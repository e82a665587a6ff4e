// The one script engine of the process and what lives as long as it: the
// enum meta-objects registered for scripts, the script files every form
// loads and the named objects every form's scripts see. It processes a
// loaded form's widget tree: publishes the view, the view model and the
// named objects, loads the scripts and applies the widgets' dynamic
// properties "stylesheetpath", "loc", "tt", "helpid" and "initscript".
// GUI thread.
#pragma once

#include <framework/idisposable.h>

#include <boost/shared_ptr.hpp>

class QObject;
class QScriptEngine;
struct QMetaObject;

namespace framework {
namespace services {

class IScriptEngineService : public IDisposable
{
public:
    // Processes the tree of `root` for `view` and `viewModel` (may be null).
    virtual void ScriptWidgetRecursive(QObject* view, QObject* viewModel, QObject* root) = 0;
    // True while ScriptWidgetRecursive runs.
    virtual bool IsProcessing() = 0;
    // Makes the enums of `metaObject` visible to every script as `name`;
    // null or empty arguments are ignored. Values of its enumerations
    // (int-sized, named `name`::<enum> in signatures; flags types apart)
    // pass to and from slots and properties as numbers.
    virtual void RegisterMetaObject(const QMetaObject* metaObject, const char* name) = 0;
    // A script file or folder ("*.js" in name order) that every run loads.
    virtual void AddScript(const char* scriptPath) = 0;
    // An object every run publishes under the dotted `name`. A destroyed
    // object is published as null.
    virtual void AddContextObject(const char* name, QObject* object) = 0;
};

// Creates the process-wide service; a second creation is the invariant
// failure on "g_scriptEngineRef".
boost::shared_ptr<IScriptEngineService> InitScriptEngineService();
// The process-wide service; empty before InitScriptEngineService and after
// FreeScriptEngineService.
boost::shared_ptr<IScriptEngineService> GetScriptEngineService();
// Drops the process-wide reference; the service goes with its last holder.
void FreeScriptEngineService();

} // namespace services

namespace scriptengine {

// Applies the five dynamic properties of `object` and recurses into its
// children, each in a context of its own where "This" is the object.
void ProcessWidgetProperties(QObject* object, QScriptEngine& engine);

} // namespace scriptengine
} // namespace framework
