// The params converter: translates between the console's parameter trees
// (VDPAR::Params) and described settings structures, in the plain form and
// in the policy form, where every value is wrapped with the console's
// policy attributes "VDPRSS_Mnd" (mandatory) and "VDPRSS_ValLck" (locked).
#pragma once

#include <console/vdpar.h>
#include <pyx/anydescrptr.h>
#include <pyx/iobject.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <cstdint>

namespace brixel {
namespace omnideck {

constexpr pyx::clsid_t kParamsConverterClassId = 0xB724D85Cu;

// Field paths: member names from the root joined with "."; "[root]" names
// the root structure itself.
using FieldPaths = pyx::types::vector_t<pyx::string16_t>;

class IParamsConverter : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x54D4F51Eu;

    // Writes the structure in the plain form into the container the handle
    // holds (entries of the same name are replaced, others stay), or into a
    // new container that the handle receives on success.
    virtual pyx::result_t StructureToParams(const pyx::anydescrptr_holder_t<void>& structure,
                                            VDSTD::CAutoPtr<VDPAR::Params>& params) = 0;
    // Reads the plain form into the existing structure. Mode 1 is lenient
    // (missing entries leave their fields as they were), any other mode
    // strict. Entries the structure did not read are handed back through
    // `unsupported`, which must be empty on entry (0x80000046 otherwise,
    // after the structure has been read) and stays empty when every entry
    // was read.
    virtual pyx::result_t ParamsToStructure(const VDSTD::CAutoPtr<VDPAR::Params>& params,
                                            uint32_t mode,
                                            pyx::anydescrptr_holder_t<void>& structure,
                                            VDSTD::CAutoPtr<VDPAR::Params>& unsupported) = 0;
    // Writes the policy form; the handle receives the new root wrapper,
    // replacing whatever it held.
    virtual pyx::result_t StructureToPolicyParams(const pyx::anydescrptr_holder_t<void>& structure,
                                                  const FieldPaths& mandatory,
                                                  const FieldPaths& locked,
                                                  VDSTD::CAutoPtr<VDPAR::Params>& params) = 0;
    // Reads the policy form; the paths whose attributes are set are appended
    // to the two lists in the order the entries are read.
    virtual pyx::result_t PolicyParamsToStructure(const VDSTD::CAutoPtr<VDPAR::Params>& params,
                                                  uint32_t mode,
                                                  pyx::anydescrptr_holder_t<void>& structure,
                                                  FieldPaths& mandatory, FieldPaths& locked,
                                                  VDSTD::CAutoPtr<VDPAR::Params>& unsupported) = 0;

protected:
    ~IParamsConverter() = default;
};

} // namespace omnideck
} // namespace brixel
