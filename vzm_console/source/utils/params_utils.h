// Helpers of the settings exchange over console parameter trees: the trace
// dump, path look-ups (plain and through the policy wrappers), the copy,
// prune and merge of trees, and the creation of the params converter.
//
// Texts are UTF-16. The look-ups and tree operations catch console errors
// themselves (see each); other exceptions, memory running out among them,
// pass to the caller.
#pragma once

#include <brixel/omnideck/iparams_converter.h>
#include <brixel/omnideck/params_utils.h>
#include <console/vdpar.h>
#include <pyx/module.h>
#include <pyx/objptr.h>

#include <ctime>
#include <string>
#include <vector>

namespace utils {

// What a look-up does with a missing or mistyped component.
enum class LookupPathAction : int
{
    None = 0,    // never changes the tree
    Create = 1,  // adds a new container for a missing component
    Replace = 2, // also replaces a component of another type by a container
};

// The tree as indented text for traces: `container` wrapped in a params
// value and rendered under `name` after `prefix`; `last` picks the
// continuation of the indentation. Callers pass two empty texts and true.
// String and blob values of entries whose names contain "password",
// "passwd", "pwd", "secret", "token" or "credential" (in any letter case)
// are rendered as "***". Date-times are rendered in local time.
std::u16string DumpVDParams(const std::u16string& prefix, const std::u16string& name,
                            VDPAR::Params* container, bool last);

// The components of a dotted path: "a..b" gives a, "" and b; a trailing dot
// adds nothing; the empty path gives none.
std::vector<std::u16string> SplitPath(const char16_t* path);

// The container at the path below `root` (null when absent, when a
// component is not a container and the action does not change it, when
// `root` is null, or after a console error, which is reported with
// VDERR::SayFailure at level 5).
VDSTD::CAutoPtr<VDPAR::Params> LookupPath(const char16_t* path, VDPAR::Params* root,
                                          LookupPathAction action);
VDSTD::CAutoPtr<VDPAR::Params> LookupPath(const std::vector<std::u16string>& components,
                                          VDPAR::Params* root, LookupPathAction action);

// The same through the policy wrappers: "VDPRSS_Val" is inserted between
// every two components that are not themselves "VDPRSS_Val"; a root that is
// a policy wrapper is entered through its "VDPRSS_Val" unless the path
// begins with it; a "VDPRSS_Val" level created here gives its container
// "VDPRSS_Mnd" = false when it has none. No components answer the root.
// The second form takes the components as they are (no insertion).
VDSTD::CAutoPtr<VDPAR::Params> GetParamsByPath(const char16_t* path, VDPAR::Params* root,
                                               LookupPathAction action);
VDSTD::CAutoPtr<VDPAR::Params> GetParamsByPath(const std::vector<std::u16string>& components,
                                               VDPAR::Params* root, LookupPathAction action);

// Merges `source` into `target` by the rules of ReplaceVDParams (nested
// containers recursively into the target's container of that name, created
// when missing; arrays only where the target has none or an empty one; any
// other value replaces the target's) without removing anything from the
// target, unless `pruneTopLevel` asks that the target's top-level entries
// the source lacks be removed afterwards. The source is never changed;
// value objects are shared between both trees afterwards. Null trees answer
// 0x80000046. A failed nested merge raises the console error "VDSTD" 1196;
// other console errors leave it as they are.
pyx::result_t MergeParams(VDPAR::Params* source, VDPAR::Params* target, bool pruneTopLevel);

// A new, empty array value made by a new values factory.
VDSTD::CAutoPtr<VDPAR::Value> CreateParamsWithFactory();

// The local factory of the params converter: for class id 0xB724D85C a new
// class factory in *out; any other id (0xBAD1BAD1 included) sets *out to
// null and answers 0x80000043.
pyx::result_t GetParamsConverterFactory(pyx::IServiceLocator* locator, pyx::clsid_t clsid,
                                        pyx::IObjectFactory** out);

// A new params converter for `locator`; a failure raises
// pyx::CheckResultFailedException with its code.
pyx::objptr_t<brixel::omnideck::IParamsConverter>
CreateParamsConverter(pyx::IServiceLocator* locator);

namespace detail {
// The local-time conversion of the dump (localtime_r); tests replace it.
using LocalTimeFunction = std::tm* (*)(const std::time_t*, std::tm*);
void SetLocalTimeFunction(LocalTimeFunction function) noexcept;
} // namespace detail

} // namespace utils

// Copies every entry of `source` over `target` (see MergeParams; an entry
// name with "." is taken as a path) and prunes nested containers of the
// target to what the source holds. 0x80000046 for a null tree; 0x80000040
// after a console error, which is reported with VDERR::SayFailure and
// traced; changes made before it stay.
pyx::result_t ReplaceVDParams(VDPAR::Params* source, VDPAR::Params* target);

// Removes from `target`, at every depth reached through containers present
// in both, every entry that `reference` lacks. Answers as ReplaceVDParams.
pyx::result_t RemoveAbsentVDParamsImpl(VDPAR::Params* reference, VDPAR::Params* target);

namespace framework {
namespace utils {

// The text of the string value `name` of `params`, through the console's
// throwing getter: a missing value raises its console error; a value
// without text reads as the empty text.
std::u16string GetParamsStringValue(const VDPAR::Params* params, const char16_t* name);

} // namespace utils
} // namespace framework
