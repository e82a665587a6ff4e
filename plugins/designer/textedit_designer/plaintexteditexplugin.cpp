#include "plaintexteditexplugin.h"
