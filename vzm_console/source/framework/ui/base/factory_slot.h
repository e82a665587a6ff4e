// The slot through which QtCore-only code (the pages' view models) makes an
// object whose class needs more than QtCore, such as an item model derived
// from TreeModelBase: the code knows the object through a face of its own
// (an interface that needs QtCore alone), the layer that has the class
// installs a factory for that face at GUI start, and tests install one of
// theirs. One slot per face and argument list; set and read on the GUI
// thread.
#pragma once

#include <pyx/exceptions.h>

#include <utility>

class QObject;

namespace framework {
namespace ui {

template <class Face, class... Args> class FactorySlot
{
public:
    using Factory = Face* (*)(Args..., QObject* parent);

    // Installs `factory` (null: none) and answers the one installed before.
    static Factory Install(Factory factory)
    {
        std::swap(factory, Installed());
        return factory;
    }

    // A new object from the installed factory, owned by `parent` (null: by
    // the caller); never null. Throws pyx::CheckFailedException "<face>: no
    // factory is installed" or "<face>: the factory made none".
    static Face* Create(const char* face, Args... args, QObject* parent)
    {
        const Factory factory = Installed();
        if (!factory)
            throw pyx::CheckFailedException(__FILE__, __LINE__)
                << face << ": no factory is installed";
        Face* made = factory(std::forward<Args>(args)..., parent);
        if (!made)
            throw pyx::CheckFailedException(__FILE__, __LINE__)
                << face << ": the factory made none";
        return made;
    }

private:
    static Factory& Installed()
    {
        static Factory factory = nullptr;
        return factory;
    }
};

} // namespace ui
} // namespace framework
