#include "labelexplugin.h"
