#include "spinboxexplugin.h"
