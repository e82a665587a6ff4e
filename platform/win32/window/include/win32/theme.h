// Visual-style data of the window layer. One class list exists,
// "AeroWizard", and one colour of it: the wizard's fill-colour hint (part 3,
// state 1, property 3821), white. A switch makes the theme fail to open, as
// with visual styles turned off.
#pragma once

#include "win32/window.h"

namespace win32 {

struct ThemeTag;
using HTHEME = ThemeTag*;
// A colour with red in the lowest byte, green and blue above it.
using COLORREF = uint32_t;

constexpr int32_t kThemeOk = 0;
constexpr int32_t kThemeElementNotFound = static_cast<int32_t>(0x80070490);
constexpr int32_t kThemeInvalidArgument = static_cast<int32_t>(0x80070057);

constexpr COLORREF kWizardFillColour = 0x00FFFFFF;

// Null when visual styles are off or the class list names no class of
// ours (compared without regard to case).
WIN32_WINDOW_API HTHEME OpenThemeData(HWND window, const char16_t* classList);
WIN32_WINDOW_API int32_t CloseThemeData(HTHEME theme);
WIN32_WINDOW_API int32_t GetThemeColor(HTHEME theme, int part, int state, int property,
                                       COLORREF* colour);
// Visual styles on (the default) or off, for the whole process.
WIN32_WINDOW_API void SetThemesEnabled(bool enabled);

} // namespace win32
