/*
 * Converts a policy structure to a tree of named VDPAR values and back, field by field. Going out,
 * PolicyToParamsByHand makes the root container and the Write overloads descend through the
 * policy, filling containers their callers have made. Coming in, ParamsToPolicyByHand looks up the
 * same names and the Read functions copy what they find, leaving a target as it was when its name
 * is absent. The two halves share only the names and value kinds, so a field added or renamed on
 * one side needs the same change on the other; a name that differs is not reported, it just reads
 * as absent.
 */
#include "policy_params_by_hand.h"

#include <pyx/textconv.h>

#include <string>

namespace bench {

namespace {

using pyx::types::string16_t;
using pyx::types::string8_t;
using pyx::types::vector_t;
using VDPAR::Params;
using VDPAR::Value;
using VDSTD::CAutoPtr;

namespace ps = vzm::profile_store;
namespace np = vzm::network_protection;

// --- writing --------------------------------------------------------------------------------

class Writer
{
public:
    // One factory serves the whole conversion: it makes the scalar, text, blob and array values
    // and the values that wrap containers, while the containers themselves come from
    // VDPAR_CreateParams.
    Writer() : m_factory(VDPAR_CreateValuesFactory()) {}

    void Bool(Params* to, const char16_t* name, bool value)
    {
        Put(to, name, m_factory->CreateBool(value));
    }
    void Int(Params* to, const char16_t* name, uint32_t value)
    {
        // The factory takes signed 32-bit numbers, so a value above 2147483647 is stored as a
        // negative one: 4294967295 becomes -1, and the cast in the Read template turns it back
        // into 4294967295 for a uint32_t field.
        Put(to, name, m_factory->CreateInt(static_cast<int32_t>(value)));
    }
    void Long(Params* to, const char16_t* name, uint64_t value)
    {
        // The same round trip in 64 bits, undone by ReadLong; a field written with Long must not
        // be read with the plain Read, which asks for GetInt.
        Put(to, name, m_factory->CreateLong(static_cast<int64_t>(value)));
    }
    void Text(Params* to, const char16_t* name, const string16_t& text)
    {
        Put(to, name, TextValue(text));
    }
    void Text(Params* to, const char16_t* name, const string8_t& text)
    {
        Put(to, name, TextValue(text));
    }
    void Blob(Params* to, const char16_t* name, const vector_t<uint8_t>& bytes)
    {
        // The length goes with the bytes, so zero bytes inside the data are kept, unlike in the
        // texts, which end at the first null.
        Put(to, name, m_factory->CreateBlob(bytes.data(), bytes.size()));
    }
    // A new container under `name`.
    CAutoPtr<Params> Child(Params* to, const char16_t* name)
    {
        // The child is put into its parent while still empty, and the callers fill it through the
        // returned pointer afterwards. This relies on the stored value referring to this same
        // container; a copy taken here would stay empty. Each call makes a new container, so a
        // section with several fields keeps the result in a variable instead of calling Child
        // again with the same name.
        CAutoPtr<Params> child(VDPAR_CreateParams());
        Put(to, name, m_factory->CreateParamsValue(child.get()));
        return child;
    }
    // An array under `name` with one element per item: a container filled
    // by `fill` for structures.
    template <class T, class Fill>
    void Structures(Params* to, const char16_t* name, const vector_t<T>& items, Fill fill)
    {
        // The array is stored even when `items` is empty, which lets the reader tell an empty
        // list, which clears its target, from a missing one, which leaves the target alone. For
        // two items the size is set to 2 first, then slots 0 and 1 each get a container that
        // `fill` has already filled. `fill` runs before this returns, so the lambdas may capture
        // the writer by reference.
        CAutoPtr<Value> array(m_factory->CreateArray(0));
        array->SetSize(items.size());
        for (uint32_t i = 0; i < items.size(); ++i) {
            CAutoPtr<Params> element(VDPAR_CreateParams());
            fill(element.get(), items[i]);
            CAutoPtr<Value> wrapped(m_factory->CreateParamsValue(element.get()));
            array->SetAt(i, wrapped.get());
        }
        to->SetValue(name, array.get());
    }
    template <class Text> void Texts(Params* to, const char16_t* name, const vector_t<Text>& items)
    {
        // Like Structures, but the elements are plain string values without a container around
        // them; the item type picks the TextValue overload. An empty list is stored as an array of
        // size 0 here too.
        CAutoPtr<Value> array(m_factory->CreateArray(0));
        array->SetSize(items.size());
        for (uint32_t i = 0; i < items.size(); ++i) {
            CAutoPtr<Value> element(TextValue(items[i]));
            array->SetAt(i, element.get());
        }
        to->SetValue(name, array.get());
    }

private:
    static void Put(Params* to, const char16_t* name, Value* adopted)
    {
        // Takes over the pointer the factory returned, so it is released when this function ends,
        // also if SetValue throws. The callers hand over a fresh value and must not use it
        // afterwards.
        CAutoPtr<Value> value(adopted);
        to->SetValue(name, value.get());
    }
    Value* TextValue(const string16_t& text)
    {
        // The factory gets a pointer without a length, so the text is copied into a std::u16string
        // to be sure of a terminating null; what follows a null inside the text is not stored.
        return m_factory->CreateString(std::u16string(text.data(), text.size()).c_str());
    }
    Value* TextValue(const string8_t& text)
    {
        // Strings are held as UTF-16 in the container, so a UTF-8 field is converted here and
        // converted back by the string8_t overload of FromText.
        std::u16string wide;
        pyx::text::Utf8ToUtf16(text.data(), text.data() + text.size(), wide, 0);
        return m_factory->CreateString(wide.c_str());
    }

    CAutoPtr<VDPAR::ValuesFactory> m_factory;
};

// The Write overloads are told apart by the structure type and run from the inner structures to
// the whole policy, since each must be declared before the one that calls it. None makes the
// container it fills: the caller chooses the name and passes the container in, which is why this
// one serves both `productInfo` and `acceptedIn`.
void Write(Writer& w, Params* to, const vzm::product_info::VzmProductInfo& info)
{
    w.Structures(to, u"productName", info.productName,
                 [&](Params* e, const vzm::product_info::LocalizedProductName& name) {
                     w.Text(e, u"lang", name.lang);
                     w.Text(e, u"name", name.name);
                 });
}

void Write(Writer& w, Params* to, const ps::AvScanSettings& s)
{
    w.Bool(to, u"scanArchives", s.scanArchives);
    w.Bool(to, u"tryDeleteContainer", s.tryDeleteContainer);
    w.Bool(to, u"scanSfx", s.scanSfx);
    w.Bool(to, u"scanPacked", s.scanPacked);
    w.Bool(to, u"scanMailBases", s.scanMailBases);
    w.Bool(to, u"scanPlainMail", s.scanPlainMail);
    w.Bool(to, u"scanOLE", s.scanOLE);
    w.Bool(to, u"treatMultiplePackedAsMalware", s.treatMultiplePackedAsMalware);
    w.Int(to, u"detectFilter", s.detectFilter);
    w.Bool(to, u"enablePackedObjectsSizeLimit", s.enablePackedObjectsSizeLimit);
    w.Int(to, u"packedObjectsSizeLimit", s.packedObjectsSizeLimit);
    w.Bool(to, u"enableObjectScanTimeLimit", s.enableObjectScanTimeLimit);
    w.Int(to, u"objectScanTimeLimit", s.objectScanTimeLimit);
    w.Bool(to, u"enableHeuristic", s.enableHeuristic);
    w.Int(to, u"heuristicLevel", s.heuristicLevel);
    w.Int(to, u"maxRecursionDepth", s.maxRecursionDepth);
    w.Bool(to, u"stopProcessingOnFirstDetect", s.stopProcessingOnFirstDetect);
    w.Int(to, u"nmrMode", s.nmrMode);
}

void Write(Writer& w, Params* to, const ps::ProfileSettings& p)
{
    {
        // `protection` gets a number and two containers of its own, so it stays in a variable
        // until all three are written.
        const CAutoPtr<Params> protection = w.Child(to, u"protectionSettings");
        w.Int(protection.get(), u"scanLevel", p.protectionSettings.scanLevel);
        // The temporary pointer returned by Child lives to the end of the whole statement, so the
        // container stays valid while the nested Write fills it.
        Write(w, w.Child(protection.get(), u"scanSettings").get(),
              p.protectionSettings.scanSettings);
        const CAutoPtr<Params> actions = w.Child(protection.get(), u"actions");
        w.Int(actions.get(), u"forInfected", p.protectionSettings.actions.forInfected);
        w.Int(actions.get(), u"forInfectedOffline",
              p.protectionSettings.actions.forInfectedOffline);
    }
    {
        const CAutoPtr<Params> filter = w.Child(to, u"fileFilter");
        w.Bool(filter.get(), u"isExtensionsExcluded", p.fileFilter.isExtensionsExcluded);
        w.Bool(filter.get(), u"isCaseSensitive", p.fileFilter.isCaseSensitive);
        w.Texts(filter.get(), u"extensions", p.fileFilter.extensions);
        // A path carries a flag with it and so needs a container per element, while the extensions
        // and masks around it are lists of plain strings.
        w.Structures(filter.get(), u"paths", p.fileFilter.paths,
                     [&](Params* e, const ps::FileFilterPath& path) {
                         w.Bool(e, u"isRecursive", path.isRecursive);
                         w.Text(e, u"path", path.path);
                     });
        w.Texts(filter.get(), u"excludeMasks", p.fileFilter.excludeMasks);
    }
    w.Bool(w.Child(to, u"scanArea").get(), u"networkDisks", p.scanArea.networkDisks);
}

void Write(Writer& w, Params* to, const ps::ProtectionPolicy& p)
{
    w.Bool(to, u"isOasEnabled", p.isOasEnabled);
    {
        const CAutoPtr<Params> profiles = w.Child(to, u"profiles");
        // `profiles` names two things: the container under the policy and the array inside it,
        // next to `mainProfile`. The main profile is bare settings; the elements of the array also
        // have an id and a name.
        Write(w, w.Child(profiles.get(), u"mainProfile").get(), p.profiles.mainProfile);
        w.Structures(profiles.get(), u"profiles", p.profiles.profiles,
                     [&](Params* e, const ps::Profile& profile) {
                         // The base part is written straight into the element's container, so `id`
                         // and `name` end up beside `protectionSettings`, `fileFilter` and
                         // `scanArea`, not one level above them. The reader expects this same flat
                         // layout.
                         Write(w, e, static_cast<const ps::ProfileSettings&>(profile));
                         w.Text(e, u"id", profile.id);
                         w.Text(e, u"name", profile.name);
                     });
    }
    {
        const CAutoPtr<Params> assignments = w.Child(to, u"profileAssignments");
        w.Text(assignments.get(), u"profileAssignedToIntaro",
               p.profileAssignments.profileAssignedToIntaro);
        w.Structures(
            assignments.get(), u"profilesAssignedToInfrastructures",
            p.profileAssignments.profilesAssignedToInfrastructures,
            [&](Params* e, const ps::InfrastructureProfileAssignment& infrastructure) {
                w.Int(e, u"assignmentType", infrastructure.assignmentType);
                w.Text(e, u"infrastructureId", infrastructure.infrastructureId);
                w.Structures(e, u"profileAssignments", infrastructure.profileAssignments,
                             [&](Params* a, const ps::ManagedObjectProfileAssignment& item) {
                                 w.Text(a, u"objectId", item.objectId);
                                 w.Text(a, u"profileId", item.profileId);
                             });
                // The NSX items and their default profile share a container inside the
                // infrastructure's element, so each infrastructure has its own default.
                const CAutoPtr<Params> nsx = w.Child(e, u"nsxProfileAssignments");
                w.Structures(nsx.get(), u"items", infrastructure.nsxProfileAssignments.items,
                             [&](Params* a, const ps::NSXProfileAssignmentItem& item) {
                                 w.Text(a, u"profileId", item.profileId);
                                 w.Text(a, u"nsxProfileId", item.nsxProfileId);
                             });
                w.Text(nsx.get(), u"defaultProfileId",
                       infrastructure.nsxProfileAssignments.defaultProfileId);
            });
    }
    const CAutoPtr<Params> advanced = w.Child(to, u"advancedAvSettings");
    w.Bool(advanced.get(), u"treatInvalidPackedAsMalware",
           p.advancedAvSettings.treatInvalidPackedAsMalware);
    // The scan settings of each profile have a field of this same name; the two lie in different
    // containers and are written and read independently.
    w.Bool(advanced.get(), u"treatMultiplePackedAsMalware",
           p.advancedAvSettings.treatMultiplePackedAsMalware);
    w.Bool(to, u"isTenant", p.isTenant);
    w.Text(to, u"tenantId", p.tenantId);
}

void Write(Writer& w, Params* to, const vzm::NmrPolicySettings& nmr)
{
    {
        const CAutoPtr<Params> agreements = w.Child(to, u"agreementsInfo");
        Write(w, w.Child(agreements.get(), u"acceptedIn").get(), nmr.agreementsInfo.acceptedIn);
        w.Texts(agreements.get(), u"acceptedAgreements", nmr.agreementsInfo.acceptedAgreements);
    }
    // The flag is written in both cases and the container only when the switches are there, so a
    // policy without them gives a false `settings_5_0_initialized` and no `settings_5_0`. The
    // false flag is what makes the reader reset its optional.
    w.Bool(to, u"settings_5_0_initialized", nmr.settings_5_0.has_value());
    if (nmr.settings_5_0.has_value()) {
        const vzm::NmrSwitchSettings_5_0& switches = nmr.settings_5_0.get();
        const CAutoPtr<Params> settings = w.Child(to, u"settings_5_0");
        w.Bool(settings.get(), u"isNmrEnabled", switches.isNmrEnabled);
        w.Bool(settings.get(), u"isExtendedNmrEnabled", switches.isExtendedNmrEnabled);
        w.Bool(settings.get(), u"isLnmrEnabled", switches.isLnmrEnabled);
    }
}

void Write(Writer& w, Params* to, const np::NetworkFilterSettings& filter)
{
    w.Int(w.Child(to, u"blockerSettings").get(), u"blockTimeoutSeconds",
          filter.blockerSettings.blockTimeoutSeconds);
    w.Structures(w.Child(to, u"excludeSettings").get(), u"excludesList",
                 filter.excludeSettings.excludesList,
                 [&](Params* e, const np::NetworkFilterExcludeItem& item) {
                     // Five fields belong to the mask's own container; `action` and `comment` are
                     // written to the element `e` beside it.
                     const CAutoPtr<Params> mask = w.Child(e, u"addressMask");
                     w.Int(mask.get(), u"type", item.addressMask.type);
                     w.Blob(mask.get(), u"bytes", item.addressMask.bytes);
                     w.Int(mask.get(), u"subnetBitsAmount", item.addressMask.subnetBitsAmount);
                     w.Int(mask.get(), u"vlanMatch", item.addressMask.vlanMatch);
                     w.Int(mask.get(), u"vlanTag", item.addressMask.vlanTag);
                     w.Int(e, u"action", item.action);
                     w.Text(e, u"comment", item.comment);
                 });
}

// Top of the writing half. Its counterpart is ParamsToPolicyByHand itself, as there is no Read
// overload for a whole policy; a new section needs a block in both.
void Write(Writer& w, Params* to, const vzm::VzmPolicy& policy)
{
    w.Int(to, u"version", policy.version);
    Write(w, w.Child(to, u"productInfo").get(), policy.productInfo);
    {
        const CAutoPtr<Params> attachment = w.Child(to, u"infrastructureAttachment");
        w.Int(attachment.get(), u"attachmentType", policy.infrastructureAttachment.attachmentType);
        w.Text(attachment.get(), u"infrastructureName",
               policy.infrastructureAttachment.infrastructureName);
        w.Text(attachment.get(), u"infrastructureId",
               policy.infrastructureAttachment.infrastructureId);
    }
    Write(w, w.Child(to, u"protectionPolicy").get(), policy.protectionPolicy);
    {
        const CAutoPtr<Params> qb = w.Child(to, u"qbSettings");
        w.Text(qb.get(), u"QBStoragePath", policy.qbSettings.QBStoragePath);
        // This field and the next are 64 bits wide: Long here and ReadLong on the way back, where
        // the target has to be a uint64_t.
        w.Long(qb.get(), u"MaxStorageSize", policy.qbSettings.MaxStorageSize);
        w.Long(qb.get(), u"MaxLifeTime", policy.qbSettings.MaxLifeTime);
        w.Bool(qb.get(), u"StoreNewObjects", policy.qbSettings.StoreNewObjects);
        w.Bool(qb.get(), u"UseHardLinks", policy.qbSettings.UseHardLinks);
    }
    Write(w, w.Child(to, u"nmrSettings").get(), policy.nmrSettings);
    w.Bool(w.Child(to, u"netPacketCaptureSettings").get(), u"enabled",
           policy.netPacketCaptureSettings.enabled);
    Write(w, w.Child(to, u"netFilterSettings").get(), policy.netFilterSettings);
    {
        const CAutoPtr<Params> blocker = w.Child(to, u"netAttackBlockerSettings");
        w.Bool(blocker.get(), u"enabled", policy.netAttackBlockerSettings.enabled);
        w.Int(blocker.get(), u"action", policy.netAttackBlockerSettings.action);
    }
    {
        const auto& scanner = policy.netActivityScannerSettings;
        const CAutoPtr<Params> to2 = w.Child(to, u"netActivityScannerSettings");
        w.Bool(to2.get(), u"enabled", scanner.enabled);
        w.Int(to2.get(), u"categories", scanner.categories);
        w.Structures(to2.get(), u"rulesToExclude", scanner.rulesToExclude,
                     [&](Params* e, const np::activity_scanner::RuleExcludeItem& rule) {
                         w.Int(e, u"generatorId", rule.generatorId);
                         w.Int(e, u"ruleId", rule.ruleId);
                         w.Int(e, u"revision", rule.revision);
                         w.Text(e, u"description", rule.description);
                     });
        w.Int(to2.get(), u"action", scanner.action);
    }
    {
        const auto& url = policy.netUrlFilterSettings;
        const CAutoPtr<Params> to2 = w.Child(to, u"netUrlFilterSettings");
        w.Int(to2.get(), u"action", url.action);
        // A white list item is written with its url alone, yet it is stored as a container with
        // one text, so this goes through Structures and not Texts.
        w.Structures(to2.get(), u"whiteList", url.whiteList,
                     [&](Params* e, const vzm::UrlFilterWhiteListItem& item) {
                         w.Text(e, u"url", item.url);
                     });
        w.Bool(to2.get(), u"enabled", url.enabled);
        w.Bool(to2.get(), u"antiphishingEnabled", url.antiphishingEnabled);
        w.Bool(to2.get(), u"wmufEnabled", url.wmufEnabled);
        w.Bool(to2.get(), u"wmufAdwareEnabled", url.wmufAdwareEnabled);
        w.Bool(to2.get(), u"wmufOtherEnabled", url.wmufOtherEnabled);
    }
    w.Text(w.Child(to, u"uiSettings").get(), u"lang", policy.uiSettings.lang);
    {
        const auto& snmp = policy.snmpSettings;
        const CAutoPtr<Params> to2 = w.Child(to, u"snmpSettings");
        w.Bool(to2.get(), u"isEnabled", snmp.isEnabled);
        const CAutoPtr<Params> acl = w.Child(to2.get(), u"accessControlListSettings");
        w.Bool(acl.get(), u"isEnabled", snmp.accessControlListSettings.isEnabled);
        w.Structures(acl.get(), u"accessControlList",
                     snmp.accessControlListSettings.accessControlList,
                     [&](Params* e, const vzm::snmp::AccessControlListItem& item) {
                         w.Int(e, u"addressType", item.addressType);
                         w.Text(e, u"address", item.address);
                     });
    }
}

// --- reading --------------------------------------------------------------------------------

// The value `name` of `from`, or null when it has none.
CAutoPtr<Value> Find(Params* from, const char16_t* name)
{
    // Starts as null because absence is told by the pointer alone: the result of TryGetValue is
    // not looked at. The readers below take a null to mean that the target keeps its value, which
    // is how partly filled containers are handled.
    Value* value = nullptr;
    from->TryGetValue(name, &value);
    return CAutoPtr<Value>(value);
}

// For a bool field this plain function wins over the template below, as both match exactly and a
// non-template is preferred. So flags are read with GetBool, in line with CreateBool in the
// writer.
void Read(Params* from, const char16_t* name, bool& target)
{
    if (const CAutoPtr<Value> value = Find(from, name))
        target = value->GetBool();
}
// The field's type is deduced and the cast gives it back from the signed value, so the callers
// need not name the type of each number.
template <class Number> void Read(Params* from, const char16_t* name, Number& target)
{
    if (const CAutoPtr<Value> value = Find(from, name))
        target = static_cast<Number>(value->GetInt());
}
// Has a name of its own since the Read template would also accept a uint64_t and would fetch it
// with GetInt.
void ReadLong(Params* from, const char16_t* name, uint64_t& target)
{
    if (const CAutoPtr<Value> value = Find(from, name))
        target = static_cast<uint64_t>(value->GetLong());
}
// The FromText overloads have to stand before ReadText and ReadTexts: the string and value types
// live in other namespaces, so the lookup at instantiation would not find overloads declared
// later.
void FromText(const Value& value, string16_t& target)
{
    // A null pointer is taken as an empty text and replaces the old one; only a missing name,
    // handled in ReadText, keeps it.
    const char16_t* text = value.GetString();
    target = text ? string16_t(text) : string16_t();
}
void FromText(const Value& value, string8_t& target)
{
    const char16_t* text = value.GetString();
    std::u16string wide = text ? std::u16string(text) : std::u16string();
    std::string narrow;
    pyx::text::Utf16ToUtf8(wide.data(), wide.data() + wide.size(), narrow, 0);
    target = string8_t(narrow.data(), static_cast<uint32_t>(narrow.size()));
}
template <class Text> void ReadText(Params* from, const char16_t* name, Text& target)
{
    if (const CAutoPtr<Value> value = Find(from, name))
        FromText(*value, target);
}
void ReadBlob(Params* from, const char16_t* name, vector_t<uint8_t>& target)
{
    if (const CAutoPtr<Value> value = Find(from, name)) {
        uint32_t size = 0;
        const unsigned char* bytes = value->GetBlob(&size);
        // Cleared first because append would add the new bytes to the old ones. A blob of size 0
        // leaves the target empty without `bytes` being touched.
        target.clear();
        if (size)
            target.append(bytes, size);
    }
}
// The container `name` of `from`, or null.
CAutoPtr<Params> Child(Params* from, const char16_t* name)
{
    // Callers test the result in an `if`, so one missing container skips everything under it and
    // that whole section keeps its old values.
    const CAutoPtr<Value> value = Find(from, name);
    return value ? CAutoPtr<Params>(value->GetParams()) : CAutoPtr<Params>();
}
template <class T, class Fill>
void ReadStructures(Params* from, const char16_t* name, vector_t<T>& target, Fill fill)
{
    const CAutoPtr<Value> array = Find(from, name);
    if (!array)
        return;
    const uint32_t size = array->GetSize();
    // A list that is there replaces the old one completely. Without clear(), resize() would keep
    // old elements, and a field missing in a stored element would show the value of the item that
    // stood at that index before: with 3 old paths and 2 stored, paths 0 and 1 could be mixtures.
    // After clear(), a missing field has the value of a newly made T.
    target.clear();
    target.resize(size);
    for (uint32_t i = 0; i < size; ++i) {
        const CAutoPtr<Value> element(array->GetAt(i));
        const CAutoPtr<Params> params(element->GetParams());
        fill(params.get(), target[i]);
    }
}
template <class Text> void ReadTexts(Params* from, const char16_t* name, vector_t<Text>& target)
{
    const CAutoPtr<Value> array = Find(from, name);
    if (!array)
        return;
    const uint32_t size = array->GetSize();
    target.clear();
    target.resize(size);
    // The temporary pointer lasts until the end of the statement, so the value is still held while
    // FromText reads it.
    for (uint32_t i = 0; i < size; ++i)
        FromText(*CAutoPtr<Value>(array->GetAt(i)), target[i]);
}

// The Read overloads with two parameters take a structure and the container that holds its fields;
// those with three look up a single named value. They follow the same order from inner to outer
// structures as the Write overloads.
void Read(Params* from, vzm::product_info::VzmProductInfo& info)
{
    ReadStructures(from, u"productName", info.productName,
                   [](Params* e, vzm::product_info::LocalizedProductName& name) {
                       ReadText(e, u"lang", name.lang);
                       ReadText(e, u"name", name.name);
                   });
}

void Read(Params* from, ps::AvScanSettings& s)
{
    Read(from, u"scanArchives", s.scanArchives);
    Read(from, u"tryDeleteContainer", s.tryDeleteContainer);
    Read(from, u"scanSfx", s.scanSfx);
    Read(from, u"scanPacked", s.scanPacked);
    Read(from, u"scanMailBases", s.scanMailBases);
    Read(from, u"scanPlainMail", s.scanPlainMail);
    Read(from, u"scanOLE", s.scanOLE);
    Read(from, u"treatMultiplePackedAsMalware", s.treatMultiplePackedAsMalware);
    Read(from, u"detectFilter", s.detectFilter);
    Read(from, u"enablePackedObjectsSizeLimit", s.enablePackedObjectsSizeLimit);
    Read(from, u"packedObjectsSizeLimit", s.packedObjectsSizeLimit);
    Read(from, u"enableObjectScanTimeLimit", s.enableObjectScanTimeLimit);
    Read(from, u"objectScanTimeLimit", s.objectScanTimeLimit);
    Read(from, u"enableHeuristic", s.enableHeuristic);
    Read(from, u"heuristicLevel", s.heuristicLevel);
    Read(from, u"maxRecursionDepth", s.maxRecursionDepth);
    Read(from, u"stopProcessingOnFirstDetect", s.stopProcessingOnFirstDetect);
    Read(from, u"nmrMode", s.nmrMode);
}

void Read(Params* from, ps::ProfileSettings& p)
{
    // Each level is tested by itself: with `protectionSettings` there and `actions` missing, the
    // scan level and scan settings are taken and both actions keep their values.
    if (const CAutoPtr<Params> protection = Child(from, u"protectionSettings")) {
        Read(protection.get(), u"scanLevel", p.protectionSettings.scanLevel);
        if (const CAutoPtr<Params> scan = Child(protection.get(), u"scanSettings"))
            Read(scan.get(), p.protectionSettings.scanSettings);
        if (const CAutoPtr<Params> actions = Child(protection.get(), u"actions")) {
            Read(actions.get(), u"forInfected", p.protectionSettings.actions.forInfected);
            Read(actions.get(), u"forInfectedOffline",
                 p.protectionSettings.actions.forInfectedOffline);
        }
    }
    if (const CAutoPtr<Params> filter = Child(from, u"fileFilter")) {
        Read(filter.get(), u"isExtensionsExcluded", p.fileFilter.isExtensionsExcluded);
        Read(filter.get(), u"isCaseSensitive", p.fileFilter.isCaseSensitive);
        ReadTexts(filter.get(), u"extensions", p.fileFilter.extensions);
        ReadStructures(filter.get(), u"paths", p.fileFilter.paths,
                       [](Params* e, ps::FileFilterPath& path) {
                           Read(e, u"isRecursive", path.isRecursive);
                           ReadText(e, u"path", path.path);
                       });
        ReadTexts(filter.get(), u"excludeMasks", p.fileFilter.excludeMasks);
    }
    if (const CAutoPtr<Params> area = Child(from, u"scanArea"))
        Read(area.get(), u"networkDisks", p.scanArea.networkDisks);
}

void Read(Params* from, ps::ProtectionPolicy& p)
{
    Read(from, u"isOasEnabled", p.isOasEnabled);
    if (const CAutoPtr<Params> profiles = Child(from, u"profiles")) {
        if (const CAutoPtr<Params> main = Child(profiles.get(), u"mainProfile"))
            Read(main.get(), p.profiles.mainProfile);
        ReadStructures(profiles.get(), u"profiles", p.profiles.profiles,
                       [](Params* e, ps::Profile& profile) {
                           // The cast gives a reference to the base part of the new element, so
                           // the settings are read into `profile` itself, from the same container
                           // that holds `id` and `name`.
                           Read(e, static_cast<ps::ProfileSettings&>(profile));
                           ReadText(e, u"id", profile.id);
                           ReadText(e, u"name", profile.name);
                       });
    }
    if (const CAutoPtr<Params> assignments = Child(from, u"profileAssignments")) {
        ReadText(assignments.get(), u"profileAssignedToIntaro",
                 p.profileAssignments.profileAssignedToIntaro);
        ReadStructures(
            assignments.get(), u"profilesAssignedToInfrastructures",
            p.profileAssignments.profilesAssignedToInfrastructures,
            [](Params* e, ps::InfrastructureProfileAssignment& infrastructure) {
                Read(e, u"assignmentType", infrastructure.assignmentType);
                ReadText(e, u"infrastructureId", infrastructure.infrastructureId);
                ReadStructures(e, u"profileAssignments", infrastructure.profileAssignments,
                               [](Params* a, ps::ManagedObjectProfileAssignment& item) {
                                   ReadText(a, u"objectId", item.objectId);
                                   ReadText(a, u"profileId", item.profileId);
                               });
                // The elements of the outer list are newly made, so an infrastructure stored
                // without this container ends up with the values of a new element and not with
                // those of an earlier one.
                if (const CAutoPtr<Params> nsx = Child(e, u"nsxProfileAssignments")) {
                    ReadStructures(nsx.get(), u"items", infrastructure.nsxProfileAssignments.items,
                                   [](Params* a, ps::NSXProfileAssignmentItem& item) {
                                       ReadText(a, u"profileId", item.profileId);
                                       ReadText(a, u"nsxProfileId", item.nsxProfileId);
                                   });
                    ReadText(nsx.get(), u"defaultProfileId",
                             infrastructure.nsxProfileAssignments.defaultProfileId);
                }
            });
    }
    if (const CAutoPtr<Params> advanced = Child(from, u"advancedAvSettings")) {
        Read(advanced.get(), u"treatInvalidPackedAsMalware",
             p.advancedAvSettings.treatInvalidPackedAsMalware);
        Read(advanced.get(), u"treatMultiplePackedAsMalware",
             p.advancedAvSettings.treatMultiplePackedAsMalware);
    }
    Read(from, u"isTenant", p.isTenant);
    ReadText(from, u"tenantId", p.tenantId);
}

void Read(Params* from, vzm::NmrPolicySettings& nmr)
{
    if (const CAutoPtr<Params> agreements = Child(from, u"agreementsInfo")) {
        if (const CAutoPtr<Params> acceptedIn = Child(agreements.get(), u"acceptedIn"))
            Read(acceptedIn.get(), nmr.agreementsInfo.acceptedIn);
        ReadTexts(agreements.get(), u"acceptedAgreements", nmr.agreementsInfo.acceptedAgreements);
    }
    // Begins with the present state, so a container without the flag neither drops nor creates the
    // switches. Only a stored false resets them.
    bool present = nmr.settings_5_0.has_value();
    Read(from, u"settings_5_0_initialized", present);
    if (!present) {
        nmr.settings_5_0.reset();
        return;
    }
    // Works on a copy of the current switches, or on new ones when there were none, and stores it
    // as a whole at the end. With the flag true and only `isNmrEnabled` stored, the other two
    // switches keep their earlier or newly made values; with `settings_5_0` missing, the optional
    // still ends up set.
    vzm::NmrSwitchSettings_5_0 switches =
        nmr.settings_5_0.has_value() ? nmr.settings_5_0.get() : vzm::NmrSwitchSettings_5_0();
    if (const CAutoPtr<Params> settings = Child(from, u"settings_5_0")) {
        Read(settings.get(), u"isNmrEnabled", switches.isNmrEnabled);
        Read(settings.get(), u"isExtendedNmrEnabled", switches.isExtendedNmrEnabled);
        Read(settings.get(), u"isLnmrEnabled", switches.isLnmrEnabled);
    }
    nmr.settings_5_0.set(switches);
}

void Read(Params* from, np::NetworkFilterSettings& filter)
{
    if (const CAutoPtr<Params> blocker = Child(from, u"blockerSettings"))
        Read(blocker.get(), u"blockTimeoutSeconds", filter.blockerSettings.blockTimeoutSeconds);
    if (const CAutoPtr<Params> excludes = Child(from, u"excludeSettings"))
        ReadStructures(excludes.get(), u"excludesList", filter.excludeSettings.excludesList,
                       [](Params* e, np::NetworkFilterExcludeItem& item) {
                           // A stored element without a mask still counts: it stays in the list
                           // with the mask of a new item.
                           if (const CAutoPtr<Params> mask = Child(e, u"addressMask")) {
                               Read(mask.get(), u"type", item.addressMask.type);
                               ReadBlob(mask.get(), u"bytes", item.addressMask.bytes);
                               Read(mask.get(), u"subnetBitsAmount",
                                    item.addressMask.subnetBitsAmount);
                               Read(mask.get(), u"vlanMatch", item.addressMask.vlanMatch);
                               Read(mask.get(), u"vlanTag", item.addressMask.vlanTag);
                           }
                           Read(e, u"action", item.action);
                           ReadText(e, u"comment", item.comment);
                       });
}

} // namespace

// The caller gets the finished container to own; the writer and its factory are released on
// return, after the last value has been made.
CAutoPtr<Params> PolicyToParamsByHand(const vzm::VzmPolicy& policy)
{
    Writer writer;
    CAutoPtr<Params> params(VDPAR_CreateParams());
    Write(writer, params.get(), policy);
    return params;
}

// Updates `policy` in place and does not report what was missing: with version 3 in `policy` and
// no `version` in `from`, it stays 3. For a result that does not depend on earlier contents, pass
// a newly made policy. `from` must not be null, as Find calls through it at once; it is only
// borrowed and is not released here.
void ParamsToPolicyByHand(Params* from, vzm::VzmPolicy& policy)
{
    Read(from, u"version", policy.version);
    if (const CAutoPtr<Params> info = Child(from, u"productInfo"))
        Read(info.get(), policy.productInfo);
    if (const CAutoPtr<Params> attachment = Child(from, u"infrastructureAttachment")) {
        Read(attachment.get(), u"attachmentType", policy.infrastructureAttachment.attachmentType);
        ReadText(attachment.get(), u"infrastructureName",
                 policy.infrastructureAttachment.infrastructureName);
        ReadText(attachment.get(), u"infrastructureId",
                 policy.infrastructureAttachment.infrastructureId);
    }
    if (const CAutoPtr<Params> protection = Child(from, u"protectionPolicy"))
        Read(protection.get(), policy.protectionPolicy);
    if (const CAutoPtr<Params> qb = Child(from, u"qbSettings")) {
        ReadText(qb.get(), u"QBStoragePath", policy.qbSettings.QBStoragePath);
        ReadLong(qb.get(), u"MaxStorageSize", policy.qbSettings.MaxStorageSize);
        ReadLong(qb.get(), u"MaxLifeTime", policy.qbSettings.MaxLifeTime);
        Read(qb.get(), u"StoreNewObjects", policy.qbSettings.StoreNewObjects);
        Read(qb.get(), u"UseHardLinks", policy.qbSettings.UseHardLinks);
    }
    if (const CAutoPtr<Params> nmr = Child(from, u"nmrSettings"))
        Read(nmr.get(), policy.nmrSettings);
    if (const CAutoPtr<Params> capture = Child(from, u"netPacketCaptureSettings"))
        Read(capture.get(), u"enabled", policy.netPacketCaptureSettings.enabled);
    if (const CAutoPtr<Params> filter = Child(from, u"netFilterSettings"))
        Read(filter.get(), policy.netFilterSettings);
    if (const CAutoPtr<Params> blocker = Child(from, u"netAttackBlockerSettings")) {
        Read(blocker.get(), u"enabled", policy.netAttackBlockerSettings.enabled);
        Read(blocker.get(), u"action", policy.netAttackBlockerSettings.action);
    }
    if (const CAutoPtr<Params> scanner = Child(from, u"netActivityScannerSettings")) {
        auto& settings = policy.netActivityScannerSettings;
        Read(scanner.get(), u"enabled", settings.enabled);
        Read(scanner.get(), u"categories", settings.categories);
        // A missing `rulesToExclude` keeps the old rules while an empty array removes them all;
        // the other fields of the section are read either way.
        ReadStructures(scanner.get(), u"rulesToExclude", settings.rulesToExclude,
                       [](Params* e, np::activity_scanner::RuleExcludeItem& rule) {
                           Read(e, u"generatorId", rule.generatorId);
                           Read(e, u"ruleId", rule.ruleId);
                           Read(e, u"revision", rule.revision);
                           ReadText(e, u"description", rule.description);
                       });
        Read(scanner.get(), u"action", settings.action);
    }
    if (const CAutoPtr<Params> url = Child(from, u"netUrlFilterSettings")) {
        auto& settings = policy.netUrlFilterSettings;
        Read(url.get(), u"action", settings.action);
        ReadStructures(
            url.get(), u"whiteList", settings.whiteList,
            [](Params* e, vzm::UrlFilterWhiteListItem& item) { ReadText(e, u"url", item.url); });
        Read(url.get(), u"enabled", settings.enabled);
        Read(url.get(), u"antiphishingEnabled", settings.antiphishingEnabled);
        Read(url.get(), u"wmufEnabled", settings.wmufEnabled);
        Read(url.get(), u"wmufAdwareEnabled", settings.wmufAdwareEnabled);
        Read(url.get(), u"wmufOtherEnabled", settings.wmufOtherEnabled);
    }
    if (const CAutoPtr<Params> ui = Child(from, u"uiSettings"))
        ReadText(ui.get(), u"lang", policy.uiSettings.lang);
    if (const CAutoPtr<Params> snmp = Child(from, u"snmpSettings")) {
        Read(snmp.get(), u"isEnabled", policy.snmpSettings.isEnabled);
        // `isEnabled` occurs at two levels; the nested one is read from `acl`, and stays as it was
        // if that container is missing, whatever the outer one says.
        if (const CAutoPtr<Params> acl = Child(snmp.get(), u"accessControlListSettings")) {
            auto& settings = policy.snmpSettings.accessControlListSettings;
            Read(acl.get(), u"isEnabled", settings.isEnabled);
            ReadStructures(acl.get(), u"accessControlList", settings.accessControlList,
                           [](Params* e, vzm::snmp::AccessControlListItem& item) {
                               Read(e, u"addressType", item.addressType);
                               ReadText(e, u"address", item.address);
                           });
        }
    }
}

} // namespace bench
