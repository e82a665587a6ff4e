// The params converter object (class id 0xB724D85C): a counted pyx object
// created for a service locator through pyx::CreateClassFactory. It owns one
// params serializer, released before its services.
#pragma once

#include <brixel/omnideck/iparams_converter.h>
#include <pyx/object.h>

namespace brixel {
namespace omnideck {

class ParamsSerializer;

class ParamsConverter : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                        public IParamsConverter
{
public:
    using Interfaces = pyx::InterfaceList<IParamsConverter>;

    // Creates the serializer (which takes the meta-information provider,
    // allocator and tracer from the locator).
    explicit ParamsConverter(pyx::IServiceLocator* locator);
    ~ParamsConverter();

    pyx::result_t StructureToParams(const pyx::anydescrptr_holder_t<void>& structure,
                                    VDSTD::CAutoPtr<VDPAR::Params>& params) override;
    pyx::result_t ParamsToStructure(const VDSTD::CAutoPtr<VDPAR::Params>& params, uint32_t mode,
                                    pyx::anydescrptr_holder_t<void>& structure,
                                    VDSTD::CAutoPtr<VDPAR::Params>& unsupported) override;
    pyx::result_t StructureToPolicyParams(const pyx::anydescrptr_holder_t<void>& structure,
                                          const FieldPaths& mandatory, const FieldPaths& locked,
                                          VDSTD::CAutoPtr<VDPAR::Params>& params) override;
    pyx::result_t PolicyParamsToStructure(const VDSTD::CAutoPtr<VDPAR::Params>& params,
                                          uint32_t mode, pyx::anydescrptr_holder_t<void>& structure,
                                          FieldPaths& mandatory, FieldPaths& locked,
                                          VDSTD::CAutoPtr<VDPAR::Params>& unsupported) override;

private:
    ParamsSerializer* m_serializer; // one reference, released first
};

// The entries of `source` that `visited` does not record, into
// `unsupported`, which must be empty (0x80000046 otherwise) and stays empty
// when every entry was read. Nested containers are compared recursively;
// arrays count as leaves.
pyx::result_t CollectUnsupported(const VDPAR::Params& source, const VDPAR::Params& visited,
                                 VDSTD::CAutoPtr<VDPAR::Params>& unsupported);

} // namespace omnideck
} // namespace brixel
