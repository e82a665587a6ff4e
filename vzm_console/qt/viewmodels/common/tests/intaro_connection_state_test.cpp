#include <qt/viewmodels/common/intaro_connection_state.h>

#include <gtest/gtest.h>

namespace {

using framework::mappers::FromUiIntaroConnectionState;
using framework::mappers::IntaroConnectionStateValue;
using framework::mappers::ToUiIntaroConnectionState;

TEST(IntaroConnectionStateTest, EveryStateConvertsBothWaysWithItsNumber)
{
    using State = services::intaro::InfrastructureConnectionState;
    const State::Type states[] = {
        State::Unknown,      State::Connected,          State::ServerError,
        State::NetworkError, State::InvalidCertificate, State::InvalidCredentials};
    for (State::Type state : states) {
        const ::IntaroConnectionStateType::Type ui = ToUiIntaroConnectionState(state);
        EXPECT_EQ(static_cast<int>(state), static_cast<int>(ui));
        EXPECT_EQ(state, FromUiIntaroConnectionState(ui));
    }
}

TEST(IntaroConnectionStateTest, ValuesWithoutARowAreUnknown)
{
    for (int value : {-1, 6, 100}) {
        EXPECT_EQ(::IntaroConnectionStateType::Unknown,
                  ToUiIntaroConnectionState(static_cast<IntaroConnectionStateValue>(value)))
            << value;
        EXPECT_EQ(
            services::intaro::InfrastructureConnectionState::Unknown,
            FromUiIntaroConnectionState(static_cast<::IntaroConnectionStateType::Type>(value)))
            << value;
    }
}

} // namespace
