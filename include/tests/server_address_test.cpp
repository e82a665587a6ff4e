// The address check shared by the login dialog and the client: each fault
// is named for the part of the address it is in.
#include <vzm_common/server_address.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using vzm_common::CheckServerAddress;
using Fault = vzm_common::ServerAddressFault;

TEST(ServerAddress, EachFaultIsNamedForItsPart)
{
    const struct
    {
        const char16_t* address;
        Fault fault;
        const char16_t* normalised; // with kNone
    } cases[] = {
        {u" https://srv:8443 ", Fault::kNone, u"srv:8443/"},
        {u"/[::1]/ostra", Fault::kNone, u"[::1]/ostra/"},
        {u"127.0.0.1:65535/", Fault::kNone, u"127.0.0.1:65535/"},
        {u"  / ", Fault::kEmpty, nullptr},
        {u"https://", Fault::kEmpty, nullptr},
        {u"http://srv", Fault::kScheme, nullptr},
        {u"https://https://srv", Fault::kScheme, nullptr},
        {u"s rv", Fault::kCharacter, nullptr},
        {u"admin@srv", Fault::kCharacter, nullptr},
        {u"srv\\ostra", Fault::kCharacter, nullptr},
        {u":8443", Fault::kHost, nullptr},
        {u"[::1", Fault::kHost, nullptr},
        {u"[::1]8443", Fault::kHost, nullptr},
        // A pasted address typed twice: its port is not a number.
        {u"127.0.0.1:38065127.0.0.1:38065", Fault::kPort, nullptr},
        {u"srv:", Fault::kPort, nullptr},
        {u"srv:0", Fault::kPort, nullptr},
        {u"srv:65536", Fault::kPort, nullptr},
        {u"[::1]:x", Fault::kPort, nullptr},
    };
    for (const auto& c : cases) {
        std::u16string normalised = u"untouched";
        const Fault fault = CheckServerAddress(c.address, &normalised);
        EXPECT_EQ(static_cast<int>(c.fault), static_cast<int>(fault))
            << std::string(std::u16string(c.address).begin(), std::u16string(c.address).end());
        EXPECT_EQ(std::u16string(c.normalised ? c.normalised : u"untouched"), normalised);
    }
}

} // namespace
