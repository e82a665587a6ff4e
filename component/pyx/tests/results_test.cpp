/*
 * Runs three library functions over tables of codes: the text lookup for a result code, the
 * formatter that joins outcome, text and hexadecimal code, and the mapping from Windows errors to
 * result codes. The helpers bridge the library's 16-bit strings and the plain literals in the
 * tables. Codes stand in the tables as unsigned numbers and are cast to the signed result_t just
 * before use, since a failure has its top bit set. The tests share no state, so their order does
 * not matter.
 */
#include <pyx/results_text.h>

#include <pyx/textconv.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Each 16-bit unit becomes one char with no encoding step, so a unit above 0x7F would not come out
// as UTF-8. Returning std::string also makes EXPECT_EQ compare contents when the other side is a
// const char* from a table.
std::string Narrow(const pyx::string16_t& text)
{
    return std::string(text.begin(), text.end()); // the tables are ASCII
}

// Formats into a fresh string, because the target appends to whatever the string already holds.
// The precision has to be set before FormatResult, which writes its output through that spec. With
// the default of -1 the texts come out whole.
std::string FormatResultText(pyx::result_t code, int32_t precision = -1)
{
    pyx::string16_t text;
    pyx::detail::FormatTarget formatter(text);
    formatter.spec().precision = precision;
    pyx::detail::FormatResult(formatter, code);
    return Narrow(text);
}

// The code is unsigned because a literal such as 0x8000004Cu does not fit a signed 32-bit type,
// and brace initialisation rejects a constant that would be narrowed.
struct NameCase
{
    uint32_t code;
    const char* text;
};

// Rows sit on both sides of the table edges: 0x80010109 has a text, 0x8001010A falls back to the
// platform default, 0x80010115 has a text again and 0x80010116 does not. The upper half of the
// code decides which default applies: 0xA001000C gets the HTTP client's, 0xA0780001 the general
// one.
TEST(ResultCodeNameTest, GeneralAndPlatformCodesHaveTheirTextsOthersTheDefaults)
{
    const NameCase cases[] = {
        {0x00000000u, "No error"},
        {0x00000001u, "False"},
        {0x00000002u, "Unknown result code"}, // a success of no table
        {0x80000001u, "Interface not supported"},
        {0x8000004Cu, "Not found"},
        {0x80000072u, "Unknown exception"},
        {0x80000073u, "Unknown result code"}, // the contract codes have no text
        {0x80000075u, "Unknown result code"},
        {0x80000076u, "Meta information not found"},
        {0x80000221u, "Operation timeout"},
        {0x80010100u, "Unspecified platform error"},
        {0x80010109u, "Invalid path name"},
        {0x8001010Au, "Unknown platform result code"}, // the gap in the platform table
        {0x80010110u, "Cannot open an anonymous level security token"},
        {0x80010115u, "Memory mapping failed"},
        {0x80010116u, "Unknown platform result code"},
        // The host's HTTP client says why a server was not reached.
        {0xA0010001u, "The file of trusted certificates cannot be read"},
        {0xA0010002u, "The server certificate was refused"},
        {0xA0010006u, "The server could not be connected to"},
        {0xA0010008u, "The secure connection could not be established"},
        {0xA001000Bu, "The proxy could not open the connection"},
        {0xA001000Cu, "Unknown HTTP client result code"},
        {0xA0780001u, "Unknown result code"}, // no facility of the host's
        {0x80020224u, "Unknown result code"}, // remoting: no texts of its own
        {0x800704D2u, "Unknown result code"}, // a Windows error
        {0xA6440001u, "Unknown result code"}, // only FormatResult knows these
        {0x26410001u, "Unknown result code"},
    };
    for (const NameCase& c : cases) {
        // The trace prints the code in decimal, so a failing 0x8000004C shows up as 2147483724.
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.text, Narrow(pyx::GetResultCodeName(static_cast<pyx::result_t>(c.code))));
    }
}

// The top bit picks the word "succeeded" or "failed", and the upper half picks the texts and their
// default. So 0x26420001 is a success that still gets the TaskScheduler default, not the general
// one. The code is padded to eight digits, as 0x00000001 shows.
TEST(FormatResultTest, WritesOutcomeTextAndLowerCaseCodeByFacility)
{
    const NameCase cases[] = {
        {0x00000000u, "succeeded, No error (0x00000000)"},
        {0x00000001u, "succeeded, False (0x00000001)"},
        {0x00000002u, "succeeded, Unknown result code (0x00000002)"},
        {0x8000004Cu, "failed, Not found (0x8000004c)"},
        {0x8001010Au, "failed, Unknown platform result code (0x8001010a)"},
        {0x80070005u, "failed, Unknown result code (0x80070005)"},
        {0xA001000Au, "failed, The proxy requires credentials (0xa001000a)"},
        {0x26410001u, "succeeded, Request accepted (0x26410001)"},
        {0xA641000Au, "failed, Task configuration error (0xa641000a)"},
        {0xA641000Bu, "failed, Unknown TaskManager result code (0xa641000b)"},
        {0xA6420002u, "failed, Unknown schedule time (0xa6420002)"},
        {0x26420001u, "succeeded, Unknown TaskScheduler result code (0x26420001)"},
        {0xA6430003u, "failed, Settings deserialization failed (0xa6430003)"},
        {0xA6430004u, "failed, Unknown SettingsManager result code (0xa6430004)"},
        {0xA6440001u, "failed, There are more then one service that provide the interface "
                      "requested (0xa6440001)"},
        {0xA644000Fu, "failed, Unknown Service Manager's result code (0xa644000f)"},
        {0xA6440017u, "failed, Service is not alive (but may be under construction or destruction) "
                      "(0xa6440017)"},
        {0xA6440026u, "failed, Category is of inappopriate type (0xa6440026)"},
        {0xA644002Fu, "failed, Unknown Service Manager's result code (0xa644002f)"},
        {0xA6440032u, "failed, A host process can not be opened (0xa6440032)"},
        // The service manager's success has a success text of its own, not
        // the text of a failure.
        {0x26440001u, "succeeded, Service request completed (0x26440001)"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.text, FormatResultText(static_cast<pyx::result_t>(c.code)));
    }
}

// The function returns the formatter it was given, so calls can be chained. The precision applies
// to each text on its own: with 3, "failed" becomes "fai" and "Not found" becomes "Not".
TEST(FormatResultTest, AppendsToTheTextAndCutsItsTextsToThePrecision)
{
    pyx::string16_t text(u"x: ");
    pyx::detail::FormatTarget formatter(text);
    EXPECT_EQ(&formatter, &pyx::detail::FormatResult(formatter, pyx::eNotFound));
    EXPECT_EQ("x: failed, Not found (0x8000004c)", Narrow(text));

    // Every text goes through the formatter's spec; the code keeps its form.
    EXPECT_EQ("fai, Not (0x8000004c)", FormatResultText(pyx::eNotFound, 3));
}

TEST(ResultCodeTest, OnlyTheSignDecidesSuccess)
{
    EXPECT_TRUE(PYX_SUCCEEDED(pyx::sOK));
    EXPECT_TRUE(PYX_SUCCEEDED(pyx::sFalse));
    EXPECT_TRUE(PYX_SUCCEEDED(0x26440001));
    EXPECT_TRUE(PYX_FAILED(pyx::eNotFound));
    // The cast keeps the bits and makes the value negative. 0x26440001 above has its top bit
    // clear, so it is positive without a cast.
    EXPECT_FALSE(PYX_SUCCEEDED(static_cast<pyx::result_t>(0xA6410001u)));
}

struct Win32Case
{
    uint32_t error;
    uint32_t result;
};

// Several errors share one result, for example 3, 53 and 267 all give 0x80010103, so the mapping
// cannot be reversed. Error 0 is the one row that yields a success.
TEST(ResultFromWin32ErrorTest, MapsTheNamedErrors)
{
    const Win32Case cases[] = {
        {0, 0x00000000u},    {1, 0x80000042u},    {50, 0x80000042u},    {2, 0x80010102u},
        {3, 0x80010103u},    {53, 0x80010103u},   {267, 0x80010103u},   {5, 0x80000045u},
        {6, 0x80010101u},    {8, 0x80000041u},    {21, 0x80000063u},    {24, 0x8000005Cu},
        {31, 0x8000004Bu},   {32, 0x80010104u},   {33, 0x80010104u},    {80, 0x80010105u},
        {183, 0x80010105u},  {87, 0x80000046u},   {160, 0x80000046u},   {111, 0x80000044u},
        {122, 0x80000044u},  {234, 0x80000044u},  {112, 0x80000062u},   {123, 0x80010109u},
        {126, 0x80010112u},  {127, 0x80010107u},  {393, 0x80010114u},   {637, 0x80010113u},
        {995, 0x80000051u},  {1168, 0x8000004Cu}, {1347, 0x80010110u},  {1413, 0x8000005Eu},
        {1450, 0x8000006Cu}, {1460, 0x80000221u}, {14001, 0x80010108u},
    };
    for (const Win32Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(static_cast<pyx::result_t>(c.result), pyx::ResultFromWin32Error(c.error));
    }
}

// 1234 is 0x4D2, which under facility 7 becomes 0x800704D2. For 0xC0070005, bits 16 to 27 hold 7,
// so the low half, 5, is mapped as if it had come bare and gives 0x80000045. 0x80004005 holds 0 in
// those bits and is not unwrapped.
TEST(ResultFromWin32ErrorTest, UnnamedErrorsStayFailures)
{
    const Win32Case cases[] = {
        {1234, 0x800704D2u},        // unnamed: kept under facility 7
        {0xFFFFu, 0x8007FFFFu},     // the largest Windows error
        {0x80070002u, 0x80010102u}, // a wrapped error is unwrapped and mapped again
        {0x80070003u, 0x80010103u},
        {0x8007FFFFu, 0x8007FFFFu},
        {0xC0070005u, 0x80000045u}, // only bits 16..27 name the wrapping
        {0x80004005u, 0x80010100u}, // other result-like values: unspecified
        {0xFFFFFFFFu, 0x80010100u},
        // Neither a value beyond the Windows range nor a wrapped 0 is a
        // success: both name no error at all.
        {0x00010000u, 0x80010100u},
        {0x7FFFFFFFu, 0x80010100u},
        {0x80070000u, 0x80010100u},
    };
    for (const Win32Case& c : cases) {
        SCOPED_TRACE(c.error);
        const pyx::result_t result = pyx::ResultFromWin32Error(c.error);
        EXPECT_EQ(static_cast<pyx::result_t>(c.result), result);
        // Checked apart from the expected value, so a row whose expected code was mistakenly a
        // success would still fail here.
        EXPECT_TRUE(PYX_FAILED(result));
    }
}

} // namespace
