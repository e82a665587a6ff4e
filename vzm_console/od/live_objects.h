// Console objects the console may still hold when the plug-in is torn down:
// configurators and their pages. The teardown makes each one let go of what
// belongs to the plug-in's services (views, settings, the services made over
// the console's interfaces) while those services still exist, so that the
// console's later Release frees plain memory only: by then the schema
// modules that the settings' descriptors live in are unloaded.
#pragma once

namespace od {

class LiveConsoleObject
{
public:
    // Called once, on the GUI thread, before the services go. Never throws.
    virtual void ReleasePluginResources() noexcept = 0;

protected:
    LiveConsoleObject();
    ~LiveConsoleObject();
    LiveConsoleObject(const LiveConsoleObject&) = delete;
    LiveConsoleObject& operator=(const LiveConsoleObject&) = delete;
};

// Every object alive now lets go of its resources, in the order of
// creation; answers how many there were.
int ReleaseLiveConsoleObjects();

} // namespace od
