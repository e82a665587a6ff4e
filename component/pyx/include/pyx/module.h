// The entry of a pyx component module: the class factory of each class, the
// module's class table, and the two exports the service manager calls.
//
// A module's class table is data: one {class id, factory creator} entry per
// class, compared with the requested id in table order by shared entry code.
// Each module instantiates the exports once, with its own table:
//
//     namespace {
//     const pyx::ClassEntry kClasses[] = {
//         pyx::ClassEntryFor<Greeter>(0x12345678u),
//         pyx::ClassEntryFor<GreeterEventsDispatcher>(0x9ABCDEF0u),
//     };
//     }
//     PYX_MODULE_ENTRY(pyx::MakeClassTable(kClasses))
//
// PYX_MODULE_ENTRY(pyx::kEmptyClassTable) serves no class at all.
#pragma once

#include <pyx/base.h>
#include <pyx/iservicelocator.h>
#include <pyx/object.h>
#include <pyx/results.h>

#include <cstddef>
#include <cstdint>

namespace pyx {

// The factory of class T: creates pyx::Object<T, LocatorObjectFactory> (ObjectT)
// for the locator it is called with. It holds no locator and no pointer to
// anything it created.
template <class T, class ObjectT = Object<T, LocatorObjectFactory>>
class GenericObjectFactory : public ObjectRootEx<NoServiceStrategy>, public IObjectFactory
{
public:
    using Interfaces = InterfaceList<IObjectFactory>;

    // Creates one object and hands out the wanted interface; a refused
    // interface leaves nothing alive and sets *out to null. On a creation
    // failure *out is not written. A null out pointer answers 0x80000046.
    result_t CreateInstance(IServiceLocator* locator, iid_t iid, void** out) override
    {
        if (!out)
            return eInvalidArgument;
        ObjectT* object = nullptr;
        const result_t created = ObjectT::CreateObject(locator, &object);
        // A success always gives an object; the test keeps the path that
        // uses it provably non-null for classes whose creation never succeeds.
        if (PYX_FAILED(created) || !object)
            return PYX_FAILED(created) ? created : eUnexpected;
        const result_t answered = object->QueryInterface(iid, out);
        object->Release();
        return answered;
    }
};

namespace detail {

// Makes a new factory object of class T on the process heap and stores it in
// *out with one reference. A failure is traced through the locator (when it
// has a tracer) and mapped; *out is then left as it was.
using FactoryCreator = result_t (*)(IServiceLocator* locator, IObjectFactory** out);

template <class T>
result_t CreateClassFactory(IServiceLocator* locator, IObjectFactory** out) noexcept
{
    using Factory = Object<GenericObjectFactory<T>, SimpleObjectFactory>;
    Factory* factory = nullptr;
    try {
        factory = new Factory();
    } catch (...) {
        return TraceConstructionFailure(locator);
    }
    const result_t answered =
        factory->QueryInterface(IObjectFactory::IID, reinterpret_cast<void**>(out));
    factory->Release();
    return answered;
}

} // namespace detail

// One row of a class table.
struct ClassEntry
{
    clsid_t clsid;
    detail::FactoryCreator createFactory;
};

template <class T> constexpr ClassEntry ClassEntryFor(clsid_t clsid) noexcept
{
    return ClassEntry{clsid, &detail::CreateClassFactory<T>};
}

// A module's class table: `count` entries from `entries` (null when empty).
struct ClassTable
{
    const ClassEntry* entries;
    size_t count;
};

template <size_t N> constexpr ClassTable MakeClassTable(const ClassEntry (&entries)[N]) noexcept
{
    return ClassTable{entries, N};
}

constexpr ClassTable kEmptyClassTable{nullptr, 0};

// Reserved in every module: names no class. A debug build ends the process
// when it is asked for; a release build answers it as an unknown class.
constexpr clsid_t kReservedClassId = 0xBAD1BAD1u;

namespace detail {

// The shared body of pyxGetObjectFactory: a new factory for the first entry
// of `table` with `clsid`. An unknown id stores null in *out and returns
// 0x80000043. A null out pointer answers 0x80000046.
result_t GetObjectFactory(const ClassTable& table, IServiceLocator* locator, clsid_t clsid,
                          IObjectFactory** out) noexcept;

// The shared body of pyxCanUnloadModule: 0 while the module lock count is 0,
// else 1.
int32_t CanUnloadModule() noexcept;

} // namespace detail
} // namespace pyx

// The two exports of a component module, over the module's class table (an
// expression of type pyx::ClassTable). Use once per module, at global scope.
#define PYX_MODULE_ENTRY(_classTable)                                                              \
    extern "C" PYX_EXPORT ::pyx::result_t pyxGetObjectFactory(                                     \
        ::pyx::IServiceLocator* locator, uint32_t classId, ::pyx::IObjectFactory** out)            \
    {                                                                                              \
        return ::pyx::detail::GetObjectFactory((_classTable), locator, classId, out);              \
    }                                                                                              \
    extern "C" PYX_EXPORT int32_t pyxCanUnloadModule()                                             \
    {                                                                                              \
        return ::pyx::detail::CanUnloadModule();                                                   \
    }

// The signatures of the two exports, for code that looks them up.
namespace pyx {
using GetObjectFactoryFunction = result_t (*)(IServiceLocator* locator, uint32_t classId,
                                              IObjectFactory** out);
using CanUnloadModuleFunction = int32_t (*)();
} // namespace pyx
