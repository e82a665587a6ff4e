/*
 * Works on the console's nested parameter containers: prints one as a tree of lines, finds or
 * creates a child by path, and merges or prunes one container against another. Look-ups end in
 * Walk, which follows a list of names; the merging code uses it to reach or make the target's
 * child containers. Console errors arrive as thrown pointers: Walk turns them into a null result,
 * ReplaceVDParams and RemoveAbsentVDParamsImpl into eUnexpected, while MergeParams lets them
 * through to its caller.
 */
#include "params_utils.h"

#include <base_services.h>
#include <brixel/omnideck/params_converter.h>
#include <pyx/exceptions.h>
#include <pyx/textconv.h>
#include <pyx/trace.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwctype>

namespace utils {

namespace {

using VDPAR::Params;
using VDPAR::Value;
using VDSTD::CAutoPtr;

constexpr const char16_t kVal[] = u"VDPRSS_Val";
constexpr const char16_t kMnd[] = u"VDPRSS_Mnd";

std::atomic<detail::LocalTimeFunction> g_localTime{&localtime_r};

// Widens byte by byte, so the text must be ASCII. UTF-8 goes through Utf8ToUtf16 instead, as in
// the DATE_T case.
std::u16string Ascii(const char* text)
{
    return std::u16string(text, text + std::strlen(text));
}

// Names under which the console keeps secrets beside the settings.
bool IsSecretName(const std::u16string& name)
{
    std::string lower;
    lower.reserve(name.size());
    // The words are found anywhere in the name and in any ASCII case: "UserPwd" becomes "userpwd",
    // which contains "pwd". Units beyond ASCII turn into '?', since a plain cast could make
    // letters of them: U+0170 cut to 8 bits is 0x70, a 'p'.
    for (char16_t unit : name)
        lower.push_back(unit < 0x80 ? static_cast<char>(std::tolower(static_cast<int>(unit)))
                                    : '?');
    for (const char* word : {"password", "passwd", "pwd", "secret", "token", "credential"})
        if (lower.find(word) != std::string::npos)
            return true;
    return false;
}

// The names of a container in its order.
std::vector<std::u16string> NamesOf(const Params& params)
{
    // The filled array has to be freed here on both ways out, an exception while copying included.
    // Callers rely on the names being copies: they delete and set entries of the container while
    // going through them.
    VDSTD::AKWSTRARR names;
    params.GetNames(&names);
    std::vector<std::u16string> out;
    try {
        out.reserve(names.count);
        for (uint32_t i = 0; i < names.count; ++i)
            out.emplace_back(names.items[i] ? names.items[i] : u"");
    } catch (...) {
        FreeWstrArray(&names);
        throw;
    }
    FreeWstrArray(&names);
    return out;
}

// Writes one entry and, by recursion, its children. Children get four more characters of prefix,
// blank under a last entry and starting with a bar under others, so that the branches join up. A
// root "cfg" with an empty prefix gives a line break and "+---cfg (Params)"; if `last` is true,
// its int entry a = 1 follows as "+---a = (long)1", indented by four blanks.
void RenderValue(std::u16string& out, const Value* value, const std::u16string& prefix,
                 const std::u16string& name, bool last)
{
    if (prefix.empty())
        out += u"\n";
    out += prefix;
    out += u"+---";
    out += name;
    if (!value) {
        out += u"(NULL)\n";
        return;
    }
    const std::u16string child = prefix + (last ? u"    " : u"|   ");
    const bool secret = IsSecretName(name);
    switch (value->GetType()) {
    case Value::EMPTY_T:
        out += u" (Empty)\n";
        return;
    case Value::STRING_T: {
        out += u" = ";
        const char16_t* text = value->GetString();
        // Tested before null and empty, so that the dump does not even tell whether a secret
        // string is set.
        if (secret)
            out += u"***";
        else if (!text)
            out += u"(string)(NULL)";
        else if (*text)
            out += std::u16string(u"(string)") + text;
        else
            out += u"<empty string>";
        out += u"\n";
        return;
    }
    case Value::BOOL_T:
        out += value->GetBool() ? u" = true\n" : u" = false\n";
        return;
    case Value::INT_T:
        out += u" = (long)" + Ascii(std::to_string(value->GetInt()).c_str()) + u"\n";
        return;
    case Value::LONG_T:
        out += u" = (__int64)" + Ascii(std::to_string(value->GetLong()).c_str()) + u"\n";
        return;
    case Value::DATE_TIME_T: {
        out += u" = ";
        const std::time_t seconds = static_cast<std::time_t>(int64_t(value->GetDateTime()));
        std::tm broken{};
        char buffer[256];
        // Both steps can fail: the time function answers null for a time it can't break down, and
        // strftime gives 0 when the text does not fit. %x and %X follow the current C locale.
        if (g_localTime.load()(&seconds, &broken) &&
            std::strftime(buffer, sizeof(buffer), "%x %X", &broken) > 0)
            out += Ascii(buffer);
        else
            out += u"<unknown>";
        out += u"\n";
        return;
    }
    case Value::DATE_T: {
        out += u" = (date)";
        const char* text = value->GetDate();
        if (!text) {
            out += u"(NULL)";
        } else {
            std::u16string wide;
            if (PYX_SUCCEEDED(pyx::text::Utf8ToUtf16(text, text + std::strlen(text), wide, 0)))
                out += wide;
            else
                out += u"(invalid text)";
        }
        out += u"\n";
        return;
    }
    case Value::BINARY_T: {
        uint32_t size = 0;
        value->GetBlob(&size);
        if (secret)
            out += u" = ***\n";
        else
            out += u" = BLOB (size = " + Ascii(std::to_string(size).c_str()) + u")\n";
        return;
    }
    case Value::FLOAT_T:
    case Value::DOUBLE_T: {
        const bool isFloat = value->GetType() == Value::FLOAT_T;
        const double number = isFloat ? double(value->GetFloat()) : value->GetDouble();
        // The first call just measures, as %f writes out all digits before the point: 1e308 takes
        // 309 of them, a point and six decimals, 316 characters in all. The second call's extra
        // byte is for the terminator.
        const int length = std::snprintf(nullptr, 0, "%f", number);
        std::string text(static_cast<size_t>(length > 0 ? length : 0), '\0');
        if (length > 0)
            std::snprintf(&text[0], text.size() + 1, "%f", number);
        out += (isFloat ? u" = (float)" : u" = (double)") + Ascii(text.c_str()) + u"\n";
        return;
    }
    case Value::PARAMS_T: {
        CAutoPtr<Params> params(value->GetParams());
        if (!params) {
            out += u" (Params) NULL\n";
            return;
        }
        out += u" (Params)\n";
        const std::vector<std::u16string> names = NamesOf(*params);
        for (size_t i = 0; i < names.size(); ++i) {
            Value* entry = nullptr;
            params->TryGetValue(names[i].c_str(), &entry);
            CAutoPtr<Value> held(entry);
            RenderValue(out, entry, child, names[i], i + 1 == names.size());
        }
        return;
    }
    case Value::ARRAY_T: {
        out += u" (Array)\n";
        const uint32_t size = value->GetSize();
        for (uint32_t i = 0; i < size; ++i) {
            CAutoPtr<Value> element(value->GetAt(i));
            RenderValue(out, element.get(), child, Ascii(std::to_string(i).c_str()), i + 1 == size);
        }
        return;
    }
    default:
        out += u" (Unsupported)\n";
        return;
    }
}

// Reports a console error caught at a helper's border; a null one stands
// for "VDSTD" 1183. Answers the reported error (counted).
CAutoPtr<VDERR::Error> ReportConsoleError(VDERR::Error* raised, const char* file, int line)
{
    CAutoPtr<VDERR::Error> error(
        raised ? raised : VDERR_CreateError("VDSTD", VDERR::kNullError, file, line));
    VDERR::SayFailure(5, error.get(), u"", file, line);
    return error;
}

// Goes down from `root` one name at a time and answers the last container. None gives null at the
// first name that leads to no container, Create adds what is missing, and Replace also deletes an
// entry of another type that is in the way. An empty list gives `root` itself. After a console
// error the answer is null, and containers added before it are not taken out again.
CAutoPtr<Params> Walk(const std::vector<std::u16string>& components, size_t first, Params* root,
                      LookupPathAction action, bool policy)
{
    if (!root)
        return CAutoPtr<Params>();
    try {
        CAutoPtr<Params> current = CAutoPtr<Params>::Share(root);
        CAutoPtr<VDPAR::ValuesFactory> factory;
        for (size_t i = first; i < components.size(); ++i) {
            const std::u16string& name = components[i];
            Value* found = nullptr;
            if (current->TryGetValue(name.c_str(), &found)) {
                CAutoPtr<Value> held(found);
                if (found->GetType() == Value::PARAMS_T) {
                    CAutoPtr<Params> next(found->GetParams());
                    if (next) {
                        current = next;
                        continue;
                    }
                }
                if (action == LookupPathAction::Replace)
                    current->DeleteValue(name.c_str());
            }
            if (action == LookupPathAction::None)
                return CAutoPtr<Params>();
            CAutoPtr<Params> created(VDPAR_CreateParams());
            CAutoPtr<Value> wrapped(VDPAR::CreateValue(created.get()));
            // Under Create an entry of another type makes the console's add
            // refuse the name: the look-up then answers null.
            current->AddValue(name.c_str(), wrapped.get());
            // Must run while `current` is still the parent: a container that gets a VDPRSS_Val
            // also gets VDPRSS_Mnd = false unless it has that entry already. Creating "A.B" as a
            // policy path in an empty root makes A in the root, VDPRSS_Val and VDPRSS_Mnd in A,
            // and B in VDPRSS_Val.
            if (policy && name == kVal && !current->HasValue(kMnd)) {
                CAutoPtr<Value> notMandatory(VDPAR::CreateValue(false));
                current->SetValue(kMnd, notMandatory.get());
            }
            current = created;
        }
        return current;
    } catch (VDERR::Error* raised) {
        ReportConsoleError(raised, __FILE__, __LINE__);
        return CAutoPtr<Params>();
    }
}

std::vector<std::u16string> PolicyComponents(const std::vector<std::u16string>& plain)
{
    std::vector<std::u16string> out;
    out.reserve(plain.size() * 2);
    for (size_t i = 0; i < plain.size(); ++i) {
        // "A.B" becomes A, VDPRSS_Val, B, while "A.VDPRSS_Val.B", which spells the name out, stays
        // as it is. Nothing is put before the first component; PolicyWalk takes care of the root.
        if (i > 0 && plain[i - 1] != kVal && plain[i] != kVal)
            out.emplace_back(kVal);
        out.push_back(plain[i]);
    }
    return out;
}

CAutoPtr<Params> PolicyWalk(const std::vector<std::u16string>& components, Params* root,
                            LookupPathAction action)
{
    if (!root)
        return CAutoPtr<Params>();
    if (components.empty())
        return CAutoPtr<Params>::Share(root);
    CAutoPtr<Params> start = CAutoPtr<Params>::Share(root);
    // A root with a VDPRSS_Val entry is entered through it, unless the path itself begins with
    // that name. The entry is known to exist here, so a null `start` means that it could not be
    // entered as a container.
    if (components.front() != kVal && root->HasValue(kVal)) {
        start = Walk({kVal}, 0, root, LookupPathAction::None, false);
        if (!start)
            return start;
    }
    return Walk(components, 0, start.get(), action, true);
}

// Traces a helper's failure after a console error, at level 300.
void TraceFailure(const char* operation, const VDERR::Error& error)
{
    const char16_t* message = error.GetMessage();
    pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error, "UI\t", "OD: ", operation,
                           " failed: ", message ? message : u"(null)");
}

pyx::result_t Merge(Params* source, Params* target, bool pruneTopLevel);

} // namespace

namespace detail {
void SetLocalTimeFunction(LocalTimeFunction function) noexcept
{
    g_localTime.store(function ? function : &localtime_r);
}
} // namespace detail

std::u16string DumpVDParams(const std::u16string& prefix, const std::u16string& name,
                            VDPAR::Params* container, bool last)
{
    CAutoPtr<Value> wrapped(VDPAR::CreateValue(container));
    std::u16string out;
    RenderValue(out, wrapped.get(), prefix, name, last);
    return out;
}

std::vector<std::u16string> SplitPath(const char16_t* path)
{
    std::vector<std::u16string> components;
    if (!path)
        return components;
    const std::u16string text(path);
    size_t start = 0;
    // The loop ends when nothing follows the last dot: "a." gives just a, whereas "a..b" gives a,
    // an empty name and b. An empty path gives no components, for which the look-ups answer the
    // root.
    while (start < text.size()) {
        const size_t dot = text.find(u'.', start);
        if (dot == std::u16string::npos) {
            components.push_back(text.substr(start));
            break;
        }
        components.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
    return components;
}

CAutoPtr<Params> LookupPath(const char16_t* path, Params* root, LookupPathAction action)
{
    return Walk(SplitPath(path), 0, root, action, false);
}

CAutoPtr<Params> LookupPath(const std::vector<std::u16string>& components, Params* root,
                            LookupPathAction action)
{
    // The components are used as they stand, so a name with a dot in it stays one name.
    return Walk(components, 0, root, action, false);
}

CAutoPtr<Params> GetParamsByPath(const char16_t* path, Params* root, LookupPathAction action)
{
    return PolicyWalk(PolicyComponents(SplitPath(path)), root, action);
}

CAutoPtr<Params> GetParamsByPath(const std::vector<std::u16string>& components, Params* root,
                                 LookupPathAction action)
{
    return PolicyWalk(components, root, action);
}

namespace {

// Containers merge by recursion, arrays fill only a gap, and other values overwrite. With source a
// = 1, list = [1, 2] and target a = 5, list = [9], b = 3, the target ends with a = 1 and list =
// [9]; b is deleted if `pruneTopLevel` is true and kept if not.
pyx::result_t Merge(Params* source, Params* target, bool pruneTopLevel)
{
    if (!source || !target)
        return pyx::eInvalidArgument;
    for (const std::u16string& name : NamesOf(*source)) {
        CAutoPtr<Value> value(source->GetValue(name.c_str()));
        switch (value->GetType()) {
        case Value::PARAMS_T: {
            CAutoPtr<Params> nested(value->GetParams());
            // Replace makes room when the target has another type under this name. If the look-up
            // still answers null, the inner Merge returns eInvalidArgument and the throw below
            // ends the merge, with the entries copied so far left in place.
            CAutoPtr<Params> into = LookupPath(name.c_str(), target, LookupPathAction::Replace);
            if (PYX_FAILED(Merge(nested.get(), into.get(), false)))
                VDERR_throwError("VDSTD", VDERR::kMergeFailed, __FILE__, __LINE__, name.c_str());
            break;
        }
        case Value::ARRAY_T: {
            Value* existing = nullptr;
            // A missing entry is filled. An existing one gives way only if it is an array without
            // elements; a filled array or a value of another type is kept.
            bool replace = !target->TryGetValue(name.c_str(), &existing);
            CAutoPtr<Value> held(existing);
            if (existing)
                replace = existing->GetType() == Value::ARRAY_T && existing->GetSize() == 0;
            if (replace)
                target->SetValue(name.c_str(), value.get());
            break;
        }
        default:
            target->SetValue(name.c_str(), value.get());
            break;
        }
    }
    // Runs over a copied list of names, as DeleteValue changes the container. Nested calls pass
    // false, so extra entries inside child containers stay.
    if (pruneTopLevel)
        for (const std::u16string& name : NamesOf(*target))
            if (!source->HasValue(name.c_str()))
                target->DeleteValue(name.c_str());
    return pyx::sOK;
}

} // namespace

pyx::result_t MergeParams(Params* source, Params* target, bool pruneTopLevel)
{
    return Merge(source, target, pruneTopLevel);
}

CAutoPtr<Value> CreateParamsWithFactory()
{
    CAutoPtr<VDPAR::ValuesFactory> factory(VDPAR_CreateValuesFactory());
    return CAutoPtr<Value>(factory->CreateArray(0));
}

pyx::result_t GetParamsConverterFactory(pyx::IServiceLocator* locator, pyx::clsid_t clsid,
                                        pyx::IObjectFactory** out)
{
    if (!out)
        return pyx::eInvalidArgument;
    *out = nullptr;
    // `*out` is already null here, so a caller that asks for another class id is not left with a
    // stray pointer.
    if (clsid != brixel::omnideck::kParamsConverterClassId)
        return pyx::eNotImplemented;
    return pyx::detail::CreateClassFactory<brixel::omnideck::ParamsConverter>(locator, out);
}

pyx::objptr_t<brixel::omnideck::IParamsConverter>
CreateParamsConverter(pyx::IServiceLocator* locator)
{
    pyx::objptr_t<pyx::IObjectFactory> factory;
    pyx::result_t result = GetParamsConverterFactory(
        locator, brixel::omnideck::kParamsConverterClassId, factory.Ref());
    void* created = nullptr;
    if (PYX_SUCCEEDED(result))
        result =
            factory->CreateInstance(locator, brixel::omnideck::IParamsConverter::IID, &created);
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, result);
    pyx::objptr_t<brixel::omnideck::IParamsConverter> converter;
    // The instance was asked for by the interface's IID, which is what makes this cast from void*
    // right.
    converter.Attach(static_cast<brixel::omnideck::IParamsConverter*>(created));
    return converter;
}

} // namespace utils

// Arrays and plain values follow the same rules as in Merge, but console errors are caught here
// and come back as eUnexpected.
pyx::result_t ReplaceVDParams(VDPAR::Params* source, VDPAR::Params* target)
{
    using VDPAR::Value;
    using VDSTD::CAutoPtr;
    if (!source || !target)
        return pyx::eInvalidArgument;
    try {
        VDSTD::AKWSTRARR array;
        source->GetNames(&array);
        std::vector<std::u16string> names;
        for (uint32_t i = 0; i < array.count; ++i)
            names.emplace_back(array.items[i]);
        utils::FreeWstrArray(&array);
        for (const std::u16string& name : names) {
            CAutoPtr<Value> value(source->GetValue(name.c_str()));
            if (value->GetType() == Value::PARAMS_T) {
                CAutoPtr<VDPAR::Params> nested(value->GetParams());
                CAutoPtr<VDPAR::Params> into =
                    utils::LookupPath(name.c_str(), target, utils::LookupPathAction::Replace);
                pyx::result_t result = ReplaceVDParams(nested.get(), into.get());
                if (PYX_SUCCEEDED(result))
                    result = RemoveAbsentVDParamsImpl(into.get(), nested.get());
                // The catch below takes this throw in the same call and answers eUnexpected, so a
                // failure deep down is reported again at each level on the way up.
                if (PYX_FAILED(result))
                    VDERR_throwError("VDSTD", VDERR::kMergeFailed, __FILE__, __LINE__,
                                     name.c_str());
            } else if (value->GetType() == Value::ARRAY_T) {
                Value* existing = nullptr;
                bool replace = !target->TryGetValue(name.c_str(), &existing);
                CAutoPtr<Value> held(existing);
                if (existing)
                    replace = existing->GetType() == Value::ARRAY_T && existing->GetSize() == 0;
                if (replace)
                    target->SetValue(name.c_str(), value.get());
            } else {
                target->SetValue(name.c_str(), value.get());
            }
        }
        return pyx::sOK;
    } catch (VDERR::Error* raised) {
        CAutoPtr<VDERR::Error> error = utils::ReportConsoleError(raised, __FILE__, __LINE__);
        utils::TraceFailure("ReplaceVDParams", *error);
        return pyx::eUnexpected;
    }
}

// Deletes from `target` the names that `reference` lacks, going down where both hold a container.
// With reference a, c {x} and target a, b, c {x, y}, the target ends as a, c {x}. Names alone
// count; values are not compared.
pyx::result_t RemoveAbsentVDParamsImpl(VDPAR::Params* reference, VDPAR::Params* target)
{
    using VDPAR::Value;
    using VDSTD::CAutoPtr;
    if (!reference || !target)
        return pyx::eInvalidArgument;
    try {
        for (const std::u16string& name : utils::NamesOf(*target)) {
            if (!reference->HasValue(name.c_str())) {
                target->DeleteValue(name.c_str());
                continue;
            }
            Value* value = nullptr;
            if (!target->TryGetValue(name.c_str(), &value))
                continue;
            CAutoPtr<Value> held(value);
            if (value->GetType() != Value::PARAMS_T)
                continue;
            // A list of one name, not a path string, so that a dot in the name does not split it.
            // If the reference has another type under the name, its child is null and the inner
            // call returns without touching the target's child.
            const std::vector<std::u16string> component{name};
            CAutoPtr<VDPAR::Params> referenceChild =
                utils::LookupPath(component, reference, utils::LookupPathAction::None);
            CAutoPtr<VDPAR::Params> targetChild =
                utils::LookupPath(component, target, utils::LookupPathAction::None);
            RemoveAbsentVDParamsImpl(referenceChild.get(), targetChild.get());
        }
        return pyx::sOK;
    } catch (VDERR::Error* raised) {
        CAutoPtr<VDERR::Error> error = utils::ReportConsoleError(raised, __FILE__, __LINE__);
        utils::TraceFailure("RemoveAbsentVDParamsImpl", *error);
        return pyx::eUnexpected;
    }
}

namespace framework {
namespace utils {

std::u16string GetParamsStringValue(const VDPAR::Params* params, const char16_t* name)
{
    VDSTD::CAutoPtr<VDPAR::Value> value(VDPAR::GetValue(params, name));
    // Null text and empty text both come back as an empty string, so a caller can't tell them
    // apart.
    const char16_t* text = value->GetString();
    return text ? std::u16string(text) : std::u16string();
}

} // namespace utils
} // namespace framework
