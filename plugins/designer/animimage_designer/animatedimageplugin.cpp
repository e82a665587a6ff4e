#include "animatedimageplugin.h"
