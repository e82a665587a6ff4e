// The base of the console plug-in's service objects: a service is destroyed
// through a pointer to this base (typically by the shared pointer that holds
// it), so its only operation is the virtual destructor.
#pragma once

namespace framework {

class IDisposable
{
public:
    virtual ~IDisposable() = default;
};

} // namespace framework
