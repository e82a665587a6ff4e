// The localization manager module "lexicon_host.so": texts and localized
// resources of each culture, kept under one resources folder. The plug-in
// loads the module itself and creates its two classes through the module
// entry with its root service locator, from which the objects take their
// allocator and tracer:
//
//     pyxGetObjectFactory(locator, kCultureConverterClassId, ...)
//         -> ICultureConverter::Convert("ru", culture)
//     pyxGetObjectFactory(locator, kLocalizationManagerClassId, ...)
//         -> ILocalizationManager::Init(resources, resources)
//         -> ILocalizationManager::GetLocalizer(scope, culture, resolver, &localizer)
//         -> ILocalizer::GetString(key, text) / GetStream("decl/...", &io)
//
// The folder layout and the text format are described in docs/skin.md and
// docs/lexicon-host.md. Every object is thread-safe.
#pragma once

#include <pyx/iio.h>
#include <pyx/iobject.h>
#include <pyx/string.h>

#include <cstdint>

namespace lexicon_host {

constexpr pyx::clsid_t kCultureConverterClassId = 0xBCE7112Au;
constexpr pyx::clsid_t kLocalizationManagerClassId = 0x70B22AA2u;

// A culture: its position in the list of known cultures ("en", "ru", "de",
// "fr", "zh-Hans", "ja" are 0 to 5), its code and the code of the culture
// whose texts stand in for missing ones ("en"; empty for "en" itself).
struct Culture
{
    int32_t index;
    pyx::types::string8_t name;
    pyx::types::string8_t fallback;
};

class ICultureConverter : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x465EBE3Fu;

    // Fills `culture` for one of the six known codes (matched exactly) and
    // answers 0. Any other name answers 0x8000004B and leaves `culture` as
    // it was.
    virtual pyx::result_t Convert(const pyx::types::string8_t& name, Culture& culture) = 0;

protected:
    ~ICultureConverter() = default;
};

// Supplies the values of the parameters ("%name%") of a text.
class IParamResolver : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x571E794Du;

    // 0 with the value, or 0x8000004B when the parameter cannot be supplied.
    virtual pyx::result_t Resolve(const pyx::string16_t& name, pyx::string16_t& value) = 0;

protected:
    ~IParamResolver() = default;
};

// The texts and resources of one scope in one culture.
class ILocalizer : public pyx::IObject
{
public:
    // Ours: the interface is only handed out by GetLocalizer.
    static constexpr pyx::iid_t IID = 0x4C7A3E19u;

    // The text of `key` in the culture, else in its fallback, with its
    // parameters filled in through the localizer's resolver: 0, or
    // 0x8000004B for a key in neither. `text` is left as it was on failure.
    virtual pyx::result_t GetString(const pyx::string16_t& key, pyx::string16_t& text) = 0;
    // The whole resource "decl/<rest>" of the culture, its fallback or the
    // neutral folder, as a read-only stream with one reference in *out:
    //   0x80000046 a malformed key or a null out pointer;
    //   0x80000045 not a regular file, or a file outside the resources folder;
    //   0x8000005C a file over 64 MiB;
    //   0x80010102 no such resource.
    virtual pyx::result_t GetStream(const pyx::string16_t& key, pyx::IIO** out) = 0;

protected:
    ~ILocalizer() = default;
};

class ILocalizationManager : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x9E168F3Fu;

    // Sets the resources folder, once. Both folders must be the same
    // absolute folder (the neutral resources lie in its "neutral" folder).
    // A relative or empty folder answers 0x80000046; a second call 0x80000067.
    virtual pyx::result_t Init(const pyx::string16_t& folder,
                               const pyx::string16_t& neutralFolder) = 0;
    // The localizer of `scope` in `culture`, asking `resolver` (may be null)
    // for the parameters of its texts. A scope name is [A-Za-z0-9_.-]{0,64}.
    // Answers 0x8000006B before Init, 0x80000046 for a malformed scope, an
    // unknown culture, a null out pointer or a refused text file.
    virtual pyx::result_t GetLocalizer(const pyx::string16_t& scope, const Culture& culture,
                                       IParamResolver* resolver, ILocalizer** out) = 0;

protected:
    ~ILocalizationManager() = default;
};

} // namespace lexicon_host
