/*
 * Converts serializable structures to VDPAR params and back, either as plain values or in a policy
 * form that wraps values with flags. The entry points clear the serializer's signals, put a root
 * node over a container and let the one serializer held by the converter drive that node. Reads
 * also fill a second tree with the names that were found; comparing the input with it yields the
 * entries the structure did not take. What is thrown on the way goes to HandleConverterException,
 * whose result is returned.
 */
#include <brixel/omnideck/params_converter.h>

#include "params_serializer.h"
#include "params_storage.h"

#include <brixel/omnideck/params_utils.h>
#include <pyx/exceptions.h>

namespace brixel {
namespace omnideck {

namespace {

using VDPAR::Params;
using VDPAR::Value;
using VDSTD::CAutoPtr;

constexpr const char kSourceFile[] = "component/brixel/params/source/params_converter";
// Path of the policy as a whole in the mandatory and locked lists. A write searches the lists for
// it, and a read stores the outer wrapper under this name so that its flags are listed under the
// same text.
constexpr const char16_t kRoot[] = u"[root]";

bool Contains(const FieldPaths& list, const char16_t* path)
{
    const std::u16string wanted(path);
    for (const pyx::string16_t& entry : list)
        if (std::u16string(entry.data(), entry.size()) == wanted)
            return true;
    return false;
}

} // namespace

// Copies into unsupported what source has and visited lacks, going down where both hold a
// container. Source {a:1, b:{c:2, d:3}} with visited {a:0, b:{c:0}} gives {b:{d:3}}. Arrays are
// recorded as plain placeholders, so their elements are not compared. The output stays null when
// nothing is left over.
pyx::result_t CollectUnsupported(const Params& source, const Params& visited,
                                 CAutoPtr<Params>& unsupported)
{
    // Leftovers are added to the output, so one that already holds a container is refused; the
    // recursion below passes a fresh one.
    if (unsupported)
        return pyx::eInvalidArgument;
    VDSTD::AKWSTRARR names;
    source.GetNames(&names);
    // Frees the name array on the early returns and on exceptions as well.
    struct Names
    {
        VDSTD::AKWSTRARR& array;
        ~Names() { utils::FreeWstrArray(&array); }
    } owner{names};

    auto add = [&](const char16_t* name, Value* value) {
        if (!unsupported)
            utils::CreateParams(unsupported);
        unsupported->AddValue(name, value);
    };
    for (uint32_t i = 0; i < names.count; ++i) {
        const char16_t* name = names.items[i];
        CAutoPtr<Value> value(source.GetValue(name));
        Value* seen = nullptr;
        if (!visited.TryGetValue(name, &seen)) {
            CAutoPtr<Value> copy(value->Clone());
            add(name, copy.get());
            continue;
        }
        CAutoPtr<Value> seenHeld(seen);
        if (value->GetType() != Value::PARAMS_T)
            continue;
        // The storages record a container as a container, so a different type here means the two
        // trees do not belong together.
        if (seen->GetType() != Value::PARAMS_T)
            throw pyx::CheckFailedException(kSourceFile, __LINE__);
        CAutoPtr<Params> nested(value->GetParams());
        CAutoPtr<Params> nestedSeen(seen->GetParams());
        if (!nested)
            continue;
        if (!nestedSeen)
            throw pyx::CheckFailedException(kSourceFile, __LINE__);
        CAutoPtr<Params> inner;
        const pyx::result_t result = CollectUnsupported(*nested, *nestedSeen, inner);
        if (PYX_FAILED(result))
            return result;
        // A branch that was read completely adds nothing, instead of an empty container.
        if (inner) {
            CAutoPtr<Value> wrapped(VDPAR::CreateValue(inner.get()));
            add(name, wrapped.get());
        }
    }
    return pyx::sOK;
}

ParamsConverter::ParamsConverter(pyx::IServiceLocator* locator)
    : ObjectRootEx(locator), m_serializer(new ParamsSerializer(locator))
{
    // The serializer starts with a count of zero; this reference keeps it alive until the
    // destructor releases it.
    m_serializer->AddRef();
}

ParamsConverter::~ParamsConverter()
{
    m_serializer->Release();
}

// A container passed in is written to directly, so its other entries remain and a failed
// conversion can leave it partly filled. A null params receives the new container only on success.
pyx::result_t ParamsConverter::StructureToParams(const pyx::anydescrptr_holder_t<void>& structure,
                                                 CAutoPtr<Params>& params)
{
    try {
        // Signals can outlast a conversion: expectedTypeId, for one, is cleared by node calls but
        // not by value reads.
        m_serializer->Signals().Clear();
        CAutoPtr<Params> target = params;
        if (!target)
            utils::CreateParams(target);
        const ParamsStorageContext context{GetServiceLocator(), m_serializer, 1};
        ParamsRootNode<ParamsNodeStorage> root(context, nullptr, target.get(), nullptr);
        const pyx::result_t result =
            m_serializer->Serialize(pyx::anydescrptr_t<void>(structure), &root);
        if (PYX_SUCCEEDED(result) && !params)
            params = target;
        return result;
    } catch (...) {
        return HandleConverterException(m_serializer->GetSerializerTracer());
    }
}

pyx::result_t ParamsConverter::ParamsToStructure(const CAutoPtr<Params>& params, uint32_t mode,
                                                 pyx::anydescrptr_holder_t<void>& structure,
                                                 CAutoPtr<Params>& unsupported)
{
    try {
        m_serializer->Signals().Clear();
        // The engine would create a structure the holder could not take.
        if (!params || !structure.get())
            return pyx::eInvalidArgument;
        CAutoPtr<Params> visited;
        utils::CreateParams(visited);
        const ParamsStorageContext context{GetServiceLocator(), m_serializer, mode};
        ParamsRootNode<ParamsNodeStorage> root(context, nullptr, params.get(), visited.get());
        pyx::anydescrptr_t<void> view(structure);
        const pyx::result_t result = m_serializer->Deserialize(view, &root, 0, nullptr);
        if (PYX_FAILED(result))
            return result;
        return CollectUnsupported(*params, *visited, unsupported);
    } catch (...) {
        return HandleConverterException(m_serializer->GetSerializerTracer());
    }
}

// Produces {VDPRSS_Val: values, VDPRSS_Mnd: flag, VDPRSS_ValLck: flag}, with the fields below it
// wrapped the same way except inside arrays. Params is replaced at the very end, so a failure
// leaves the caller's container as it was.
pyx::result_t
ParamsConverter::StructureToPolicyParams(const pyx::anydescrptr_holder_t<void>& structure,
                                         const FieldPaths& mandatory, const FieldPaths& locked,
                                         CAutoPtr<Params>& params)
{
    try {
        m_serializer->Signals().Clear();
        CAutoPtr<Params> values;
        utils::CreateParams(values);
        // While writing the storages only read the lists.
        const PolicyAttributes attributes{
            MakePolicyAttribute(0, const_cast<FieldPaths&>(mandatory)),
            MakePolicyAttribute(1, const_cast<FieldPaths&>(locked))};
        const ParamsStorageContext context{GetServiceLocator(), m_serializer, 1};
        pyx::result_t result;
        {
            ParamsRootNode<ParamsPolicyNodeStorage> root(context, nullptr, values.get(), nullptr,
                                                         std::u16string(), &attributes);
            result = m_serializer->Serialize(pyx::anydescrptr_t<void>(structure), &root);
        }
        if (PYX_FAILED(result))
            return result;

        // The root has no name in a parent container, so no storage wraps it; the same three
        // entries are built here by hand, with kRoot as its path.
        CAutoPtr<Params> wrapper;
        utils::CreateParams(wrapper);
        CAutoPtr<Value> value(VDPAR::CreateValue(values.get()));
        wrapper->AddValue(u"VDPRSS_Val", value.get());
        CAutoPtr<Value> isMandatory(VDPAR::CreateValue(Contains(mandatory, kRoot)));
        wrapper->AddValue(u"VDPRSS_Mnd", isMandatory.get());
        CAutoPtr<Value> isLocked(VDPAR::CreateValue(Contains(locked, kRoot)));
        wrapper->AddValue(u"VDPRSS_ValLck", isLocked.get());
        params = wrapper;
        return pyx::sOK;
    } catch (...) {
        return HandleConverterException(m_serializer->GetSerializerTracer());
    }
}

// Reads in two steps: the outer wrapper is unwrapped first, then its inner container is read into
// the structure. Paths are appended to mandatory and locked without clearing them, so entries can
// be there even when the read fails.
pyx::result_t ParamsConverter::PolicyParamsToStructure(const CAutoPtr<Params>& params,
                                                       uint32_t mode,
                                                       pyx::anydescrptr_holder_t<void>& structure,
                                                       FieldPaths& mandatory, FieldPaths& locked,
                                                       CAutoPtr<Params>& unsupported)
{
    try {
        m_serializer->Signals().Clear();
        if (!params || !structure.get())
            return pyx::eInvalidArgument;
        CAutoPtr<Params> visited;
        utils::CreateParams(visited);
        CAutoPtr<Params> carrier;
        utils::CreateParams(carrier);
        CAutoPtr<Value> held(VDPAR::CreateValue(params.get()));
        carrier->AddValue(kRoot, held.get());

        const PolicyAttributes attributes{MakePolicyAttribute(0, mandatory),
                                          MakePolicyAttribute(1, locked)};
        const ParamsStorageContext context{GetServiceLocator(), m_serializer, mode};
        CAutoPtr<Value> rootValue;
        CAutoPtr<Params> visitedChild;
        {
            ParamsRootNode<ParamsPolicyNodeStorage> lookup(
                context, nullptr, carrier.get(), visited.get(), std::u16string(), &attributes);
            // Goes through the policy lookup, which appends "[root]" to the lists whose flag is
            // set and records the wrapper in visited. visitedChild becomes the record of the
            // VDPRSS_Val container, which the second root continues to fill.
            if (!lookup.Lookup(kRoot, rootValue, &visitedChild))
                VDERR_throwError("VDSTD", VDERR::kValueNotFound, __FILE__, __LINE__, kRoot);
        }
        if (rootValue->GetType() != Value::PARAMS_T)
            throw pyx::CheckFailedException(kSourceFile, __LINE__);
        CAutoPtr<Params> values(rootValue->GetParams());
        if (!values)
            throw pyx::CheckFailedException(kSourceFile, __LINE__);

        pyx::result_t result;
        {
            // The empty prefix makes the path of a top-level field "a" and not "[root].a".
            ParamsRootNode<ParamsPolicyNodeStorage> root(
                context, nullptr, values.get(), visitedChild.get(), std::u16string(), &attributes);
            pyx::anydescrptr_t<void> view(structure);
            result = m_serializer->Deserialize(view, &root, 0, nullptr);
        }
        if (PYX_FAILED(result))
            return result;
        CAutoPtr<Params> visitedRoot;
        // The wrapper's record lies one level down in visited, under kRoot. Params must be
        // compared with that level, which also reports unknown entries beside VDPRSS_Val.
        utils::GetRootParams(visitedRoot, visited.get());
        if (!visitedRoot)
            throw pyx::CheckFailedException(kSourceFile, __LINE__);
        return CollectUnsupported(*params, *visitedRoot, unsupported);
    } catch (...) {
        return HandleConverterException(m_serializer->GetSerializerTracer());
    }
}

} // namespace omnideck
} // namespace brixel
