// The connection state of an integration server as the connection and
// Intaro pages show it. The table lies with the pages' view models because
// its product side is the Intaro service's own enumeration, which the UI
// layers below the product services cannot see. Built at its first use,
// read-only afterwards; conversions run on any thread.
#pragma once

#include <qt/common/enums/scriptable_enums.h>
#include <qt/common/mappers/value_mapper.h>

#include <services/intaro/infrastructure_data.h>

namespace framework {
namespace mappers {

using IntaroConnectionStateValue = ::services::intaro::InfrastructureConnectionState::Type;

// One row per state, with the same numbers on both sides; a value without a
// row converts to Unknown (0) either way after one trace line at level 300.
const MapperPair<::IntaroConnectionStateType::Type, IntaroConnectionStateValue>&
IntaroConnectionStateMapper();
::IntaroConnectionStateType::Type ToUiIntaroConnectionState(IntaroConnectionStateValue value);
IntaroConnectionStateValue FromUiIntaroConnectionState(::IntaroConnectionStateType::Type value);

} // namespace mappers
} // namespace framework
