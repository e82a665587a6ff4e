// A policy stored into a console parameter tree of the plain form and read
// back by code written for this one structure, member by member: the tree
// the params converter makes of it, without descriptors, storage nodes or
// variants. The baseline of the params conversion benchmark.
#pragma once

#include <console/vdpar.h>
#include <vzm_policy_schema/vzm_policy.h>

namespace bench {

// The tree of `policy`: every member under its own name, structures as
// containers, lists as arrays, in the converter's order.
VDSTD::CAutoPtr<VDPAR::Params> PolicyToParamsByHand(const vzm::VzmPolicy& policy);

// Reads a tree of that form into `policy`; a member the tree lacks keeps its
// value. Console errors (a value of another type) pass as they are raised.
void ParamsToPolicyByHand(VDPAR::Params* params, vzm::VzmPolicy& policy);

} // namespace bench
