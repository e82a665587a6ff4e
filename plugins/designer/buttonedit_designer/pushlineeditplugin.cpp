#include "pushlineeditplugin.h"
