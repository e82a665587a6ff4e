/*
 * Converts text between UTF-8 and UTF-16 and manages heap copies of wide strings and arrays of
 * them. Both conversions are strict: ill-formed input raises kBadText instead of being replaced.
 * An array owns its strings, so Set and VDSTD_FreeArrayWSTR free what they drop, and a string from
 * VDSTD_AllocWSTR goes back through VDSTD_FreeWSTR.
 */
#include <console/vderr.h>
#include <console/vdstd.h>

#include <cstring>
#include <new>

namespace VDSTD {

const char16_t* AKWSTRARR::At(uint32_t index) const
{
    if (index >= count)
        VDERR_throwError("VDSTD", VDERR::kIndexOutOfRange, __FILE__, __LINE__);
    return items[index];
}

void AKWSTRARR::Set(uint32_t index, const char16_t* text)
{
    if (index >= count)
        VDERR_throwError("VDSTD", VDERR::kIndexOutOfRange, __FILE__, __LINE__);
    // Copied before the old string is freed: text may be the very string in this slot, and a
    // failed allocation leaves the slot as it was.
    char16_t* copy = VDSTD_AllocWSTR(text);
    VDSTD_FreeWSTR(items[index]);
    items[index] = copy;
}

namespace {

[[noreturn]] void BadText()
{
    VDERR_throwError("VDSTD", VDERR::kBadText, __FILE__, __LINE__);
}

} // namespace

std::u16string A2W(const char* text, size_t length)
{
    std::u16string out;
    out.reserve(length);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = p + length;
    while (p < end) {
        const unsigned char lead = *p++;
        uint32_t code;
        int more;
        uint32_t minimum;
        if (lead < 0x80) {
            out.push_back(char16_t(lead));
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F;
            more = 1;
            // The smallest code that needs two bytes: C0 80 decodes to 0, below 0x80, and is
            // refused as an overlong form.
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F;
            more = 2;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07;
            more = 3;
            minimum = 0x10000;
        } else {
            BadText();
        }
        // Checked before the loop so that p[i] stays inside the buffer, which need not end in a
        // zero.
        if (end - p < more)
            BadText();
        for (int i = 0; i < more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                BadText();
            // For E2 82 AC, code goes from 2 to 0x82 to 0x20AC.
            code = (code << 6) | (p[i] & 0x3F);
        }
        p += more;
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            BadText();
        if (code >= 0x10000) {
            // 0x1F600 leaves 0xF600: its high ten bits give 0xD83D, its low ten 0xDE00.
            code -= 0x10000;
            out.push_back(char16_t(0xD800 + (code >> 10)));
            out.push_back(char16_t(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(char16_t(code));
        }
    }
    return out;
}

std::string W2A(const char16_t* text)
{
    std::string out;
    if (!text)
        return out;
    for (const char16_t* p = text; *p; ++p) {
        uint32_t code = *p;
        if (code >= 0xD800 && code <= 0xDBFF) {
            // At the end of the text p[1] is the terminating zero, which fails this test, so the
            // read stays within the string.
            if (p[1] < 0xDC00 || p[1] > 0xDFFF)
                BadText();
            code = 0x10000 + ((code - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            BadText();
        }
        if (code < 0x80) {
            out.push_back(char(code));
        } else if (code < 0x800) {
            out.push_back(char(0xC0 | (code >> 6)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(char(0xE0 | (code >> 12)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (code >> 18)));
            out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

} // namespace VDSTD

char16_t* VDSTD_AllocWSTR(const char16_t* text)
{
    if (!text)
        return nullptr;
    size_t length = 0;
    while (text[length])
        ++length;
    char16_t* copy = new char16_t[length + 1];
    std::memcpy(copy, text, (length + 1) * sizeof(char16_t));
    return copy;
}

void VDSTD_FreeWSTR(char16_t* text)
{
    delete[] text;
}

void VDSTD_AllocArrayWSTR(VDSTD::AKWSTRARR* array, uint32_t count)
{
    if (!array)
        VDERR_throwError("VDSTD", VDERR::kInvalidArgument, __FILE__, __LINE__);
    // The trailing () nulls the slots, so the array can be freed before they are all set.
    // Allocating first means a failure leaves the old array intact. The array must already be in a
    // valid state, since its old contents are freed next.
    char16_t** items = count ? new char16_t*[count]() : nullptr;
    VDSTD_FreeArrayWSTR(array);
    array->items = items;
    array->count = count;
}

void VDSTD_FreeArrayWSTR(VDSTD::AKWSTRARR* array) noexcept
{
    if (!array)
        return;
    for (uint32_t i = 0; i < array->count; ++i)
        VDSTD_FreeWSTR(array->items[i]);
    delete[] array->items;
    // Reset so that a second call finds nothing to free.
    array->items = nullptr;
    array->count = 0;
}

// m_null keeps a null pointer apart from empty text, since m_text is empty for both.
VDSTD_A2WHelper::VDSTD_A2WHelper(const char* text) : m_null(text == nullptr)
{
    if (text)
        m_text = VDSTD::A2W(text, std::strlen(text));
}
