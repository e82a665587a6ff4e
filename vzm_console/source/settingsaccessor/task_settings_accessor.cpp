#include "task_settings_accessor.h"

#include "settings_storage.h"

#include <brixel/omnideck/params_utils.h>
#include <pyx/contracts.h>
#include <pyx/guarded.h>
#include <pyx/objclient.h>

namespace framework {

namespace {

using brixel::task_manager::TaskSettings;
using VDPAR::Params;
using VDPAR::Value;
using VDSTD::CAutoPtr;

constexpr const char16_t kTaskSettingsBase[] = u"TASK_SETTINGS_BASE";

template <class... Parts> void Trace(uint32_t level, const Parts&... parts)
{
    pyx::detail::TraceLine(GetTracer(), level, "UI\t", parts...);
}

// A console error at a conversion step: reported, traced after `text` at
// level 500.
pyx::result_t ConsoleFailure(VDERR::Error* raised, const char* text, const char* file, int line)
{
    const CAutoPtr<VDERR::Error> error = ::utils::ReportConsoleError(raised, file, line);
    Trace(pyx::trace_level::Warning, text, detail::MessageOf(error.get()));
    return pyx::eUnexpected;
}

pyx::anydescrptr_holder_t<void> EnvelopeHolder(const TaskSettings& envelope)
{
    return detail::MakeDescribedCopy(&envelope, brixel::task_manager::kTaskSettingsTypeId);
}

} // namespace

pyx::result_t RegisterTaskSettingsMetaInfo()
{
    pyx::objptr_t<pyx::IMetaInfoProvider> provider;
    const pyx::result_t found = pyx::GetInterface(GetServiceLocator(), 0, provider.Ref());
    if (PYX_FAILED(found))
        return found;
    const pyx::SerObjDescriptorEntry& entry = brixel::task_manager::TaskSettingsDescriptor();
    const pyx::result_t registered = provider->RegisterMetaInfo(entry.typeId, &entry);
    if (registered == pyx::eAlreadyDone) {
        const pyx::SerObjDescriptorEntry* known = nullptr;
        if (PYX_SUCCEEDED(provider->GetMetaInfo(entry.typeId, &known)) && known == &entry)
            return pyx::sOK;
    }
    return registered;
}

TaskVDPluginSettingsAccessor::TaskVDPluginSettingsAccessor(
    VDPlugin::IEnumInterfaces* pIfaces, brixel::omnideck::IParamsConverter* paramsConverter,
    VdSettingsMode::Type mode, brixel::settings_manager::settings_level::Enum level)
    : m_mode(mode), m_level(level), m_pIfaces(pIfaces)
{
    CONTRACT_REQUIRE_NOT_NULL(paramsConverter);
    m_paramsConverter = paramsConverter;
    CONTRACT_REQUIRE_NOT_NULL(pIfaces);
    Trace(pyx::trace_level::Info, "Creating TaskVDPluginSettingsAccessor");
    m_pTaskParams = VDPlugin::GetTypedInterface<Params>(pIfaces, u"TASK_PARAMS");
    CONTRACT_INVARIANT_FALSE(!m_pTaskParams);
    m_pTemplateSettings = VDPlugin::GetTypedInterface<Params>(pIfaces, u"TEMPL_SETTINGS");
    m_valuesFactory = CAutoPtr<VDPAR::ValuesFactory>(VDPAR_CreateValuesFactory());
}

TaskVDPluginSettingsAccessor::~TaskVDPluginSettingsAccessor()
{
    m_rbacInfo.Reset();
    m_valuesFactory.Reset();
    m_pTemplateSettings.Reset();
    m_pTaskParams.Reset();
}

pyx::result_t TaskVDPluginSettingsAccessor::ReadSettings(boost::shared_ptr<Profile> profile)
{
    return pyx::Guarded(GetTracer(), "TaskVDPluginSettingsAccessor::ReadSettings: ", [&] {
        CONTRACT_REQUIRE_NOT_NULL(profile);
        CAutoPtr<Params> params;
        const pyx::result_t read = ReadTaskSettings(m_pTaskParams.get(), &params);
        if (PYX_FAILED(read))
            return read;
        return ParamsToProfile(params.get(), *profile);
    });
}

pyx::result_t TaskVDPluginSettingsAccessor::SaveSettings(boost::shared_ptr<Profile>& profile)
{
    return pyx::Guarded(GetTracer(), "TaskVDPluginSettingsAccessor::SaveSettings: ", [&] {
        CONTRACT_REQUIRE_NOT_NULL(profile);
        CAutoPtr<Params> params;
        const pyx::result_t rendered = StructureToParams(profile->GetStructure(), params);
        if (PYX_FAILED(rendered))
            return rendered;
        return SaveTaskSettings(m_pTaskParams.get(), params.get());
    });
}

pyx::result_t TaskVDPluginSettingsAccessor::ReadProductParams(const char16_t* product,
                                                              const char16_t* version,
                                                              CAutoPtr<Params>& out)
{
    if (!HasProductSettings(product, version))
        return pyx::eInvalidVersion;
    return ReadTaskSettings(m_pTemplateSettings.get(), &out);
}

pyx::result_t TaskVDPluginSettingsAccessor::ReadUpgradeSettings(const char16_t*, const char16_t*,
                                                                boost::shared_ptr<Profile> profile)
{
    return pyx::Guarded(GetTracer(), "TaskVDPluginSettingsAccessor::ReadUpgradeSettings: ", [&] {
        CONTRACT_REQUIRE_NOT_NULL(profile);
        CAutoPtr<Params> stored;
        pyx::result_t result = ReadTaskSettings(m_pTemplateSettings.get(), &stored);
        if (PYX_FAILED(result))
            return result;
        CAutoPtr<Params> fresh;
        result = StructureToParams(profile->GetStructure(), fresh);
        if (PYX_FAILED(result))
            return result;
        result = UpgradeParams(stored.get(), fresh.get());
        if (PYX_FAILED(result))
            return result;
        return ParamsToProfile(fresh.get(), *profile);
    });
}

bool TaskVDPluginSettingsAccessor::HasProductSettings(const char16_t* product,
                                                      const char16_t* version)
{
    pyx::string16_t storedProduct;
    pyx::string16_t storedVersion;
    if (!product || !version || !ReadProductInfo(storedProduct, storedVersion))
        return false;
    return storedProduct == product && storedVersion == version;
}

pyx::result_t TaskVDPluginSettingsAccessor::SaveSection(const char16_t*, Params*)
{
    return pyx::eNotImplemented;
}

pyx::result_t TaskVDPluginSettingsAccessor::ReadSection(const char16_t*, CAutoPtr<Params>&)
{
    return pyx::eNotImplemented;
}

pyx::result_t TaskVDPluginSettingsAccessor::ReadProductSection(const char16_t*, const char16_t*,
                                                               const char16_t*, CAutoPtr<Params>&)
{
    return pyx::eNotImplemented;
}

pyx::result_t TaskVDPluginSettingsAccessor::GetFieldIdList1(FieldPathList& paths)
{
    paths.clear();
    return pyx::sOK;
}

pyx::result_t TaskVDPluginSettingsAccessor::GetFieldIdList2(FieldPathList& paths)
{
    paths.clear();
    return pyx::sOK;
}

pyx::result_t TaskVDPluginSettingsAccessor::GetIsRbackReadonly(bool& readOnly)
{
    readOnly = false;
    try {
        if (!m_rbacInfo && m_pIfaces)
            m_rbacInfo =
                VDPlugin::GetTypedInterface<VDRBAC::AccessControl>(m_pIfaces, u"RBAC_CTRL");
        if (m_rbacInfo)
            readOnly = m_rbacInfo->IsReadOnly(0);
    } catch (VDERR::Error* raised) {
        // Unknown rights: offer no edit that the console might refuse.
        const CAutoPtr<VDERR::Error> error =
            ::utils::ReportConsoleError(raised, __FILE__, __LINE__);
        Trace(pyx::trace_level::Error,
              "GetIsRbackReadonly: exception: ", detail::MessageOf(error.get()),
              ". This parameters will be ignored.");
        readOnly = true;
    } catch (...) {
        readOnly = false;
        pyx::detail::TraceError(GetTracer(), "TaskVDPluginSettingsAccessor::GetIsRbackReadonly: ");
    }
    return pyx::sOK;
}

bool TaskVDPluginSettingsAccessor::IsFlagSet()
{
    return false;
}

pyx::result_t TaskVDPluginSettingsAccessor::UpgradeParams(Params* stored, Params* fresh)
{
    const pyx::result_t replaced = ReplaceVDParams(stored, fresh);
    if (PYX_FAILED(replaced))
        return replaced;
    return RemoveAbsentVDParamsImpl(fresh, stored);
}

pyx::result_t
TaskVDPluginSettingsAccessor::StructureToParams(const pyx::anydescrptr_holder_t<void>& structure,
                                                CAutoPtr<Params>& out)
{
    try {
        if (m_mode == VdSettingsMode::NoSettings) {
            ::utils::CreateParams(out);
            return pyx::sOK;
        }
        TaskSettings envelope;
        envelope.settingsLevel = m_level;
        if (m_mode == VdSettingsMode::WithSettings)
            envelope.settings = structure;
        const pyx::anydescrptr_holder_t<void> holder = EnvelopeHolder(envelope);
        CAutoPtr<Params> rendered;
        const pyx::result_t converted = m_paramsConverter->StructureToParams(holder, rendered);
        if (PYX_FAILED(converted))
            return converted;
        CAutoPtr<Value> value(m_valuesFactory->CreateParamsValue(nullptr));
        value->SetParams(rendered.get());
        CAutoPtr<Params> params;
        ::utils::CreateParams(params);
        params->AddValue(kTaskSettingsBase, value.get());
        out = params;
        return pyx::sOK;
    } catch (VDERR::Error* raised) {
        return ConsoleFailure(raised, "StructureToParams: exception: ", __FILE__, __LINE__);
    }
}

pyx::result_t
TaskVDPluginSettingsAccessor::ParamsToStructure(Params* params,
                                                pyx::anydescrptr_holder_t<void>& structure)
{
    if (!params)
        return pyx::eInvalidArgument;
    try {
        if (m_mode == VdSettingsMode::NoSettings)
            return pyx::sOK;
        Value* found = nullptr;
        if (!params->TryGetValue(kTaskSettingsBase, &found))
            return pyx::eNotFound;
        const CAutoPtr<Value> value(found);
        if (value->GetType() != Value::PARAMS_T)
            return pyx::eNotFound;
        const CAutoPtr<Params> nested(value->GetParams());
        if (!nested)
            return pyx::eNotFound;
        if (m_mode == VdSettingsMode::LevelOnly)
            return pyx::sOK;
        TaskSettings envelope;
        envelope.settings = structure;
        pyx::anydescrptr_holder_t<void> holder = EnvelopeHolder(envelope);
        CAutoPtr<Params> unsupported;
        const pyx::result_t converted =
            m_paramsConverter->ParamsToStructure(nested, 1, holder, unsupported);
        if (PYX_FAILED(converted))
            return converted;
        structure = static_cast<const TaskSettings*>(holder.get())->settings;
        return pyx::sOK;
    } catch (VDERR::Error* raised) {
        return ConsoleFailure(raised, "ParamsToStructure: exception: ", __FILE__, __LINE__);
    }
}

pyx::result_t TaskVDPluginSettingsAccessor::ParamsToProfile(Params* params, Profile& profile)
{
    pyx::anydescrptr_holder_t<void> copy(profile.GetStructure());
    const pyx::result_t read = ParamsToStructure(params, copy);
    if (PYX_FAILED(read))
        return read;
    if (copy)
        profile.SetStructure(copy);
    return pyx::sOK;
}

bool TaskVDPluginSettingsAccessor::ReadProductInfo(pyx::string16_t& product,
                                                   pyx::string16_t& version)
{
    CAutoPtr<Params> stored;
    if (PYX_FAILED(ReadTaskSettings(m_pTemplateSettings.get(), &stored)))
        return false;
    try {
        const std::u16string name =
            utils::GetParamsStringValue(stored.get(), u"ZELT_CONV_PRODUCT_NAME");
        const std::u16string number =
            utils::GetParamsStringValue(stored.get(), u"ZELT_CONV_PRODUCT_VERSION");
        product = pyx::string16_t(name.c_str(), name.size());
        version = pyx::string16_t(number.c_str(), number.size());
        return true;
    } catch (VDERR::Error* raised) {
        ConsoleFailure(raised, "ReadUpgradeSettings: exception: ", __FILE__, __LINE__);
        return false;
    }
}

} // namespace framework

namespace wd {
namespace settings {

namespace {

// The text of a string value that must be there: an absent name raises the
// console's "not found", another type "VDSTD" 1192.
std::u16string RequiredString(const VDPAR::Params* params, const char16_t* name)
{
    const VDSTD::CAutoPtr<VDPAR::Value> value(VDPAR::GetValue(params, name));
    if (!value || value->GetType() != VDPAR::Value::STRING_T)
        VDERR_throwError("VDSTD", VDERR::kUpgradeFailed, __FILE__, __LINE__);
    const char16_t* text = value->GetString();
    return text ? text : u"";
}

void SetValue(VDPAR::Params* params, const char16_t* name, VDPAR::Value* created)
{
    const VDSTD::CAutoPtr<VDPAR::Value> value(created);
    params->SetValue(name, value.get());
}

} // namespace

CustomScanTaskVDPluginSettingsAccessor::CustomScanTaskVDPluginSettingsAccessor(
    VDPlugin::IEnumInterfaces* pIfaces, brixel::omnideck::IParamsConverter* paramsConverter,
    VdSettingsMode::Type mode, brixel::settings_manager::settings_level::Enum level)
    : TaskVDPluginSettingsAccessor(pIfaces, paramsConverter, mode, level)
{
    pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Info, "UI\t",
                           "Creating CustomScanTaskVDPluginSettingsAccessor");
}

pyx::result_t CustomScanTaskVDPluginSettingsAccessor::UpgradeParams(VDPAR::Params* stored,
                                                                    VDPAR::Params* fresh)
{
    constexpr const char prefix[] = "CustomScanTaskVDPluginSettingsAccessor::UpgradeParams: ";
    return pyx::Guarded(GetTracer(), prefix, [&] {
        try {
            const pyx::result_t merged = TaskVDPluginSettingsAccessor::UpgradeParams(stored, fresh);
            if (PYX_FAILED(merged))
                throw pyx::CheckResultFailedException(__FILE__, __LINE__, merged);
            const VDSTD::CAutoPtr<VDPAR::Params> destination = utils::LookupPath(
                u"TASK_SETTINGS_BASE.settings", fresh, utils::LookupPathAction::Create);
            const VDSTD::CAutoPtr<VDPAR::Params> source = utils::LookupPath(
                u"TASK_SETTINGS_BASE.settings", stored, utils::LookupPathAction::Create);
            if (!destination || !source)
                throw pyx::CheckResultFailedException(__FILE__, __LINE__, pyx::eUnexpected)
                    << "no task settings to upgrade";
            SetValue(destination.get(), u"scanScopeType", VDPAR::CreateValue(int32_t{1}));
            const std::u16string name = RequiredString(source.get(), u"vcenterName");
            SetValue(destination.get(), u"infrastructureName", VDPAR::CreateValue(name.c_str()));
            const std::u16string uuid = RequiredString(source.get(), u"vcenterUuid");
            SetValue(destination.get(), u"infrastructureId", VDPAR::CreateValue(uuid.c_str()));
            return pyx::sOK;
        } catch (VDERR::Error* raised) {
            const VDSTD::CAutoPtr<VDERR::Error> error =
                utils::ReportConsoleError(raised, __FILE__, __LINE__);
            pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error, prefix, "console error ",
                                   error->GetCode(), ": ",
                                   framework::detail::MessageOf(error.get()));
            return pyx::eUnexpected;
        }
    });
}

} // namespace settings
} // namespace wd
