// The bits of a scan's detect filter (AvScanSettings::detectFilter): the
// kinds of threats a scan detects. Virware and Trojware are always
// detected; the two high bits name no kind and are kept as they are.
#pragma once

namespace ui {
namespace detect_filter {

constexpr int kVirware = 1;
constexpr int kTrojware = 2;
constexpr int kMalware = 4;
constexpr int kAdware = 8;
constexpr int kDialers = 16;
constexpr int kOther = 32;
constexpr int kAlwaysDetected = kVirware | kTrojware;
constexpr int kUnnamed = 0xC0;

} // namespace detect_filter
} // namespace ui
