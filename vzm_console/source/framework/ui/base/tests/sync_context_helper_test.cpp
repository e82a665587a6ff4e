#include "framework/ui/base/tests/sync_context_cases.h"
