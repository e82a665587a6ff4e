#include "lockinggroupboxplugin.h"
