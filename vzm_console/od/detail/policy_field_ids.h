// The lockable fields of the product policy (vzm::VzmPolicy): field id and
// path of each. The ids are consecutive from 0 and equal the entry's
// position; pages pass them to the lock widgets, so the numbering is a
// contract with the page code.
#pragma once

#include <framework/profile/fields.h>

#include <cstddef>

extern const framework::FieldsDescriptionEntry PolicyFieldIds[];
constexpr size_t kPolicyFieldIdsCount = 23;
