#include "live_objects.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace od {

namespace {

struct Registry
{
    std::mutex mutex;
    std::vector<LiveConsoleObject*> objects;
};

Registry& Objects()
{
    static Registry registry;
    return registry;
}

} // namespace

LiveConsoleObject::LiveConsoleObject()
{
    Registry& registry = Objects();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.objects.push_back(this);
}

LiveConsoleObject::~LiveConsoleObject()
{
    Registry& registry = Objects();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.objects.erase(std::remove(registry.objects.begin(), registry.objects.end(), this),
                           registry.objects.end());
}

int ReleaseLiveConsoleObjects()
{
    std::vector<LiveConsoleObject*> objects;
    {
        Registry& registry = Objects();
        std::lock_guard<std::mutex> lock(registry.mutex);
        objects = registry.objects;
    }
    // Objects are created and released on the GUI thread, the one this
    // runs on, so none goes while the list is walked.
    for (LiveConsoleObject* object : objects)
        object->ReleasePluginResources();
    return static_cast<int>(objects.size());
}

} // namespace od
