#include <pyx/descriptor.h>

#include <pyx/exceptions.h>
#include <pyx/results.h>

namespace pyx {

uint32_t SerTypeToVariantTag(uint32_t code) noexcept
{
    switch (code) {
    case 0x02:
        return 7;
    case 0x03:
    case 0x08:
        return 8;
    case 0x04:
    case 0x0B:
    case 0x0E:
    case 0x3C:
    case 0x3D:
    case 0x3E:
    case 0x3F:
        return 9;
    case 0x05:
    case 0x1E:
        return 10;
    case 0x06:
    case 0x26:
        return 2;
    case 0x07:
    case 0x0F:
        return 3;
    case 0x11:
        return 4;
    case 0x0D:
    case 0x12:
    case 0x35:
    case 0x36:
        return 5;
    case 0x13:
        return 6;
    case 0x20:
        return 11;
    case 0x21:
    case 0x41:
        return 14;
    case 0x27:
        return 12;
    case 0x29:
        return 16;
    case 0x2A:
        return 0x1007;
    case 0x40:
        return 15;
    default:
        if (code >= 0x14 && code <= 0x1D)
            return 9;
        return 0;
    }
}

} // namespace pyx
