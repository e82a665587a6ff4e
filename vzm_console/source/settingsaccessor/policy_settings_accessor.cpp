#include "policy_settings_accessor.h"

#include "settings_storage.h"

#include <pyx/contracts.h>
#include <pyx/guarded.h>

namespace framework {

namespace {

using pyx::trace_level::Detail;
using pyx::trace_level::Error;
using pyx::trace_level::Info;
using pyx::trace_level::Warning;
using VDPAR::Params;
using VDPAR::Value;
using VDSTD::CAutoPtr;

constexpr const char16_t kValue[] = u"VDPRSS_Val";
constexpr const char16_t kLockPolicy[] = u"VDPRSS_ValLckPolicy";
constexpr const char16_t kLockGroup[] = u"VDPRSS_ValLckGroup";

template <class... Parts> void Trace(uint32_t level, const Parts&... parts)
{
    pyx::detail::TraceLine(GetTracer(), level, "UI\t", parts...);
}

// The wrapper container of a field in the policy form, or null.
CAutoPtr<Params> FieldNode(Params* params, const pyx::string16_t& path)
{
    std::u16string full(kValue);
    full += u".";
    full.append(path.data(), path.size());
    return ::utils::GetParamsByPath(full.c_str(), params, ::utils::LookupPathAction::None);
}

// The text of a string value, or false when there is no string under the
// name. A value without text reads as the empty text.
bool TryGetString(const Params* params, const char16_t* name, pyx::string16_t& text)
{
    Value* value = nullptr;
    if (!params->TryGetValue(name, &value))
        return false;
    CAutoPtr<Value> held(value);
    if (value->GetType() != Value::STRING_T)
        return false;
    const char16_t* chars = value->GetString();
    text = pyx::string16_t(chars ? chars : u"");
    return true;
}

bool Contains(const FieldPathList& paths, const pyx::string16_t& path)
{
    for (const pyx::string16_t& item : paths)
        if (item == path)
            return true;
    return false;
}

std::vector<std::u16string> Names(const Params* params)
{
    std::vector<std::u16string> names;
    if (!params)
        return names;
    VDSTD::AKWSTRARR array;
    params->GetNames(&array);
    try {
        for (uint32_t i = 0; i < array.count; ++i)
            names.emplace_back(array.items[i] ? array.items[i] : u"");
    } catch (...) {
        ::utils::FreeWstrArray(&array);
        throw;
    }
    ::utils::FreeWstrArray(&array);
    return names;
}

} // namespace

PolicyVDPluginSettingsAccessor::PolicyVDPluginSettingsAccessor(
    const char16_t* product, const char16_t* version, const char16_t* section,
    VDPlugin::IEnumInterfaces* pIfaces, brixel::omnideck::IParamsConverter* paramsConverter)
    : m_pIfaces(pIfaces)
{
    CONTRACT_REQUIRE_NOT_NULL(paramsConverter);
    CONTRACT_REQUIRE_NOT_NULL(product);
    CONTRACT_REQUIRE_NOT_NULL(version);
    CONTRACT_REQUIRE_NOT_NULL(section);
    CONTRACT_REQUIRE_NOT_NULL(pIfaces);
    m_paramsConverter = paramsConverter;
    m_product = product;
    m_version = version;
    m_section = section;
    Trace(Info, "Creating PolicyVDPluginSettingsAccessor", ": product='", product, ", version='",
          version, ", section='", section);
    m_settingsStorage =
        VDPlugin::GetTypedInterface<VDSS::SettingsStorage>(pIfaces, u"POLICY_SETTINGS");
    if (!m_settingsStorage) {
        m_settingsStorage =
            VDPlugin::GetTypedInterface<VDSS::SettingsStorage>(pIfaces, u"LOCAL_SETTINGS");
        m_isLocal = true;
    }
    CONTRACT_INVARIANT_FALSE(!m_settingsStorage);
    m_templateStorage =
        VDPlugin::GetTypedInterface<VDSS::SettingsStorage>(pIfaces, u"TEMPL_POLICY_SETTINGS");
}

PolicyVDPluginSettingsAccessor::~PolicyVDPluginSettingsAccessor() = default;

pyx::result_t PolicyVDPluginSettingsAccessor::ReadSettings(boost::shared_ptr<Profile> profile)
{
    return pyx::Guarded(GetTracer(), "PolicyVDPluginSettingsAccessor::ReadSettings: ", [&] {
        CONTRACT_REQUIRE_NOT_NULL(profile);
        CAutoPtr<Params> params;
        const pyx::result_t read = ReadSS(m_settingsStorage.get(), m_product.c_str(),
                                          m_version.c_str(), m_section.c_str(), &params);
        if (PYX_FAILED(read)) {
            // Only a missing local section means "keep the defaults": after
            // any other failure the host's real local policy may exist, and
            // the next apply must not write the defaults over it.
            if (m_isLocal && read == pyx::eNotFound) {
                Trace(Info, "PolicyVDPluginSettingsAccessor: no settings found for local policy "
                            "settings...");
                return pyx::sOK;
            }
            return read;
        }
        const pyx::result_t converted = ParamsToPolicy(params, *profile);
        if (PYX_FAILED(converted)) {
            if (!m_isLocal)
                return converted;
            const pyx::result_t plain = ParamsToStructure(params, *profile);
            if (PYX_FAILED(plain))
                Trace(Info, "PolicyVDPluginSettingsAccessor: wrong settings found for local policy "
                            "settings...");
            return plain;
        }
        ReadRbacReadonlyFields(params.get());
        return pyx::sOK;
    });
}

pyx::result_t PolicyVDPluginSettingsAccessor::SaveSettings(boost::shared_ptr<Profile>& profile)
{
    return pyx::Guarded(GetTracer(), "PolicyVDPluginSettingsAccessor::SaveSettings: ", [&] {
        CONTRACT_REQUIRE_NOT_NULL(profile);
        CAutoPtr<Params> params;
        const pyx::result_t converted = PolicyToParams(*profile, params);
        if (PYX_FAILED(converted))
            return converted;
        return SaveSection(m_section.c_str(), params.get());
    });
}

pyx::result_t PolicyVDPluginSettingsAccessor::ReadProductParams(const char16_t* product,
                                                                const char16_t* version,
                                                                CAutoPtr<Params>& out)
{
    return ReadProductSection(product, version, m_section.c_str(), out);
}

pyx::result_t PolicyVDPluginSettingsAccessor::ReadUpgradeSettings(
    const char16_t* product, const char16_t* version, boost::shared_ptr<Profile> profile)
{
    return pyx::Guarded(GetTracer(), "PolicyVDPluginSettingsAccessor::ReadUpgradeSettings: ", [&] {
        CONTRACT_REQUIRE_NOT_NULL(profile);
        CAutoPtr<Params> stored;
        const pyx::result_t read = ReadProductParams(product, version, stored);
        if (PYX_FAILED(read)) {
            if (m_isLocal) {
                Trace(Info, "PolicyVDPluginSettingsAccessor: no upgrade settings found for local "
                            "policy settings...");
                return pyx::sOK;
            }
            return read;
        }
        CAutoPtr<Params> fresh;
        pyx::result_t result = PolicyToParams(*profile, fresh);
        if (PYX_FAILED(result))
            return result;
        result = UpgradeParams(product, version, stored.get(), fresh.get());
        if (PYX_FAILED(result))
            return result;
        return ParamsToPolicy(fresh, *profile);
    });
}

bool PolicyVDPluginSettingsAccessor::HasProductSettings(const char16_t* product,
                                                        const char16_t* version)
{
    if (!m_templateStorage)
        return false;
    return IsSSPresent(m_templateStorage.get(), product, version, m_section.c_str()) == pyx::sOK;
}

pyx::result_t PolicyVDPluginSettingsAccessor::SaveSection(const char16_t* section, Params* params)
{
    return SaveSS(m_settingsStorage.get(), m_product.c_str(), m_version.c_str(), section, params);
}

pyx::result_t PolicyVDPluginSettingsAccessor::ReadSection(const char16_t* section,
                                                          CAutoPtr<Params>& out)
{
    return ReadSS(m_settingsStorage.get(), m_product.c_str(), m_version.c_str(), section, &out);
}

pyx::result_t PolicyVDPluginSettingsAccessor::ReadProductSection(const char16_t* product,
                                                                 const char16_t* version,
                                                                 const char16_t* section,
                                                                 CAutoPtr<Params>& out)
{
    if (!m_templateStorage)
        return pyx::eInvalidArgument;
    return ReadSS(m_templateStorage.get(), product, version, section, &out);
}

pyx::result_t PolicyVDPluginSettingsAccessor::GetFieldIdList1(FieldPathList& paths)
{
    paths = m_rbacReadOnlyPaths;
    return pyx::sOK;
}

pyx::result_t PolicyVDPluginSettingsAccessor::GetFieldIdList2(FieldPathList& paths)
{
    paths = m_lockedReadOnlyPaths;
    return pyx::sOK;
}

pyx::result_t PolicyVDPluginSettingsAccessor::GetIsRbackReadonly(bool& readOnly)
{
    readOnly = m_rbacUnknown;
    return pyx::sOK;
}

bool PolicyVDPluginSettingsAccessor::IsFlagSet()
{
    return m_isLocal;
}

pyx::result_t PolicyVDPluginSettingsAccessor::UpgradeParams(const char16_t*, const char16_t*,
                                                            Params* stored, Params* fresh)
{
    const pyx::result_t replaced = ReplaceVDParams(stored, fresh);
    if (PYX_FAILED(replaced))
        return replaced;
    return RemoveAbsentVDParamsImpl(fresh, stored);
}

pyx::result_t PolicyVDPluginSettingsAccessor::ParamsToPolicy(const CAutoPtr<Params>& params,
                                                             Profile& profile)
{
    try {
        pyx::anydescrptr_holder_t<void> holder(profile.GetStructure());
        FieldPathList mandatory;
        FieldPathList locked;
        CAutoPtr<Params> unsupported;
        const pyx::result_t converted = m_paramsConverter->PolicyParamsToStructure(
            params, 1, holder, mandatory, locked, unsupported);
        if (unsupported)
            detail::TraceWithTree(Warning, unsupported.get(),
                                  "ParamsToPolicy: unsupported fields:\n");
        if (PYX_FAILED(converted))
            return converted;
        const FieldPathList defaults = profile.GetFieldsList1();
        profile.SetStructure(holder);
        UpdateMandatoryFieldsAfterLoad(params.get(), defaults, mandatory);
        profile.SetFieldsList1(mandatory);
        profile.SetFieldsList2(locked);
        ReadLockedFieldsInfo(params.get(), locked, profile);
        FieldPathList readOnly;
        const pyx::result_t expanded = LockedFieldsToReadOnlyField(profile, locked, readOnly);
        if (PYX_FAILED(expanded))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, expanded)
                << "ParamsToPolicy: LockedFieldsToReadOnlyField: failed";
        m_lockedReadOnlyPaths = readOnly;
        return pyx::sOK;
    } catch (VDERR::Error* raised) {
        const CAutoPtr<VDERR::Error> error(raised);
        Trace(Warning, "ParamsToPolicy: exception: ", detail::MessageOf(error.get()));
        return pyx::eUnexpected;
    }
}

pyx::result_t PolicyVDPluginSettingsAccessor::ParamsToStructure(const CAutoPtr<Params>& params,
                                                                Profile& profile)
{
    try {
        pyx::anydescrptr_holder_t<void> holder(profile.GetStructure());
        CAutoPtr<Params> unsupported;
        const pyx::result_t converted =
            m_paramsConverter->ParamsToStructure(params, 1, holder, unsupported);
        if (unsupported)
            detail::TraceWithTree(Warning, unsupported.get(),
                                  "ParamsToStructure: unsupported fields:\n");
        if (PYX_FAILED(converted))
            return converted;
        profile.SetStructure(holder);
        profile.SetFieldsList1(FieldPathList());
        profile.SetFieldsList2(FieldPathList());
        m_lockedReadOnlyPaths.clear();
        return pyx::sOK;
    } catch (VDERR::Error* raised) {
        const CAutoPtr<VDERR::Error> error(raised);
        Trace(Warning, "ParamsToStructure: exception: ", detail::MessageOf(error.get()));
        return pyx::eUnexpected;
    }
}

pyx::result_t PolicyVDPluginSettingsAccessor::PolicyToParams(const Profile& profile,
                                                             CAutoPtr<Params>& out)
{
    try {
        return m_paramsConverter->StructureToPolicyParams(
            profile.GetStructure(), profile.GetFieldsList1(), profile.GetFieldsList2(), out);
    } catch (VDERR::Error* raised) {
        const CAutoPtr<VDERR::Error> error(raised);
        Trace(Warning, "PolicyToParams: exception: ", detail::MessageOf(error.get()));
        return pyx::eUnexpected;
    }
}

void PolicyVDPluginSettingsAccessor::UpdateMandatoryFieldsAfterLoad(Params* params,
                                                                    const FieldPathList& defaults,
                                                                    FieldPathList& mandatory)
{
    for (const pyx::string16_t& path : defaults) {
        if (FieldNode(params, path))
            continue; // the stored policy decides
        if (Contains(mandatory, path))
            continue;
        Trace(Info, "UpdateMandatoryFieldsAfterLoad: add missing default mandatory field: ", path);
        mandatory.push_back(path);
    }
}

void PolicyVDPluginSettingsAccessor::ReadLockedFieldsInfo(Params* params,
                                                          const FieldPathList& locked,
                                                          Profile& profile)
{
    for (const pyx::string16_t& path : locked) {
        const CAutoPtr<Params> node = FieldNode(params, path);
        if (!node)
            continue;
        // A lock without its names is still a lock: the names are only
        // shown beside the locked control.
        LockInfo info;
        info.lockType = 1;
        if (!TryGetString(node.get(), kLockPolicy, info.policyName))
            Trace(Warning, "ReadLockedFieldsInfo: no ", kLockPolicy,
                  " for the locked field: ", path);
        if (!TryGetString(node.get(), kLockGroup, info.groupName))
            Trace(Warning, "ReadLockedFieldsInfo: no ", kLockGroup,
                  " for the locked field: ", path);
        profile.SetLockInfo(path, info);
        Trace(Detail, "Policy \"", info.policyName, "\" from group \"", info.groupName,
              "\" locked settings: ", path);
    }
}

pyx::result_t PolicyVDPluginSettingsAccessor::LockedFieldsToReadOnlyField(
    const Profile& profile, const FieldPathList& locked, FieldPathList& out)
{
    // Nothing locked: nothing to expand, and no need to convert the policy.
    if (locked.empty()) {
        out.clear();
        return pyx::sOK;
    }
    return pyx::Guarded(
        GetTracer(), "PolicyVDPluginSettingsAccessor::LockedFieldsToReadOnlyField: ", [&] {
            CAutoPtr<Params> policyParams;
            const pyx::result_t converted =
                m_paramsConverter->StructureToParams(profile.GetStructure(), policyParams);
            if (PYX_FAILED(converted)) {
                pyx::detail::TraceFailedResult(
                    GetTracer(), __FILE__, __LINE__,
                    "m_paramsConverter->StructureToParams(structure, policyParams)", converted,
                    "LockedFieldsToReadOnlyField: StructureToParams failed", false);
                return converted;
            }
            std::set<pyx::string16_t> paths;
            for (const pyx::string16_t& path : locked) {
                const std::u16string text(path.data(), path.size());
                const CAutoPtr<Params> node = ::utils::LookupPath(text.c_str(), policyParams.get(),
                                                                  ::utils::LookupPathAction::None);
                AddReadOnlyPaths(path, node.get(), paths);
            }
            FieldPathList result;
            result.reserve(paths.size());
            for (const pyx::string16_t& path : paths)
                result.push_back(path);
            out = result;
            return pyx::sOK;
        });
}

void PolicyVDPluginSettingsAccessor::AddReadOnlyPaths(const pyx::string16_t& path, Params* params,
                                                      std::set<pyx::string16_t>& paths)
{
    const std::vector<std::u16string> names = Names(params);
    Trace(Detail, "LockedFieldsToReadOnlyField: Add \"", path, "\"");
    paths.insert(path);
    for (const std::u16string& name : names) {
        pyx::string16_t child = path;
        child = child + u".";
        child = child + name.c_str();
        const CAutoPtr<Params> node = ::utils::LookupPath(std::vector<std::u16string>{name}, params,
                                                          ::utils::LookupPathAction::None);
        AddReadOnlyPaths(child, node.get(), paths);
    }
}

pyx::result_t PolicyVDPluginSettingsAccessor::ReadRbacReadonlyFields(Params* params)
{
    if (!m_rbacInfo && m_pIfaces)
        m_rbacInfo = VDPlugin::GetTypedInterface<VDRBAC::AccessControl>(m_pIfaces, u"RBAC_CTRL");
    if (!m_rbacInfo) {
        // A console without access control restricts nothing.
        Trace(Detail, "ReadRbacReadonlyFields: no IRbacInfo");
        m_rbacUnknown = false;
        return pyx::eNotInitialized;
    }
    try {
        Params* answer = nullptr;
        m_rbacInfo->GetReadOnlySections(m_section.c_str(), params, &answer);
        const CAutoPtr<Params> sections(answer);
        detail::TraceWithTree(Detail, sections.get(),
                              "ReadRbacReadonlyFields: Readonly sections: ");
        FieldPathList paths;
        const bool known = ReadOnlyRbacParamsToList(sections.get(), paths);
        m_rbacReadOnlyPaths = paths;
        m_rbacUnknown = !known;
        if (!known)
            Trace(Error, "ReadRbacReadonlyFields: access rights unknown, the whole policy is "
                         "read-only");
        return pyx::sOK;
    } catch (VDERR::Error* raised) {
        const CAutoPtr<VDERR::Error> error(raised);
        Trace(Warning, "ReadRbacReadonlyFields: exception: ", detail::MessageOf(error.get()));
        m_rbacUnknown = true;
        Trace(Error,
              "ReadRbacReadonlyFields: access rights unknown, the whole policy is read-only");
        return pyx::eUnexpected;
    }
}

bool PolicyVDPluginSettingsAccessor::ReadOnlyRbacParamsToList(Params* params, FieldPathList& paths)
{
    if (!params)
        return true;
    Value* found = nullptr;
    params->TryGetValue(m_section.c_str(), &found);
    const CAutoPtr<Value> value(found);
    if (!value || value->GetType() != Value::ARRAY_T) {
        Trace(Error,
              "ReadOnlyRbacParamsToList: Readonly sections in policy has invalid format ... ");
        paths.clear();
        return !value;
    }
    FieldPathList collected;
    const uint32_t size = value->GetSize();
    for (uint32_t i = 0; i < size; ++i) {
        const CAutoPtr<Value> item(value->GetAt(i));
        if (!item || item->GetType() != Value::STRING_T) {
            Trace(Error,
                  "ReadOnlyRbacParamsToList: Readonly sections in has invalid entry with "
                  "index = ",
                  i);
            continue;
        }
        const char16_t* text = item->GetString();
        std::u16string path(text ? text : u"");
        for (char16_t& unit : path)
            if (unit == u'/')
                unit = u'.';
        collected.push_back(pyx::string16_t(path.c_str(), path.size()));
    }
    paths = collected;
    return true;
}

} // namespace framework

namespace wd {
namespace settings {

pyx::result_t PolicyVDPluginSettingsAccessor::UpgradeParams(const char16_t* product,
                                                            const char16_t* version,
                                                            VDPAR::Params* stored,
                                                            VDPAR::Params* fresh)
{
    return pyx::Guarded(GetTracer(), "PolicyVDPluginSettingsAccessor::UpgradeParams: ", [&] {
        pyx::ITracer* tracer = GetTracer();
        pyx::detail::TraceLine(tracer, pyx::trace_level::Detail, "UI\t",
                               "PolicyVDPluginSettingsAccessor: UpgradeParams: from");
        pyx::detail::TraceRecord record;
        if (record.Begin(tracer, framework::detail::kTreeTraceLevel))
            pyx::detail::WriteTraceRecord(record, "UI\t",
                                          "PolicyVDPluginSettingsAccessor: UpgradeParams: from",
                                          utils::DumpVDParams(u"", u"", stored, true),
                                          "to: ", utils::DumpVDParams(u"", u"", fresh, true));
        pyx::detail::TraceLine(tracer, pyx::trace_level::Detail, "UI\t",
                               "PolicyVDPluginSettingsAccessor: UpgradeParams: from version: ",
                               version ? version : u"(null)", ". (default processing)");
        return framework::PolicyVDPluginSettingsAccessor::UpgradeParams(product, version, stored,
                                                                        fresh);
    });
}

} // namespace settings
} // namespace wd
