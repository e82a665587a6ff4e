// The module that hand_over_probe loads: its static initialiser writes into
// the program that loads it and into the module's own data, which its
// destructor reads, both through the object's constructor and destructor
// inlined into the initialiser and the exit handler.
#include <cstdlib>

extern "C" int* HandOverProbeValue();
extern "C" void HandOverProbeUnloading();

namespace {

struct LoadedMark
{
    LoadedMark()
    {
        *HandOverProbeValue() = 3;
        loaded = true;
    }
    ~LoadedMark()
    {
        HandOverProbeUnloading();
        if (!loaded)
            std::abort();
    }
    bool loaded = false;
};

LoadedMark g_loadedMark;

} // namespace
