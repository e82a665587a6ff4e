#include <qt/viewmodels/common/intaro_connection_state.h>

namespace framework {
namespace mappers {

const MapperPair<::IntaroConnectionStateType::Type, IntaroConnectionStateValue>&
IntaroConnectionStateMapper()
{
    using State = ::services::intaro::InfrastructureConnectionState;
    static const MapperPair<::IntaroConnectionStateType::Type, IntaroConnectionStateValue> mapper(
        {
            {::IntaroConnectionStateType::Unknown, State::Unknown},
            {::IntaroConnectionStateType::Connected, State::Connected},
            {::IntaroConnectionStateType::ServerError, State::ServerError},
            {::IntaroConnectionStateType::NetworkError, State::NetworkError},
            {::IntaroConnectionStateType::InvalidCertificate, State::InvalidCertificate},
            {::IntaroConnectionStateType::InvalidCredentials, State::InvalidCredentials},
        },
        ::IntaroConnectionStateType::Unknown, State::Unknown);
    return mapper;
}

::IntaroConnectionStateType::Type ToUiIntaroConnectionState(IntaroConnectionStateValue value)
{
    return IntaroConnectionStateMapper().ToUi(value);
}

IntaroConnectionStateValue FromUiIntaroConnectionState(::IntaroConnectionStateType::Type value)
{
    return IntaroConnectionStateMapper().FromUi(value);
}

} // namespace mappers
} // namespace framework
