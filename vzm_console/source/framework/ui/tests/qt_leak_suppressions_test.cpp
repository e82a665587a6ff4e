#include "framework/ui/tests/qt_leak_suppressions.h"
