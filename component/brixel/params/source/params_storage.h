// The params storages: the back ends through which the engine writes a
// structure into a console parameter tree and reads it back.
//
// - ParamsNodeStorage: values under their names (the plain form);
// - ParamsPolicyNodeStorage: every value wrapped in a container with
//   "VDPRSS_Val", "VDPRSS_Mnd" and "VDPRSS_ValLck" (the policy form);
// - ParamsArrayStorage: the numbered items of a vector as the elements of a
//   console array.
//
// All share the storage operations of ParamsStorageBase and differ in four
// hooks. Every operation answers a result code; exceptions end in
// HandleConverterException. The root storage of a conversion is a
// ParamsRootNode on the stack (not counted); children are ParamsHeapNode
// objects, counted, on the process heap, each holding one unit of the
// module lock count.
#pragma once

#include "params_serializer.h"

#include <brixel/omnideck/iparams_converter.h>
#include <console/vdpar.h>
#include <pyx/istorage.h>
#include <pyx/objptr.h>
#include <pyx/refcount.h>

#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace brixel {
namespace omnideck {

// One policy attribute: the node name beside "VDPRSS_Val" and the list of
// field paths that carry it.
struct PolicyAttribute
{
    const char16_t* nodeName;
    FieldPaths* list;
    bool required;
};

// Kind 0 is "VDPRSS_Mnd" (mandatory, required when reading), kind 1
// "VDPRSS_ValLck" (locked, optional); any other kind raises the console
// error "VDSTD" 1187.
PolicyAttribute MakePolicyAttribute(int kind, FieldPaths& list);

using PolicyAttributes = std::vector<PolicyAttribute>;

// What every storage of one conversion shares.
struct ParamsStorageContext
{
    pyx::IServiceLocator* locator;
    ParamsSerializer* serializer;
    uint32_t mode; // 1 lenient, anything else strict
};

class ParamsStorageBase : public pyx::IStorage
{
public:
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override;

    pyx::result_t CreateNode(const char* name, pyx::IStorage** node) override;
    pyx::result_t DeleteNode(const char* name) override;
    pyx::result_t GetNodeByIndex(uint32_t index, pyx::IStorage** node) override;
    pyx::result_t GetNode(const char* name, pyx::IStorage** node) override;
    pyx::result_t GetName(char* buffer, uint32_t* length) override;
    pyx::result_t GetNodesCount(uint32_t* count) override;
    pyx::result_t GetNodeName(uint32_t index, char* buffer, uint32_t* length) override;
    pyx::result_t GetValuesCount(uint32_t* count) override;
    pyx::result_t GetValueName(uint32_t index, char* buffer, uint32_t* length) override;
    pyx::result_t SetValue(const char* name, const pyx::types::variant_t* value,
                           uint32_t attributes) override;
    pyx::result_t GetValueByIndex(uint32_t index, pyx::types::variant_t* value,
                                  uint32_t attributes) override;
    pyx::result_t GetValue(const char* name, pyx::types::variant_t* value,
                           uint32_t attributes) override;
    pyx::result_t Flush() override;

protected:
    // Takes the tracer from the locator (pyx::GetInterfaceException when it
    // has none) and references the factory, the serializer and the visited
    // container (may be null).
    ParamsStorageBase(const ParamsStorageContext& context, VDPAR::ValuesFactory* factory,
                      VDPAR::Params* visited);
    ~ParamsStorageBase();

    // Hooks.
    virtual void PutValue(const std::u16string& name, VDPAR::Value* value) = 0;
    // The value under `name`; when `visitedChild` is given it receives the
    // container into which the lookups below that value are recorded.
    virtual bool FindValue(const std::u16string& name, VDSTD::CAutoPtr<VDPAR::Value>& value,
                           VDSTD::CAutoPtr<VDPAR::Params>* visitedChild) = 0;
    // `name` null: a child without a name (the root of a policy read).
    virtual pyx::objptr_t<pyx::IStorage> CreateChildStorage(const std::u16string* name,
                                                            VDPAR::Params* container,
                                                            VDPAR::Params* visitedChild) = 0;
    virtual VDSTD::CAutoPtr<VDPAR::Value> MakeUniqueIdValue(uint32_t typeId);

    // Array storages only: the array's size. Node storages answer
    // 0x80000043 through the storage operations.
    virtual bool IsArray() const { return false; }
    virtual uint32_t ArraySize() const { return 0; }

    const ParamsStorageContext& Context() const { return m_context; }
    ParamsSignals& Signals() const { return m_context.serializer->Signals(); }
    VDPAR::ValuesFactory* Factory() const { return m_factory.get(); }
    VDPAR::Params* Visited() const { return m_visited.get(); }
    pyx::ITracer* Tracer() const { return m_tracer.get(); }
    bool Lenient() const { return m_context.mode == 1; }

private:
    pyx::result_t OpenNode(const std::u16string& name, const char* narrowName,
                           VDSTD::CAutoPtr<VDPAR::Value>& value,
                           VDSTD::CAutoPtr<VDPAR::Params>& visitedChild, pyx::IStorage** node);

    ParamsStorageContext m_context;
    pyx::objptr_t<pyx::IServiceLocator> m_locator;
    pyx::objptr_t<pyx::ITracer> m_tracer;
    VDSTD::CAutoPtr<VDPAR::ValuesFactory> m_factory;
    pyx::objptr_t<ParamsSerializer> m_serializer;
    VDSTD::CAutoPtr<VDPAR::Params> m_visited;
};

class ParamsNodeStorage : public ParamsStorageBase
{
public:
    ParamsNodeStorage(const ParamsStorageContext& context, VDPAR::ValuesFactory* factory,
                      VDPAR::Params* container, VDPAR::Params* visited);

protected:
    void PutValue(const std::u16string& name, VDPAR::Value* value) override;
    bool FindValue(const std::u16string& name, VDSTD::CAutoPtr<VDPAR::Value>& value,
                   VDSTD::CAutoPtr<VDPAR::Params>* visitedChild) override;
    pyx::objptr_t<pyx::IStorage> CreateChildStorage(const std::u16string* name,
                                                    VDPAR::Params* container,
                                                    VDPAR::Params* visitedChild) override;
    VDSTD::CAutoPtr<VDPAR::Value> MakeUniqueIdValue(uint32_t typeId) override;

    VDPAR::Params* Container() const { return m_container.get(); }

private:
    VDSTD::CAutoPtr<VDPAR::Params> m_container;
};

class ParamsPolicyNodeStorage : public ParamsNodeStorage
{
public:
    // `prefix` is empty at the root, else ends with "."; `attributes` outlive
    // every storage of the conversion.
    ParamsPolicyNodeStorage(const ParamsStorageContext& context, VDPAR::ValuesFactory* factory,
                            VDPAR::Params* container, VDPAR::Params* visited, std::u16string prefix,
                            const PolicyAttributes* attributes);

    // The policy lookup of an entry, for the converter's "[root]" step.
    bool Lookup(const std::u16string& name, VDSTD::CAutoPtr<VDPAR::Value>& value,
                VDSTD::CAutoPtr<VDPAR::Params>* visitedChild)
    {
        return FindValue(name, value, visitedChild);
    }

protected:
    void PutValue(const std::u16string& name, VDPAR::Value* value) override;
    bool FindValue(const std::u16string& name, VDSTD::CAutoPtr<VDPAR::Value>& value,
                   VDSTD::CAutoPtr<VDPAR::Params>* visitedChild) override;
    pyx::objptr_t<pyx::IStorage> CreateChildStorage(const std::u16string* name,
                                                    VDPAR::Params* container,
                                                    VDPAR::Params* visitedChild) override;
    VDSTD::CAutoPtr<VDPAR::Value> MakeUniqueIdValue(uint32_t typeId) override;

private:
    bool Listed(const FieldPaths& list, const std::u16string& path) const;

    std::u16string m_prefix;
    const PolicyAttributes* m_attributes;
};

class ParamsArrayStorage : public ParamsStorageBase
{
public:
    ParamsArrayStorage(const ParamsStorageContext& context, VDPAR::ValuesFactory* factory,
                       VDPAR::Value* array);

protected:
    void PutValue(const std::u16string& name, VDPAR::Value* value) override;
    bool FindValue(const std::u16string& name, VDSTD::CAutoPtr<VDPAR::Value>& value,
                   VDSTD::CAutoPtr<VDPAR::Params>* visitedChild) override;
    pyx::objptr_t<pyx::IStorage> CreateChildStorage(const std::u16string* name,
                                                    VDPAR::Params* container,
                                                    VDPAR::Params* visitedChild) override;
    bool IsArray() const override { return true; }
    uint32_t ArraySize() const override { return m_array->GetSize(); }

    friend class ParamsStorageBase;

private:
    uint32_t Index(const std::u16string& name) const;

    VDSTD::CAutoPtr<VDPAR::Value> m_array;
};

// The root storage of one conversion: lives on the caller's stack for the
// duration of the call; counting does nothing.
template <class T> class ParamsRootNode final : public T
{
public:
    template <class... Args>
    explicit ParamsRootNode(Args&&... args) : T(std::forward<Args>(args)...)
    {
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
};

// A counted storage on the process heap. T is constructed before the module
// lock unit is taken; a constructor that throws frees the block and leaves
// the count as it was. The last Release gives the unit back first, then
// destroys T and frees the block.
template <class T> class ParamsHeapNode final : public T
{
public:
    template <class... Args> static pyx::objptr_t<pyx::IStorage> Create(Args&&... args)
    {
        void* block = ::operator new(sizeof(ParamsHeapNode));
        ParamsHeapNode* node = nullptr;
        try {
            node = ::new (block) ParamsHeapNode(std::forward<Args>(args)...);
        } catch (...) {
            ::operator delete(block);
            throw;
        }
        pyx::detail::ModuleLockIncrement();
        pyx::objptr_t<pyx::IStorage> held;
        held.Attach(node);
        return held;
    }

    uint32_t AddRef() override { return m_count.Increment(); }
    uint32_t Release() override
    {
        const uint32_t count = m_count.Decrement();
        if (count == 0) {
            pyx::detail::ModuleLockDecrement();
            void* block = this;
            this->~ParamsHeapNode();
            ::operator delete(block);
        }
        return count;
    }

private:
    template <class... Args>
    explicit ParamsHeapNode(Args&&... args) : T(std::forward<Args>(args)...)
    {
    }
    ~ParamsHeapNode() = default;

    pyx::detail::RefCount m_count{1};
};

} // namespace omnideck
} // namespace brixel
