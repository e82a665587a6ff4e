// Defines one global integer with external linkage, initialised to zero.
int vzm_platform_win32_anchor = 0;
