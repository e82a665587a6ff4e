#include "services/networklist/network_list_helper.h"

#include <utils/params_utils.h>

#include <pyx/exceptions.h>

#include <boost/make_shared.hpp>

namespace services {

namespace {

using VDSTD::CAutoPtr;

const char16_t* const kFlags[] = {u"MACHINES_LIST_FLAG", u"B_LIST_FLAG", u"Q_LIST_FLAG",
                                  u"TIF_LIST_FLAG"};

void SetBool(VDPAR::Params* params, const char16_t* name, bool value)
{
    CAutoPtr<VDPAR::Value> held(VDPAR::CreateValue(value));
    params->SetValue(name, held.get());
}

// A nested container of `params`, created or replacing another value.
CAutoPtr<VDPAR::Params> Container(VDPAR::Params* params, const char16_t* name)
{
    CAutoPtr<VDPAR::Params> found = utils::GetParamsByPath(
        std::vector<std::u16string>{name}, params, utils::LookupPathAction::Replace);
    if (!found)
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << "NetworkListHelper: cannot create " << pyx::string16_t(name);
    return found;
}

class NetworkListHelper final : public INetworkListHelper
{
public:
    // Failures of the console library leave as exceptions; the result of a
    // completed build is 0.
    pyx::result_t BuildNetworkListParams(VDPAR::Params* given,
                                         CAutoPtr<VDPAR::Params>& out) override
    {
        CAutoPtr<VDPAR::Params> section(VDPAR_CreateParams());
        CAutoPtr<VDPAR::Params> values = Container(section.get(), u"VDPRSS_Val");
        for (const char16_t* flag : kFlags) {
            CAutoPtr<VDPAR::Params> container = Container(values.get(), flag);
            SetBool(container.get(), u"VDPRSS_Val", true);
            SetBool(container.get(), u"VDPRSS_Mnd", true);
        }
        SetBool(section.get(), u"VDPRSS_Mnd", false);

        if (given) {
            CAutoPtr<VDPAR::Params> copy(given->Clone());
            const pyx::result_t merged = utils::MergeParams(section.get(), copy.get(), false);
            if (PYX_FAILED(merged))
                throw pyx::CheckResultFailedException(__FILE__, __LINE__, merged)
                    << "NetworkListHelper: merge failed";
            section = copy;
        }
        out = section;
        return pyx::sOK;
    }
};

} // namespace

boost::shared_ptr<INetworkListHelper> CreateNetworkListHelper()
{
    if (!GetNetworkListHelper())
        SetNetworkListHelper(boost::make_shared<NetworkListHelper>());
    return GetNetworkListHelper();
}

void FreeNetworkListHelper()
{
    SetNetworkListHelper(nullptr);
}

} // namespace services
